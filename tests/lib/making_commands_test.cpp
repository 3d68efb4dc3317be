/*
 * Tests the commands that fill a month, either from scratch or from the month before, and the
 * preview of the second way. Staff, settings and earlier months are put in place through the
 * database, the command is called with JSON arguments, and the stored rows are read back and held
 * against the plan built for the same month. The helpers take the database lock for their own
 * scope only, so it is free again before the next command. Backups, refusals and the look at the
 * month after writing are checked through further commands.
 */
#include "lib/commands/making.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db/plan.hpp"
#include "db/shift.hpp"
#include "db/store.hpp"
#include "lib/guards.hpp"
#include "shops.hpp"
#include "test_support/app_fixture.hpp"

namespace lib_making_commands_test {

using test_support::AppFixture;
using util::json::Json;

// Expected answers are compared in full, so rewording one of these sentences in the commands means
// changing it here too.
constexpr const char* no_staff = "まず、スタッフを追加してください";
constexpr const char* nothing_carried =
    "先月をもとにしても、今月に入れられる勤務がありませんでした。今月のシフトはそのままです";

// The numbers are not checked, so a month out of range reaches the command as it is:
// month_args(2026, 13) gives {"year":2026,"month":13}.
std::string month_args(std::int32_t year, std::uint32_t month) {
  return R"({"year":)" + std::to_string(year) + R"(,"month":)" + std::to_string(month) + "}";
}

// A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on.
void exec(AppFixture& f, const std::string& sql) {
  auto lock = f.shared.db->lock();
  auto done = lock.conn().exec(sql);
  ASSERT_TRUE(done.has_value()) << done.error();
}

// Two people of the seed roles ホール (3) and キッチン (4), who can take every seeded need.
void add_two(AppFixture& f) {
  // The ids are fixed so that the tests can name these two people in the rows they build.
  exec(f,
       "INSERT INTO staff (id, name) VALUES (7, '山田'), (8, '佐藤');"
       "INSERT INTO staff_role (staff_id, role_id) VALUES (7, 3), (7, 4), (8, 3), (8, 4);");
}

// Callers pair "pattern" with a pattern id and "rest" with nullopt. The other optional fields stay
// empty.
db::Assignment row(std::int64_t staff, std::string date, std::string kind, std::optional<std::int64_t> pattern) {
  return {staff, std::move(date), std::move(kind), pattern, std::nullopt, std::nullopt, std::nullopt, false};
}

// Writes the rows through the db layer instead of a command, so a test can store a month that the
// commands would not make, such as one with duties of a retired member.
void replace_month(AppFixture& f, std::int32_t year, std::uint32_t month, const std::vector<db::Assignment>& rows) {
  auto lock = f.shared.db->lock();
  auto done = db::shift::replace_month(lock.conn(), year, month, rows, "");
  ASSERT_TRUE(done.has_value()) << done.error();
}

// A function that returns a value cannot use ASSERT, so a failure is recorded and an empty plan
// returned. The error is read only when the check fails, because the streamed message is not
// evaluated otherwise.
db::plan::PlanInput plan_of(AppFixture& f, std::int32_t year, std::uint32_t month) {
  auto lock = f.shared.db->lock();
  auto plan = db::plan::build(lock.conn(), year, month);
  EXPECT_TRUE(plan.has_value()) << plan.error();
  return plan.value_or(db::plan::PlanInput{});
}

// Reads the month as stored, with the same fallback as plan_of: a recorded failure and an empty
// list.
std::vector<db::Assignment> rows_of(AppFixture& f, std::int32_t year, std::uint32_t month) {
  auto lock = f.shared.db->lock();
  auto rows = db::shift::list_assignments(lock.conn(), year, month);
  EXPECT_TRUE(rows.has_value()) << rows.error();
  return rows.value_or(std::vector<db::Assignment>{});
}

// Every active staff member has exactly one entry on every open day, and closed days none.
void expect_one_entry_per_open_day(const db::plan::PlanInput& plan, const std::vector<db::Assignment>& rows,
                                   const std::string& shop) {
  // Counting by staff and date shows a gap as 0 and a double entry as 2, where an open day must
  // have exactly 1.
  std::map<std::pair<std::int64_t, std::string>, int> entries;
  for (const auto& r : rows) ++entries[{r.staff_id, r.date}];
  std::size_t expected = 0;
  for (const auto& member : plan.staff) {
    for (const auto& day : plan.days) {
      const auto found = entries.find({member.staff.id, day.date});
      const int count = found == entries.end() ? 0 : found->second;
      EXPECT_EQ(count, day.open ? 1 : 0) << shop << ": staff " << member.staff.id << " on " << day.date;
      if (day.open) ++expected;
    }
  }
  // The loops look only at staff and days in the plan, so the total has to catch the rest. With 2
  // members and 20 open days 40 rows are expected; a 41st for somebody else passes the checks
  // above and fails here.
  EXPECT_EQ(rows.size(), expected) << shop << ": entries of staff not in the month";
}

// ---- making the month ----

// On generated shops, through the command surface: the month is written whole, the duties
// keep every hard rule (nothing "blocking" after), and the reply counts what it placed.
TEST(MakeShift, WritesAWholeSoundMonthOnGeneratedShops) {
  struct Shop {
    std::size_t staff;
    std::uint64_t seed;
  };
  // Each shop gets a fresh fixture, so no month or backup is left over from the one before. Staff
  // count and seed go into the failure messages to tell which shop broke.
  for (const Shop shop : {Shop{5, 1}, Shop{5, 2}, Shop{5, 3}, Shop{15, 4}, Shop{15, 5}}) {
    AppFixture f;
    shops::Month month;
    {
      // The block ends the lock before make_shift is called.
      auto lock = f.shared.db->lock();
      auto written = shops::write_shop(lock.conn(), {.staff = shop.staff, .needs = shops::Needs::slots, .seed = shop.seed});
      ASSERT_TRUE(written.has_value()) << written.error();
      month = *written;
    }
    const std::string name = std::to_string(shop.staff) + " staff, shop " + std::to_string(shop.seed);
    const auto answer = f.call("make_shift", month_args(month.year, month.month));
    ASSERT_TRUE(answer.ok) << name << ": " << answer.value.dump();

    const db::plan::PlanInput plan = plan_of(f, month.year, month.month);
    const std::vector<db::Assignment> rows = rows_of(f, month.year, month.month);
    expect_one_entry_per_open_day(plan, rows, name);

    // The rows hold one entry per member and open day whatever its kind, while the reply's
    // "filled" counts duties alone.
    const auto duties = std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.kind == "pattern"; });
    EXPECT_EQ(answer.value["filled"].get<std::int64_t>(), duties) << name;
    EXPECT_EQ(answer.value["total"].get<std::int64_t>(), plan.total_need()) << name;
    EXPECT_GT(duties, 0) << name;
    // A month may fall short of its needs but must not be filled beyond them.
    EXPECT_LE(duties, plan.total_need()) << name;
    for (const Json& finding : answer.value["after"]) {
      EXPECT_NE(finding["severity"].get<std::string>(), "blocking") << name << ": " << finding.dump();
    }
    // The reply's look after is the look at the month as stored.
    EXPECT_EQ(answer.value["after"], f.call("diagnose_current", month_args(month.year, month.month)).value) << name;
  }
}

