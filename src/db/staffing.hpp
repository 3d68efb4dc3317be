#pragma once

// How many people a day needs and how many it has: per time band where the scheduling rules
// staff the day by the hour, otherwise per shift pattern. People are matched to the needed
// seats role by role, so that somebody who can do several jobs still fills only one seat at a
// time. Everything here is a pure function of the month's planning input and a list of roster
// entries; it reads no database and never fails.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "db/plan.hpp"
#include "db/shift.hpp"
#include "db/time_bands.hpp"
#include "util/json.hpp"

namespace db::staffing {

// One role inside a row: its seats and who sits in them.
struct RoleCount {
  std::int64_t role_id = 0;
  std::int64_t need = 0;                // seats of this role
  std::int64_t have = 0;                // filled seats: the length of `staff_ids`
  std::vector<std::int64_t> staff_ids;  // the holders, in seat order

  friend bool operator==(const RoleCount&, const RoleCount&) = default;
};

inline constexpr auto json_fields(std::type_identity<RoleCount>) {
  using util::json::field;
  return std::tuple{field("roleId", &RoleCount::role_id), field("need", &RoleCount::need),
                    field("have", &RoleCount::have), field("staffIds", &RoleCount::staff_ids)};
}

// One span of the day: a pattern's hours (with `pattern_id`) or a piece of a time band.
struct StaffingRow {
  std::int64_t start_min = 0;
  std::int64_t end_min = 0;
  std::optional<std::int64_t> pattern_id;  // none for a time-band row
  std::int64_t need = 0;
  // Time-band row: people at work through the whole span, seated or not. Pattern row: seats filled.
  std::int64_t have = 0;
  std::int64_t missing = 0;  // seats left empty
  std::vector<RoleCount> roles;

  friend bool operator==(const StaffingRow&, const StaffingRow&) = default;
};

inline constexpr auto json_fields(std::type_identity<StaffingRow>) {
  using util::json::field;
  return std::tuple{field("startMin", &StaffingRow::start_min),
                    field("endMin", &StaffingRow::end_min),
                    field("patternId", &StaffingRow::pattern_id),
                    field("need", &StaffingRow::need),
                    field("have", &StaffingRow::have),
                    field("missing", &StaffingRow::missing),
                    field("roles", &StaffingRow::roles)};
}

// One day's report. On a day staffed by time bands `need` and `missing` are the largest of its
// rows (bands overlap in people, not in seats, so they are not added); otherwise the sums.
struct DayStaffing {
  std::uint32_t day = 0;  // index in the month, 0 = the 1st
  std::string date;
  bool timed = false;         // the day has time-band needs, open or not
  std::int64_t need = 0;      // 0 on a closed day
  std::int64_t assigned = 0;  // the day's entries `at_work`, also on a closed day
  std::int64_t missing = 0;
  std::vector<StaffingRow> rows;                        // empty on a closed day
  std::optional<std::vector<TimeRange>> opening_hours;  // the rules' hours for the weekday
  std::optional<std::string> profile_name;              // of the date's own time-band needs

  friend bool operator==(const DayStaffing&, const DayStaffing&) = default;
};

inline constexpr auto json_fields(std::type_identity<DayStaffing>) {
  using util::json::field;
  return std::tuple{field("day", &DayStaffing::day),
                    field("date", &DayStaffing::date),
                    field("timed", &DayStaffing::timed),
                    field("need", &DayStaffing::need),
                    field("assigned", &DayStaffing::assigned),
                    field("missing", &DayStaffing::missing),
                    field("rows", &DayStaffing::rows),
                    field("openingHours", &DayStaffing::opening_hours),
                    field("profileName", &DayStaffing::profile_name)};
}

// ---- People at work ----

// Whether the roster entry puts its person among the people at work on its date: it is anything
// but a rest, and its staff member is one of the month's (active) staff. The roster screen has
// no row for someone on leave or retired, so an entry still stored for him counts nowhere
// either: the popover, the staffing report, the diagnosis and the roster files all ask here.
[[nodiscard]] bool at_work(const plan::PlanInput& plan, const Assignment& entry);

// The people at work on each day of `plan.days` by `at_work`, closed days included (the caller
// decides what a closed day shows); entries dated outside the month count nowhere.
[[nodiscard]] std::vector<std::int64_t> at_work_by_day(const plan::PlanInput& plan,
                                                       std::span<const Assignment> entries);

// The report of day `day` (a valid index of `plan.days`). `assignments` may span anything (the
// whole month, say): only the entries of the day are used, plus, on a day with time bands, those
// of the day before, together with the plan's entries of the adjacent months, so that a night
// duty of the evening before counts in the small hours.
[[nodiscard]] DayStaffing day_report(const plan::PlanInput& plan, const std::vector<Assignment>& assignments,
                                     std::size_t day);

// ---- Seats per pattern ----

// A person at work on the day together with his entry. Both point into data the caller keeps
// alive (the plan's staff, the caller's entries).
struct Worker {
  const plan::PlanStaff* staff = nullptr;
  const Assignment* assignment = nullptr;
};

// One needed person of a role on a pattern.
struct Seat {
  std::int64_t role_id = 0;
  std::int64_t pattern_id = 0;
};

// Whether the worker may sit in the seat: he has the seat's role, and his entry is that
// pattern, or a custom duty with both times that covers the whole of the pattern's hours (the
// pattern must be in the plan for that).
[[nodiscard]] bool fits(const plan::PlanInput& plan, const Worker& worker, const Seat& seat);

// Fills the seats with the workers, as many as possible: for every seat, the index of the worker
// in it, or none. Workers are placed in list order and seats tried in seat order, moving an
// earlier worker to another seat where that makes room, so the same input always gives the same
// seating.
[[nodiscard]] std::vector<std::optional<std::size_t>> assign_roles(const plan::PlanInput& plan,
                                                                   const std::vector<Worker>& workers,
                                                                   const std::vector<Seat>& seats);

// The step of `assign_roles`: tries to seat `worker`, moving holders of seats he fits to other
// seats where they fit (recursively). `owners` holds the current seating, `tried` the seats this
// attempt has looked at already; both have one entry per seat. True when he got a seat.
[[nodiscard]] bool try_place(const plan::PlanInput& plan, const std::vector<Worker>& workers,
                             const std::vector<Seat>& seats, std::size_t worker,
                             std::vector<std::optional<std::size_t>>& owners, std::vector<bool>& tried);

// ---- Seats per time band ----

namespace match_people {

// One step of the time-band matching. `people` are the people present in a span; `seats` hold a
// role, or none for a seat any person may take. Tries to seat people[person], moving holders of
// the seats he can take elsewhere where they can go. `owners` (the index into `people` seated in
// each seat) and `visited` (seats this attempt has tried) have one entry per seat. True when he
// got a seat.
[[nodiscard]] bool place(std::size_t person, const std::vector<const plan::PlanStaff*>& people,
                         const std::vector<std::optional<std::int64_t>>& seats,
                         std::vector<std::optional<std::size_t>>& owners, std::vector<bool>& visited);

}  // namespace match_people

}  // namespace db::staffing
