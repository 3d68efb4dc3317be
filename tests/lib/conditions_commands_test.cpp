/*
 * Checks the commands for a store's conditions: shift patterns, needs, calendar, wishes, coverage
 * groups, scheduling rules, legal settings and the cost lock. Most tests are tables of command,
 * JSON arguments and expected answer that run in order on one store, so a case may build on what
 * earlier ones saved. Queries before and after show that a refused command wrote nothing. The last
 * tests put a row into `company_state`, or drop that table, to see which commands are refused in
 * company mode and that a failed lookup is reported as an error.
 */
#include "lib/commands/conditions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/error_mapper.hpp"
#include "lib/guards.hpp"
#include "test_support/app_fixture.hpp"
#include "test_support/store_fixture.hpp"

namespace lib_conditions_commands_test {

using test_support::AppFixture;

// A command that has nothing to return answers with JSON null, so this text means success.
const std::string ok = "null";
// The sentences come from the library's own constants, so a change of wording there needs no
// change here. They are copied into strings to fit the answer field of a case.
const std::string name_missing(lib::commands::name_missing);
const std::string end_first(lib::commands::end_not_after_start);
const std::string no_window(lib::commands::time_wish_missing);
const std::string below_zero(lib::commands::below_zero);
const std::string pin_missing(lib::commands::pin_missing);
const std::string pin_short(lib::commands::pin_too_short);
const std::string rules_refused(lib::commands::rules_in_company_mode);
const std::string month_refused(lib::month_refused);
const std::string company_refused(lib::company_refused);

// One command and the answer it must give, as a face receives it.
struct Case {
  const char* command;
  const char* args;
  // A string and not a pointer, so that both literals and the constants above can be used in a
  // table.
  std::string answer;
};

// Google Test builds a new object of this class for every test, so each one starts with its own
// app and store and can rely on the seeded ids.
class ConditionCommands : public ::testing::Test {
 protected:
  // Changes the database without going through a command, for states the commands would not
  // produce. The lock ends with the call. A failed ASSERT leaves just this helper: the test is
  // marked as failed but goes on.
  void exec(const char* batch) {
    auto lock = f.shared.db->lock();
    auto r = lock.conn().exec(batch);
    ASSERT_TRUE(r.has_value()) << r.error();
  }

  // Each row comes back as one string with its columns joined by "|" and NULL shown as "-", so an
  // unlocked store without a PIN reads "0|-|-".
  std::vector<std::string> rows(const char* query) {
    auto lock = f.shared.db->lock();
    return test_support::query_rows(lock.conn(), query);
  }

  // One row in the table is enough for the guard. The body is an empty object and no real
  // document, so this suits tests of the refusals and of plain readers, not of company commands.
  void company_on() { exec("INSERT INTO company_state (id, revision, body) VALUES (1, 1, '{}')"); }

  // The cases run in the order given and on the same store. A mismatch does not stop the list, so
  // one wrong save can make later cases fail as well.
  void expect_all(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(f.text(c.command, c.args), c.answer) << c.command << " " << c.args;
  }

