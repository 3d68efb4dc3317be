#pragma once

// The slot search's partial roster and the number that judges a whole month. The score holds
// only soft wishes (unfilled need, desired days and hours, long runs, rest wishes, fixed days,
// days off, kept duties, coverage, fairness): the hard rules never enter it, because the
// search never makes a placement that `db::constraints::can_place` refuses.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "db/constraints.hpp"
#include "db/plan.hpp"

namespace engine::heuristic {

// One person's worth of one need: the search fills slots, not head counts.
struct Slot {
  std::uint32_t day = 0;  // index into the input's `days`
  std::int64_t role_id = 0;
  std::int64_t pattern_id = 0;

  friend bool operator==(const Slot&, const Slot&) = default;
};

// The search's state, built once per search for one input and owned by it. Staff are their
// index in the input's `staff`, days their index in `days`, slots their index in `slots`.
//
// Invariant: `slot_staff[t] == s` exactly when `staff_days[s][slots[t].day] == t`; so nobody
// holds two slots on one day and no slot has two holders. `place` and `remove` keep it.
struct Work {
  std::vector<Slot> slots;
  // Per slot, the staff who may ever take it, in staff order.
  std::vector<std::vector<std::size_t>> candidates;
  // Per pattern of the input's `patterns`, in that order: its working hours (length minus
  // break, never below 0).
  std::vector<double> pattern_hours;
  // Per slot, its holder.
  std::vector<std::optional<std::size_t>> slot_staff;
  // Per staff member, per day: the slot he holds that day.
  std::vector<std::vector<std::optional<std::size_t>>> staff_days;
  // Per staff member, per day: the pattern of a duty to keep that day.
  std::vector<std::vector<std::optional<std::int64_t>>> kept;
  // Per staff member: working days in a row up to the month's start and from its end.
  std::vector<std::pair<std::int64_t, std::int64_t>> boundary;
  // The working days aimed at for anybody without desired days.
  std::int64_t default_target = 1;

  // Gives slot `slot` to staff member `staff`. The slot must be empty and he must hold no
  // slot on its day; otherwise the invariant breaks.
  void place(std::size_t slot, std::size_t staff);

  // Empties the slot; an empty slot stays empty.
  void remove(std::size_t slot);

  // Whether `staff` may take `slot` beside every filled slot: the hard rules of
  // `db::constraints::can_place` for his id, the slot's day, pattern and role. Both indices
  // must be valid. The first form asks the prebuilt rules of the same input and is the one a
  // search should use; the second builds them for this one question.
  [[nodiscard]] bool can_place(const db::constraints::Constraints& rules, std::size_t slot, std::size_t staff) const;
  [[nodiscard]] bool can_place(const db::plan::PlanInput& plan, std::size_t slot, std::size_t staff) const;

  friend bool operator==(const Work&, const Work&) = default;

 private:
  // The placement the question is about and the filled slots it could meet (those within two
  // days: the hard rules look no further), in slot order.
  [[nodiscard]] std::pair<db::Placement, std::vector<db::Placement>> question(const db::plan::PlanInput& plan,
                                                                              std::size_t slot,
                                                                              std::size_t staff) const;
};

// The month's score for `work` built from `plan`: lower is better; a pure function. Every
// sum and product saturates at the int64 range and every conversion from double is clamped,
// so desired days, hours or targets of any size give a large score rather than undefined
// behaviour; within range the numbers are exact.
[[nodiscard]] std::int64_t score(const db::plan::PlanInput& plan, const Work& work);

}  // namespace engine::heuristic
