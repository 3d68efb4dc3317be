// Company planning on a made-up company of three generated shops (`shops.hpp`, seeds 1 to 3,
// 15 staff each, needs as head counts per role and pattern), planned together for the month of
// the first shop: every staff member becomes a person of his shop, every fifth one is also a
// member of the next shop with the roles he can do there, and the planning policy is on with
// every switch (early and late classes, grades, late-task abilities, rest days per block).
//
// - `company_plans`: the month problem of every store, rebuilt from the document.
// - `company_generate`: automatic duties for all three stores over the whole month (the plans
//   built beforehand, as the operation does); `duties` counts the duties made, `missing` the
//   people the day reports still lack over all store days, `need` the people needed.
// - `company_snapshot`: the company screen's state of the month (the answer to every operation)
//   read from the first store's database after generation; `issues` counts its issues.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "company/model/document.hpp"
#include "company/model/storage.hpp"
#include "company/planning/generate.hpp"
#include "company/planning/plans.hpp"
#include "company/snapshot.hpp"
#include "db/dates.hpp"
#include "db/schema.hpp"
#include "db/staff.hpp"
#include "db/wishes.hpp"
#include "shops.hpp"

namespace {

constexpr std::uint64_t kShopSeeds[] = {1, 2, 3};
constexpr std::size_t kStaff = 15;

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

struct Fixture {
  company::Company company;
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::vector<std::int64_t> stores;
};

Fixture make_company() {
  Fixture f;
  std::vector<std::vector<db::Role>> roles;
  for (const std::uint64_t seed : kShopSeeds) {
    const auto store_id = static_cast<std::int64_t>(seed);
    auto conn = must(db::Connection::open_memory(), "memory store");
    if (auto migrated = db::migrate(conn); !migrated) {
      std::cerr << "migrate: " << migrated.error() << '\n';
      std::abort();
    }
    const shops::Month month =
        must(shops::write_shop(conn, {.staff = kStaff, .needs = shops::Needs::slots, .seed = seed}), "shop generator");
    if (f.stores.empty()) {
      f.year = month.year;
      f.month = month.month;
    }
    f.stores.push_back(store_id);
    f.company.stores.push_back(must(company::storage::capture(conn, store_id), "capture"));
    roles.push_back(must(db::staff::list_roles(conn), "roles"));
    const auto staff = must(db::staff::list_staff(conn, false), "staff");
    const auto wishes = must(db::wishes::list_wishes(conn, month.year, month.month), "wishes");
    for (std::size_t i = 0; i < staff.size(); ++i) {
      company::Person person;
      person.staff = staff[i];
      person.staff.id = store_id * 1000 + staff[i].id;
      person.home_store_id = store_id;
      person.memberships.push_back({store_id, staff[i].role_ids});
      person.conditions_confirmed = true;
      f.company.people.push_back(person);
      f.company.sources.push_back({store_id, staff[i].id, person.staff.id});
    }
    for (db::DayWish wish : wishes) {
      wish.staff_id += store_id * 1000;
      f.company.wishes.push_back(wish);
    }
  }

  // Every fifth person helps at the next store, with those of his roles that store has (or its
  // first role).
  for (std::size_t i = 0; i < f.company.people.size(); i += 5) {
    auto& person = f.company.people[i];
    const auto home = static_cast<std::size_t>(person.home_store_id - 1);
    const std::size_t next = (home + 1) % f.stores.size();
    std::vector<std::int64_t> there;
    for (const std::int64_t role : person.staff.role_ids)
      if (std::any_of(roles[next].begin(), roles[next].end(), [&](const db::Role& r) { return r.id == role; }))
        there.push_back(role);
    if (there.empty() && !roles[next].empty()) there.push_back(roles[next].front().id);
    person.memberships.push_back({f.stores[next], there});
  }

  auto& policy = f.company.planning_policy;
  policy.enabled = true;
  policy.rest_days_per_block = 1;
  policy.balance_shifts = true;
  policy.mix_grades = true;
  policy.assign_late_tasks = true;
  const auto plans = must(company::planning::plans(f.company, f.year, f.month), "plans");
  for (const auto& [store, plan] : plans) {
    if (plan.patterns.empty()) continue;
    policy.shift_classes.push_back({store, plan.patterns.front().id, "early"});
    if (plan.patterns.size() > 1) policy.shift_classes.push_back({store, plan.patterns.back().id, "late"});
  }
  const char* grades[] = {"senior", "middle", "junior", "unspecified"};
  for (std::size_t i = 0; i < f.company.people.size(); ++i) {
    policy.people.push_back(
        {f.company.people[i].staff.id, grades[i % 4], i % 3 != 0, i % 2 == 0, "E" + std::to_string(i)});
  }
  f.company.actual_days.emplace();
  f.company.next_id = 1;
  for (const auto& p : f.company.people) f.company.next_id = std::max(f.company.next_id, p.staff.id + 1);
  if (auto valid = policy.validate(f.company); !valid) {
    std::cerr << "policy: " << valid.error() << '\n';
    std::abort();
  }
  return f;
}

void company_plans(benchmark::State& state) {
  const Fixture f = make_company();
  for (auto _ : state) {
    auto plans = company::planning::plans(f.company, f.year, f.month);
    benchmark::DoNotOptimize(plans);
  }
  state.counters["peak_mb"] = peak_memory_mb();
}

void company_generate(benchmark::State& state) {
  const Fixture f = make_company();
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
  Fixture f = make_company();
  const auto plans = must(company::planning::plans(f.company, f.year, f.month), "plans");
  if (auto made = company::planning::generate(f.company, plans, f.stores, db::days_in_month(f.year, f.month));
      !made) {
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

}  // namespace

BENCHMARK(company_plans)->Unit(benchmark::kMillisecond);
BENCHMARK(company_generate)->Unit(benchmark::kMillisecond);
BENCHMARK(company_snapshot)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