  AppFixture f;
};

// --- Shift patterns -------------------------------------------------------------------------

TEST_F(ConditionCommands, PatternChecksComeFirstAndTheBreakIsPulledIntoTheDuty) {
  // The patterns are recorded first, so the comparison after the refusals shows that none of them
  // wrote anything.
  const auto before = rows("SELECT * FROM shift_pattern ORDER BY id");
  expect_all({
      // A blank name (ideographic space included) is refused before the times are looked at.
      {"save_pattern", R"({"pattern":{"name":" 　","startMin":600,"endMin":500,"breakMin":0}})", name_missing},
      {"save_pattern", R"({"pattern":{"name":"中番","startMin":600,"endMin":600,"breakMin":0}})", end_first},
      {"save_pattern", R"({"pattern":{"name":"中番","startMin":600,"endMin":599,"breakMin":0}})", end_first},
      // Not even an unknown id is looked up before the times are checked.
      {"save_pattern", R"({"pattern":{"id":99,"name":"中番","startMin":1,"endMin":0,"breakMin":0}})", end_first},
  });
  EXPECT_EQ(rows("SELECT * FROM shift_pattern ORDER BY id"), before);

  // The duty lasts 1020 - 540 = 480 minutes, so a break of 600 is stored as 480. The next save, on
  // the same id, turns a break of -5 into 0, and that is the value the list shows.
  EXPECT_EQ(f.text("save_pattern", R"({"pattern":{"name":" 中番 ","startMin":540,"endMin":1020,"breakMin":600}})"),
            "4");
  EXPECT_EQ(f.text("save_pattern", R"({"pattern":{"id":4,"name":"中番","startMin":540,"endMin":1020,"breakMin":-5}})"),
            "4");
  // Minutes run on past midnight: 1320 to 1740 is 22:00 to 5:00 the next day. An end above 1440 is
  // therefore valid, and comparing start with end works without a special case.
  EXPECT_EQ(f.text("save_pattern", R"({"pattern":{"name":"夜勤","startMin":1320,"endMin":1740,"breakMin":60}})"), "5");
  // The name is kept as received, untrimmed; the new pattern goes last.
  EXPECT_EQ(f.text("list_patterns"),
            R"([{"id":1,"name":"早番","startMin":540,"endMin":1020,"breakMin":45,"sortOrder":1},)"
            R"({"id":2,"name":"遅番","startMin":840,"endMin":1320,"breakMin":45,"sortOrder":2},)"
            R"({"id":3,"name":"通し","startMin":540,"endMin":1080,"breakMin":60,"sortOrder":3},)"
            R"({"id":4,"name":"中番","startMin":540,"endMin":1020,"breakMin":0,"sortOrder":4},)"
            R"({"id":5,"name":"夜勤","startMin":1320,"endMin":1740,"breakMin":60,"sortOrder":5}])");
  // The smallest overshoot: a break of 61 in a duty of 60 minutes becomes 60.
  EXPECT_EQ(f.text("save_pattern", R"({"pattern":{"name":"長い","startMin":0,"endMin":60,"breakMin":61}})"), "6");
  EXPECT_EQ(rows("SELECT break_min FROM shift_pattern WHERE id = 6"), std::vector<std::string>{"60"});

  // A pattern deleted in another window is not reported as saved.
  ASSERT_EQ(f.text("delete_pattern", R"({"id":6})"), ok);
  // The remaining patterns are recorded after the deletion, to show that saving under the deleted
  // id neither brings the pattern back nor changes another one.
  const auto kept = rows("SELECT * FROM shift_pattern ORDER BY id");
  EXPECT_EQ(f.text("save_pattern", R"({"pattern":{"id":6,"name":"長い","startMin":0,"endMin":90,"breakMin":0}})"),
            lib::PICK_AGAIN);
  EXPECT_EQ(rows("SELECT * FROM shift_pattern ORDER BY id"), kept);
}

// A fixed break in the scheduling rules ties the pattern to them: new hours must still contain the
// break, and the pattern cannot be deleted while its rule stands. The last save, 600 to 1080 with
// 60 minutes, passes because the break from 720 to 780 fits.
TEST_F(ConditionCommands, PatternRulesOfTheSchedulingRulesGuardEditAndDelete) {
  // Pattern 1 (540..1020, break 45) gets a fixed break at 720.
  ASSERT_EQ(f.text("save_scheduling_rules",
                   R"({"rules":{"patternRules":[{"patternId":1,"breakStartMin":720,"restAfter":"none"}]}})"),
            ok);
  const auto before = rows("SELECT * FROM shift_pattern ORDER BY id");
  // In the first case the duty would start at 780, after the fixed break has begun at 720.
  const Case refused[] = {
      {"save_pattern", R"({"pattern":{"id":1,"name":"早番","startMin":780,"endMin":1020,"breakMin":45}})",
       "指定済みの休憩が新しい勤務時間に収まりません。「休憩・勤務後の休み」で休憩開始を変更するか、"
       "自動設定へ戻してから保存してください"},
      // The break checked is the one about to be stored: 600 is pulled in to 480, past 720 + 480.
      {"save_pattern", R"({"pattern":{"id":1,"name":"早番","startMin":540,"endMin":1020,"breakMin":600}})",
       "指定済みの休憩が新しい勤務時間に収まりません。「休憩・勤務後の休み」で休憩開始を変更するか、"
       "自動設定へ戻してから保存してください"},
      {"delete_pattern", R"({"id":1})",
       "この勤務には休憩・勤務後の休みの追加設定があります。その設定を解除して保存してから削除してください"},
  };
  for (const Case& c : refused) EXPECT_EQ(f.text(c.command, c.args), c.answer) << c.args;
  EXPECT_EQ(rows("SELECT * FROM shift_pattern ORDER BY id"), before);

  // Hours that still hold the break are fine.
  EXPECT_EQ(f.text("save_pattern", R"({"pattern":{"id":1,"name":"早番","startMin":600,"endMin":1080,"breakMin":60}})"),
            "1");
}

TEST_F(ConditionCommands, DeletingAPatternKeepsItsHoursOnTheRosterAndNeverTheLastOne) {
  // Pattern 2 is used on two days and pattern 1 on one, so the result can show both the converted
  // days and an untouched one.
  exec(R"sql(
INSERT INTO staff (id, name) VALUES (1, '佐藤');
INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) VALUES
  (1, '2026-03-01', 'pattern', 2), (1, '2026-03-02', 'pattern', 2), (1, '2026-03-03', 'pattern', 1);
)sql");
  // The count is of roster entries that use the pattern. It drops from 2 to 0 with the deletion
  // because those entries no longer point at it.
  expect_all({
      {"pattern_in_use", R"({"id":2})", "2"},
      {"pattern_in_use", R"({"id":99})", "0"},
      {"delete_pattern", R"({"id":2})", ok},
      {"pattern_in_use", R"({"id":2})", "0"},
      // An unknown id changes nothing and is no error.
      {"delete_pattern", R"({"id":99})", ok},
      {"delete_pattern", R"({"id":3})", ok},
  });
  // The two days of pattern 2 now hold its hours themselves, 840 to 1320 with a break of 45. The
  // day of pattern 1 still refers to its pattern and has no minutes of its own.
  EXPECT_EQ(rows("SELECT date, kind, pattern_id, from_min, to_min, break_min FROM shift_assignment ORDER BY date"),
            (std::vector<std::string>{"2026-03-01|custom|-|840|1320|45", "2026-03-02|custom|-|840|1320|45",
                                      "2026-03-03|pattern|1|-|-|-"}));
  // Patterns 2 and 3 are gone by now, so this would remove the last one.
  EXPECT_EQ(f.text("delete_pattern", R"({"id":1})"),
            "勤務パターンは、少なくとも1つ必要です。先に新しいものを足してから消してください。");
  EXPECT_EQ(rows("SELECT id FROM shift_pattern"), std::vector<std::string>{"1"});
}

