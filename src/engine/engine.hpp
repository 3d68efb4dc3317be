#pragma once

// What the two roster searches share: the solver interface the commands call, its result, the
// limits sized from the month, and the clock both read. The slot search implements the
// interface and passes a month staffed by time bands on to the time-band search, which takes
// the same arguments and answers with the same result.

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "db/constraints.hpp"
#include "db/plan.hpp"

namespace engine {

// A search's answer. Each search fixes the order of its placements and what it counts as an
// iteration. The commands that store the result rely on every placement passing
// `db::constraints::can_place` against the others and on at most one placement per staff
// member and day.
struct Solution {
  std::vector<db::Placement> placements;
  std::uint64_t elapsed_ms = 0;
  std::uint64_t iterations = 0;

  friend bool operator==(const Solution&, const Solution&) = default;
};

// How long a search may run and how patient its local search is.
struct Limits {
  std::uint64_t budget_ms = 0;
  // Local-search iterations in a row without a strict improvement of the score after which
  // the search gives up; not a cap on the total.
  std::uint64_t stall_limit = 0;

  // Sized from the month's total need times its staff: 500 to 10,000 ms and 20,000 to
  // 300,000 stalled iterations. A bigger problem gets more time, but never so much that the
  // command holding the store's lock keeps the user waiting beyond ten seconds. The
  // arithmetic saturates, so absurd head counts land on the upper bounds instead of wrapping
  // round to the lower ones.
  [[nodiscard]] static Limits for_problem(const db::plan::PlanInput& plan);

  friend bool operator==(const Limits&, const Limits&) = default;
};

// The solver interface. A search never fails, reads nothing but its arguments and keeps no
// state between calls. `kept` holds duties to keep where the rules allow (only staff, day and
// pattern count); for the same input, kept duties and seed the answer is the same whenever
// the search ends by its own stopping rule rather than by the clock.
class ScheduleEngine {
 public:
  virtual ~ScheduleEngine() = default;

  [[nodiscard]] virtual Solution solve_keeping(const db::plan::PlanInput& plan, std::span<const db::Placement> kept,
                                               std::uint64_t budget_ms, std::uint64_t stall_limit,
                                               std::uint64_t seed) const = 0;

 protected:
  ScheduleEngine() = default;
  ScheduleEngine(const ScheduleEngine&) = default;
  ScheduleEngine& operator=(const ScheduleEngine&) = default;
};

// Whole milliseconds since `start` on the monotonic clock, so that changing the wall clock
// never stretches or cuts a search's budget. Truncated, never rounded up: a search compares
// this with its budget and must not stop a millisecond early.
[[nodiscard]] std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start);

}  // namespace engine