TEST(MakeShift, ClosedDaysGetNoEntryAndAllClosedMonthsAreWrittenEmpty) {
  AppFixture f;
  add_two(f);
  // This one rest gives the run a month to replace. Without a stored row there would be nothing to
  // back up, as the first run in the next test shows.
  replace_month(f, 2026, 10, {row(7, "2026-10-01", "rest", std::nullopt)});
  exec(f, "UPDATE store SET open_weekdays = 0");
  const auto answer = f.call("make_shift", month_args(2026, 10));
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  EXPECT_EQ(answer.value["filled"], 0);
  EXPECT_EQ(answer.value["total"], 0);
  EXPECT_TRUE(rows_of(f, 2026, 10).empty());
  // The replaced month went to a backup all the same.
  EXPECT_EQ(f.call("list_shift_backups", month_args(2026, 10)).value.size(), 1U);
}

TEST(MakeShift, EveryRunKeepsTheMonthBeforeItAndFiveBackupsSurvive) {
  AppFixture f;
  add_two(f);
  ASSERT_TRUE(f.call("make_shift", month_args(2026, 10)).ok);
  EXPECT_EQ(f.call("list_shift_backups", month_args(2026, 10)).value.size(), 0U) << "nothing to keep the first time";
  const std::vector<db::Assignment> first = rows_of(f, 2026, 10);

  ASSERT_TRUE(f.call("make_shift", month_args(2026, 10)).ok);
  const Json backups = f.call("list_shift_backups", month_args(2026, 10)).value;
  ASSERT_EQ(backups.size(), 1U);
  EXPECT_EQ(backups[0]["note"], "シフトを作る");
  EXPECT_EQ(backups[0]["rows"].get<std::size_t>(), first.size());
  // The same conditions give the same month.
  EXPECT_EQ(rows_of(f, 2026, 10), first);

  // Run 1 had nothing to keep and run 2 made the first backup. Runs 3 to 7 add five more, so six
  // were made and five remain; the one from run 2 has to be gone.
  for (int run = 3; run <= 7; ++run) ASSERT_TRUE(f.call("make_shift", month_args(2026, 10)).ok);
  const Json kept = f.call("list_shift_backups", month_args(2026, 10)).value;
  ASSERT_EQ(kept.size(), 5U);
  EXPECT_GT(kept[4]["id"].get<std::int64_t>(), backups[0]["id"].get<std::int64_t>()) << "the oldest went first";
}