// --- Needs and calendar -----------------------------------------------------------------------

TEST_F(ConditionCommands, NeedsAreReplacedPerDayKindAndPerDateWithCountsSettled) {
  // The two saves treat zero and negative counts by their own rules: for a date, a 0 is an entry
  // of its own that says nobody is needed, which is different from having no entry.
  expect_all({
      // A negative count is left out, an unknown role or pattern skipped, a large count capped.
      {"save_needs",
       R"({"dayKind":"busy","cells":[{"roleId":3,"patternId":1,"count":2},{"roleId":4,"patternId":1,"count":-1},)"
       R"({"roleId":99,"patternId":1,"count":1},{"roleId":3,"patternId":99,"count":1},)"
       R"({"roleId":4,"patternId":2,"count":150}]})",
       ok},
      // Reading a day kind that has no cells finds nothing.
      {"get_needs", R"({"dayKind":"nothing"})", "[]"},
      // A date keeps a 0 ("nobody this date") and drops a negative count.
      {"save_need_override",
       R"({"date":"2026-03-01","cells":[{"roleId":3,"patternId":1,"count":0},{"roleId":4,"patternId":1,"count":-2}]})",
       ok},
      {"get_need_override", R"({"date":"2026-03-01"})", R"([{"roleId":3,"patternId":1,"count":0}])"},
      {"get_need_override", R"({"date":"not a date"})", "[]"},
      // A count that is no whole number is the argument reader's refusal.
      {"save_needs", R"({"dayKind":"busy","cells":[{"roleId":3,"patternId":1,"count":1.5}]})",
       "invalid args `cells` for command `save_needs`: invalid type: floating point `1.5`, expected i64 at `[0].count`"},
  });
  // Of the five cells sent, two are left: role 3 with its count of 2, and role 4 with 150 capped
  // to 99. The save with 1.5 ran after that and has not touched them.
  EXPECT_EQ(rows("SELECT role_id, pattern_id, count FROM need_default WHERE day_kind = 'busy' ORDER BY 1, 2"),
            (std::vector<std::string>{"3|1|2", "4|2|99"}));
  // Two cells for one role and pattern refuse the whole save.
  EXPECT_EQ(f.text("save_needs", R"({"dayKind":"busy","cells":[{"roleId":3,"patternId":1,"count":1},)"
                                 R"({"roleId":3,"patternId":1,"count":2}]})"),
            lib::DUPLICATE);
  // The refused save would have replaced these cells. They are still here, so the day kind was
  // left neither empty nor half filled.
  EXPECT_EQ(rows("SELECT role_id, pattern_id, count FROM need_default WHERE day_kind = 'busy' ORDER BY 1, 2"),
            (std::vector<std::string>{"3|1|2", "4|2|99"}));
}

