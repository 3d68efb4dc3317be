/*
 * Checks how staff members and roles are turned into JSON and back, what the check before saving
 * refuses, and what the store then holds. The JSON and check tests work on plain values. The role
 * and store tests each start with a connection from memory_store and count on the four roles, ids
 * 1 to 4, that it comes with. They mix db::staff calls with direct SQL: the SQL sets up states
 * that the calls do not offer, or reads columns that the listing does not return. A result is
 * tested with ASSERT before it is dereferenced, so a failed call ends the test instead of reading
 * a missing value.
 */
#include "db/staff.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "test_support/store_fixture.hpp"

namespace db {

// Failures show the records as their JSON, not as bytes.
void PrintTo(const Role& value, std::ostream* os) { *os << util::json::write_text(value); }
// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads have to stand in
// namespace db beside the types they print.
void PrintTo(const Staff& value, std::ostream* os) { *os << util::json::write_text(value); }
void PrintTo(const StaffInput& value, std::ostream* os) { *os << util::json::write_text(value); }

}  // namespace db

namespace db_staff_test {

using db::Role;
using db::Staff;
using db::StaffInput;
using db::TimeRange;
using db::WeeklyHours;
using util::json::read_text;

// Every row of a query as one text, so two states of a table compare in one line.
std::string rows_text(db::Connection& conn, const std::string& sql) {
  auto stmt = conn.query(sql);
  // ASSERT macros return void and cannot be used in a function with a result, so this records the
  // failure and the next line leaves by hand. The streamed error() runs only when the expectation
  // fails.
  EXPECT_TRUE(stmt.has_value()) << stmt.error();
  if (!stmt) return {};
  std::string out;
  for (;;) {
    auto row = stmt->step();
    EXPECT_TRUE(row.has_value()) << row.error();
    // Two cases end the loop: a step that failed, already recorded above, and a step that
    // succeeded but found no further row.
    if (!row || !*row) break;
    // NULL gets a word of its own so that it differs from an empty text. A row holding 1, NULL and
    // '' becomes "1|NULL||".
    for (int c = 0; c < stmt->column_count(); ++c) out += (stmt->is_null(c) ? "NULL" : stmt->text(c)) + "|";
    out += "\n";
  }
  return out;
}

// Joins the three tables that a save can touch. The rowid shows the order in which links were
// written, and sqlite_sequence shows the id counters, so even a used-up id number makes two states
// differ. The "--" lines keep rows of one table from being taken for rows of the next.
std::string store_state(db::Connection& conn) {
  return rows_text(conn, "SELECT * FROM staff ORDER BY id") + "--\n" +
         rows_text(conn, "SELECT rowid, * FROM staff_role ORDER BY rowid") + "--\n" +
         rows_text(conn, "SELECT * FROM sqlite_sequence ORDER BY name");
}

// Gives each field a value, so a field lost on the way through JSON or the store shows up in one
// comparison. The monthly wage is 0 on purpose: a zero has to stay apart from an absent value.
Staff full_staff() {
  Staff s;
  s.id = 12;
  s.name = "山田　花子";
  s.employment = "full_time";
  s.status = "leave";
  s.started_on = "2024-04-01";
  s.birthday = "2001-02-28";
  // Weekday masks count from Sunday as bit 0. 62 is 2+4+8+16+32, Monday to Friday, and the 2 in
  // fixed_weekdays below is Monday alone.
  s.available_weekdays = 62;
  // Holds the three forms a day can take: no value, an empty list, and a list of bands. They are
  // written as null, [] and [{...}], and none may turn into another. Times are minutes from
  // midnight, so 540 to 720 is 9:00 to 12:00.
  s.weekly_hours = WeeklyHours{std::nullopt, std::vector<TimeRange>{}, std::vector<TimeRange>{{540, 720}},
                               std::nullopt,  std::nullopt,             std::nullopt,
                               std::vector<TimeRange>{{600, 900}, {1020, 1320}}};
  s.available_from = 540;
  s.available_to = 1320;
  s.fixed_weekdays = 2;
  s.desired_days = 18;
  s.desired_hours = 120;
  s.max_consecutive = 5;
  s.hourly_wage = 1150;
  s.monthly_wage = 0;
  s.commute_fee = 480;
  s.allowance = 3000;
  s.sort_order = 3;
  // Not in ascending order, so code that sorted the roles by id would fail the comparisons.
  s.role_ids = {3, 1};
  return s;
}

// Sets the name and leaves the other fields at their defaults. Tests rely on such an input being
// good enough to pass the check and to be saved.
StaffInput input_named(std::string name) {
  StaffInput in;
  in.name = std::move(name);
  return in;
}

// Returns the keys as the object iterates them, without sorting, so comparing the list also checks
// their order.
std::vector<std::string> keys_of(const util::json::Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// ---- JSON forms ---------------------------------------------------------------------------

TEST(StaffJson, WritesEveryKeyInOrderAndReadsBackTheSame) {
  // The text is compared literally, which pins the key names, their order and the form of each
  // value. Changing any of them changes what readers of this JSON receive.
  const Staff s = full_staff();
  const std::string text = util::json::write_text(s);
  EXPECT_EQ(text,
            "{\"id\":12,\"name\":\"山田　花子\",\"employment\":\"full_time\",\"status\":\"leave\","
            "\"startedOn\":\"2024-04-01\",\"birthday\":\"2001-02-28\",\"availableWeekdays\":62,"
            "\"weeklyHours\":[null,[],[{\"startMin\":540,\"endMin\":720}],null,null,null,"
            "[{\"startMin\":600,\"endMin\":900},{\"startMin\":1020,\"endMin\":1320}]],"
            "\"availableFrom\":540,\"availableTo\":1320,\"fixedWeekdays\":2,\"desiredDays\":18,"
            "\"desiredHours\":120,\"maxConsecutive\":5,\"hourlyWage\":1150,\"monthlyWage\":0,"
            "\"commuteFee\":480,\"allowance\":3000,\"sortOrder\":3,\"roleIds\":[3,1]}");
  auto back = read_text<Staff>(text);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, s);

  // The array form is the same values by position.
  util::json::Json array = util::json::Json::array();
  // Iterating the object yields the values in field order, which is the order the array form is
  // read in. The size check below makes sure that no position is missing before the array is read.
  const util::json::Json object = util::json::write(s);
  for (const auto& [key, value] : object.items()) array.push_back(value);
  ASSERT_EQ(array.size(), 20u);
  auto from_array = util::json::read<Staff>(array);
  ASSERT_TRUE(from_array.has_value()) << from_array.error();
  EXPECT_EQ(*from_array, s);
}

TEST(StaffJson, AbsentValuesAreNullAndEveryKeyStays) {
  // Only the id, name and sort order are set, so the optional fields stay without a value.
  Staff s;
  s.id = 1;
  s.name = "佐藤";
  s.sort_order = 1;
  const auto json = util::json::write(s);
  EXPECT_EQ(keys_of(json),
            (std::vector<std::string>{"id", "name", "employment", "status", "startedOn", "birthday",
                                      "availableWeekdays", "weeklyHours", "availableFrom", "availableTo",
                                      "fixedWeekdays", "desiredDays", "desiredHours", "maxConsecutive",
                                      "hourlyWage", "monthlyWage", "commuteFee", "allowance", "sortOrder",
                                      "roleIds"}));
  int nulls = 0;
  for (const auto& [key, value] : json.items()) nulls += value.is_null() ? 1 : 0;
  // The twelve are startedOn, birthday, weeklyHours, the two availability times, the three wishes
  // on days, hours and consecutive days, and the four amounts of money. The other eight of the
  // twenty keys have a value even in a bare record.
  EXPECT_EQ(nulls, 12);
  // A member without roles gets an empty array, so this key is not among the nulls.
  EXPECT_EQ(json["roleIds"], util::json::Json::array());
  auto back = util::json::read<Staff>(json);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, s);
}