// ---- carrying the previous month over ----

TEST(CarryLastMonth, JanuaryStartsFromDecemberOfTheYearBefore) {
  AppFixture f;
  add_two(f);
  exec(f, "INSERT INTO staff (id, name, status) VALUES (9, '退職', 'retired');"
          "INSERT INTO staff_role (staff_id, role_id) VALUES (9, 3);");
  // December 2026: ten duties (two of them of the retired member) and five rests.
  std::vector<db::Assignment> december;
  // The "0" in the prefix pads the one-digit days, and the loop from 10 to 14 does without it. 4 +
  // 4 + 2 duties give the lastCount of 10 below; the five rests are not counted.
  for (int day = 1; day <= 4; ++day) december.push_back(row(7, "2026-12-0" + std::to_string(day), "pattern", 1));
  for (int day = 1; day <= 4; ++day) december.push_back(row(8, "2026-12-0" + std::to_string(day), "pattern", 2));
  december.push_back(row(9, "2026-12-07", "pattern", 1));
  december.push_back(row(9, "2026-12-08", "pattern", 1));
  for (int day = 10; day <= 14; ++day) december.push_back(row(7, "2026-12-" + std::to_string(day), "rest", std::nullopt));
  replace_month(f, 2026, 12, december);

  // For January both parts of the date must step back, the month to 12 and the year to 2026.
  const Json preview = f.call("carry_preview", month_args(2027, 1)).value;
  EXPECT_EQ(preview["fromYear"], 2026);
  EXPECT_EQ(preview["fromMonth"], 12);
  EXPECT_EQ(preview["lastCount"], 10);
  EXPECT_GE(preview["draftCount"].get<std::int64_t>(), 10) << "the retired member's duties are drafted too";

  const auto answer = f.call("carry_last_month", month_args(2027, 1));
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  const std::vector<db::Assignment> january = rows_of(f, 2027, 1);
  // The preview counts the retired member's duties, but a stored row for somebody the plan does
  // not list would break the total in this check.
  expect_one_entry_per_open_day(plan_of(f, 2027, 1), january, "January");
  EXPECT_EQ(answer.value["after"], f.call("diagnose_current", month_args(2027, 1)).value);

  // Carrying again keeps the first carry as a backup under its own label.
  ASSERT_TRUE(f.call("carry_last_month", month_args(2027, 1)).ok);
  const Json backups = f.call("list_shift_backups", month_args(2027, 1)).value;
  ASSERT_EQ(backups.size(), 1U);
  EXPECT_EQ(backups[0]["note"], "先月をもとに作る");
}

