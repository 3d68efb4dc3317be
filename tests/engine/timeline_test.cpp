/*
 * Checks the costs given to a roster and the search that lowers them, against figures worked out
 * by hand. Plans start from one open month with five patterns and staff numbered from 1, and the
 * tests change them in place. day_cost is tried on single days, whole_cost on the scaled day costs
 * plus the wishes of each person. solve comes last and leans on both: its rosters are put to
 * db::constraints::Constraints, and one of them must cost exactly 5 per duty, which leaves no room
 * for an empty seat.
 */
#include "engine/timeline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db/constraints.hpp"
#include "db/dates.hpp"
#include "db/plan.hpp"
#include "engine/random.hpp"
#include "test_support/plan_fixture.hpp"

namespace engine_timeline_test {

using db::Placement;
using db::plan::PlanInput;
using db::plan::PlanStaff;
using engine::timeline::day_cost;
using engine::timeline::solve;
using engine::timeline::whole_cost;

// Used as desired hours that cannot be turned into minutes, since kMax times 60 does not fit in 64
// bits.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// Third argument of solve. With 0 in its place the last test expects no placements and no
// iterations.
constexpr std::uint64_t kHugeBudget = 10'000'000;

// A month of open "normal" days with the patterns below; March 2026 and February 2026 both
// begin on a Sunday, so day index i has weekday i % 7.
PlanInput month(std::int32_t year, std::uint32_t mon) {
  PlanInput plan = test_support::open_month(year, mon);
  // 9:00–17:00; 8:00–12:00; 13:00–21:40 with half an hour's break (490 paid minutes); a night
  // duty; 9:00–17:00 with an hour's break, which the staffing report leaves uncovered.
  plan.patterns = {
      {.id = 1, .name = "日勤", .start_min = 540, .end_min = 1020, .break_min = 0, .sort_order = 1},
      {.id = 2, .name = "朝", .start_min = 480, .end_min = 720, .break_min = 0, .sort_order = 2},
      {.id = 3, .name = "遅", .start_min = 780, .end_min = 1300, .break_min = 30, .sort_order = 3},
      {.id = 4, .name = "夜", .start_min = 1320, .end_min = 1800, .break_min = 0, .sort_order = 4},
      {.id = 5, .name = "日勤休憩", .start_min = 540, .end_min = 1020, .break_min = 60, .sort_order = 5},
  };
  return plan;
}

PlanInput march() { return month(2026, 3); }

// Staff are numbered 1, 2, … in the order they are added.
PlanStaff& add_staff(PlanInput& plan, std::vector<std::int64_t> roles = {1}) {
  // The number is taken from the size before the new member goes in, so the first is 1. Pairs and
  // keep lists name people by it, which makes the order of these calls part of a test's meaning.
  return test_support::add_free_staff(plan, static_cast<std::int64_t>(plan.staff.size()) + 1, std::move(roles));
}

// The same bands on every weekday.
void every_day(PlanInput& plan, const std::vector<db::TimeNeed>& bands) { plan.rules.weekday_needs.assign(7, bands); }

// The role is 1 whatever the person holds. Role seats go by the member's own roles: in the
// day_cost cases staff 2, placed here with role 1, still fills the seat for role 2.
Placement at(std::int64_t staff, std::uint32_t day, std::int64_t pattern) {
  return Placement{.staff_id = staff, .day = day, .pattern_id = pattern, .role_id = 1};
}

db::Assignment worked(std::int64_t staff, std::string date, std::int64_t pattern = 1) {
  return db::Assignment{.staff_id = staff,
                        .date = std::move(date),
                        .kind = "pattern",
                        .pattern_id = pattern,
                        .from_min = std::nullopt,
                        .to_min = std::nullopt,
                        .break_min = std::nullopt,
                        .over_must_rest = false};
}

// ---- day_cost ----

struct DayCase {
  const char* name;
  std::vector<db::TimeNeed> bands;
  std::vector<Placement> placements;
  std::int64_t expected;
};

// A minute of a band costs one for each person missing in it, and a break counts as absence. With
// two seats from 540 to 1020, pattern 2 ends at 720: 180 minutes lack one person and 300 lack two,
// so 180 + 600 = 780.
TEST(TimelineDayCost, WeighsMissingPeopleByTheMinutesOfTheirBand) {
  const db::TimeNeed two_by_day{.start_min = 540, .end_min = 1020, .total = 2, .roles = {}};
  // Pattern 4 runs to 1800, and 1800 − 1440 = 360, so a duty on day 9 covers this whole band on
  // day 10. One on day 8 ends on day 9.
  const db::TimeNeed early{.start_min = 0, .end_min = 360, .total = 1, .roles = {}};
  // The head count and the role count are separate demands that one person can meet at once. Staff
  // 1 meets the first but lacks role 2, so the band still costs 480.
  const db::TimeNeed cashier{.start_min = 540, .end_min = 1020, .total = 1, .roles = {{.role_id = 2, .count = 1}}};
  const std::vector<DayCase> cases = {
      {"nobody", {two_by_day}, {}, 2 * 480},
      {"one of two", {two_by_day}, {at(1, 10, 1)}, 480},
      {"both", {two_by_day}, {at(1, 10, 1), at(2, 10, 1)}, 0},
      {"both, but both take an hour's break", {two_by_day}, {at(1, 10, 5), at(2, 10, 5)}, 2 * 60},
      // 8:00–12:00 covers one of two seats from 9:00 to 12:00 only.
      {"part of the band", {two_by_day}, {at(1, 10, 2)}, 180 * 1 + 300 * 2},
      {"neighbours' day duties do not count", {two_by_day}, {at(1, 9, 1), at(2, 11, 1)}, 2 * 480},
      {"last night's duty covers the small hours", {early}, {at(1, 9, 4)}, 0},
      {"a duty two nights ago does not", {early}, {at(1, 8, 4)}, 360},
      {"the role seat stays empty", {cashier}, {at(1, 10, 1)}, 480},
      {"the role seat is taken", {cashier}, {at(2, 10, 1)}, 0},
  };
  for (const DayCase& c : cases) {
    PlanInput plan = march();
    add_staff(plan, {1});
    add_staff(plan, {1, 2});
    every_day(plan, c.bands);
    EXPECT_EQ(day_cost(plan, c.placements, 10), c.expected) << c.name;
  }
}

TEST(TimelineDayCost, PatternRowsWeigh480AndCoverageShortfallWeighs60) {
  PlanInput plan = march();
  add_staff(plan, {1});
  add_staff(plan, {2});
  plan.needs.push_back({.day = 5, .role_id = 1, .pattern_id = 1, .count = 2});
  EXPECT_EQ(day_cost(plan, std::vector{at(1, 5, 1)}, 5), 480);
  EXPECT_EQ(day_cost(plan, std::vector<Placement>{}, 5), 960);

  plan.needs.clear();
  plan.coverage.push_back({.id = 1, .name = "レジ", .sort_order = 1, .role_ids = {2, 3}, .normal = 1, .busy = 3, .quiet = 0});
  // Day 5 now asks for 3 and has one person with role 2 or 3, so two are missing at 60 each. Day 6
  // asks for nobody, and day 8 lacks its one.
  plan.days[5].kind = "busy";
  plan.days[6].kind = "quiet";
  plan.days[7].open = false;  // closed days count as "normal" for coverage
  // Staff 2 holds role 2; staff 1 does not; staff 9 is unknown; the 4th counts other days only.
  const std::vector<Placement> placements = {at(2, 5, 1), at(1, 5, 1), at(9, 5, 1), at(2, 4, 1)};
  EXPECT_EQ(day_cost(plan, placements, 5), (3 - 1) * 60);
  EXPECT_EQ(day_cost(plan, placements, 6), 0);
  EXPECT_EQ(day_cost(plan, placements, 7), 60);
  EXPECT_EQ(day_cost(plan, placements, 8), 60);
}

// ---- whole_cost ----

struct WholeCase {
  const char* name;
  std::optional<std::int64_t> desired_days;
  std::optional<std::int64_t> desired_hours;
  std::optional<std::int64_t> max_consecutive;
  std::vector<Placement> placements;
  std::int64_t expected;
};

std::vector<Placement> run_of(std::uint32_t first, std::uint32_t length) {
  std::vector<Placement> out;
  for (std::uint32_t d = first; d < first + length; ++d) out.push_back(at(1, d, 1));
  return out;
}

// A duty costs 5, a day more or less than desired_days 10, and missing minutes of desired_hours
// one per full 15. Days beyond the longest allowed run cost 100 each; without max_consecutive that
// run is 6 days, so eight in a row pay 200. Pattern 3 works 1300 − 780 − 30 = 490 minutes, 10 over
// eight hours, and 10 / 15 is 0.
TEST(TimelineWholeCost, AddsEachStaffMembersWishes) {
  const std::vector<WholeCase> cases = {
      {"empty", {}, {}, {}, {}, 0},
      {"one placement", {}, {}, {}, {at(1, 0, 1)}, 5},
      {"two days short of desired", 3, {}, {}, {at(1, 0, 1)}, 5 + 20},
      {"desired none, works two", 0, {}, {}, {at(1, 0, 1), at(1, 2, 1)}, 10 + 20},
      {"480 of 600 desired minutes", {}, 10, {}, {at(1, 0, 1)}, 5 + 120 / 15},
      {"the break is not worked", {}, 9, {}, {at(1, 0, 5)}, 5 + 120 / 15},
      {"10 minutes over is truncated away", {}, 8, {}, {at(1, 0, 3)}, 5},
      {"unknown pattern works no minutes", {}, 1, {}, {at(1, 0, 99)}, 5 + 60 / 15},
      {"eight in a row", {}, {}, {}, run_of(0, 8), 40 + 2 * 100},
      {"eight in a row within his limit", {}, {}, 8, run_of(0, 8), 40},
      {"a break ends the run", {}, {}, {}, [] { auto r = run_of(0, 4); auto s = run_of(5, 4); r.insert(r.end(), s.begin(), s.end()); return r; }(), 40},
      {"absurd desired hours saturate", {}, kMax, {}, {}, kMax / 15},
  };
  for (const WholeCase& c : cases) {
    PlanInput plan = march();
    PlanStaff& member = add_staff(plan);
    member.staff.desired_days = c.desired_days;
    member.staff.desired_hours = c.desired_hours;
    member.staff.max_consecutive = c.max_consecutive;
    add_staff(plan);  // works nothing and wishes nothing
    EXPECT_EQ(whole_cost(plan, c.placements), c.expected) << c.name;
  }
}

// With no duties the rest wish on day 3 is met and fixed day 4 is missed, so the 120 belongs to
// the fixed day. Working both days turns this round: 60 for the broken rest wish, plus 10 for two
// duties.
TEST(TimelineWholeCost, RunsReachIntoTheMonthsAroundAndRestAndFixedDaysCount) {
  PlanInput plan = march();
  PlanStaff& member = add_staff(plan);
  member.prefer_rest_days[3] = true;
  member.fixed_days[4] = true;
  EXPECT_EQ(whole_cost(plan, std::vector<Placement>{}), 120);
  EXPECT_EQ(whole_cost(plan, std::vector{at(1, 3, 1), at(1, 4, 1)}), 10 + 60);

  member.prefer_rest_days[3] = false;
  member.fixed_days[4] = false;
  // Five days on either side stay within the limit of 6 and cost nothing until duties inside the
  // month join them.
  for (int d = 24; d <= 28; ++d) plan.adjacent_assignments.push_back(worked(1, db::date_str(2026, 2, d)));
  for (int d = 1; d <= 5; ++d) plan.adjacent_assignments.push_back(worked(1, db::date_str(2026, 4, d)));
  // 5 before the month and the 1st and 2nd: 7 in a row. The same at the month's end.
  EXPECT_EQ(whole_cost(plan, run_of(0, 2)), 10 + 100);
  EXPECT_EQ(whole_cost(plan, run_of(29, 2)), 10 + 100);
  // Day 0 is free here, so February's five days end before this run begins.
  EXPECT_EQ(whole_cost(plan, run_of(1, 2)), 10);
}

TEST(TimelineWholeCost, DayCostsOutweighEverythingElse) {
  PlanInput plan = march();
  add_staff(plan);
  plan.rules.weekday_needs.assign(7, std::nullopt);
  plan.rules.weekday_needs[0] = std::vector<db::TimeNeed>{{.start_min = 540, .end_min = 1020, .total = 1, .roles = {}}};
  // Five Sundays of 480 missing minutes each; a placement on the 1st fills one.
  EXPECT_EQ(whole_cost(plan, std::vector<Placement>{}), 5 * 480 * 100000);
  // Day costs are multiplied by 100000, so a single missing minute outweighs thousands of duties
  // at 5 each. Filling one Sunday takes off 48,000,000 and adds 5.
  EXPECT_EQ(whole_cost(plan, std::vector{at(1, 0, 1)}), 4 * 480 * 100000 + 5);
}

// ---- solve ----

// A small shop with everything that can refuse a placement: availability, must-rest wishes,
// pairs, a rest rule after night duties (also across the month's start), closed days, days
// staffed by patterns beside days staffed by bands, and a coverage group.
PlanInput generated(std::uint64_t seed) {
  // All draws come from this one generator in a fixed order, so a seed stands for one exact plan.
  // A draw added in the middle shifts everything drawn after it.
  engine::Random random(seed);
  PlanInput plan = month(2026, 2);
  const std::size_t days = plan.days.size();
  for (auto& day : plan.days) {
    if (random.below(8) == 0) day.open = false;
    if (random.below(6) == 0) day.kind = "busy";
  }
  plan.rules.pattern_rules.push_back({.pattern_id = 4, .break_start_min = std::nullopt, .rest_after = "next_day"});
  plan.rules.pairs.push_back({.staff_a = 1, .staff_b = 2, .same_day = true});
  plan.rules.pairs.push_back({.staff_a = 3, .staff_b = 4, .same_day = false});

  const std::vector<db::TimeNeed> bands = {
      {.start_min = 0, .end_min = 360, .total = 1, .roles = {}},
      {.start_min = 480, .end_min = 1320, .total = 2, .roles = {{.role_id = 2, .count = 1}}},
  };
  every_day(plan, bands);
  plan.rules.weekday_needs[3] = std::nullopt;  // Wednesdays are staffed by patterns
  for (std::uint32_t d = 3; d < days; d += 7) {
    plan.needs.push_back({.day = d, .role_id = 1, .pattern_id = 1, .count = 2});
    plan.needs.push_back({.day = d, .role_id = 2, .pattern_id = 3, .count = 1});
  }
  plan.coverage.push_back({.id = 1, .name = "レジ", .sort_order = 1, .role_ids = {2}, .normal = 1, .busy = 2, .quiet = 0});

  const std::size_t staff_count = 5 + random.below(3);
  for (std::size_t s = 0; s < staff_count; ++s) {
    std::vector<std::int64_t> roles;
    const auto mix = random.below(3);
    // mix 0 gives role 1, mix 1 gives role 2 and mix 2 gives both. The list is never empty, which
    // the hard-rule test relies on when it reads the first role.
    if (mix != 1) roles.push_back(1);
    if (mix != 0) roles.push_back(2);
    PlanStaff& member = add_staff(plan, roles);
    for (std::size_t d = 0; d < days; ++d) {
      member.available_days[d] = random.below(4) != 0;
      member.prefer_rest_days[d] = random.below(10) == 0;
      member.fixed_days[d] = random.below(12) == 0;
      if (random.below(15) == 0) {
        plan.all_wishes.push_back({.staff_id = member.staff.id,
                                   .date = plan.days[d].date,
                                   .kind = "must_rest",
                                   .from_min = std::nullopt,
                                   .to_min = std::nullopt});
      }
    }
    if (random.below(2) == 0) member.staff.desired_days = static_cast<std::int64_t>(random.below(20));
    if (random.below(3) == 0) member.staff.max_consecutive = 3 + static_cast<std::int64_t>(random.below(3));
  }
  // Staff 1 enters February with five days already worked, and staff 2 with a night duty on 31
  // January, whose rest day is the 1st.
  for (int d = 27; d <= 31; ++d) plan.adjacent_assignments.push_back(worked(1, db::date_str(2026, 1, d)));
  plan.adjacent_assignments.push_back(worked(2, "2026-01-31", 4));
  return plan;
}

TEST(TimelineSolve, SameInputAndSeedGiveTheSameRoster) {
  const PlanInput plan = generated(7);
  const std::vector<Placement> keep = {at(3, 2, 1)};
  // Budget, stall limit and seed go in that order. Iterations are compared as well, so two runs
  // must take equally many steps, not just end alike.
  const auto first = solve(plan, keep, kHugeBudget, 100, 20260901);
  const auto second = solve(plan, keep, kHugeBudget, 100, 20260901);
  EXPECT_FALSE(first.placements.empty());
  EXPECT_GT(first.iterations, 0U);
  EXPECT_EQ(first.placements, second.placements);
  EXPECT_EQ(first.iterations, second.iterations);
  // The stall limit means nothing to this search.
  EXPECT_EQ(solve(plan, keep, kHugeBudget, 0, 20260901).placements, first.placements);
}

TEST(TimelineSolve, EveryPlacementObeysTheHardRules) {
  for (const std::uint64_t seed : {1U, 2U, 3U, 4U, 5U}) {
    const PlanInput plan = generated(seed);
    const db::constraints::Constraints rules(plan);
    const auto solution = solve(plan, {}, kHugeBudget, 0, seed);
    ASSERT_FALSE(solution.placements.empty()) << "seed " << seed;

    std::set<std::pair<std::int64_t, std::uint32_t>> staff_days;
    for (std::size_t i = 0; i < solution.placements.size(); ++i) {
      const Placement& p = solution.placements[i];
      EXPECT_TRUE(staff_days.emplace(p.staff_id, p.day).second) << "seed " << seed << ": two duties on one day";
      // Each duty is taken out and offered again as if it came last, so a conflict between two
      // duties can show from either side, whatever order the search placed them in.
      std::vector<Placement> others = solution.placements;
      others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
      EXPECT_TRUE(rules.can_place(p, others)) << "seed " << seed << ": staff " << p.staff_id << " day " << p.day;
      const PlanStaff* member = plan.find_staff(p.staff_id);
      ASSERT_NE(member, nullptr);
      EXPECT_EQ(p.role_id, member->staff.role_ids.front());
      EXPECT_NE(plan.find_pattern(p.pattern_id), nullptr);
    }
  }
}

// Two interchangeable people for one seat every third day: what the keep list says decides.
TEST(TimelineSolve, KeptDutiesStayWhereTheyHelp) {
  PlanInput plan = march();
  plan.patterns.resize(2);
  every_day(plan, {{.start_min = 540, .end_min = 1020, .total = 1, .roles = {}}});
  // Leaves days 0, 3, … 30 open, eleven in all. No two duties can be adjacent, so runs add no
  // cost.
  for (auto& day : plan.days) day.open = day.index % 3 == 0;
  add_staff(plan);
  add_staff(plan);
  add_staff(plan).available_days[6] = false;

  // Both people are tried, because a search that ignored the keep list but favoured one of them
  // could pass for that one.
  for (const std::int64_t kept : {1, 2}) {
    const std::vector<Placement> keep = {at(kept, 3, 1), at(kept, 9, 1), at(kept, 15, 1), at(3, 6, 1), at(3, 1, 1)};
    const auto solution = solve(plan, keep, kHugeBudget, 0, 5);
    const auto has = [&](const Placement& p) {
      return std::ranges::any_of(solution.placements, [&](const Placement& q) {
        return q.staff_id == p.staff_id && q.day == p.day && q.pattern_id == p.pattern_id;
      });
    };
    for (const std::uint32_t day : {3U, 9U, 15U}) EXPECT_TRUE(has(at(kept, day, 1))) << kept << " on " << day;
    // Unavailable, and on a closed day: neither is ever a candidate.
    EXPECT_FALSE(has(at(3, 6, 1)));
    EXPECT_FALSE(has(at(3, 1, 1)));
    // One person per open day fills the month exactly; nothing on closed days.
    EXPECT_EQ(solution.placements.size(), 11U);
    // A single uncovered minute would add 100000, so 55 also proves that all eleven seats are
    // filled.
    EXPECT_EQ(whole_cost(plan, solution.placements), 11 * 5);
  }
}

TEST(TimelineSolve, PlacesNothingWithoutBudgetOrWithoutNeed) {
  const PlanInput plan = generated(3);
  const auto no_time = solve(plan, {}, 0, 0, 1);
  EXPECT_TRUE(no_time.placements.empty());
  EXPECT_EQ(no_time.iterations, 0U);

  // Nobody is missing anywhere: the search has nothing to gain by placing anyone.
  PlanInput calm = march();
  add_staff(calm);
  // Each missed fixed day costs 120, so one duty would lower whole_cost by 115. The search still
  // places none, not even the kept one: wishes without an empty seat do not bring anyone in.
  calm.staff[0].fixed_days.assign(calm.days.size(), true);
  EXPECT_TRUE(solve(calm, std::vector{at(1, 0, 1)}, kHugeBudget, 0, 1).placements.empty());
}

}  // namespace engine_timeline_test
