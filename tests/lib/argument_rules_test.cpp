/*
 * Sends commands through an app fixture and checks which argument values are refused, in what
 * words, and which are taken. A valid JSON record per argument is the starting point: a field is
 * swapped for the value under test, the record is put under its argument name, and the command is
 * called. Refusals are held against a snapshot of the store taken beforehand, acceptances against
 * a few values read back afterwards. Limits are tried from both sides, so 4320 minutes is refused
 * in one table and 4319 taken in the other.
 */
#include "lib/arguments.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support/app_fixture.hpp"
#include "test_support/store_fixture.hpp"

namespace lib_argument_rules_test {

using test_support::AppFixture;

// Staff member 1 and the seed roles and patterns to refer to.
void seed(AppFixture& f) {
  // The lock is held until the function returns, so a test can call commands straight after
  // seeding.
  auto lock = f.shared.db->lock();
  // A failed ASSERT leaves this function but not the calling test, which would go on without staff
  // member 1, the id that the wish, actual and assignment records below carry.
  ASSERT_TRUE(lock.conn().exec("INSERT INTO staff (id, name) VALUES (1, '佐藤')").has_value());
}

// Every row of every table of the store, and the profile registry: what a refused command must
// leave exactly as it was.
std::vector<std::string> dump(AppFixture& f) {
  // One line of text per row, prefixed with its table, so that two snapshots compare as plain
  // vectors and a mismatch shows which table changed.
  std::vector<std::string> out;
  {
    // The inner block gives the lock back before the command at the end runs, so a command that
    // wants the same lock is not kept waiting by this function.
    auto lock = f.shared.db->lock();
    // The table names come from the database itself, so a table added by a later schema is covered
    // without touching this test. The fixed order keeps two snapshots comparable.
    const auto tables = test_support::query_rows(
        lock.conn(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    for (const std::string& table : tables) {
      // The double quotes make the name an SQL identifier even where it is also a keyword.
      auto rows = test_support::query_rows(lock.conn(), ("SELECT * FROM \"" + table + "\"").c_str());
      // SELECT without ORDER BY promises no order. Sorting within each table keeps an unchanged
      // store from looking changed.
      std::sort(rows.begin(), rows.end());
      for (const std::string& row : rows) out.push_back(table + ": " + row);
    }
  }
  // The registry is read through a command and added as one last entry, because the table loop
  // covers the open store's database alone.
  out.push_back(f.text("list_store_profiles"));
  return out;
}

// The records from here on are valid as they stand, so a refusal in a test comes from the field
// that was swapped. Times are minutes from midnight: 600 to 900 is 10:00 to 15:00.
constexpr const char* wish = R"({"staffId":1,"date":"2026-03-02","kind":"time","fromMin":600,"toMin":900})";
constexpr const char* actual = R"({"staffId":1,"date":"2026-03-02","worked":true,"startMin":540,"endMin":1020,)"
                               R"("breakMin":60,"note":""})";
constexpr const char* assignment = R"({"staffId":1,"date":"2026-03-02","kind":"custom","fromMin":540,"toMin":1020})";
// 127 sets the seven low bits, one per weekday. It is the largest mask accepted here: 128 sets an
// eighth bit and is refused below.
constexpr const char* store = R"({"name":"駅前店","openWeekdays":127,"openFrom":600,"openTo":1320})";
// Optional fields such as id, availableTo and hourlyWage are absent; the tests that need them add
// them.
constexpr const char* staff = R"({"name":"山田","employment":"part_time","status":"active",)"
                              R"("availableWeekdays":127,"fixedWeekdays":0,"roleIds":[3]})";
constexpr const char* pattern = R"({"name":"朝","startMin":480,"endMin":720,"breakMin":0})";
constexpr const char* group = R"({"name":"厨房","roleIds":[4],"normal":1,"busy":1,"quiet":1})";

// `base` (one JSON object) with `key` set to the JSON text `value`.
std::string with(const char* base, const char* key, const char* value) {
  // A malformed literal in a test fails here at value() instead of reaching the command and
  // passing for a refusal.
  auto object = util::json::parse(base).value();
  // Assigning by key replaces a field or adds a missing one: endMin is replaced in the actual
  // record, breakMin is added to the assignment. As the value is JSON text, a string needs its own
  // quotes, as in "rest" with them included.
  object[key] = util::json::parse(value).value();
  return util::json::dump(object);
}

// Plain concatenation: record must already be JSON and arg must need no escaping. With arg wish
// and record {"a":1} the result is {"wish":{"a":1}}.
std::string wrapped(const char* arg, const std::string& record) { return "{\"" + std::string(arg) + "\":" + record + "}"; }

// args is a std::string because most rows build it at run time; the other members point at
// literals, which outlive the table.
struct Refusal {
  const char* command;
  std::string args;
  const char* arg;    // the argument named first in the refusal
  const char* field;  // the field inside it, "" when the argument itself is refused
};

// The cases share one fixture with no reset between them. That works because a refused command
// changes nothing, which the final comparison confirms.
TEST(ArgumentRules, NonsenseIsRefusedNamingItsFieldAndNothingIsStored) {
  AppFixture f;
  seed(f);
  // Many rows sit one step outside a limit, such as 4320 minutes, 1000000000 or mask 128; others
  // use the ends of the signed 64-bit range, where arithmetic done before the check would
  // overflow. Positions count from 0, so [1].roleId is the second cell, whose valid neighbour must
  // not be saved either. 2026-02-29 has the right form but 2026 is no leap year.
  const std::vector<Refusal> cases = {
      // Times beyond any duty: the report would price 2^63 minutes.
      {"set_actual", wrapped("actual", with(actual, "endMin", "9223372036854775807")), "actual", "endMin"},
      {"set_actual", wrapped("actual", with(actual, "startMin", "-1")), "actual", "startMin"},
      {"set_actual", wrapped("actual", with(actual, "endMin", "4320")), "actual", "endMin"},
      {"save_pattern", wrapped("pattern", with(pattern, "startMin", "-9223372036854775808")), "pattern", "startMin"},
      {"save_pattern", wrapped("pattern", with(pattern, "endMin", "4320")), "pattern", "endMin"},
      {"save_store", wrapped("store", with(store, "openTo", "4320")), "store", "openTo"},
      {"set_wish", wrapped("wish", with(wish, "fromMin", "-15")), "wish", "fromMin"},
      {"set_assignment", wrapped("assignment", with(assignment, "toMin", "100000")), "assignment", "toMin"},
      {"set_assignment", wrapped("assignment", with(assignment, "breakMin", "4320")), "assignment", "breakMin"},
      {"save_staff", wrapped("input", with(staff, "availableTo", "4320")), "input", "availableTo"},
      // Counts, amounts and masks out of range.
      {"save_needs", R"({"dayKind":"busy","cells":[{"roleId":3,"patternId":1,"count":9223372036854775807}]})", "cells",
       "[0].count"},
      {"save_needs", R"({"dayKind":"busy","cells":[{"roleId":3,"patternId":1,"count":1},)"
                     R"({"roleId":-1,"patternId":1,"count":1}]})",
       "cells", "[1].roleId"},
      {"save_need_override", R"({"date":"2026-03-02","cells":[{"roleId":3,"patternId":0,"count":1}]})", "cells",
       "[0].patternId"},
      {"save_coverage_group", wrapped("group", with(group, "busy", "-9223372036854775808")), "group", "busy"},
      {"save_coverage_group", wrapped("group", with(group, "normal", "1000000000")), "group", "normal"},
      {"save_coverage_group", wrapped("group", with(group, "roleIds", "[4,0]")), "group", "roleIds[1]"},
      {"save_store", wrapped("store", with(store, "openWeekdays", "-1")), "store", "openWeekdays"},
      {"save_store", wrapped("store", with(store, "openWeekdays", "128")), "store", "openWeekdays"},
      {"save_staff", wrapped("input", with(staff, "hourlyWage", "1000000000")), "input", "hourlyWage"},
      {"save_staff", wrapped("input", with(staff, "desiredHours", "9223372036854775807")), "input", "desiredHours"},
      {"save_staff", wrapped("input", with(staff, "availableWeekdays", "-1")), "input", "availableWeekdays"},
      // Ids are positive.
      {"save_staff", wrapped("input", with(staff, "id", "0")), "input", "id"},
      {"save_staff", wrapped("input", with(staff, "roleIds", "[3,-4]")), "input", "roleIds[1]"},
      {"save_pattern", wrapped("pattern", with(pattern, "id", "-1")), "pattern", "id"},
      {"set_wish", wrapped("wish", with(wish, "staffId", "0")), "wish", "staffId"},
      {"set_assignment", wrapped("assignment", with(assignment, "patternId", "0")), "assignment", "patternId"},
      // Kinds the program does not know.
      {"save_calendar_day", R"({"date":"2026-03-02","kind":"holiday","note":""})", "kind", ""},
      {"save_calendar_day", R"({"date":"2026-03-02","kind":"zzz","note":""})", "kind", ""},
      {"save_calendar_day", R"({"date":"2026-03-02","kind":"Busy","note":""})", "kind", ""},
      {"save_needs", R"({"dayKind":"closed","cells":[]})", "dayKind", ""},
      {"set_wish", wrapped("wish", with(wish, "kind", R"("rest")")), "wish", "kind"},
      // Dates: real days, written so that the month's listing finds them.
      {"save_calendar_day", R"({"date":"2026-13-32","kind":"busy","note":""})", "date", ""},
      {"save_calendar_day", R"({"date":"2027-1-27","kind":"busy","note":""})", "date", ""},
      {"save_need_override", R"({"date":"2027-1-27","cells":[]})", "date", ""},
      {"set_wish", wrapped("wish", with(wish, "date", R"("2027-1-27")")), "wish", "date"},
      {"set_wish", wrapped("wish", with(wish, "date", R"("2026-02-29")")), "wish", "date"},
      {"set_actual", wrapped("actual", with(actual, "date", R"("2027-01-27 ")")), "actual", "date"},
      {"set_assignment", wrapped("assignment", with(assignment, "date", R"("2026-13-32")")), "assignment", "date"},
      {"save_staff", wrapped("input", with(staff, "startedOn", R"("2026-13-32")")), "input", "startedOn"},
      {"save_staff", wrapped("input", with(staff, "birthday", R"("1899-12-31")")), "input", "birthday"},
      // A key the settings never read: the pair before it is not stored either.
      {"save_legal_settings", R"({"pairs":[["minor_age","20"],["has36","1"]]})", "pairs", "[1].key"},
      {"save_legal_settings", R"({"pairs":[["some_limit","-1"]]})", "pairs", "[0].key"},
  };
  // Taken after seeding, so the staff row is part of what has to survive.
  const auto before = dump(f);
  for (const Refusal& c : cases) {
    const auto answer = f.call(c.command, c.args);
    // Stops the test at the first accepted case: what follows reads the answer as an error text,
    // and an accepted command would already have changed the store.
    ASSERT_FALSE(answer.ok) << c.command << " " << c.args;
    const std::string text = answer.value.get<std::string>();
    // The first row must begin with: invalid args `actual` for command `set_actual`: invalid
    // value. The words after that differ by rule and are checked in the next test.
    const std::string head = "invalid args `" + std::string(c.arg) + "` for command `" + c.command + "`: invalid value";
    EXPECT_TRUE(text.starts_with(head)) << text;
    // An empty field means that the argument itself is wrong, as with kind in save_calendar_day,
    // so there is no inner path to name.
    if (*c.field != '\0') {
      // The path is the end of the message, for example: at `roleIds[1]`. Matching the tail also
      // catches a message naming only roleIds without the position.
      EXPECT_TRUE(text.ends_with(" at `" + std::string(c.field) + "`")) << text;
    } else {
      EXPECT_EQ(text.find(" at `"), std::string::npos) << text;
    }
  }
  // One comparison serves the whole table: a difference tells that some case wrote to the store,
  // not which one.
  EXPECT_EQ(dump(f), before);
}

// Compares whole messages, where the table test above looks at their beginning and end. A change
// of wording in a rule shows up here.
TEST(ArgumentRules, RefusalsSayWhyWithoutEchoingFreeText) {
  AppFixture f;
  seed(f);
  // A number is quoted back in full, and the expected range names both ends, 0 and 4319, as
  // inclusive.
  EXPECT_EQ(f.text("set_actual", wrapped("actual", with(actual, "endMin", "9223372036854775807"))),
            "invalid args `actual` for command `set_actual`: invalid value: integer `9223372036854775807`, expected a "
            "time in minutes from 0 to 4319 at `endMin`");
  // has36 is how get_legal_settings spells this setting in its answer; saving takes has_36. The
  // near miss must be reported, not silently skipped.
  EXPECT_EQ(f.text("save_legal_settings", R"({"pairs":[["has36","1"]]})"),
            "invalid args `pairs` for command `save_legal_settings`: invalid value: `has36`, expected one of the "
            "labour-law setting keys at `[0].key`");
  // The year, month and day are real, but the month lacks its leading zero. The date is an
  // argument of its own, so the message ends without a path.
  EXPECT_EQ(f.text("save_calendar_day", R"({"date":"2027-1-27","kind":"busy","note":""})"),
            "invalid args `date` for command `save_calendar_day`: invalid value: `2027-1-27`, expected a real date "
            "written YYYY-MM-DD");
  // A typed text is never quoted: Japanese in it would pass for one of our sentences.
  EXPECT_EQ(f.text("save_calendar_day", R"({"date":"2026-03-02","kind":"祝日","note":""})"),
            "invalid args `kind` for command `save_calendar_day`: invalid value: string, expected a calendar day kind");
  // The null is no part of the trouble, since null is a valid value for a known key. The key is
  // refused, and the word string stands in for its text.
  EXPECT_EQ(f.text("save_legal_settings", R"({"pairs":[["残業",null]]})"),
            "invalid args `pairs` for command `save_legal_settings`: invalid value: string, expected one of the "
            "labour-law setting keys at `[0].key`");
  // Role 3 passes and the 0 after it is refused, so the message points at position 1 and quotes
  // the 0 alone.
  EXPECT_EQ(f.text("save_staff", wrapped("input", with(staff, "roleIds", "[3,0]"))),
            "invalid args `input` for command `save_staff`: invalid value: integer `0`, expected an id of at least 1 "
            "at `roleIds[1]`");
}

// The counterpart of the refusals: a rule drawn too tightly fails here. The commands run in order
// on one store, and the reads at the end depend on which save of a kind came last.
TEST(ArgumentRules, EveryEdgeTheScreensCanSendIsAccepted) {
  AppFixture f;
  seed(f);
  struct Accepted {
    const char* command;
    std::string args;
  };
  // 4319 is 2 × 1440 + 1439, one minute short of three full days. It is a string because with()
  // takes JSON text.
  const std::string latest = "4319";  // 翌47:59, the latest the time fields parse
  // Nested with() calls pass c_str() of a temporary, which lives until the whole initializer is
  // done, while the table keeps its own strings. Not every field is as strict as its neighbours:
  // unknown employment and status texts are taken, fixedWeekdays may be 255 where openWeekdays
  // stops at 127, and breakMin of -30 is fine for an actual.
  const std::vector<Accepted> cases = {
      // Times from midnight to the latest the time fields take.
      {"set_actual", wrapped("actual", with(with(actual, "startMin", "0").c_str(), "endMin", latest.c_str()))},
      {"save_pattern", wrapped("pattern", with(with(pattern, "startMin", "0").c_str(), "endMin", latest.c_str()))},
      {"save_store", wrapped("store", with(with(store, "openFrom", "0").c_str(), "openTo", latest.c_str()))},
      {"set_wish", wrapped("wish", with(with(wish, "fromMin", "0").c_str(), "toMin", latest.c_str()))},
      {"set_assignment",
       wrapped("assignment", with(with(with(assignment, "fromMin", "0").c_str(), "toMin", latest.c_str()).c_str(),
                                  "breakMin", latest.c_str()))},
      {"set_assignment", wrapped("assignment", with(assignment, "breakMin", "0"))},
      {"save_staff", wrapped("input", with(with(staff, "availableFrom", "0").c_str(), "availableTo", latest.c_str()))},
      // Breaks are pulled into the duty, whatever comes.
      {"set_actual", wrapped("actual", with(actual, "breakMin", "-30"))},
      {"save_pattern", wrapped("pattern", with(pattern, "breakMin", "9223372036854775807"))},
      // An absence clears its times.
      {"set_actual", wrapped("actual", R"({"staffId":1,"date":"2026-03-03","worked":false,"note":"風邪"})")},
      // Counts and amounts from 0 to the largest taken; a need above 99 is stored as 99 and a
      // negative need is left out.
      {"save_needs", R"({"dayKind":"normal","cells":[{"roleId":3,"patternId":1,"count":999999999},)"
                     R"({"roleId":4,"patternId":1,"count":-1}]})"},
      {"save_needs", R"({"dayKind":"quiet","cells":[]})"},
      {"save_needs", R"({"dayKind":"busy","cells":[{"roleId":3,"patternId":2,"count":1}]})"},
      {"save_need_override", R"({"date":"2024-02-29","cells":[{"roleId":3,"patternId":1,"count":0}]})"},
      {"save_coverage_group", wrapped("group", R"({"name":"x","roleIds":[],"normal":0,"busy":999999999,"quiet":0})")},
      {"save_staff",
       wrapped("input", R"({"name":"田中","employment":"zzz","status":"zzz","availableWeekdays":0,"fixedWeekdays":255,)"
                        R"("desiredDays":999999999,"desiredHours":0,"maxConsecutive":999999999,"hourlyWage":999999999,)"
                        R"("monthlyWage":999999999,"commuteFee":0,"allowance":999999999,"roleIds":[],)"
                        R"("startedOn":"2200-12-31","birthday":"1900-01-01"})")},
      {"save_store", wrapped("store", with(store, "openWeekdays", "0"))},
      // The store's lock, step and PIN flag may be left out: the save ignores them.
      {"save_store", wrapped("store", R"({"name":"駅前店","openWeekdays":127})")},
      // Every calendar kind and wish kind.
      {"save_calendar_day", R"({"date":"2026-03-01","kind":"normal","note":"メモ"})"},
      {"save_calendar_day", R"({"date":"2026-03-02","kind":"busy","note":""})"},
      {"save_calendar_day", R"({"date":"2026-03-03","kind":"quiet","note":""})"},
      {"save_calendar_day", R"({"date":"2026-03-04","kind":"closed","note":""})"},
      {"save_calendar_day", R"({"date":"2026-03-05","kind":"open","note":""})"},
      {"set_wish", wrapped("wish", R"({"staffId":1,"date":"2026-03-06","kind":"must_rest"})")},
      {"set_wish", wrapped("wish", R"({"staffId":1,"date":"2026-03-07","kind":"prefer_rest","fromMin":null})")},
      // Every labour-law key, a null value meaning the default.
      {"save_legal_settings",
       R"({"pairs":[["daily_limit_min",null],["weekly_limit_min",null],["special_workplace",null],)"
       R"(["week_start",null],["break_th1_min",null],["break_need1_min",null],["break_th2_min",null],)"
       R"(["break_need2_min",null],["holiday_per_week",null],["legal_holiday_weekday",null],)"
       R"(["night_from_min",null],["night_to_min",null],["has_36","1"],["ot_month_limit_min",null],)"
       R"(["ot_year_limit_min",null],["ot_month_over_count",null],["ot_year_start_month",null],)"
       R"(["special_clause",null],["ot_year_special_min",null],["total_month_limit_min",null],)"
       R"(["total_avg_limit_min",null],["total_avg_months",null],["ot_over_threshold_min",null],)"
       R"(["rate_overtime",null],["rate_overtime_over",null],["rate_night",null],["rate_holiday",null],)"
       R"(["minor_age",null],["flex_work",null]]})"},
      // Dates and kinds of commands that only read or delete are taken as they come.
      {"get_need_override", R"({"date":"2027-1-27"})"},
      {"clear_wish", R"({"staffId":1,"date":"2027-1-27"})"},
      {"get_needs", R"({"dayKind":"holiday"})"},
  };
  // EXPECT lets the loop go on after a failure, so one run reports every edge that is refused,
  // with its arguments and the answer.
  for (const Accepted& c : cases) {
    const auto answer = f.call(c.command, c.args);
    EXPECT_TRUE(answer.ok) << c.command << " " << c.args << " → " << answer.value;
  }
  // 999999999 came back as 99 and the cell of role 4 with count -1 is gone. The later saves for
  // quiet and busy days left the normal ones alone.
  EXPECT_EQ(f.text("get_needs", R"({"dayKind":"normal"})"), R"([{"roleId":3,"patternId":1,"count":99}])");
  // The pair has_36 with the text 1 was saved among nulls and reads back as the boolean true.
  EXPECT_EQ(f.call("get_legal_settings").value["has36"], true);
  // The last save_store had no opening times, so the 600 and 1320 of the save before it are now
  // null: a field left out clears the old value.
  EXPECT_EQ(f.text("get_store"), R"({"name":"駅前店","openWeekdays":127,"openFrom":null,"openTo":null,)"
                                 R"("costLocked":false,"setupStep":0,"hasPin":false})");
}

}  // namespace lib_argument_rules_test
