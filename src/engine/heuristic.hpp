#pragma once

// The roster search for shops that staff by named shifts. Each need becomes as many slots as
// people it asks for; the search places the duties to keep, then everybody's fixed days, then
// fills the remaining slots greedily (scarcest first), and finally improves the whole month's
// score by a randomized local search until it stops improving or the time is up. A month with
// any day staffed by time bands goes whole to the time-band search instead.

#include <cstdint>
#include <span>

#include "db/constraints.hpp"
#include "db/plan.hpp"
#include "engine/engine.hpp"
#include "engine/state.hpp"

namespace engine::heuristic {

class Heuristic final : public ScheduleEngine {
 public:
  // The placements come one per filled slot in slot order (needs in order, each expanded by its
  // count), each passing `db::constraints::can_place` against the others; `iterations` counts
  // the local search's steps. Never fails.
  [[nodiscard]] Solution solve_keeping(const db::plan::PlanInput& plan, std::span<const db::Placement> kept,
                                       std::uint64_t budget_ms, std::uint64_t stall_limit,
                                       std::uint64_t seed) const override;
};

// How the local search judges a move: by the parts of the score the move touched (`ScoreBook`),
// or by the whole month's `score` anew, the reference. Both give every score bit for bit alike,
// so the same steps and the same roster; only the time differs.
enum class Scoring : std::uint8_t { by_parts, in_full };

// What `Heuristic::solve_keeping` does, with the local search scoring as asked. The heuristic
// scores by parts; a month longer than a `ScoreBook` takes is scored in full either way.
[[nodiscard]] Solution solve_scoring(const db::plan::PlanInput& plan, std::span<const db::Placement> kept,
                                     std::uint64_t budget_ms, std::uint64_t stall_limit, std::uint64_t seed,
                                     Scoring scoring);

// The search's state for the input of `rules` before anything is placed: the needs expanded
// into slots with their candidates, the patterns' hours, the kept duties' patterns by staff
// member and day (a later duty of the same day wins; duties of staff not in the month or of
// days outside it are dropped), the runs across the month's edges and the default target.
[[nodiscard]] Work prepare(const db::constraints::Constraints& rules, std::span<const db::Placement> kept);

// Puts each placement into the first empty slot of its day, role and pattern that has its
// staff member among the candidates, and skips a placement no slot takes or whose staff member
// already holds a slot that day. This is how a roster made by other means is scored.
void occupy(const db::constraints::Constraints& rules, Work& work, std::span<const db::Placement> placements);

}  // namespace engine::heuristic
