#include "engine/heuristic.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "db/constraints.hpp"
#include "db/plan.hpp"
#include "engine/engine.hpp"
#include "engine/state.hpp"
#include "engine/timeline.hpp"
#include "shops.hpp"
#include "test_support/plan_fixture.hpp"

namespace engine_heuristic_test {

using db::Placement;
using db::plan::PlanInput;
using engine::Solution;
using engine::heuristic::Heuristic;
using test_support::add_free_staff;

constexpr std::uint64_t kHugeBudget = 10'000'000;
constexpr std::uint64_t kSeed = 20260901;
constexpr std::uint64_t kShortBudget = 1500;

// March 2026 begins on a Sunday. Patterns: 1 is 9:00–17:00, 2 is 17:00–22:00.
PlanInput march() {
  PlanInput plan = test_support::open_month(2026, 3);
  plan.patterns = {{.id = 1, .name = "日勤", .start_min = 540, .end_min = 1020, .break_min = 0, .sort_order = 1},
                   {.id = 2, .name = "遅番", .start_min = 1020, .end_min = 1320, .break_min = 0, .sort_order = 2}};
  return plan;
}

Placement at(std::int64_t staff, std::uint32_t day, std::int64_t pattern, std::int64_t role = 1) {
  return Placement{.staff_id = staff, .day = day, .pattern_id = pattern, .role_id = role};
}

// Only the construction stages: a stall limit of 0 ends the local search before its first step.
Solution construct(const PlanInput& plan, const std::vector<Placement>& kept = {}, std::uint64_t seed = kSeed) {
  return Heuristic{}.solve_keeping(plan, kept, kHugeBudget, 0, seed);
}

std::optional<std::int64_t> holder(const Solution& solution, std::uint32_t day, std::int64_t pattern,
                                   std::int64_t role = 1) {
  for (const Placement& p : solution.placements) {
    if (p.day == day && p.pattern_id == pattern && p.role_id == role) return p.staff_id;
  }
  return std::nullopt;
}

PlanInput generated(std::size_t staff, shops::Needs needs, std::uint64_t seed) {
  auto plan = shops::make_plan({.staff = staff, .needs = needs, .seed = seed});
  EXPECT_TRUE(plan.has_value()) << plan.error();
  return plan.value_or(PlanInput{});
}

// ---- hand-over and empty months ----

TEST(HeuristicSolve, MonthsWithTimeBandsGoWholeToTheTimeBandSearch) {
  PlanInput base = march();
  add_free_staff(base, 1);
  add_free_staff(base, 2);
  base.needs.push_back({.day = 2, .role_id = 1, .pattern_id = 1, .count = 1});
  const db::TimeNeed band{.start_min = 540, .end_min = 1020, .total = 1, .roles = {}};

  PlanInput weekday = base;  // a non-null weekday entry: every month has that weekday
  weekday.rules.weekday_needs.assign(7, std::nullopt);
  weekday.rules.weekday_needs[3] = std::vector{band};

  PlanInput closed_day = base;  // a dated entry on a closed day of the month counts too
  closed_day.days[10].open = false;
  closed_day.rules.date_needs.push_back({.date = "2026-03-11", .profile_id = {}, .profile_name = {}, .needs = {band}});

  for (const PlanInput* plan : {&weekday, &closed_day}) {
    const Solution ours = Heuristic{}.solve_keeping(*plan, {}, kHugeBudget, 5, kSeed);
    const Solution theirs = engine::timeline::solve(*plan, {}, kHugeBudget, 5, kSeed);
    EXPECT_EQ(ours.placements, theirs.placements);
    EXPECT_EQ(ours.iterations, theirs.iterations);
  }

  // A dated entry of another month hands nothing over: the one slot need is filled as a slot.
  PlanInput other_month = base;
  other_month.rules.date_needs.push_back({.date = "2026-04-01", .profile_id = {}, .profile_name = {}, .needs = {band}});
  const Solution slots = Heuristic{}.solve_keeping(other_month, {}, kHugeBudget, 50, kSeed);
  ASSERT_EQ(slots.placements.size(), 1U);
  EXPECT_EQ(slots.placements[0].day, 2U);
}

TEST(HeuristicSolve, NoNeedsMeanNoSlotsAndNoSteps) {
  PlanInput plan = march();
  add_free_staff(plan, 1);
  const Solution solution = Heuristic{}.solve_keeping(plan, std::vector{at(1, 0, 1)}, kHugeBudget, 1000, kSeed);
  EXPECT_TRUE(solution.placements.empty());
  EXPECT_EQ(solution.iterations, 0U);

  // Nor does a month without staff ever fail: its slots stay empty.
  PlanInput nobody = march();
  nobody.needs.push_back({.day = 0, .role_id = 1, .pattern_id = 1, .count = 3});
  EXPECT_TRUE(Heuristic{}.solve_keeping(nobody, {}, kHugeBudget, 100, kSeed).placements.empty());
}

// ---- the construction stages ----

TEST(HeuristicSolve, KeptDutiesArePlacedFirstAndOthersIgnored) {
  PlanInput plan = march();
  add_free_staff(plan, 1);
  add_free_staff(plan, 2);
  plan.needs.push_back({.day = 4, .role_id = 1, .pattern_id = 1, .count = 1});
  plan.needs.push_back({.day = 4, .role_id = 1, .pattern_id = 2, .count = 1});

  // Staff member 2 keeps the late duty and member 1 the day duty, against the order in which
  // the greedy stage would hand them out; member 9 is not in the month and day 40 is not in it.
  const std::vector<Placement> kept = {at(9, 4, 1), at(2, 4, 2), at(1, 40, 2), at(1, 4, 1)};
  for (const std::uint64_t seed : {1U, 2U, 3U, 4U}) {
    const Solution solution = construct(plan, kept, seed);
    EXPECT_EQ(holder(solution, 4, 1), 1);
    EXPECT_EQ(holder(solution, 4, 2), 2);
  }

  // A kept duty only finds a slot of its own pattern; the role is not compared.
  const Solution other_role = construct(plan, {at(2, 4, 1, 7)});
  EXPECT_EQ(holder(other_role, 4, 1), 2);
}

TEST(HeuristicSolve, FixedDaysAreFilledBeforeTheGreedyStage) {
  PlanInput plan = march();
  add_free_staff(plan, 1);
  auto& busy = add_free_staff(plan, 2);
  // Member 2 already works the four days before day 6 and would rather rest on it: the greedy
  // stage alone would pick member 1, but day 6 is one of member 2's fixed days.
  busy.fixed_days[6] = true;
  busy.prefer_rest_days[6] = true;
  for (std::uint32_t d = 2; d <= 6; ++d) plan.needs.push_back({.day = d, .role_id = 1, .pattern_id = 1, .count = 1});
  const std::vector<Placement> kept = {at(2, 2, 1), at(2, 3, 1), at(2, 4, 1), at(2, 5, 1)};
  EXPECT_EQ(holder(construct(plan, kept), 6, 1), 2);

  busy.fixed_days[6] = false;
  EXPECT_EQ(holder(construct(plan, kept), 6, 1), 1);
}

TEST(HeuristicSolve, TheScarcestSlotIsFilledFirst) {
  PlanInput plan = march();
  add_free_staff(plan, 1, {1, 2});
  add_free_staff(plan, 2, {1});
  // The first need could go to either; the second only to member 1. Filled in need order,
  // member 1 could take the first and leave the second empty.
  plan.needs.push_back({.day = 0, .role_id = 1, .pattern_id = 1, .count = 1});
  plan.needs.push_back({.day = 0, .role_id = 2, .pattern_id = 2, .count = 1});
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    const Solution solution = construct(plan, {}, seed);
    EXPECT_EQ(holder(solution, 0, 2, 2), 1) << "seed " << seed;
    EXPECT_EQ(holder(solution, 0, 1, 1), 2) << "seed " << seed;
  }
}