TEST_F(ConditionCommands, CalendarDaysAreListedPerMonthBehindTheMonthGuard) {
  // The days are saved out of order and listed by date. The entries on 31 March and 1 April check
  // both sides of the month's edge.
  expect_all({
      {"save_calendar_day", R"({"date":"2026-03-31","kind":"busy","note":"決算"})", ok},
      {"save_calendar_day", R"({"date":"2026-03-01","kind":"closed","note":""})", ok},
      {"save_calendar_day", R"({"date":"2026-04-01","kind":"quiet","note":""})", ok},
      {"save_calendar_day", R"({"date":"2026-03-15","kind":"open","note":""})", ok},
      {"list_calendar", R"({"year":2026,"month":3})",
       R"([{"date":"2026-03-01","kind":"closed","note":""},{"date":"2026-03-15","kind":"open","note":""},)"
       R"({"date":"2026-03-31","kind":"busy","note":"決算"}])"},
      // Back to a normal day without a note removes the mark.
      {"save_calendar_day", R"({"date":"2026-03-15","kind":"normal","note":""})", ok},
      {"list_calendar", R"({"year":2026,"month":4})", R"([{"date":"2026-04-01","kind":"quiet","note":""}])"},
  });
  // The accepted months run from January 2000 to December 2100, both included. A month of -1 does
  // not reach that check, because the argument reader already refuses it for an unsigned number.
  expect_all({
      {"list_calendar", R"({"year":2026,"month":13})", month_refused},
      {"list_calendar", R"({"year":2026,"month":0})", month_refused},
      {"list_calendar", R"({"year":1999,"month":12})", month_refused},
      {"list_calendar", R"({"year":2101,"month":1})", month_refused},
      {"list_calendar", R"({"year":2000,"month":1})", "[]"},
      {"list_calendar", R"({"year":2100,"month":12})", "[]"},
      {"list_calendar", R"({"year":2026,"month":-1})",
       "invalid args `month` for command `list_calendar`: invalid value: integer `-1`, expected u32"},
  });
}

// --- Day wishes -------------------------------------------------------------------------------

TEST_F(ConditionCommands, WishChecksApplyToTimeWishesOnly) {
  // Wishes refer to staff by foreign key, so both members have to exist before a wish can be
  // stored.
  exec("INSERT INTO staff (id, name) VALUES (1, '佐藤'), (2, '鈴木')");
  // A time wish needs both ends. One missing, one null and both missing give the same answer, and
  // an end equal to the start counts as not after it.
  expect_all({
      {"set_wish", R"({"wish":{"staffId":1,"date":"2026-03-02","kind":"time","fromMin":600,"toMin":null}})", no_window},
      {"set_wish", R"({"wish":{"staffId":1,"date":"2026-03-02","kind":"time","toMin":600}})", no_window},
      {"set_wish", R"({"wish":{"staffId":1,"date":"2026-03-02","kind":"time"}})", no_window},
      {"set_wish", R"({"wish":{"staffId":1,"date":"2026-03-02","kind":"time","fromMin":600,"toMin":600}})", end_first},
      {"set_wish", R"({"wish":{"staffId":1,"date":"2026-03-02","kind":"time","fromMin":600,"toMin":540}})", end_first},
      // The checks run before anything is read: a member that does not exist gets them too.
      {"set_wish", R"({"wish":{"staffId":99,"date":"2026-03-02","kind":"time"}})", no_window},
  });
  EXPECT_TRUE(rows("SELECT * FROM day_wish").empty());

  // A wish may also be sent as a plain list, with its fields in order. The end of 1500 in that one
  // is 1:00 on the next day. The list for March is sorted by date and then member, leaves out the
  // wish of 1 April, and clearing a wish twice is no error.
  expect_all({
      {"set_wish", R"({"wish":{"staffId":1,"date":"2026-03-02","kind":"must_rest"}})", ok},
      // Other kinds keep whatever minutes they carry, even the wrong way round.
      {"set_wish", R"({"wish":{"staffId":2,"date":"2026-03-02","kind":"prefer_rest","fromMin":900,"toMin":600}})", ok},
      {"set_wish", R"({"wish":[1,"2026-03-31","time",600,1500]})", ok},
      {"set_wish", R"({"wish":{"staffId":1,"date":"2026-04-01","kind":"must_rest"}})", ok},
      {"list_wishes", R"({"year":2026,"month":3})",
       R"([{"staffId":1,"date":"2026-03-02","kind":"must_rest","fromMin":null,"toMin":null},)"
       R"({"staffId":2,"date":"2026-03-02","kind":"prefer_rest","fromMin":900,"toMin":600},)"
       R"({"staffId":1,"date":"2026-03-31","kind":"time","fromMin":600,"toMin":1500}])"},
      // A second wish of the same member and date replaces the first.
      {"set_wish", R"({"wish":{"staffId":1,"date":"2026-03-02","kind":"time","fromMin":540,"toMin":720}})", ok},
      {"clear_wish", R"({"staffId":2,"date":"2026-03-02"})", ok},
      {"clear_wish", R"({"staffId":2,"date":"2026-03-02"})", ok},
      {"list_wishes", R"({"year":2026,"month":3})",
       R"([{"staffId":1,"date":"2026-03-02","kind":"time","fromMin":540,"toMin":720},)"
       R"({"staffId":1,"date":"2026-03-31","kind":"time","fromMin":600,"toMin":1500}])"},
      // A wish for nobody fails on the foreign key.
      {"set_wish", R"({"wish":{"staffId":99,"date":"2026-03-02","kind":"must_rest"}})", std::string(lib::PARTNER_GONE)},
      {"set_wish", R"({"wish":{"staffId":1,"date":"2026-03-02"}})",
       "invalid args `wish` for command `set_wish`: missing field `kind`"},
      {"list_wishes", R"({"year":2026,"month":13})", month_refused},
      {"list_wishes", R"({"year":1999,"month":3})", month_refused},
  });
}

