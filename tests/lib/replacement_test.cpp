#include "lib/commands/replacement.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/dates.hpp"
#include "test_support/app_fixture.hpp"
#include "test_support/plan_fixture.hpp"

namespace lib_replacement_test {

using db::Assignment;
using lib::commands::Candidate;
using lib::commands::rank_replacements;
using test_support::add_free_staff;

// March 2026 with pattern 1 (9:00–17:00).
db::plan::PlanInput march() {
  db::plan::PlanInput plan = test_support::open_month(2026, 3);
  // Replaces whatever patterns the fixture month came with, so pattern 1 is the one known pattern
  // and an id such as 99 is unknown.
  plan.patterns = {{.id = 1, .name = "日勤", .start_min = 540, .end_min = 1020, .break_min = 0, .sort_order = 1}};
  return plan;
}

std::string march_date(std::uint32_t day) { return db::date_str(2026, 3, day); }

// Builds a roster row whose fields fit its kind: a pattern duty gets pattern 1, a custom duty
// 600–900 (10:00–15:00), and any other kind, such as rest, gets neither.
Assignment on(std::int64_t staff, std::string date, std::string kind = "pattern") {
  // Both flags are worked out before kind is moved into the row; reading kind after the move would
  // not be reliable.
  const bool pattern = kind == "pattern";
  const bool custom = kind == "custom";
  return Assignment{staff,
                    std::move(date),
                    std::move(kind),
                    pattern ? std::optional<std::int64_t>(1) : std::nullopt,
                    custom ? std::optional<std::int64_t>(600) : std::nullopt,
                    custom ? std::optional<std::int64_t>(900) : std::nullopt,
                    std::nullopt,
                    false};
}

std::vector<std::int64_t> order(const std::vector<Candidate>& list) {
  std::vector<std::int64_t> ids;
  for (const auto& c : list) ids.push_back(c.staff_id);
  return ids;
}

// The sums are 5: 0, 3: 20, 6: 25, 2: 50, 4: 10 + 40 = 50, 1: 100. Staff 2 and 4 tie at 50, and
// the staff order puts 2 first.
TEST(ReplacementCandidates, RankByTheSumOfPenaltiesThenStaffOrder) {
  db::plan::PlanInput plan = march();
  // The days are counted from zero, so index 9 is the 10th, the day to be filled.
  add_free_staff(plan, 1).available_days[9] = false;  // not available: 100
  add_free_staff(plan, 2, {});                        // no role: 50
  add_free_staff(plan, 3);                            // a custom duty already: 20
  add_free_staff(plan, 4);                            // must rest: wish 10, hours 40
  add_free_staff(plan, 5);                            // a rest entry: nothing
  auto& long_run = add_free_staff(plan, 6);           // working the days around: run of 7 over 6, and working: 25
  long_run.staff.max_consecutive = std::nullopt;
  // The same wish goes into the plan and into the separate wishes argument below, so both inputs
  // agree about staff 4.
  plan.all_wishes.push_back({.staff_id = 4, .date = march_date(10), .kind = "must_rest", .from_min = {}, .to_min = {}});

  std::vector<Assignment> rows = {on(3, march_date(10), "custom"), on(5, march_date(10), "rest")};
  // The 10th is among these days, so placing staff 6 there adds no day: the run stays 7 to 13
  // March, seven days.
  for (std::uint32_t day : {7U, 8U, 9U, 10U, 11U, 12U, 13U}) rows.push_back(on(6, march_date(day)));
  const std::vector<db::DayWish> wishes = {
      {.staff_id = 4, .date = march_date(10), .kind = "must_rest", .from_min = {}, .to_min = {}}};

  const auto ranked = rank_replacements(plan, rows, wishes, march_date(10), 1, {1});
  ASSERT_TRUE(ranked.has_value()) << ranked.error();
  EXPECT_EQ(order(*ranked), (std::vector<std::int64_t>{5, 3, 6, 2, 4, 1}));

  // Call this only with an id that is in the ranked list, since the found iterator is dereferenced
  // directly.
  const auto by_id = [&](std::int64_t id) {
    return *std::find_if(ranked->begin(), ranked->end(), [&](const Candidate& c) { return c.staff_id == id; });
  };
  // Compares the whole candidate: a custom duty counts as working but has no pattern id, and the
  // run is 1 because the days around the 10th are free.
  EXPECT_EQ(by_id(3), (Candidate{.staff_id = 3, .available = true, .can_role = true, .time_ok = true, .now = "working",
                                 .now_pattern_id = std::nullopt, .wish = std::nullopt, .run_if_placed = 1,
                                 .max_consecutive = 6}));
  EXPECT_EQ(by_id(5).now, "rest");
  EXPECT_EQ(by_id(4).wish, "must_rest");
  EXPECT_FALSE(by_id(4).time_ok);
  EXPECT_EQ(by_id(6).now_pattern_id, 1);
  EXPECT_EQ(by_id(6).run_if_placed, 7);
  EXPECT_FALSE(by_id(2).can_role);

  // No roles asked: everybody can; an unknown pattern fits everybody's hours.
  const auto open = rank_replacements(plan, rows, wishes, march_date(10), 99, {});
  ASSERT_TRUE(open.has_value());
  for (const Candidate& c : *open) {
    EXPECT_TRUE(c.can_role) << c.staff_id;
    EXPECT_TRUE(c.time_ok) << c.staff_id;
  }
  // Without the role and hours penalties, 2 and 5 stand at 0, 4 keeps 10 for the wish, 3 has 20, 6
  // has 25 and 1 still has 100.
  EXPECT_EQ(order(*open), (std::vector<std::int64_t>{2, 5, 4, 3, 6, 1}));
}

TEST(ReplacementCandidates, RunsCountTheDaysAroundAndAcrossTheMonthsEdges) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> worked;  // days of March
    std::vector<std::uint32_t> february;  // days at the end of February
    std::vector<std::uint32_t> april;     // days at the start of April
    // The day of March to be filled; run is the expected length with that day included.
    std::uint32_t date;
    std::int64_t run;
  };
  // In the first case 7 joins 3–6 to 8–9, giving 3–9, seven days. For 1 March the run is 26–28
  // February plus 1–3 March, six days; for the 31st it is 29–31 March plus 1–2 April, five.
  const std::vector<Case> cases = {
      {"gaps on both sides", {3, 4, 5, 6, 8, 9}, {}, {}, 7, 7},
      {"nothing around", {5, 9}, {}, {}, 7, 1},
      {"the month's first day", {2, 3}, {26, 27, 28}, {}, 1, 6},
      {"the month's last day", {29, 30}, {}, {1, 2}, 31, 5},
      {"far from the edges", {}, {28}, {1}, 15, 1},
  };
  for (const Case& c : cases) {
    db::plan::PlanInput plan = march();
    add_free_staff(plan, 1);
    std::vector<Assignment> rows;
    for (const auto day : c.worked) rows.push_back(on(1, march_date(day)));
    // Days outside March go into the plan's adjacent assignments, not into the month's rows, so
    // the run has to be followed through both lists.
    for (const auto day : c.february) plan.adjacent_assignments.push_back(on(1, db::date_str(2026, 2, day)));
    for (const auto day : c.april) plan.adjacent_assignments.push_back(on(1, db::date_str(2026, 4, day)));
    const auto ranked = rank_replacements(plan, rows, {}, march_date(c.date), 1, {});
    ASSERT_TRUE(ranked.has_value()) << c.what;
    // The plan has a single staff member, so the front entry is the one under test.
    EXPECT_EQ(ranked->front().run_if_placed, c.run) << c.what;
  }
}