TEST(HeuristicSolve, ASlotNobodyMayTakeStaysEmpty) {
  PlanInput plan = march();
  auto& member = add_free_staff(plan, 1);
  member.available_days[3] = false;
  plan.needs.push_back({.day = 3, .role_id = 1, .pattern_id = 1, .count = 1});  // not available
  plan.needs.push_back({.day = 4, .role_id = 2, .pattern_id = 1, .count = 1});  // no such role
  plan.needs.push_back({.day = 5, .role_id = 1, .pattern_id = 99, .count = 1});  // no such pattern
  plan.needs.push_back({.day = 6, .role_id = 1, .pattern_id = 1, .count = 2});  // one of two
  const Solution solution = Heuristic{}.solve_keeping(plan, {}, kHugeBudget, 500, kSeed);
  EXPECT_EQ(solution.placements, (std::vector{at(1, 6, 1)}));
}

// ---- the local search ----

TEST(HeuristicSolve, TheLocalSearchNeverMakesTheScoreWorse) {
  for (const std::uint64_t seed : {1U, 2U, 3U}) {
    const PlanInput plan = generated(15, shops::Needs::slots, seed);
    const db::constraints::Constraints rules(plan);
    const auto score_of = [&](const Solution& solution) {
      engine::heuristic::Work work = engine::heuristic::prepare(rules, {});
      engine::heuristic::occupy(rules, work, solution.placements);
      return engine::heuristic::score(plan, work);
    };
    const Solution greedy = Heuristic{}.solve_keeping(plan, {}, kHugeBudget, 0, kSeed);
    const Solution improved = Heuristic{}.solve_keeping(plan, {}, kHugeBudget, 3000, kSeed);
    EXPECT_EQ(greedy.iterations, 0U);
    EXPECT_GE(improved.iterations, 3000U);
    EXPECT_LE(score_of(improved), score_of(greedy)) << "shop " << seed;
  }
}