// --- Coverage groups --------------------------------------------------------------------------

TEST_F(ConditionCommands, CoverageGroupsAreSavedWithANameAndDeletedWithTheirParts) {
  // The store starts with one group, so the first one saved gets id 2. Unknown and repeated role
  // ids in the list do not stop the save. The second save replaces name, roles and counts of the
  // same group, and the trailing blank in the name is kept.
  expect_all({
      {"save_coverage_group", R"({"group":{"name":"  ","roleIds":[1],"normal":1,"busy":1,"quiet":1}})", name_missing},
      {"save_coverage_group", R"({"group":{"name":"厨房","roleIds":[4,99,4],"normal":1,"busy":2,"quiet":0}})", "2"},
      {"save_coverage_group", R"({"group":{"id":2,"name":"厨房 ","roleIds":[3,4],"normal":1,"busy":3,"quiet":0}})",
       "2"},
      // An id that names no group fails on the foreign key.
      {"save_coverage_group", R"({"group":{"id":99,"name":"x","roleIds":[],"normal":0,"busy":0,"quiet":0}})",
       std::string(lib::PARTNER_GONE)},
      {"list_coverage_groups", "{}",
       R"([{"id":1,"name":"店長・責任者","sortOrder":1,"roleIds":[1,2],"normal":0,"busy":0,"quiet":0},)"
       R"({"id":2,"name":"厨房 ","sortOrder":2,"roleIds":[3,4],"normal":1,"busy":3,"quiet":0}])"},
      {"delete_coverage_group", R"({"id":2})", ok},
      {"delete_coverage_group", R"({"id":2})", ok},
  });
  // All five remaining rows belong to group 1: two for its roles and three for its needs, which
  // are stored even though their counts are 0. `UNION ALL` keeps the equal rows apart, and any
  // leftover of group 2 would show up as a "2".
  EXPECT_EQ(rows("SELECT group_id FROM coverage_group_role UNION ALL SELECT group_id FROM coverage_need"),
            (std::vector<std::string>{"1", "1", "1", "1", "1"}));
}

// --- Scheduling rules -------------------------------------------------------------------------

