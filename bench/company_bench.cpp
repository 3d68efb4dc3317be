// Company planning on made-up companies (`companies.hpp`: generated shops with needs as head
// counts per role and pattern, every fifth person also a member of the next shop, the planning
// policy on with every switch). Two sizes: three shops of 15 staff, and ten of 30; each
// benchmark's name gives both (`stores:3/staff:15`).
//
// - `company_plans`: the month problem of every store, rebuilt from the document.
// - `company_generate`: automatic duties for every store over the whole month (the plans
//   built beforehand, as the operation does); `duties` counts the duties made, `missing` the
//   people the day reports still lack over all store days, `need` the people needed.
// - `company_snapshot`: the company screen's state of the month (the answer to every operation)
//   read from the first store's database after generation; `issues` counts its issues.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "companies.hpp"
#include "company/model/document.hpp"
#include "company/model/storage.hpp"
#include "company/planning/generate.hpp"
#include "company/planning/plans.hpp"
#include "company/snapshot.hpp"
#include "db/dates.hpp"
#include "db/schema.hpp"

namespace {

double peak_memory_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

template <typename T>
T must(Result<T> result, const char* what) {
  if (!result) {
    std::cerr << what << ": " << result.error() << '\n';
    std::abort();
  }
  return std::move(*result);
}

// The company of the benchmark's size: its first argument the stores, its second their staff.
shops::MadeCompany make_company(const benchmark::State& state) {
  return must(shops::make_company({.stores = static_cast<std::size_t>(state.range(0)),
                                   .staff = static_cast<std::size_t>(state.range(1))}),
              "company generator");
}

void company_plans(benchmark::State& state) {
  const shops::MadeCompany f = make_company(state);
  for (auto _ : state) {
    auto plans = company::planning::plans(f.company, f.year, f.month);
    benchmark::DoNotOptimize(plans);
  }
  state.counters["peak_mb"] = peak_memory_mb();
}

void company_generate(benchmark::State& state) {
  const shops::MadeCompany f = make_company(state);
  const auto plans = must(company::planning::plans(f.company, f.year, f.month), "plans");
  const std::size_t days = db::days_in_month(f.year, f.month);
  company::Company result;
  for (auto _ : state) {
    state.PauseTiming();
    result = f.company;
    state.ResumeTiming();
    if (auto made = company::planning::generate(result, plans, f.stores, days); !made) {
      std::cerr << "generate: " << made.error() << '\n';
      std::abort();
    }
  }
  double need = 0;
  double missing = 0;
  for (const auto& [store, plan] : plans) {
    for (std::size_t day = 0; day < plan.days.size(); ++day) {
      need += static_cast<double>(plan.need_for_day(day));
      missing += static_cast<double>(company::planning::day_report(result, plan, store, day).missing);
    }
  }
  state.counters["duties"] = static_cast<double>(result.duties.size());
  state.counters["need"] = need;
  state.counters["missing"] = missing;
  state.counters["peak_mb"] = peak_memory_mb();
}

// The month's snapshot of the company screen, as every operation answers, from the company
// saved into a store after generation made its duties: loading and checking the document, the
// plans, the issue list, the summaries and the coverage.
void company_snapshot(benchmark::State& state) {
  shops::MadeCompany f = make_company(state);
  const auto plans = must(company::planning::plans(f.company, f.year, f.month), "plans");
  if (auto made = company::planning::generate(f.company, plans, f.stores, db::days_in_month(f.year, f.month)); !made) {
    std::cerr << "generate: " << made.error() << '\n';
    std::abort();
  }
  auto conn = must(db::Connection::open_memory(), "memory store");
  if (auto migrated = db::migrate(conn); !migrated) std::abort();
  if (auto saved = company::storage::save(conn, f.company, 0, "ベンチマーク"); !saved) {
    std::cerr << "save: " << saved.error() << '\n';
    std::abort();
  }
  std::size_t issues = 0;
  for (auto _ : state) {
    auto snap = must(company::snapshot(conn, f.year, f.month), "snapshot");
    issues = snap.issues.size();
    benchmark::DoNotOptimize(snap);
  }
  state.counters["duties"] = static_cast<double>(f.company.duties.size());
  state.counters["issues"] = static_cast<double>(issues);
  state.counters["peak_mb"] = peak_memory_mb();
}

// Three shops of 15 staff and ten of 30.
void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"stores", "staff"})->Args({3, 15})->Args({10, 30})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(company_plans)->Apply(sizes);
BENCHMARK(company_generate)->Apply(sizes);
BENCHMARK(company_snapshot)->Apply(sizes);

BENCHMARK_MAIN();
