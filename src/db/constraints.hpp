#pragma once

// The hard rules of a roster: whether one staff member may take one duty on one day. The
// searches ask before every placement; the diagnoses, the replacement ranking and company
// planning ask the same questions of single entries. Everything here reads a `PlanInput` and
// nothing else.
//
// Times are whole minutes. A window of a day counts from that day's midnight and may run past
// 1440 into the next day. Entries of different dates are compared on one time line, where
// minute m of the date with day number N (days since 1970-01-01) lies at N × 1440 + m; a date
// text that cannot be read as year-month-day counts as day number 0. Overlaps are strict: a
// duty that ends at the minute another begins does not overlap it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/plan.hpp"
#include "db/shift.hpp"
#include "db/staff.hpp"

namespace db {

// One duty a search proposes: never stored, never sent as JSON.
struct Placement {
  std::int64_t staff_id = 0;
  std::uint32_t day = 0;  // index into the input's `days`
  std::int64_t pattern_id = 0;
  std::int64_t role_id = 0;  // the role the duty covers; the hard rules do not look at it

  friend bool operator==(const Placement&, const Placement&) = default;
};

}  // namespace db

namespace db::constraints {

// The codes `conflict` answers with.
inline constexpr std::string_view overlapping_shift = "overlapping_shift";
inline constexpr std::string_view staff_pair_conflict = "staff_pair_conflict";
inline constexpr std::string_view rest_after_shift = "rest_after_shift";

// The roster entry a placement becomes: a "pattern" entry on the placement's date without
// times of its own. The day should be a valid index; for any other the date is empty.
[[nodiscard]] Assignment assignment(const plan::PlanInput& plan, const Placement& placement);

// Whether the window [start, end) of the day (a valid index; false for any other) fits the
// staff member's availability (his weekly hours where the window's weekdays have them, else
// his available hours and, piece by piece, his weekday mask) and his wishes of every date the
// window touches. `override` lifts his own "must_rest" wish of that very day and nothing else.
// The weekday mask of a plain day window is not consulted here: `availableDays` carries it.
[[nodiscard]] bool time_ok_with_override(const plan::PlanInput& plan, const Staff& staff, std::size_t day,
                                         std::int64_t start, std::int64_t end, bool override_must_rest);

// Why two roster entries of any dates cannot both stand, or none: the same staff member's
// entries overlap ("overlapping_shift") or the later one starts inside the rest its earlier
// one's pattern asks for ("rest_after_shift"); two staff members of a pair overlap, or with
// `sameDay` work on the same date ("staff_pair_conflict"). An entry without a span (a rest, a
// custom entry lacking a minute, an unknown pattern) conflicts with nothing. The code points
// at one of the constants above.
[[nodiscard]] std::optional<std::string_view> conflict(const plan::PlanInput& plan, const Assignment& a,
                                                       const Assignment& b);

// Whether the placement breaks no hard rule, given the placements already made (in any
// order) and the roster entries of the months on either side. Other placements more than two
// days away are not compared. Builds a `Constraints` for the one question: a loop should hold
// one `Constraints` instead.
[[nodiscard]] bool can_place(const plan::PlanInput& plan, const Placement& placement,
                             std::span<const Placement> others);

namespace detail {

// The rest a pattern's rule asks for after a duty.
enum class Rest : std::uint8_t { none, next_day, after_end };

// A wish that can refuse a window ("prefer_rest" never does), with its date read.
enum class WishKind : std::uint8_t { time, must_rest };
struct Wish {
  std::int64_t day_number = 0;
  WishKind kind = WishKind::time;
  std::optional<std::int64_t> from_min;
  std::optional<std::int64_t> to_min;
  std::string_view date;  // points into the input
};

// A roster entry that has a span, placed on the time line.
struct Entry {
  std::int64_t staff_id = 0;
  std::int64_t day_number = 0;
  std::int64_t start = 0;    // on the time line
  std::int64_t end = 0;      // on the time line
  std::int64_t own_end = 0;  // the end in minutes of the entry's own date
  std::optional<std::int64_t> pattern_id;
  std::string_view date;  // points into the input
};

}  // namespace detail

// The same questions as the free functions, with the input's look-ups (staff, patterns, rest
// rules, pairs, wishes and the adjacent months' entries by staff member) indexed once, so that
// one question costs little. Made once per input for a search; it keeps a reference to the
// input, which must outlive it and must not change meanwhile. Every answer equals the free
// function's.
class Constraints {
 public:
  explicit Constraints(const plan::PlanInput& plan);

  [[nodiscard]] const plan::PlanInput& plan() const { return plan_; }

  [[nodiscard]] bool time_ok_with_override(const Staff& staff, std::size_t day, std::int64_t start,
                                           std::int64_t end, bool override_must_rest) const;
  [[nodiscard]] std::optional<std::string_view> conflict(const Assignment& a, const Assignment& b) const;
  [[nodiscard]] bool can_place(const Placement& placement, std::span<const Placement> others) const;

  // The positions in the input's staff whose placements can change `can_place`'s answer for a
  // placement of the staff member at `position` (a valid position): everyone with his id and
  // with the id of a partner of his in a pair, in staff order. `can_place` passes over all
  // other placements, so a search may leave them out of the question.
  [[nodiscard]] const std::vector<std::size_t>& related(std::size_t position) const { return related_[position]; }

 private:
  using Partners = std::vector<std::pair<std::int64_t, bool>>;  // (other staff id, sameDay)

  [[nodiscard]] std::optional<detail::Entry> entry_of(const Assignment& a) const;
  [[nodiscard]] std::optional<detail::Entry> entry_of(const Placement& p) const;
  [[nodiscard]] std::optional<std::string_view> conflict(const detail::Entry& a, const detail::Entry& b) const;
  [[nodiscard]] const Partners* partners(std::int64_t staff_id) const;

  const plan::PlanInput& plan_;
  std::vector<std::int64_t> day_numbers_;                                     // per day of the month
  std::unordered_map<std::int64_t, std::size_t> staff_;                       // id → first position
  std::unordered_map<std::int64_t, std::size_t> patterns_;                    // id → first position
  std::unordered_map<std::int64_t, detail::Rest> rest_;                       // pattern id → first rule
  std::unordered_map<std::int64_t, Partners> partners_;                       // both ways, first pair wins
  std::unordered_map<std::int64_t, std::vector<detail::Wish>> wishes_;        // by staff, by day number
  std::unordered_map<std::int64_t, std::vector<detail::Entry>> adjacent_;     // by staff, spans only
  std::vector<std::vector<std::size_t>> related_;                             // per staff position
};

}  // namespace db::constraints
