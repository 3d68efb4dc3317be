// The slot search scores its moves by the parts of the score they touch (`ScoreBook`); the whole
// month's `score` is the reference. Here the two meet on the generated shops of every tier: the
// book after every kind of change, and whole searches run both ways. Beside them, the rosters
// both searches make on a few benchmark shops are pinned as files: a change that makes the
// searches faster must leave every placement, step count and score where it was.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "db/constraints.hpp"
#include "db/plan.hpp"
#include "engine/engine.hpp"
#include "engine/heuristic.hpp"
#include "engine/random.hpp"
#include "engine/state.hpp"
#include "engine/timeline.hpp"
#include "shops.hpp"
#include "test_support/golden.hpp"
#include "test_support/plan_fixture.hpp"

namespace engine_scoring_test {

using db::Placement;
using db::plan::PlanInput;

constexpr std::uint64_t kSeed = 20260901;
// Large enough that only the stopping rule ends a search, even in the sanitizer build.
constexpr std::uint64_t kHugeBudget = 10'000'000;

struct Golden {
  const char* name;
  shops::Options shop;
  std::uint64_t stall_limit;
  bool with_kept;
};

// Names the shop in the test's name rather than dumping its bytes.
void PrintTo(const Golden& golden, std::ostream* out) { *out << golden.name; }

// Duties to keep spread over the month: some take a slot, some find none of their pattern, some
// clash with a fixed day or with each other.
std::vector<Placement> some_kept(const PlanInput& plan) {
  std::vector<Placement> kept;
  if (plan.patterns.empty() || plan.days.empty()) return kept;
  for (std::size_t s = 0; s < plan.staff.size(); s += 2) {
    for (std::size_t k = 0; k < 3; ++k) {
      kept.push_back(Placement{.staff_id = plan.staff[s].staff.id,
                               .day = static_cast<std::uint32_t>((s * 5 + k * 9) % plan.days.size()),
                               .pattern_id = plan.patterns[(s + k) % plan.patterns.size()].id,
                               .role_id = 0});
    }
  }
  return kept;
}

PlanInput generated(std::size_t staff, std::uint64_t seed) {
  auto plan = shops::make_plan({.staff = staff, .needs = shops::Needs::slots, .seed = seed});
  EXPECT_TRUE(plan.has_value()) << plan.error();
  return plan.value_or(PlanInput{});
}

// ---- the book against the whole score ----

class EverySlotTier : public testing::TestWithParam<std::size_t> {};

// Changes of every kind the moves make (a slot filled, emptied, given to someone else, two at
// once, one staff member changed twice), then kept or undone: after each, the book's total must
// be the whole score of the work as it stands.
void walk(const PlanInput& plan, engine::heuristic::Work& work, std::uint64_t seed, int steps) {
  engine::heuristic::ScoreBook book(plan, work);
  ASSERT_EQ(book.total(), engine::heuristic::score(plan, work));
  engine::Random random(seed);
  for (int step = 0; step < steps; ++step) {
    std::vector<std::pair<std::size_t, std::optional<std::size_t>>> done;  // (slot, holder before)
    std::vector<std::size_t> touched;
    const std::uint64_t changes = 1 + random.below(3);
    for (std::uint64_t c = 0; c < changes; ++c) {
      const std::size_t t = random.below(work.slots.size());
      const std::optional<std::size_t> before = work.slot_staff[t];
      const auto& candidates = work.candidates[t];
      std::optional<std::size_t> after;
      if (!candidates.empty() && random.below(4) != 0) after = candidates[random.below(candidates.size())];
      if (after && after != before && work.staff_days[*after][work.slots[t].day]) continue;
      work.remove(t);
      if (after) work.place(t, *after);
      done.emplace_back(t, before);
      for (const auto& s : {before, after}) {
        if (s) touched.push_back(*s);
      }
    }
    for (const std::size_t s : touched) book.refresh(work, s);
    ASSERT_EQ(book.total(), engine::heuristic::score(plan, work)) << "step " << step;

    if (random.below(3) == 0) {
      for (auto it = done.rbegin(); it != done.rend(); ++it) {
        work.remove(it->first);
        if (it->second) work.place(it->first, *it->second);
      }
      book.undo();
      ASSERT_EQ(book.total(), engine::heuristic::score(plan, work)) << "undo of step " << step;
    } else {
      book.keep();
    }
  }
}

TEST_P(EverySlotTier, TheBookFollowsEveryChange) {
  for (const std::uint64_t seed : {1U, 2U}) {
    SCOPED_TRACE("shop " + std::to_string(seed));
    const PlanInput plan = generated(GetParam(), seed);
    const db::constraints::Constraints rules(plan);
    const std::vector<Placement> kept = some_kept(plan);
    engine::heuristic::Work work = engine::heuristic::prepare(rules, kept);
    ASSERT_FALSE(work.slots.empty());
    // From the roster the construction makes, so that the state looks like a search's.
    engine::heuristic::occupy(
        rules, work, engine::heuristic::Heuristic{}.solve_keeping(plan, kept, kHugeBudget, 0, seed).placements);
    walk(plan, work, seed, 2000);
  }
}

// Staff members no store would hold but the score must survive: wishes and runs beside the
// month at the ends of the int64 range, runs after the month below 0, which make the last day's
// run shorter than the day before's, a limit below 0, and kept duties everywhere.
TEST(ScoreBook, FollowsChangesOfOddStaffMembers) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  PlanInput plan = test_support::open_month(2026, 3);
  plan.patterns = {{.id = 1, .name = "日勤", .start_min = 540, .end_min = 1020, .break_min = 30, .sort_order = 1},
                   {.id = 2, .name = "朝", .start_min = 480, .end_min = 720, .break_min = 0, .sort_order = 2}};
  plan.days[3].kind = "busy";
  plan.days[10].open = false;
  plan.coverage.push_back(
      db::CoverageGroup{.id = 1, .name = "g", .sort_order = 1, .role_ids = {2}, .normal = 1, .busy = 2, .quiet = 0});
  for (std::int64_t id = 1; id <= 6; ++id) {
    db::plan::PlanStaff& member = test_support::add_free_staff(plan, id, {1, id % 2 == 0 ? 2 : 3});
    for (std::size_t day = id; day < plan.days.size(); day += 5) member.fixed_days[day] = true;
    for (std::size_t day = id + 2; day < plan.days.size(); day += 7) member.prefer_rest_days[day] = true;
  }
  plan.staff[1].staff.max_consecutive = -3;
  plan.staff[2].staff.desired_hours = 60;
  plan.staff[2].staff.max_consecutive = 2;
  plan.staff[3].staff.desired_days = 9;
  plan.staff[4].available_days.assign(plan.days.size(), false);  // never on weekends, nor anywhere