TEST(StaffJson, RoleIsFourKeysWithABoolean) {
  // The table keeps active as a number, as the SQL in the role tests shows, but the JSON has to
  // carry true or false.
  EXPECT_EQ(util::json::write_text(Role{4, "キッチン", 4, false}),
            "{\"id\":4,\"name\":\"キッチン\",\"sortOrder\":4,\"active\":false}");
}

TEST(StaffInputJson, ObjectForm) {
  // The inside of an object without its braces, so that cases can put keys in front of it. The
  // name comes first and fixedWeekdays next to last; the cuts further down depend on that order.
  const std::string base =
      "\"name\":\"鈴木\",\"employment\":\"part\",\"status\":\"active\",\"availableWeekdays\":127,"
      "\"fixedWeekdays\":0,\"roleIds\":[2]";

  // Without id, or with a null id: a new staff member. Missing optionals are none.
  for (const std::string& text : {"{" + base + "}", "{\"id\":null," + base + "}"}) {
    auto in = read_text<StaffInput>(text);
    ASSERT_TRUE(in.has_value()) << in.error();
    // A missing id and a null id have to read alike, since an input without an id is saved as a
    // new member.
    EXPECT_FALSE(in->id.has_value()) << text;
    EXPECT_FALSE(in->birthday.has_value());
    EXPECT_FALSE(in->weekly_hours.has_value());
    EXPECT_EQ(in->role_ids, std::vector<std::int64_t>{2});
  }

  // Keys a StaffInput does not have are ignored, `sortOrder` among them.
  auto extra = read_text<StaffInput>("{\"id\":5,\"sortOrder\":9,\"colour\":\"red\"," + base + "}");
  ASSERT_TRUE(extra.has_value()) << extra.error();
  // The id next to the unknown keys is still read, so they are skipped and do not upset the rest.
  EXPECT_EQ(extra->id, 5);

  // Leaves out fixedWeekdays, which is not optional. Unlike a missing birthday, this is an error.
  auto no_fixed = read_text<StaffInput>(
      "{\"name\":\"鈴木\",\"employment\":\"part\",\"status\":\"active\",\"availableWeekdays\":127,"
      "\"roleIds\":[]}");
  ASSERT_FALSE(no_fixed.has_value());
  // Looks only for the key's name in the error, so the wording around it may change.
  EXPECT_NE(no_fixed.error().find("fixedWeekdays"), std::string::npos) << no_fixed.error();

  // Cutting base after its first comma removes its name pair, so the object has exactly two names
  // and is otherwise complete. A repeated key is refused instead of one of the two winning.
  EXPECT_FALSE(read_text<StaffInput>("{\"name\":\"a\",\"name\":\"b\"," + base.substr(base.find(',') + 1) + "}"));
  // Keeps base up to availableWeekdays and adds roleIds again, so the fraction 1.5 is the only
  // thing wrong.
  EXPECT_FALSE(read_text<StaffInput>("{\"fixedWeekdays\":1.5," + base.substr(0, base.find(",\"fixed")) +
                                     ",\"roleIds\":[]}"));
  // A bare string is neither of the two accepted forms, object or array.
  EXPECT_FALSE(read_text<StaffInput>("\"鈴木\""));
  // Null stands for "none" only in optional fields; the name needs a text.
  EXPECT_FALSE(read_text<StaffInput>("{\"name\":null," + base.substr(base.find(',') + 1) + "}"));
}

