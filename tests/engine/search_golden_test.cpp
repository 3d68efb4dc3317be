// The rosters both searches make on a few benchmark shops, pinned as files: a change that makes
// the searches faster must leave every placement, step count and score where it was.
// NEMORIKA_UPDATE_GOLDENS=1 rewrites the files; do that only for a change meant to move them.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "db/constraints.hpp"
#include "db/plan.hpp"
#include "engine/engine.hpp"
#include "engine/heuristic.hpp"
#include "engine/state.hpp"
#include "engine/timeline.hpp"
#include "shops.hpp"

namespace {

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

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SearchGolden : public testing::TestWithParam<Golden> {};

TEST_P(SearchGolden, MakesTheRosterItAlwaysMade) {
  const Golden& golden = GetParam();
  auto plan = shops::make_plan(golden.shop);
  ASSERT_TRUE(plan.has_value()) << plan.error();
  const std::string got = describe(*plan, golden);

  const std::filesystem::path path =
      std::filesystem::path(NEMORIKA_FIXTURES) / "engine" / (std::string(golden.name) + ".txt");
  const char* update = std::getenv("NEMORIKA_UPDATE_GOLDENS");
  if (update != nullptr && std::string_view(update) == "1") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << got;
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing; run with NEMORIKA_UPDATE_GOLDENS=1";
  const std::string want = read_file(path);
  if (got == want) return;
  // The first line that differs says most: the step count, the score or the first placement.
  std::istringstream got_lines(got);
  std::istringstream want_lines(want);
  std::string g;
  std::string w;
  for (int line = 1;; ++line) {
    const bool more_got = static_cast<bool>(std::getline(got_lines, g));
    const bool more_want = static_cast<bool>(std::getline(want_lines, w));
    if (!more_got && !more_want) break;
    if (g != w || more_got != more_want) {
      ADD_FAILURE() << golden.name << " differs at line " << line << ": got \"" << g << "\", expected \"" << w
                    << '"';
      break;
    }
  }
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
    {"time_bands_15_seed2", {.staff = 15, .needs = shops::Needs::time_bands, .seed = 2}, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Shops, SearchGolden, testing::ValuesIn(kGoldens),
                         [](const testing::TestParamInfo<Golden>& info) { return std::string(info.param.name); });

}  // namespace
