// The roster searches on generated shops of every tier, with the limits and seed the "make"
// command uses. Each run reports, beside its time: the local search's steps per second, the
// search's own elapsed milliseconds, what ended it (1 = the clock, 0 = its own stopping
// rule), how much of the month it staffed and its score, and the process's peak memory.
// Beside them, the "make" command itself on the same shops written into a store: reading the
// month, the diagnoses, the search and writing the roster back.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "db/constraints.hpp"
#include "db/plan.hpp"
#include "engine/engine.hpp"
#include "engine/heuristic.hpp"
#include "engine/state.hpp"
#include "engine/timeline.hpp"
#include "lib/commands/making.hpp"
#include "lib/startup.hpp"
#include "shops.hpp"

namespace {

constexpr std::uint64_t kSeed = 20260901;
// The shops of one tier differ by their generator seed; a few of them keep a run short.
constexpr std::uint64_t kShopSeeds[] = {1, 2, 3};

double peak_memory_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

db::plan::PlanInput plan_of(const shops::Options& options) {
  auto plan = shops::make_plan(options);
  if (!plan) {
    std::cerr << "shop generator: " << plan.error() << '\n';
    std::abort();
  }
  return std::move(*plan);
}

struct Outcome {
  double steps = 0;
  double elapsed_ms = 0;
  double clock_ended = 0;
  double filled = 0;
  double total = 0;
  double score = 0;
};

Outcome run_slots(const db::plan::PlanInput& plan) {
  const auto limits = engine::Limits::for_problem(plan);
  const engine::Solution solution =
      engine::heuristic::Heuristic{}.solve_keeping(plan, {}, limits.budget_ms, limits.stall_limit, kSeed);

  const db::constraints::Constraints rules(plan);
  engine::heuristic::Work work = engine::heuristic::prepare(rules, {});
  engine::heuristic::occupy(rules, work, solution.placements);
  return Outcome{.steps = static_cast<double>(solution.iterations),
                 .elapsed_ms = static_cast<double>(solution.elapsed_ms),
                 .clock_ended = solution.elapsed_ms >= limits.budget_ms ? 1.0 : 0.0,
                 .filled = static_cast<double>(solution.placements.size()),
                 .total = static_cast<double>(work.slots.size()),
                 .score = static_cast<double>(engine::heuristic::score(plan, work))};
}

// For the time-band search "filled" counts the open days it staffed in full.
Outcome run_time_bands(const db::plan::PlanInput& plan) {
  const auto limits = engine::Limits::for_problem(plan);
  const engine::Solution solution = engine::timeline::solve(plan, {}, limits.budget_ms, limits.stall_limit, kSeed);
  Outcome out{.steps = static_cast<double>(solution.iterations),
              .elapsed_ms = static_cast<double>(solution.elapsed_ms),
              .clock_ended = solution.elapsed_ms >= limits.budget_ms ? 1.0 : 0.0,
              .score = static_cast<double>(engine::timeline::whole_cost(plan, solution.placements))};
  for (std::size_t day = 0; day < plan.days.size(); ++day) {
    if (!plan.days[day].open) continue;
    out.total += 1;
    if (engine::timeline::day_cost(plan, solution.placements, day) == 0) out.filled += 1;
  }
  return out;
}

void report(benchmark::State& state, const std::vector<Outcome>& outcomes) {
  Outcome sum;
  for (const Outcome& o : outcomes) {
    sum.steps += o.steps;
    sum.elapsed_ms += o.elapsed_ms;
    sum.clock_ended += o.clock_ended;
    sum.filled += o.filled;
    sum.total += o.total;
    sum.score += o.score;
  }
  const auto n = static_cast<double>(outcomes.size());
  state.counters["steps_per_s"] = sum.elapsed_ms > 0 ? sum.steps / (sum.elapsed_ms / 1000.0) : 0;
  state.counters["search_ms"] = sum.elapsed_ms / n;
  state.counters["clock_ended"] = sum.clock_ended;
  state.counters["filled_pct"] = sum.total > 0 ? 100.0 * sum.filled / sum.total : 100.0;
  state.counters["score"] = sum.score / n;
  state.counters["peak_mb"] = peak_memory_mb();
}

void search(benchmark::State& state, shops::Needs needs) {
  const auto staff = static_cast<std::size_t>(state.range(0));
  std::vector<db::plan::PlanInput> plans;
  for (const std::uint64_t seed : kShopSeeds) plans.push_back(plan_of({.staff = staff, .needs = needs, .seed = seed}));

  std::vector<Outcome> outcomes;
  for (auto _ : state) {
    outcomes.clear();
    for (const auto& plan : plans) {
      outcomes.push_back(needs == shops::Needs::slots ? run_slots(plan) : run_time_bands(plan));
    }
  }
  report(state, outcomes);
}

// The "make" command as a face calls it, once per shop of the tier, each in a store of its own
// in a fresh data folder: the wall-clock time of the command, and the search's share of it.
void make_shift(benchmark::State& state) {
  const auto staff = static_cast<std::size_t>(state.range(0));
  double command_ms = 0;
  double search_ms = 0;
  double runs = 0;
  for (auto _ : state) {
    for (const std::uint64_t seed : kShopSeeds) {
      std::string folder = (std::filesystem::temp_directory_path() / "nemorika-bench-XXXXXX").string();
      if (mkdtemp(folder.data()) == nullptr) std::abort();
      {
        auto shared = lib::setup_app(folder);
        if (!shared) {
          std::cerr << "start-up: " << shared.error() << '\n';
          std::abort();
        }
        shops::Month month;
        {
          auto lock = shared->db->lock();
          auto written = shops::write_shop(lock.conn(), {.staff = staff, .needs = shops::Needs::slots, .seed = seed});
          if (!written) {
            std::cerr << "shop generator: " << written.error() << '\n';
            std::abort();
          }
          month = *written;
        }
        const auto start = std::chrono::steady_clock::now();
        const auto made = lib::commands::make_shift(*shared->db, month.year, month.month);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (!made) {
          std::cerr << "make_shift: " << made.error() << '\n';
          std::abort();
        }
        command_ms += took.count();
        search_ms += static_cast<double>(made->elapsed_ms);
        runs += 1;
      }
      std::filesystem::remove_all(folder);
    }
  }
  state.counters["command_ms"] = command_ms / runs;
  state.counters["search_ms"] = search_ms / runs;
  state.counters["peak_mb"] = peak_memory_mb();
}

void slot_search(benchmark::State& state) { search(state, shops::Needs::slots); }
void time_band_search(benchmark::State& state) { search(state, shops::Needs::time_bands); }

void tiers(benchmark::internal::Benchmark* b) {
  for (const std::size_t staff : shops::tiers) b->Arg(static_cast<std::int64_t>(staff));
  b->Iterations(1)->Unit(benchmark::kMillisecond);
}

// Past the tiers, a shop of 120 staff: where a cost that grows with the staff per step shows.
constexpr std::int64_t kLargeShop = 120;

BENCHMARK(slot_search)->Apply(tiers)->Arg(kLargeShop);
BENCHMARK(time_band_search)->Apply(tiers);
BENCHMARK(make_shift)->Arg(30)->Arg(kLargeShop)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