TEST(StaffInputJson, ArrayFormHasNineteenElements) {
  // The positions are those of Staff without sortOrder. The 4 is the eleventh element,
  // fixedWeekdays, and 1100 the fifteenth, hourlyWage, so a shift by one place would put them in
  // the wrong fields.
  const std::string nineteen =
      "[null,\"鈴木\",\"part\",\"active\",null,\"1999-12-31\",127,null,null,null,4,null,null,null,1100,null,"
      "null,null,[1,3]]";
  auto in = read_text<StaffInput>(nineteen);
  ASSERT_TRUE(in.has_value()) << in.error();
  EXPECT_EQ(in->name, "鈴木");
  EXPECT_EQ(in->birthday, "1999-12-31");
  EXPECT_EQ(in->fixed_weekdays, 4);
  EXPECT_EQ(in->hourly_wage, 1100);
  EXPECT_EQ(in->role_ids, (std::vector<std::int64_t>{1, 3}));

  EXPECT_FALSE(read_text<Staff>(nineteen).has_value());
  // The same layout with sortOrder, here 2, before the role ids. The lengths tell the two types
  // apart: twenty elements are a Staff and too many for a StaffInput.
  const std::string twenty =
      "[7,\"鈴木\",\"part\",\"active\",null,null,127,null,null,null,4,null,null,null,null,null,null,null,2,[]]";
  EXPECT_TRUE(read_text<Staff>(twenty).has_value());
  EXPECT_FALSE(read_text<StaffInput>(twenty).has_value());
}

TEST(StaffInputJson, WeeklyHoursAreReadAsGivenAndOnlyTheCheckCountsTheDays) {
  // Includes two bands that touch at 720 and one that fills the day from 0 to 1440. Both are at
  // the edge of what the check allows.
  const std::string seven =
      "[null,[],[{\"startMin\":540,\"endMin\":720},{\"startMin\":720,\"endMin\":900}],null,[],null,"
      "[{\"startMin\":0,\"endMin\":1440}]]";
  auto in = read_text<StaffInput>(
      "{\"name\":\"a\",\"employment\":\"part\",\"status\":\"active\",\"availableWeekdays\":127,"
      "\"fixedWeekdays\":0,\"roleIds\":[],\"weeklyHours\":" +
      seven + "}");
  ASSERT_TRUE(in.has_value()) << in.error();
  ASSERT_TRUE(in->weekly_hours.has_value());
  // Writing the value back has to give the same text, so reading neither joins touching bands nor
  // turns [] into null.
  EXPECT_EQ(util::json::write_text(*in->weekly_hours), seven);
  EXPECT_TRUE(db::staff::check_input(*in).has_value());

  // Five days are enough for reading, because the parser does not count them. The input is refused
  // only once check_input sees it.
  auto five = read_text<StaffInput>(
      "{\"name\":\"a\",\"employment\":\"part\",\"status\":\"active\",\"availableWeekdays\":127,"
      "\"fixedWeekdays\":0,\"roleIds\":[],\"weeklyHours\":[null,[],null,[],null]}");
  ASSERT_TRUE(five.has_value()) << five.error();
  EXPECT_EQ(five->weekly_hours->size(), 5u);
  auto checked = db::staff::check_input(*five);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(), "曜日の設定を7日分そろえてください");
}