TEST_F(ConditionCommands, SchedulingRulesAreStoredWhenTheyPassTheirChecks) {
  // The pair check looks up both members, so 1 and 2 must exist for the second save to pass, while
  // 99 stays unknown.
  exec("INSERT INTO staff (id, name) VALUES (1, '佐藤'), (2, '鈴木')");
  // Before anything is saved the answer already has every list, each of them empty. After a save
  // that sends `pairs` alone, the other lists are still there.
  expect_all({
      {"get_scheduling_rules", "{}",
       R"({"openingHours":[],"weekdayNeeds":[],"profiles":[],"dateNeeds":[],"pairs":[],"patternRules":[]})"},
      {"save_scheduling_rules", R"({"rules":{"pairs":[{"staffA":1,"staffB":99,"sameDay":true}]}})",
       "同時勤務を避ける組み合わせが重複しているか、スタッフの選択が違っています"},
      {"save_scheduling_rules", R"({"rules":{"pairs":[{"staffA":1,"staffB":2,"sameDay":true}]}})", ok},
      {"get_scheduling_rules", "{}",
       R"({"openingHours":[],"weekdayNeeds":[],"profiles":[],"dateNeeds":[],)"
       R"("pairs":[{"staffA":1,"staffB":2,"sameDay":true}],"patternRules":[]})"},
  });
}

// --- Labour-law settings ----------------------------------------------------------------------

TEST_F(ConditionCommands, NegativeNumbersAreRefusedOnlyForMinutesLimitsAndHolidays) {
  // Recorded to show that a refused list writes nothing. The case with `minor_age` in front
  // matters most, since that pair is valid on its own and must not be stored.
  const auto seeded = rows("SELECT key, value FROM legal_setting ORDER BY key");
  // The values arrive as text and are read as numbers, so "-0.5" and "-2e3" count as negative just
  // like "-1".
  const Case cases[] = {
      {"save_legal_settings", R"({"pairs":[["daily_limit_min","-1"]]})", below_zero},
      {"save_legal_settings", R"({"pairs":[["daily_limit_min","-0.5"]]})", below_zero},
      {"save_legal_settings", R"({"pairs":[["ot_month_limit_min","-2e3"]]})", below_zero},
      {"save_legal_settings", R"({"pairs":[["holiday_per_week","-1"]]})", below_zero},
      // One bad pair refuses the list, whatever comes before it.
      {"save_legal_settings", R"({"pairs":[["minor_age","20"],["night_from_min","-60"]]})", below_zero},
      {"save_legal_settings", R"({"pairs":[["daily_limit_min"]]})",
       "invalid args `pairs` for command `save_legal_settings`: invalid length 1, expected 2 elements at `[0]`"},
  };
  for (const Case& c : cases) EXPECT_EQ(f.text(c.command, c.args), c.answer) << c.args;
  EXPECT_EQ(rows("SELECT key, value FROM legal_setting ORDER BY key"), seeded);

  // Not a key of that sort, not a number, or no value: written, and read back with defaults.
  EXPECT_EQ(f.text("save_legal_settings",
                   R"({"pairs":[["week_start","-1"],["daily_limit_min","abc"],["weekly_limit_min"," -1"],)"
                   R"(["break_th1_min","0"],["rate_night",null],["minor_age","20"]]})"),
            ok);
  // Reading supplies what the stored text cannot: "abc" gives the default of 480 minutes, " -1"
  // with its leading blank gives 2400, and null gives 0.25. The "0" is a proper value and comes
  // back as 0, not as a default.
  const auto settings = f.call("get_legal_settings");
  ASSERT_TRUE(settings.ok) << settings.value;
  EXPECT_EQ(settings.value["dailyLimitMin"], 480);
  EXPECT_EQ(settings.value["weeklyLimitMin"], 2400);
  EXPECT_EQ(settings.value["breakTh1Min"], 0);
  EXPECT_EQ(settings.value["rateNight"], 0.25);
  EXPECT_EQ(settings.value["minorAge"], 20);
  // The table keeps what was sent, even where reading falls back to a default. `week_start` is not
  // one of the keys checked for negative numbers, so its "-1" is stored.
  EXPECT_EQ(rows("SELECT value FROM legal_setting WHERE key = 'week_start'"), std::vector<std::string>{"-1"});
  EXPECT_EQ(rows("SELECT value FROM legal_setting WHERE key = 'rate_night'"), std::vector<std::string>{"-"});
}

// --- Cost lock --------------------------------------------------------------------------------