TEST(HeuristicSolve, SameInputKeptDutiesAndSeedGiveTheSameRoster) {
  const PlanInput plan = generated(30, shops::Needs::slots, 4);
  ASSERT_FALSE(plan.staff.empty());
  const std::vector<Placement> kept = {at(plan.staff[0].staff.id, 3, plan.patterns[0].id)};
  const Solution first = Heuristic{}.solve_keeping(plan, kept, kHugeBudget, 2000, kSeed);
  const Solution second = Heuristic{}.solve_keeping(plan, kept, kHugeBudget, 2000, kSeed);
  EXPECT_FALSE(first.placements.empty());
  EXPECT_EQ(first.placements, second.placements);
  EXPECT_EQ(first.iterations, second.iterations);
  EXPECT_NE(Heuristic{}.solve_keeping(plan, kept, kHugeBudget, 2000, kSeed + 1).placements, first.placements);
}

// Every placement of either search, on shops of every tier, keeps every hard rule against the
// others; the slot search's fill needs, in slot order, and never more than a need asks.
class EveryTier : public testing::TestWithParam<std::tuple<std::size_t, shops::Needs>> {};

std::string tier_name(const testing::TestParamInfo<EveryTier::ParamType>& info) {
  const auto& [staff, needs] = info.param;
  return (needs == shops::Needs::slots ? "slots_" : "time_bands_") + std::to_string(staff);
}