// ---- the check before saving --------------------------------------------------------------

TEST(StaffCheck, RefusesTheFirstBrokenRuleWithItsSentence) {
  // Puts the given bands on one day of a full seven-day week, so the rule on the number of days
  // holds and only the bands can be at fault.
  const auto week_with = [](std::vector<TimeRange> day) {
    WeeklyHours week(7);
    week[3] = std::move(day);
    return week;
  };
  // Each case spoils an otherwise good input through change, and message is the whole sentence
  // expected back. The what text only labels a failure.
  struct Case {
    const char* what;
    std::function<void(StaffInput&)> change;
    const char* message;
  };
  // Cases with two faults pin the order of the rules: name, availability times, number of days,
  // then the numbers. In the band cases, 545 is five minutes past a quarter hour. The overlapping
  // bands share 720 to 735 and are given later one first, so the overlap must be found whatever
  // their order. The thirteen bands are all 0 to 15 and overlap as well, so their number has to be
  // judged before overlaps.
  const Case cases[] = {
      {"empty name", [](StaffInput& s) { s.name = ""; }, "名前を入れてください"},
      {"only white space, ideographic included", [](StaffInput& s) { s.name = " \t\u3000\n"; },
       "名前を入れてください"},
      {"the name comes before everything else",
       [](StaffInput& s) {
         // The reversed times and the negative allowance are each refused when they stand alone,
         // so the sentence about the name shows that it is tested first.
         s.name = "";
         s.available_from = 900;
         s.available_to = 600;
         s.allowance = -1;
       },
       "名前を入れてください"},
      {"from equals to",
       [](StaffInput& s) {
         // Equal times are refused like reversed ones: the end has to be later than the start.
         s.available_from = 600;
         s.available_to = 600;
       },
       "終わりの時間が、始まりの時間より前になっています"},
      {"from after to, before a bad week",
       [](StaffInput& s) {
         // Three days would be refused too, but the availability times are looked at before the
         // week.
         s.available_from = 900;
         s.available_to = 600;
         s.weekly_hours = WeeklyHours(3);
       },
       "終わりの時間が、始まりの時間より前になっています"},
      {"six days", [](StaffInput& s) { s.weekly_hours = WeeklyHours(6); }, "曜日の設定を7日分そろえてください"},
      {"eight days, before a negative wage",
       [](StaffInput& s) {
         // Eight days are as wrong as six, so the number must be exactly seven, apart from the
         // empty list that a later test lets through.
         s.weekly_hours = WeeklyHours(8);
         s.hourly_wage = -1;
       },
       "曜日の設定を7日分そろえてください"},
      {"a band off the quarter hour", [&](StaffInput& s) { s.weekly_hours = week_with({{545, 600}}); },
       "時間は0:00〜24:00の15分刻みで、始まりより後に終わるようにしてください。日をまたぐ場合は翌曜日にも入力してください"},
      {"overlapping bands", [&](StaffInput& s) { s.weekly_hours = week_with({{720, 900}, {540, 735}}); },
       "時間帯が重なっています"},
      {"thirteen bands", [&](StaffInput& s) { s.weekly_hours = week_with(std::vector<TimeRange>(13, {0, 15})); },
       "1日に登録できる時間帯は12個までです"},
      {"desired days, before allowance",
       [](StaffInput& s) {
         // Both numbers are negative; the answer names the one checked first.
         s.desired_days = -1;
         s.allowance = -1;
       },
       "希望の勤務日数に、0より小さい数は入れられません"},
      {"desired hours", [](StaffInput& s) { s.desired_hours = -1; }, "希望の勤務時間に、0より小さい数は入れられません"},
      {"consecutive days", [](StaffInput& s) { s.max_consecutive = -3; },
       "続けて出られる日数に、0より小さい数は入れられません"},
      {"hourly wage", [](StaffInput& s) { s.hourly_wage = -1; }, "時給に、0より小さい数は入れられません"},
      {"monthly wage", [](StaffInput& s) { s.monthly_wage = INT64_MIN; }, "月給に、0より小さい数は入れられません"},
      {"commuting fee", [](StaffInput& s) { s.commute_fee = -1; }, "交通費に、0より小さい数は入れられません"},
      {"allowance", [](StaffInput& s) { s.allowance = -1; }, "手当に、0より小さい数は入れられません"},
  };
  for (const Case& c : cases) {
    // Starts each case from a fresh named input, so no change carries over to the next and the
    // name rule is met unless the case breaks it.
    StaffInput in = input_named("田中");
    c.change(in);
    auto r = db::staff::check_input(in);
    ASSERT_FALSE(r.has_value()) << c.what;
    // Compares the full sentence. As an EXPECT it lets the remaining cases run, so one changed
    // sentence does not hide others.
    EXPECT_EQ(r.error(), c.message) << c.what;
  }
}