// ---- refusals ----

TEST(MakingCommands, RefusalsLeaveTheStoreAsItWas) {
  AppFixture f;
  const std::string month_refused(lib::month_refused);
  const std::string company_refused(lib::company_refused);

  // Without any active staff member (one on leave, one retired) there is nobody to place.
  exec(f, "INSERT INTO staff (id, name, status) VALUES (5, '休職', 'leave'), (6, '退職', 'retired');"
          "INSERT INTO staff_role (staff_id, role_id) VALUES (5, 3), (6, 3);");
  // September has a duty, so carrying into October can fail only for want of staff. December has
  // nothing but a rest, which the January case below needs in order to be told that there is no
  // shift yet.
  replace_month(f, 2026, 9, {row(5, "2026-09-01", "pattern", 1)});
  replace_month(f, 2026, 12, {row(5, "2026-12-01", "rest", std::nullopt)});
  EXPECT_EQ(f.text("make_shift", month_args(2026, 10)), no_staff);
  EXPECT_EQ(f.text("carry_last_month", month_args(2026, 10)), no_staff);

  // From here on there is somebody to place, so the refusals below must have other reasons than
  // missing staff.
  add_two(f);
  struct Case {
    const char* command;
    std::string args;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"make_shift", month_args(2026, 13), month_refused},
      {"make_shift", month_args(1999, 12), month_refused},
      {"carry_last_month", month_args(2101, 1), month_refused},
      {"carry_preview", month_args(2026, 0), month_refused},
      // Nothing but rests, or nothing at all, in the month before.
      {"carry_last_month", month_args(2027, 1), "12月のシフトがまだありません"},
      {"carry_last_month", month_args(2026, 8), "7月のシフトがまだありません"},
  };
  // Covers the rosters of October and January and October's backups as text. It is taken once the
  // staff are in place and compared again after the last refusal, so a write by one of the refused
  // commands to these months would show.
  const auto snapshot = [&] {
    return f.text("list_assignments", month_args(2026, 10)) + f.text("list_assignments", month_args(2027, 1)) +
           f.text("list_shift_backups", month_args(2026, 10));
  };
  const std::string before = snapshot();
  for (const Case& c : cases) EXPECT_EQ(f.text(c.command, c.args), c.answer) << c.command << " " << c.args;

  // A month in which nothing can be placed is not carried into.
  exec(f, "UPDATE store SET open_weekdays = 0");
  EXPECT_EQ(f.text("carry_last_month", month_args(2026, 10)), nothing_carried);
  // The days are opened again so that the company refusals below are not mixed up with a closed
  // month.
  exec(f, "UPDATE store SET open_weekdays = 127");

  exec(f, "INSERT INTO company_state (id, revision, body) VALUES (1, 1, '{}')");
  EXPECT_EQ(f.text("make_shift", month_args(2026, 10)), company_refused);
  EXPECT_EQ(f.text("carry_last_month", month_args(2026, 10)), company_refused);
  // The preview still answers while the company document is stored, unlike the two commands that
  // write. September's single duty is counted once and drafted once.
  EXPECT_EQ(f.text("carry_preview", month_args(2026, 10)),
            R"({"fromYear":2026,"fromMonth":9,"lastCount":1,"draftCount":1})");
  EXPECT_EQ(snapshot(), before);
}

}  // namespace lib_making_commands_test