TEST_P(EveryTier, NoPlacementEverBreaksAHardRule) {
  const auto [staff, needs] = GetParam();
  {
    {
      for (const std::uint64_t seed : {11U, 12U}) {
        const PlanInput plan = generated(staff, needs, seed);
        const db::constraints::Constraints rules(plan);
        // The time-band search of the larger tiers runs its passes for seconds; a budget cut
        // short by the clock still has to leave only sound placements.
        const Solution solution = Heuristic{}.solve_keeping(plan, {}, kShortBudget, 500, seed);
        const std::string shop = std::to_string(staff) + " staff, shop " + std::to_string(seed);
        ASSERT_FALSE(solution.placements.empty()) << shop;

        std::set<std::pair<std::int64_t, std::uint32_t>> staff_days;
        for (std::size_t i = 0; i < solution.placements.size(); ++i) {
          const Placement& p = solution.placements[i];
          EXPECT_TRUE(staff_days.emplace(p.staff_id, p.day).second) << shop << ": two duties on one day";
          std::vector<Placement> others = solution.placements;
          others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
          EXPECT_TRUE(rules.can_place(p, others)) << shop << ": staff " << p.staff_id << " day " << p.day;
        }

        if (needs == shops::Needs::slots) {
          std::map<std::tuple<std::uint32_t, std::int64_t, std::int64_t>, std::int64_t> open;
          for (const auto& need : plan.needs) open[{need.day, need.role_id, need.pattern_id}] += need.count;
          for (const Placement& p : solution.placements) {
            const auto left = --open[std::tuple{p.day, p.role_id, p.pattern_id}];
            EXPECT_GE(left, 0) << shop << ": more than the need";
          }
          EXPECT_TRUE(std::is_sorted(solution.placements.begin(), solution.placements.end(),
                                     [](const Placement& a, const Placement& b) { return a.day < b.day; }))
              << shop;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(HeuristicSolve, EveryTier,
                         testing::Combine(testing::ValuesIn(shops::tiers),
                                          testing::Values(shops::Needs::slots, shops::Needs::time_bands)),
                         tier_name);

// ---- the generator the benchmarks and these tests share ----

// The benchmark figures are only comparable while the generator makes the same shops.
TEST(ShopGenerator, MakesTheShopsItAlwaysMade) {
  struct Golden {
    shops::Options options;
    std::uint32_t month;
    std::size_t patterns;
    std::int64_t total_need;
    std::size_t needs;
    std::size_t wishes;
    std::size_t adjacent;
  };
  const Golden golden[] = {
      {{.staff = 5, .needs = shops::Needs::slots, .seed = 1}, 8, 2, 54, 54, 20, 0},
      {{.staff = 30, .needs = shops::Needs::slots, .seed = 1}, 8, 2, 276, 166, 108, 97},
      {{.staff = 30, .needs = shops::Needs::time_bands, .seed = 1}, 8, 2, 77, 0, 93, 86},
  };
  for (const Golden& g : golden) {
    const PlanInput plan = generated(g.options.staff, g.options.needs, g.options.seed);
    EXPECT_EQ(plan.month, g.month);
    EXPECT_EQ(plan.staff.size(), g.options.staff);
    EXPECT_EQ(plan.patterns.size(), g.patterns);
    EXPECT_EQ(plan.total_need(), g.total_need);
    EXPECT_EQ(plan.needs.size(), g.needs);
    EXPECT_EQ(plan.all_wishes.size(), g.wishes);
    EXPECT_EQ(plan.adjacent_assignments.size(), g.adjacent);
  }
}

TEST(ShopGenerator, SameOptionsGiveTheSameShop) {
  const auto first = shops::make_plan({.staff = 15, .needs = shops::Needs::slots, .seed = 7});
  const auto second = shops::make_plan({.staff = 15, .needs = shops::Needs::slots, .seed = 7});
  ASSERT_TRUE(first.has_value()) << first.error();
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(*first, *second);
  // Seeds one apart are different shops, also where they differ only in the lowest bit.
  const auto next = shops::make_plan({.staff = 15, .needs = shops::Needs::slots, .seed = 6});
  ASSERT_TRUE(next.has_value()) << next.error();
  EXPECT_NE(*first, *next);
}

}  // namespace engine_heuristic_test