TEST(StaffCheck, PassesCutsTheMasksAndLeavesTheRestAsGiven) {
  // The blanks around the name come back unchanged. Trimming decides only whether a name is empty;
  // it does not alter the record.
  StaffInput in = input_named("  田中 ");
  in.available_weekdays = 0x1FF;  // two bits past Saturday
  // In two's complement -1 has every bit set, so keeping the low seven gives 127. A negative mask
  // is cut, whereas a negative amount is refused.
  in.fixed_weekdays = -1;
  in.available_from = 0;
  // One minute is a long enough window: the quarter-hour grid applies to the weekly bands, not to
  // these two times.
  in.available_to = 1;
  in.weekly_hours = WeeklyHours{};  // no days at all is allowed
  // Zero is the lowest number allowed here and for the wage below; only values under it are
  // refused.
  in.desired_days = 0;
  in.hourly_wage = 0;
  in.employment = "whatever";  // codes are not checked here
  auto r = db::staff::check_input(in);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->available_weekdays, 127);
  EXPECT_EQ(r->fixed_weekdays, 127);
  // Copies the input and changes just the two masks, so the comparison proves that the other
  // fields were left alone.
  StaffInput expected = in;
  expected.available_weekdays = 127;
  expected.fixed_weekdays = 127;
  EXPECT_EQ(*r, expected);
  EXPECT_EQ(in.available_weekdays, 0x1FF);  // the caller's record is left alone
}

// ---- roles --------------------------------------------------------------------------------

TEST(Roles, ListActiveFirstThenByOrderAndId) {
  auto conn = test_support::memory_store();
  // Role 2 now has the smallest order but is inactive. It still has to come last, which shows that
  // activity is compared before order.
  ASSERT_TRUE(conn.run("UPDATE role SET active = 0, sort_order = 0 WHERE id = 2").has_value());
  ASSERT_TRUE(conn.run("UPDATE role SET sort_order = 1 WHERE id = 4").has_value());  // ties with 店長
  auto roles = db::staff::list_roles(conn);
  ASSERT_TRUE(roles.has_value()) << roles.error();
  // Roles 1 and 4 share order 1, so the smaller id goes first. Role 3 follows with order 3.
  EXPECT_EQ(*roles, (std::vector<Role>{{1, "店長", 1, true},
                                       {4, "キッチン", 1, true},
                                       {3, "ホール", 3, true},
                                       {2, "責任者", 0, false}}));
  EXPECT_EQ(util::json::write(roles->back())["active"], false);
}

TEST(Roles, AddGoesAboveTheLargestOrderAndRenameKeepsTheId) {
  auto conn = test_support::memory_store();
  // Gives a role in the middle the largest order. The new role must then get 7 + 1 = 8; one more
  // than the number of roles would give 5.
  ASSERT_TRUE(conn.run("UPDATE role SET sort_order = 7 WHERE id = 3").has_value());
  auto id = db::staff::add_role(conn, "洗い場");
  ASSERT_TRUE(id.has_value()) << id.error();
  EXPECT_EQ(*id, 5);
  ASSERT_TRUE(db::staff::rename_role(conn, 5, "洗い場・仕込み").has_value());
  // Renaming an id that does not exist succeeds and adds nothing, as the count of five below
  // confirms.
  ASSERT_TRUE(db::staff::rename_role(conn, 999, "なし").has_value());
  auto roles = db::staff::list_roles(conn);
  ASSERT_TRUE(roles.has_value()) << roles.error();
  ASSERT_EQ(roles->size(), 5u);
  EXPECT_EQ(roles->back(), (Role{5, "洗い場・仕込み", 8, true}));
}

TEST(Roles, NameConflictsCountOnlyOtherActiveRolesByTheirTrimmedName) {
  auto conn = test_support::memory_store();
  // Blanks are stored around the name so that the comparison has to trim the stored side, not just
  // the name asked about.
  ASSERT_TRUE(conn.run("UPDATE role SET name = '  ホール ' WHERE id = 3").has_value());
  ASSERT_TRUE(conn.run("UPDATE role SET active = 0 WHERE id = 4").has_value());
  // Asks whether a name is in use by a role other than except. No role here has the id 0, so
  // passing 0 excludes nobody, as for a role about to be added.
  const auto taken = [&](const char* name, std::int64_t except) {
    auto r = db::staff::role_name_taken(conn, name, except);
    EXPECT_TRUE(r.has_value()) << r.error();
    return r.value_or(false);
  };
  EXPECT_TRUE(taken("ホール", 0));
  EXPECT_FALSE(taken("ホール", 3));    // its own name
  EXPECT_FALSE(taken("キッチン", 0));  // inactive
  // The name comes back without the blanks that are stored with it.
  EXPECT_EQ(db::staff::role_name(conn, 3).value_or(""), "ホール");
  // A missing role is reported as db::no_rows, so a caller can tell it from other errors.
  EXPECT_EQ(db::staff::role_name(conn, 99).error(), db::no_rows);
  // Roles 1, 2 and 3 are active. Leaving out role 1 gives 2, while leaving out the inactive role 4
  // takes nothing away and gives 3. The fallback -1 cannot be mistaken for a count.
  EXPECT_EQ(db::staff::other_active_roles(conn, 1).value_or(-1), 2);
  EXPECT_EQ(db::staff::other_active_roles(conn, 4).value_or(-1), 3);
}

