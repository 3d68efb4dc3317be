/*
 * Checks the two staffing queries, the detail of a whole month and the summary of one day, by
 * sending JSON arguments through the app fixture and comparing the answers. Rows are put straight
 * into the database under its lock, and the lock is released before a command is called. The tests
 * share one small roster, so the same figures, one person working against a need of four, return
 * in several of them.
 */
#include "lib/commands/staffing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/guards.hpp"
#include "test_support/app_fixture.hpp"

namespace lib_staffing_commands_test {

using test_support::AppFixture;

// One person of the seed role ホール (3) on the early pattern (1) on Monday 2 March 2026, and
// a rest entry of the same person the day after. A seed store's normal day needs ホール and
// キッチン (4) once each on the early (1) and the late (2) pattern.
void seed_roster(AppFixture& f) {
  auto lock = f.shared.db->lock();
  auto& conn = lock.conn();
  // A failed ASSERT here leaves only this helper, not the test that called it; the test would go
  // on with an incomplete roster.
  ASSERT_TRUE(conn.exec("INSERT INTO staff (id, name) VALUES (7, '山田');"
                        "INSERT INTO staff_role (staff_id, role_id) VALUES (7, 3);"
                        "INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) VALUES "
                        "(7, '2026-03-02', 'pattern', 1), (7, '2026-03-03', 'rest', NULL);")
                  .has_value());
}

TEST(StaffingCommands, MonthGuardComesFirst) {
  AppFixture f;
  const std::string refused(lib::month_refused);
  // Years 1999 and 2101 and months 0 and 13 are refused. The date "x" gets the same refusal as a
  // well-formed one, so the month is judged before the date.
  for (const char* args :
       {R"({"year":1999,"month":12,"date":"1999-12-01"})", R"({"year":2101,"month":1,"date":"x"})",
        R"({"year":2026,"month":0,"date":"2026-01-01"})", R"({"year":2026,"month":13,"date":"2026-12-01"})"}) {
    EXPECT_EQ(f.text("staffing_detail", args), refused) << args;
    EXPECT_EQ(f.text("day_summary", args), refused) << args;
  }
}

TEST(StaffingCommands, StaffingDetailReportsEveryDayInFieldOrder) {
  AppFixture f;
  seed_roster(f);
  // It only reads, so company mode does not stop it.
  {
    auto lock = f.shared.db->lock();
    ASSERT_TRUE(lock.conn().exec("INSERT INTO company_state (id, revision, body) VALUES (1, 1, '{}')").has_value());
  }
  const auto answer = f.call("staffing_detail", R"({"year":2026,"month":3})");
  ASSERT_TRUE(answer.ok) << answer.value;
  ASSERT_EQ(answer.value.size(), 31u);
  // Days count from 0, so index 1 is 2 March. Two patterns with two roles each need 4; the one
  // person fills a single place, leaving 1 + 2 = 3 missing. Comparing the dumped text also fixes
  // the order of the fields.
  EXPECT_EQ(util::json::dump(answer.value[1]),
            R"({"day":1,"date":"2026-03-02","timed":false,"need":4,"assigned":1,"missing":3,"rows":[)"
            R"({"startMin":540,"endMin":1020,"patternId":1,"need":2,"have":1,"missing":1,"roles":[)"
            R"({"roleId":3,"need":1,"have":1,"staffIds":[7]},{"roleId":4,"need":1,"have":0,"staffIds":[]}]},)"
            R"({"startMin":840,"endMin":1320,"patternId":2,"need":2,"have":0,"missing":2,"roles":[)"
            R"({"roleId":3,"need":1,"have":0,"staffIds":[]},{"roleId":4,"need":1,"have":0,"staffIds":[]}]}],)"
            R"("openingHours":null,"profileName":null})");
  // The rest entry on 3 March is not an assignment.
  EXPECT_EQ(answer.value[2]["assigned"], 0);

  const auto leap = f.call("staffing_detail", R"({"year":2024,"month":2})");
  ASSERT_TRUE(leap.ok) << leap.value;
  EXPECT_EQ(leap.value.size(), 29u);
  EXPECT_EQ(leap.value[28]["date"], "2024-02-29");
}

TEST(StaffingCommands, DaySummaryCountsWorkingAndNeeded) {
  AppFixture f;
  seed_roster(f);
  struct Case {
    const char* args;
    const char* answer;
  };
  // The answer is [working, needed]. A rest day keeps its need of 4, while a date outside the
  // asked month, or one that is no date, gives zeros instead of an error.
  for (const Case& c : {Case{R"({"year":2026,"month":3,"date":"2026-03-02"})", "[1,4]"},
                        Case{R"({"year":2026,"month":3,"date":"2026-03-03"})", "[0,4]"},
                        Case{R"({"year":2026,"month":3,"date":"2026-04-01"})", "[0,0]"},
                        Case{R"({"year":2026,"month":3,"date":"not a date"})", "[0,0]"}}) {
    EXPECT_EQ(f.text("day_summary", c.args), c.answer) << c.args;
  }
}

TEST(StaffingCommands, PeopleOnLeaveOrRetiredCountNowhereOnTheirOldDays) {
  AppFixture f;
  seed_roster(f);
  {
    // Both still hold a duty of 2 March from before they stopped; the grid shows neither.
    auto lock = f.shared.db->lock();
    // Staff 8 would fill the free place of role 4 on the early pattern, so counting that row would
    // change both the assigned and the missing figures checked below.
    ASSERT_TRUE(lock.conn()
                    .exec("INSERT INTO staff (id, name, status) VALUES (8, '佐藤', 'retired'), (9, '鈴木', 'leave');"
                          "INSERT INTO staff_role (staff_id, role_id) VALUES (8, 4), (9, 4);"
                          "INSERT INTO shift_assignment (staff_id, date, kind, pattern_id, from_min, to_min) VALUES "
                          "(8, '2026-03-02', 'pattern', 1, NULL, NULL), (9, '2026-03-02', 'custom', NULL, 540, 1320);")
                    .has_value());
  }
  EXPECT_EQ(f.text("day_summary", R"({"year":2026,"month":3,"date":"2026-03-02"})"), "[1,4]");
  const auto detail = f.call("staffing_detail", R"({"year":2026,"month":3})");
  ASSERT_TRUE(detail.ok) << detail.value;
  EXPECT_EQ(detail.value[1]["assigned"], 1);
  EXPECT_EQ(detail.value[1]["missing"], 3);
}

}  // namespace lib_staffing_commands_test
