#pragma once

// The roster search for shops that staff by the hour. There are no role-and-pattern slots to
// fill on such days, so this search places whole shift patterns and judges each day by the
// staffing report (people missing per time band, or per pattern on days without bands) and by
// the coverage groups. It builds up to twelve rosters from nothing, each by walking the open
// days (every second roster backwards) and greedily adding the placement that helps the day
// most, then sweeps out placements that turn out not to help; the cheapest month wins.

#include <cstddef>
#include <cstdint>
#include <span>

#include "db/constraints.hpp"
#include "db/plan.hpp"
#include "engine/engine.hpp"

namespace engine::timeline {

// Makes the month's roster. `keep` holds placements to favour (only staff, day and pattern
// count); `stall_limit` is accepted for the shared interface and not used: this search ends
// after its last pass or when `budget_ms` is used up. The placements come in the order placed
// (a staff member re-placed on a day moves to the end), at most one per staff member and day,
// each passing `can_place` against the others; `iterations` counts candidate evaluations over
// all passes. With enough budget the answer depends on the arguments alone. Never fails.
[[nodiscard]] Solution solve(const db::plan::PlanInput& plan, std::span<const db::Placement> keep,
                             std::uint64_t budget_ms, std::uint64_t stall_limit, std::uint64_t seed);

// What day `day` (a valid index of `plan.days`) lacks under `placements`: every missing person
// weighs the minutes of his band (480 on a day staffed by patterns), every person a coverage
// group lacks weighs 60. Only placements of the day and the days beside it are looked at.
[[nodiscard]] std::int64_t day_cost(const db::plan::PlanInput& plan, std::span<const db::Placement> placements,
                                    std::size_t day);

// The month's cost under `placements`: the day costs, weighted far above everything else, then
// a little per placement and the staff members' wishes (desired days and hours, runs of working
// days, days they would rather rest, fixed days). Saturates instead of overflowing.
[[nodiscard]] std::int64_t whole_cost(const db::plan::PlanInput& plan, std::span<const db::Placement> placements);

}  // namespace engine::timeline