TEST(Roles, ActivatingAndDeletingSayWhetherARoleWasThere) {
  auto conn = test_support::memory_store();
  EXPECT_EQ(db::staff::set_role_active(conn, 4, false).value_or(true), true);
  // The fallback is the opposite of the expected answer, so a failed call cannot pass for "no such
  // role".
  EXPECT_EQ(db::staff::set_role_active(conn, 99, true).value_or(true), false);
  auto id = db::staff::add_role(conn, "洗い場");
  ASSERT_TRUE(id.has_value()) << id.error();
  EXPECT_EQ(db::staff::delete_role(conn, *id).value_or(false), true);
  // Deleting the same id again is no error; it answers false because the role has already gone.
  EXPECT_EQ(db::staff::delete_role(conn, *id).value_or(true), false);
  auto roles = db::staff::list_roles(conn);
  ASSERT_TRUE(roles.has_value()) << roles.error();
  // Role 4 was switched off above and sorts last, and the size of four shows that only the added
  // role was removed.
  EXPECT_EQ(roles->back(), (Role{4, "キッチン", 4, false}));
  EXPECT_EQ(roles->size(), 4u);
}

// ---- staff --------------------------------------------------------------------------------

TEST(StaffStore, NewStaffGetOrdersOneAboveTheLargest) {
  auto conn = test_support::memory_store();
  auto first = db::staff::save_staff(conn, input_named("一"));
  ASSERT_TRUE(first.has_value()) << first.error();
  // With no staff yet there is no largest order to build on, and counting begins at 1.
  EXPECT_EQ(conn.one<std::int64_t>("SELECT sort_order FROM staff WHERE id = ?1", *first), 1);

  ASSERT_TRUE(db::staff::save_staff(conn, input_named("二")).has_value());
  ASSERT_TRUE(db::staff::save_staff(conn, input_named("三")).has_value());
  // Opens a gap so that the largest order is 7 while only three members exist. The next one gets
  // 8, not 4.
  ASSERT_TRUE(conn.run("UPDATE staff SET sort_order = 7 WHERE name = '三'").has_value());
  auto fourth = db::staff::save_staff(conn, input_named("四"));
  ASSERT_TRUE(fourth.has_value()) << fourth.error();
  EXPECT_EQ(conn.one<std::int64_t>("SELECT sort_order FROM staff WHERE id = ?1", *fourth), 8);
  // is_sample is not part of a StaffInput; a member saved this way is stored with 0.
  EXPECT_EQ(conn.one<std::int64_t>("SELECT is_sample FROM staff WHERE id = ?1", *fourth), 0);
}

TEST(StaffStore, SavedFieldsComeBackFromTheListing) {
  auto conn = test_support::memory_store();
  const Staff want = full_staff();
  StaffInput in;
  // Copied field by field because the two types differ: a StaffInput has no sort order, and its id
  // stays empty so that a new row is made.
  in.name = want.name;
  in.employment = want.employment;
  in.status = want.status;
  in.started_on = want.started_on;
  in.birthday = want.birthday;
  in.available_weekdays = want.available_weekdays;
  in.weekly_hours = want.weekly_hours;
  in.available_from = want.available_from;
  in.available_to = want.available_to;
  in.fixed_weekdays = want.fixed_weekdays;
  in.desired_days = want.desired_days;
  in.desired_hours = want.desired_hours;
  in.max_consecutive = want.max_consecutive;
  in.hourly_wage = want.hourly_wage;
  in.monthly_wage = want.monthly_wage;
  in.commute_fee = want.commute_fee;
  in.allowance = want.allowance;
  in.role_ids = want.role_ids;
  auto id = db::staff::save_staff(conn, in);
  ASSERT_TRUE(id.has_value()) << id.error();

  auto bare = db::staff::save_staff(conn, input_named("空"));
  ASSERT_TRUE(bare.has_value()) << bare.error();
  // Absent weekly hours have to be SQL NULL in the column, not the JSON text "null".
  EXPECT_EQ(conn.one<std::optional<std::string>>("SELECT weekly_hours FROM staff WHERE id = ?1", *bare),
            std::nullopt);

  auto listed = db::staff::list_staff(conn, true);
  ASSERT_TRUE(listed.has_value()) << listed.error();
  ASSERT_EQ(listed->size(), 2u);
  // The store chooses the id and the sort order, so these two replace the 12 and 3 of the sample
  // record. All other fields must come back as saved.
  Staff expected = want;
  expected.id = *id;
  expected.sort_order = 1;
  EXPECT_EQ((*listed)[0], expected);
  EXPECT_EQ((*listed)[1].weekly_hours, std::nullopt);
  EXPECT_TRUE((*listed)[1].role_ids.empty());
}