TEST_F(ConditionCommands, TheCostLockKeepsOnlyASaltedHashOfThePinAsReceived) {
  expect_all({
      {"set_cost_lock", R"({"on":true})", pin_missing},
      {"set_cost_lock", R"({"on":true,"pin":null})", pin_missing},
      {"set_cost_lock", R"({"on":true,"pin":" 123 "})", pin_short},
      // Characters count, not bytes; the ideographic space is trimmed too.
      {"set_cost_lock", R"({"on":true,"pin":"　あいう　"})", pin_short},
  });
  // After the refusals the store is still unlocked, with neither salt nor hash.
  EXPECT_EQ(rows("SELECT cost_locked, pin_salt, pin_hash FROM store"), std::vector<std::string>{"0|-|-"});

  // Four characters once trimmed; the blanks stay part of the PIN.
  EXPECT_EQ(f.text("set_cost_lock", R"({"on":true,"pin":" 1234 "})"), ok);
  // The row is kept to compare it with the one written for the next PIN.
  const auto stored = rows("SELECT cost_locked, pin_salt, pin_hash FROM store");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(stored[0].starts_with("1|")) << stored[0];
  // Salt and hash are hex digits only, so neither can be the PIN with its blanks. (Looking for
  // "1234" inside them would fail now and then: random hex holds any four digits sometimes.)
  const auto salt_and_hash = stored[0].substr(2);
  // The leading "1|" has been cut off, so the first bar left is the one between salt and hash.
  const auto bar = salt_and_hash.find('|');
  ASSERT_NE(bar, std::string::npos) << stored[0];
  for (const auto& field : {salt_and_hash.substr(0, bar), salt_and_hash.substr(bar + 1)}) {
    EXPECT_FALSE(field.empty()) << stored[0];
    EXPECT_EQ(field.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos) << stored[0];
  }
  // Trimming serves the length check alone: the PIN was stored with its blanks, so "1234" without
  // them does not open. What `get_store` tells about it is that a PIN exists, not its salt or
  // hash.
  expect_all({
      {"check_pin", R"({"pin":" 1234 "})", "true"},
      {"check_pin", R"({"pin":"1234"})", "false"},
      {"check_pin", R"({"pin":"1235"})", "false"},
      {"get_store", "{}", R"({"name":"","openWeekdays":127,"openFrom":660,"openTo":1380,"costLocked":true,)"
                          R"("setupStep":0,"hasPin":true})"},
  });

  // A new PIN gets a new salt.
  EXPECT_EQ(f.text("set_cost_lock", R"({"on":true,"pin":"1234"})"), ok);
  EXPECT_NE(rows("SELECT cost_locked, pin_salt, pin_hash FROM store"), stored);
  EXPECT_EQ(f.text("check_pin", R"({"pin":"1234"})"), "true");

  // Off needs no PIN and forgets it; then every PIN opens.
  EXPECT_EQ(f.text("set_cost_lock", R"({"on":false})"), ok);
  // Switching the lock off clears salt and hash as well, so the old PIN is not waiting when the
  // lock is switched on again.
  EXPECT_EQ(rows("SELECT cost_locked, pin_salt, pin_hash FROM store"), std::vector<std::string>{"0|-|-"});
  EXPECT_EQ(f.text("check_pin", R"({"pin":"anything"})"), "true");
}

// With the lock off, any PIN opens. A store row that is missing must not be mistaken for that
// state, so both the right and the wrong PIN have to end in an error.
TEST_F(ConditionCommands, AStoreRowThatCannotBeReadNeverOpensTheLock) {
  ASSERT_EQ(f.text("set_cost_lock", R"({"on":true,"pin":"1234"})"), ok);
  // Roles and staff point at the row, so it only goes with the foreign keys off.
  exec("PRAGMA foreign_keys = OFF; DELETE FROM store;");
  EXPECT_EQ(f.text("check_pin", R"({"pin":"1234"})"), lib::err("Query returned no rows"));
  EXPECT_EQ(f.text("check_pin", R"({"pin":"0000"})"), lib::err("Query returned no rows"));
  exec("DROP TABLE store; PRAGMA foreign_keys = ON;");
  // With the table gone the query itself fails, a different path from a query that finds no row,
  // and it has to end in an error too.
  EXPECT_EQ(f.text("check_pin", R"({"pin":"1234"})"), lib::err("no such table: store"));
}

// --- Company mode -----------------------------------------------------------------------------