  // Staff members 1 and 2 work only at the month's end and member 5 only at its start, so that
  // their runs into the months beside are their longest.
  engine::heuristic::Work work;
  for (std::uint32_t day = 0; day < plan.days.size(); ++day) {
    for (const std::int64_t pattern : {1, 2, 99}) {
      work.slots.push_back({.day = day, .role_id = 1, .pattern_id = pattern});
      work.candidates.push_back({0, 3, 4});
      if (day >= 26) work.candidates.back().insert(work.candidates.back().end(), {1, 2});
      if (day <= 4) work.candidates.back().push_back(5);
    }
  }
  work.pattern_hours = {7.5, 4.0};
  work.slot_staff.assign(work.slots.size(), std::nullopt);
  work.staff_days.assign(plan.staff.size(), std::vector<std::optional<std::size_t>>(plan.days.size()));
  work.kept.assign(plan.staff.size(), std::vector<std::optional<std::int64_t>>(plan.days.size()));
  for (std::size_t s = 0; s < plan.staff.size(); ++s) {
    for (std::size_t day = s; day < plan.days.size(); day += 4) {
      work.kept[s][day] = 1 + static_cast<std::int64_t>(day % 2);
    }
  }
  work.boundary = {{kMax, kMax}, {-4, -3}, {3, -2}, {2, 5}, {0, 0}, {kMin, 7}};
  work.default_target = 4;
  walk(plan, work, 99, 4000);

  // A member whose terms leave the int64 range holds the score at its top, whatever the others do.
  plan.staff[0].staff.desired_days = kMax;
  plan.staff[0].staff.desired_hours = kMin;
  walk(plan, work, 98, 500);
}