TEST(StaffStore, ListingOrdersAndRetiredStaff) {
  auto conn = test_support::memory_store();
  // Written by SQL to fix ids, orders and states directly. C and D share order 2 so that the tie
  // has to be settled by id.
  ASSERT_TRUE(conn.exec("INSERT INTO staff (id, name, status, sort_order) VALUES "
                        "(1, 'A', 'active', 3), (2, 'B', 'retired', 1), (3, 'C', 'leave', 2), "
                        "(4, 'D', 'active', 2), (5, 'E', 'retired', 9)")
                  .has_value());
  const auto ids = [&](bool include_retired) {
    std::vector<std::int64_t> out;
    auto listed = db::staff::list_staff(conn, include_retired);
    EXPECT_TRUE(listed.has_value()) << listed.error();
    // EXPECT does not leave the lambda, so this test keeps a failed listing from being
    // dereferenced.
    if (listed) {
      for (const Staff& s : *listed) out.push_back(s.id);
    }
    return out;
  };
  // Only retired members are left out; C, on leave, stays. Orders 2, 2 and 3 give C, D, A.
  EXPECT_EQ(ids(false), (std::vector<std::int64_t>{3, 4, 1}));
  // Retired members take their place by sort order and are not moved to the end: B has order 1 and
  // comes first.
  EXPECT_EQ(ids(true), (std::vector<std::int64_t>{2, 3, 4, 1, 5}));
}

TEST(StaffStore, RoleLinksSkipUnknownRolesAndKeepTheirOrder) {
  auto conn = test_support::memory_store();
  // An inactive role still exists, so a link to it is kept, unlike one to an unknown id.
  ASSERT_TRUE(conn.run("UPDATE role SET active = 0 WHERE id = 2").has_value());
  StaffInput in = input_named("松本");
  // 99 is no role and is dropped, and the second 4 adds nothing to the first. What remains is 4,
  // 1, 2, in the order given and not by id.
  in.role_ids = {4, 99, 1, 4, 2};
  auto id = db::staff::save_staff(conn, in);
  ASSERT_TRUE(id.has_value()) << id.error();
  // Another member's links are written in between, so a listing that read them by key would
  // mix the two up.
  StaffInput other = input_named("森");
  other.role_ids = {3};
  ASSERT_TRUE(db::staff::save_staff(conn, other).has_value());

  auto listed = db::staff::list_staff(conn, false);
  ASSERT_TRUE(listed.has_value()) << listed.error();
  EXPECT_EQ((*listed)[0].role_ids, (std::vector<std::int64_t>{4, 1, 2}));
  EXPECT_EQ((*listed)[1].role_ids, (std::vector<std::int64_t>{3}));

  // Saving the member again replaces the whole set of links. If the new roles were added to the
  // old ones, 4 and 1 would still be listed.
  in.id = *id;
  in.role_ids = {2, 3};
  ASSERT_TRUE(db::staff::save_staff(conn, in).has_value());
  listed = db::staff::list_staff(conn, false);
  ASSERT_TRUE(listed.has_value()) << listed.error();
  EXPECT_EQ((*listed)[0].role_ids, (std::vector<std::int64_t>{2, 3}));
}

TEST(StaffStore, SavingWithAnIdChangesThatRowOnly) {
  auto conn = test_support::memory_store();
  StaffInput in = input_named("原");
  in.role_ids = {3};
  auto id = db::staff::save_staff(conn, in);
  ASSERT_TRUE(id.has_value()) << id.error();
  // There is one row, so no WHERE is needed. These three columns cannot be given in a StaffInput,
  // and a save that rewrote the whole row would lose them.
  ASSERT_TRUE(conn.run("UPDATE staff SET sort_order = 5, is_sample = 1, created_at = '2020-01-01 00:00:00'")
                  .has_value());

  in.id = *id;
  in.name = "原田";
  in.weekly_hours = WeeklyHours(7);
  // The second round saves exactly the same values. It must still find the row, return the same id
  // and leave one copy of the link.
  for (int i = 0; i < 2; ++i) {
    auto again = db::staff::save_staff(conn, in);
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(*again, *id);
  }
  // Seven days without a value are stored as a list of seven nulls, which stays apart from the SQL
  // NULL of absent weekly hours.
  EXPECT_EQ(rows_text(conn, "SELECT id, name, sort_order, is_sample, created_at, weekly_hours FROM staff"),
            std::to_string(*id) + "|原田|5|1|2020-01-01 00:00:00|[null,null,null,null,null,null,null]|\n");
  EXPECT_EQ(rows_text(conn, "SELECT staff_id, role_id FROM staff_role"), std::to_string(*id) + "|3|\n");

  // Without an id the same input makes another member.
  in.id.reset();
  ASSERT_TRUE(db::staff::save_staff(conn, in).has_value());
  ASSERT_TRUE(db::staff::save_staff(conn, in).has_value());
  // Three are the changed member and the two new ones; equal names do not stand in the way.
  EXPECT_EQ(conn.one<std::int64_t>("SELECT COUNT(*) FROM staff WHERE name = '原田'"), 3);
}