TEST_F(ConditionCommands, CompanyModeRefusesTheWritesAfterTheArgumentChecks) {
  exec("INSERT INTO staff (id, name) VALUES (1, '佐藤')");
  company_on();
  // Patterns and needs are recorded up front, because the refused commands below include saves and
  // deletions for both.
  const auto patterns = rows("SELECT * FROM shift_pattern ORDER BY id");
  const auto needs = rows("SELECT * FROM need_default ORDER BY 1, 2, 3, 4");
  // Two stages are checked. Wrong arguments get their own sentence even in company mode, and the
  // same commands with good arguments meet the guard. `get_legal_settings` and `check_pin` are
  // refused as well, though they only ask, and the scheduling rules have a sentence of their own.
  expect_all({
      // The arguments' own checks answer first.
      {"save_pattern", R"({"pattern":{"name":"","startMin":0,"endMin":60,"breakMin":0}})", name_missing},
      {"save_pattern", R"({"pattern":{"name":"a","startMin":60,"endMin":0,"breakMin":0}})", end_first},
      {"set_wish", R"({"wish":{"staffId":1,"date":"2026-03-02","kind":"time"}})", no_window},
      {"save_coverage_group", R"({"group":{"name":"","roleIds":[],"normal":0,"busy":0,"quiet":0}})", name_missing},
      {"save_legal_settings", R"({"pairs":[["daily_limit_min","-1"]]})", below_zero},
      {"set_cost_lock", R"({"on":true})", pin_missing},
      {"set_cost_lock", R"({"on":true,"pin":"12"})", pin_short},
      {"list_calendar", R"({"year":1999,"month":1})", month_refused},
      // Then the guard.
      {"save_pattern", R"({"pattern":{"name":"a","startMin":0,"endMin":60,"breakMin":0}})", company_refused},
      {"delete_pattern", R"({"id":1})", company_refused},
      {"save_needs", R"({"dayKind":"normal","cells":[]})", company_refused},
      {"save_need_override", R"({"date":"2026-03-01","cells":[]})", company_refused},
      {"save_calendar_day", R"({"date":"2026-03-01","kind":"busy","note":""})", company_refused},
      {"set_wish", R"({"wish":{"staffId":1,"date":"2026-03-02","kind":"must_rest"}})", company_refused},
      {"clear_wish", R"({"staffId":1,"date":"2026-03-02"})", company_refused},
      {"save_coverage_group", R"({"group":{"name":"a","roleIds":[],"normal":0,"busy":0,"quiet":0}})",
       company_refused},
      {"delete_coverage_group", R"({"id":1})", company_refused},
      {"save_scheduling_rules", R"({"rules":{}})", rules_refused},
      {"get_legal_settings", "{}", company_refused},
      {"save_legal_settings", R"({"pairs":[]})", company_refused},
      {"set_cost_lock", R"({"on":true,"pin":"1234"})", company_refused},
      {"set_cost_lock", R"({"on":false})", company_refused},
      {"check_pin", R"({"pin":"1234"})", company_refused},
  });
  EXPECT_EQ(rows("SELECT * FROM shift_pattern ORDER BY id"), patterns);
  EXPECT_EQ(rows("SELECT * FROM need_default ORDER BY 1, 2, 3, 4"), needs);
  EXPECT_TRUE(rows("SELECT * FROM day_wish").empty());
  // The seeded group is still the only one, so neither the save nor the deletion of group 1 went
  // through.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM coverage_group"), std::vector<std::string>{"1"});

  // The readers answer in both modes.
  for (const char* command : {"list_patterns", "list_coverage_groups", "get_scheduling_rules"}) {
    EXPECT_TRUE(f.call(command).ok) << command;
  }
  // The needs for quiet days are the three cells the store was seeded with.
  const auto quiet = f.call("get_needs", R"({"dayKind":"quiet"})");
  ASSERT_TRUE(quiet.ok) << quiet.value;
  EXPECT_EQ(quiet.value.size(), 3u);
  // These readers find nothing, which is an ordinary answer; what counts is that the guard does
  // not refuse them.
  expect_all({
      {"pattern_in_use", R"({"id":1})", "0"},
      {"get_need_override", R"({"date":"2026-03-01"})", "[]"},
      {"list_calendar", R"({"year":2026,"month":3})", "[]"},
      {"list_wishes", R"({"year":2026,"month":3})", "[]"},
  });
}

// If the failed lookup were read as "no company", `set_cost_lock` would go on and clear the lock.
// The database error has to reach the caller for each of these commands, mapped like any other.
TEST_F(ConditionCommands, AFailingCompanyQueryIsMappedNotTakenForNormalMode) {
  exec("DROP TABLE company_state");
  const std::string mapped = lib::err("no such table: company_state");
  expect_all({
      {"save_scheduling_rules", R"({"rules":{}})", mapped},
      {"set_cost_lock", R"({"on":false})", mapped},
      {"check_pin", R"({"pin":"1234"})", mapped},
  });
}

}  // namespace lib_conditions_commands_test
