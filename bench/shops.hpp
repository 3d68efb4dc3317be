#pragma once

// Made-up shops for benchmarks and property tests: a seeded generator that writes a
// realistic small shop into a store (roles, shift patterns, opening days, needs, staff with
// their hours, wishes, pairs, rest rules, coverage groups, and sometimes the end of the
// previous month's roster), so that the month problem is read through the same code as a
// real store's. The same options always give the same shop, and different seeds different ones.

#include <cstddef>
#include <cstdint>

#include "db/plan.hpp"
#include "db/sqlite.hpp"
#include "util/result.hpp"

namespace shops {

// How the shop states its needs: head counts per role and pattern, or people per time band.
enum class Needs : std::uint8_t { slots, time_bands };

struct Options {
  std::size_t staff = 15;
  Needs needs = Needs::slots;
  std::uint64_t seed = 1;
};

// The month the generated shop is to be planned for.
struct Month {
  std::int32_t year = 0;
  std::uint32_t month = 0;
};

// The staff counts of the benchmark tiers, smallest first.
inline constexpr std::size_t tiers[] = {5, 15, 30, 50};

// Writes the shop into `conn`, a freshly migrated store (its seed rows are reused or
// replaced), and answers the month to plan.
[[nodiscard]] Result<Month> write_shop(db::Connection& conn, const Options& options);

// The month problem of a generated shop, built in a store in memory.
[[nodiscard]] Result<db::plan::PlanInput> make_plan(const Options& options);

}  // namespace shops