TEST(ReplacementCandidates, TheCommandReadsTheStoredMonth) {
  test_support::AppFixture f;
  // No active staff member: an empty list, not an error.
  EXPECT_EQ(f.text("replacement_candidates",
                   R"({"year":2026,"month":3,"date":"2026-03-10","patternId":1,"roleIds":[]})"),
            "[]");
  // A day of another month, a day that does not exist and a differently written date all get the
  // same answer.
  for (const char* date : {"2026-04-01", "2026-03-32", "3/10"}) {
    EXPECT_EQ(f.text("replacement_candidates", std::string(R"({"year":2026,"month":3,"date":")") + date +
                                                   R"(","patternId":1,"roleIds":[3]})"),
              "その日が見つかりません")
        << date;
  }
  // The date is not in month 13 either, yet the answer is about the month: that check comes first.
  EXPECT_EQ(f.text("replacement_candidates", R"({"year":2026,"month":13,"date":"2026-03-10","patternId":1,"roleIds":[]})"),
            "その年月は開けません。「前の月」「次の月」で移動してください。");

  {
    auto lock = f.shared.db->lock();
    ASSERT_TRUE(lock.conn()
                    .exec("INSERT INTO staff (id, name) VALUES (7, '山田'), (8, '佐藤');"
                          "INSERT INTO staff_role (staff_id, role_id) VALUES (8, 3);"
                          "INSERT INTO day_wish (staff_id, date, kind) VALUES (8, '2026-03-10', 'prefer_rest');")
                    .has_value());
  }
  // Staff 8 comes before 7 although the id is higher, because the missing role weighs more than a
  // prefer_rest wish. Such a wish is reported but leaves timeOk true.
  EXPECT_EQ(f.text("replacement_candidates",
                   R"({"year":2026,"month":3,"date":"2026-03-10","patternId":1,"roleIds":[3]})"),
            R"([{"staffId":8,"available":true,"canRole":true,"timeOk":true,"now":"none","nowPatternId":null,)"
            R"("wish":"prefer_rest","runIfPlaced":1,"maxConsecutive":6},)"
            R"({"staffId":7,"available":true,"canRole":false,"timeOk":true,"now":"none","nowPatternId":null,)"
            R"("wish":null,"runIfPlaced":1,"maxConsecutive":6}])");
}

}  // namespace lib_replacement_test