TEST(StaffStore, AFailedSaveLeavesNothingBehind) {
  auto conn = test_support::memory_store();
  StaffInput kept = input_named("残る人");
  kept.role_ids = {1, 3};
  auto kept_id = db::staff::save_staff(conn, kept);
  ASSERT_TRUE(kept_id.has_value()) << kept_id.error();
  // Lets a save get as far as its first link and then fail. A new member's link needs the id of
  // the staff row, so that row is already written and has to be taken back.
  ASSERT_TRUE(conn.exec("CREATE TRIGGER no_links BEFORE INSERT ON staff_role "
                        "BEGIN SELECT RAISE(ABORT, 'links are closed'); END;")
                  .has_value());
  const std::string before = store_state(conn);

  StaffInput fresh = input_named("新人");
  fresh.role_ids = {2};
  fresh.weekly_hours = WeeklyHours(7);
  auto r = db::staff::save_staff(conn, fresh);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find("links are closed"), std::string::npos) << r.error();
  // The state includes sqlite_sequence, so the id counter has to return to its old value together
  // with the rows.
  EXPECT_EQ(store_state(conn), before);

  // A change of an existing member: its row and its old links both stay.
  kept.id = *kept_id;
  // Both the name and the roles change, so a save that was only partly undone would show in staff
  // or in staff_role.
  kept.name = "変わる人";
  kept.role_ids = {4};
  ASSERT_FALSE(db::staff::save_staff(conn, kept).has_value());
  EXPECT_EQ(store_state(conn), before);

  // A member that is gone: naming no role writes nothing and is fine; naming one fails on the
  // link's foreign key and leaves nothing either.
  ASSERT_TRUE(conn.exec("DROP TRIGGER no_links").has_value());
  // No member has the id 999 and no role the id 98. The role is skipped as unknown, so there is no
  // link to insert and nothing that could fail.
  StaffInput gone = input_named("いない人");
  gone.id = 999;
  gone.role_ids = {98};
  auto quiet = db::staff::save_staff(conn, gone);
  ASSERT_TRUE(quiet.has_value()) << quiet.error();
  EXPECT_EQ(*quiet, 999);
  EXPECT_EQ(store_state(conn), before);
  // Role 1 exists, so this time a link is tried for a member who does not.
  gone.role_ids = {1};
  EXPECT_FALSE(db::staff::save_staff(conn, gone).has_value());
  EXPECT_EQ(store_state(conn), before);

  // The connection is usable afterwards: no transaction was left open.
  EXPECT_TRUE(db::staff::save_staff(conn, fresh).has_value());
}

TEST(StaffStore, BrokenStoredWeeklyHoursFailTheWholeListing) {
  auto conn = test_support::memory_store();
  // This member is sound, but one unreadable row makes the whole listing fail rather than return
  // the readable part.
  ASSERT_TRUE(db::staff::save_staff(conn, input_named("正常")).has_value());
  ASSERT_TRUE(
      conn.exec("INSERT INTO staff (name, sort_order, weekly_hours) VALUES ('壊れ', 2, '[{\"startMin\":1}]')")
          .has_value());
  // The first text is valid JSON whose band lacks endMin; the second is no JSON at all. Both have
  // to surface as the same kind of error.
  for (const char* stored : {"[{\"startMin\":1}]", "not json"}) {
    ASSERT_TRUE(conn.run("UPDATE staff SET weekly_hours = ?1 WHERE name = '壊れ'", stored).has_value());
    auto listed = db::staff::list_staff(conn, true);
    ASSERT_FALSE(listed.has_value()) << stored;
    // Counting from 0, index 7 is weekly_hours, the eighth field of a Staff. Only the start is
    // compared, because what follows depends on the fault in the text.
    EXPECT_TRUE(listed.error().starts_with("Conversion error from type Text at index: 7, ")) << listed.error();
  }
}

}  // namespace db_staff_test