// Whole searches scored both ways take the same steps to the same roster: with kept duties and
// without, the generated shops bringing fixed days, coverage groups and the months beside.
TEST_P(EverySlotTier, ScoringByPartsMakesTheSameRosterAsScoringInFull) {
  const std::size_t staff = GetParam();
  // Enough steps for many accepted and refused moves, few enough for the sanitizer build.
  const std::uint64_t stall_limit = staff <= 5 ? 20000 : staff <= 15 ? 5000 : staff <= 30 ? 2000 : 1000;
  for (const auto& [seed, with_kept] : {std::pair{4U, false}, std::pair{5U, true}}) {
    const PlanInput plan = generated(staff, seed);
    const std::vector<Placement> kept = with_kept ? some_kept(plan) : std::vector<Placement>{};
    const auto run = [&](engine::heuristic::Scoring scoring) {
      return engine::heuristic::solve_scoring(plan, kept, kHugeBudget, stall_limit, kSeed, scoring);
    };
    const engine::Solution by_parts = run(engine::heuristic::Scoring::by_parts);
    const engine::Solution in_full = run(engine::heuristic::Scoring::in_full);
    EXPECT_GE(by_parts.iterations, stall_limit) << "shop " << seed;
    EXPECT_EQ(by_parts.iterations, in_full.iterations) << "shop " << seed;
    EXPECT_EQ(by_parts.placements, in_full.placements) << "shop " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Shops, EverySlotTier, testing::ValuesIn(shops::tiers),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return "staff_" + std::to_string(info.param);
                         });

// ---- the rosters as they were ----

// The roster as text: what ended the search, its steps and score, one placement a line.
std::string describe(const PlanInput& plan, const Golden& golden) {
  const std::vector<Placement> kept = golden.with_kept ? some_kept(plan) : std::vector<Placement>{};
  const engine::Solution solution =
      engine::heuristic::Heuristic{}.solve_keeping(plan, kept, kHugeBudget, golden.stall_limit, kSeed);

  std::ostringstream out;
  out << "iterations " << solution.iterations << '\n';
  if (golden.shop.needs == shops::Needs::slots) {
    const db::constraints::Constraints rules(plan);
    engine::heuristic::Work work = engine::heuristic::prepare(rules, kept);
    engine::heuristic::occupy(rules, work, solution.placements);
    out << "score " << engine::heuristic::score(plan, work) << '\n';
  } else {
    out << "cost " << engine::timeline::whole_cost(plan, solution.placements) << '\n';
  }
  out << "placements " << solution.placements.size() << '\n';
  for (const Placement& p : solution.placements) {
    out << p.staff_id << ' ' << p.day << ' ' << p.pattern_id << ' ' << p.role_id << '\n';
  }
  return out.str();
}

class SearchGolden : public testing::TestWithParam<Golden> {};

TEST_P(SearchGolden, MakesTheRosterItAlwaysMade) {
  const Golden& golden = GetParam();
  auto plan = shops::make_plan(golden.shop);
  ASSERT_TRUE(plan.has_value()) << plan.error();
  test_support::expect_golden_lines(std::filesystem::path("engine") / (std::string(golden.name) + ".txt"),
                                    describe(*plan, golden));
}

// Stall limits well under the "make" command's keep the sanitizer build quick; the budget never
// ends a run.
const Golden kGoldens[] = {
    {"slots_5_seed1", {.staff = 5, .needs = shops::Needs::slots, .seed = 1}, 20000, false},
    {"slots_15_seed1", {.staff = 15, .needs = shops::Needs::slots, .seed = 1}, 20000, false},
    {"slots_15_seed3_kept", {.staff = 15, .needs = shops::Needs::slots, .seed = 3}, 10000, true},
    {"slots_30_seed2", {.staff = 30, .needs = shops::Needs::slots, .seed = 2}, 8000, false},
    {"slots_30_seed1_kept", {.staff = 30, .needs = shops::Needs::slots, .seed = 1}, 5000, true},
    {"slots_50_seed3", {.staff = 50, .needs = shops::Needs::slots, .seed = 3}, 3000, false},
    // More staff than one word of bits holds: the search's staff sets span two.
    {"slots_120_seed1", {.staff = 120, .needs = shops::Needs::slots, .seed = 1}, 3000, false},
    {"time_bands_15_seed2", {.staff = 15, .needs = shops::Needs::time_bands, .seed = 2}, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Shops, SearchGolden, testing::ValuesIn(kGoldens),
                         [](const testing::TestParamInfo<Golden>& info) { return std::string(info.param.name); });

}  // namespace engine_scoring_test
