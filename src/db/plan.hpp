#pragma once

// The month problem: everything the roster searches, the diagnoses, the staffing report and the
// output need to know about one month of one store, read from the store in one call and then
// only read. Rows of the months on either side travel along so that runs of working days and
// rest rules can be judged across the month's edges.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/coverage.hpp"
#include "db/patterns.hpp"
#include "db/scheduling.hpp"
#include "db/shift.hpp"
#include "db/sqlite.hpp"
#include "db/staff.hpp"
#include "db/wishes.hpp"
#include "util/json.hpp"
#include "util/numeric.hpp"
#include "util/result.hpp"

namespace db::plan {

// A start and an end minute: of a roster entry on its own date, or of a time wish. The end may
// lie past 1440.
using Span = std::pair<std::int64_t, std::int64_t>;

// One calendar day of the month.
struct PlanDay {
  std::uint32_t index = 0;    // position in `PlanInput::days`, 0 for the 1st
  std::string date;           // "YYYY-MM-DD"
  std::uint32_t weekday = 0;  // 0 = Sunday … 6 = Saturday
  bool open = false;          // the store works that day
  std::string kind;           // "normal", "busy" or "quiet"; "closed"/"open" only decide `open`
  std::string note;           // the calendar note, empty without a calendar entry

  friend bool operator==(const PlanDay&, const PlanDay&) = default;
};

inline constexpr auto json_fields(std::type_identity<PlanDay>) {
  using util::json::field;
  return std::tuple{field("index", &PlanDay::index), field("date", &PlanDay::date), field("weekday", &PlanDay::weekday),
                    field("open", &PlanDay::open),   field("kind", &PlanDay::kind), field("note", &PlanDay::note)};
}

// People needed of one role on one pattern on one day; `count` is always 1 or more.
struct PlanNeed {
  std::uint32_t day = 0;
  std::int64_t role_id = 0;
  std::int64_t pattern_id = 0;
  std::int64_t count = 0;

  friend bool operator==(const PlanNeed&, const PlanNeed&) = default;
};

inline constexpr auto json_fields(std::type_identity<PlanNeed>) {
  using util::json::field;
  return std::tuple{field("day", &PlanNeed::day), field("roleId", &PlanNeed::role_id),
                    field("patternId", &PlanNeed::pattern_id), field("count", &PlanNeed::count)};
}

// An active staff member with what the month says about him, day by day. Every per-day list
// has exactly one entry per day of the month.
struct PlanStaff {
  Staff staff;
  std::vector<bool> available_days;    // may be scheduled that day
  std::vector<bool> fixed_days;        // one of his fixed working weekdays (even against a must-rest wish)
  std::vector<bool> prefer_rest_days;  // would rather rest that day
  // His time wish of the day as [start, end]; a list rather than a pair, because the window
  // travels as a two-element JSON array. Read it through `time_wish`.
  std::vector<std::optional<std::vector<std::int64_t>>> time_wishes;

  // The time wish of the day, or none (also for a day outside the month).
  [[nodiscard]] std::optional<Span> time_wish(std::size_t day) const;

  friend bool operator==(const PlanStaff&, const PlanStaff&) = default;
};

inline constexpr auto json_fields(std::type_identity<PlanStaff>) {
  using util::json::field;
  return std::tuple{field("staff", &PlanStaff::staff), field("availableDays", &PlanStaff::available_days),
                    field("fixedDays", &PlanStaff::fixed_days), field("preferRestDays", &PlanStaff::prefer_rest_days),
                    field("timeWishes", &PlanStaff::time_wishes)};
}

// The month problem. Built by `build`, written to JSON for the interface, never read back.
struct PlanInput {
  SchedulingRules rules;
  // The month's wishes, then the previous month's, then the next month's; each block by date,
  // then staff.
  std::vector<DayWish> all_wishes;
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::vector<PlanDay> days;
  std::vector<Role> roles;  // active first, inactive ones included
  std::vector<conditions::Pattern> patterns;
  std::vector<PlanStaff> staff;  // active staff only, in the staff list's order
  std::vector<PlanNeed> needs;   // by day
  std::vector<CoverageGroup> coverage;
  // Every roster entry of the previous month ("rest" included), then of the next month; each
  // block by date, then staff.
  std::vector<Assignment> adjacent_assignments;

  // People needed over the whole month: the sum of `need_for_day`.
  [[nodiscard]] std::int64_t total_need() const;

  // People needed on the day (a valid index): 0 on a closed day; on a day with time-band
  // needs the head count of its busiest band (bands overlap in time, so they are not added);
  // otherwise the sum of the day's role-and-pattern needs.
  [[nodiscard]] std::int64_t need_for_day(std::size_t day) const;

  // The time bands that staff the day (a valid index), or nullptr when the day is staffed by
  // role-and-pattern needs instead. Closed days are not special here.
  [[nodiscard]] const std::vector<TimeNeed>* time_needs(std::size_t day) const;

  // Whether the day (a valid index) is staffed by time bands rather than by `needs`.
  [[nodiscard]] bool has_time_needs(std::size_t day) const { return time_needs(day) != nullptr; }

  // The staff member's working days ("pattern" or "custom" entries) in a row that end on the
  // previous month's last day (first) and that begin on the next month's first day (second).
  [[nodiscard]] std::pair<std::int64_t, std::int64_t> boundary_runs(std::int64_t staff_id) const;

  // The span of a roster entry in minutes of its own date: its own times for a complete
  // "custom" entry, its pattern's for a "pattern" entry whose pattern is in `patterns`, none
  // for anything else.
  [[nodiscard]] std::optional<Span> assignment_span(const Assignment& entry) const;

  // The staff member's first working entry on the previous month's last day (`previous`) or
  // on the next month's first day, or none.
  [[nodiscard]] std::optional<Assignment> boundary_assignment(std::int64_t staff_id, bool previous) const;

  // False when the window [start, end) on the month's first or last day (minutes of that day)
  // collides with the staff member's working entry just across the month's edge. Overlap only;
  // rest rules are the constraints' business.
  [[nodiscard]] bool boundary_time_ok(std::int64_t staff_id, std::size_t day, std::int64_t start,
                                      std::int64_t end) const;

  // Look-ups by id; nullptr when the month knows no such staff member (only active ones) or
  // pattern.
  [[nodiscard]] const PlanStaff* find_staff(std::int64_t staff_id) const;
  [[nodiscard]] const conditions::Pattern* find_pattern(std::int64_t pattern_id) const;

  friend bool operator==(const PlanInput&, const PlanInput&) = default;
};

inline constexpr auto json_fields(std::type_identity<PlanInput>) {
  using util::json::field;
  return std::tuple{field("rules", &PlanInput::rules),
                    field("allWishes", &PlanInput::all_wishes),
                    field("year", &PlanInput::year),
                    field("month", &PlanInput::month),
                    field("days", &PlanInput::days),
                    field("roles", &PlanInput::roles),
                    field("patterns", &PlanInput::patterns),
                    field("staff", &PlanInput::staff),
                    field("needs", &PlanInput::needs),
                    field("coverage", &PlanInput::coverage),
                    field("adjacentAssignments", &PlanInput::adjacent_assignments)};
}

// Whether a per-day list of a staff member says yes for the day; a day past its end says no.
[[nodiscard]] inline bool on_day(const std::vector<bool>& days, std::size_t day) {
  return day < days.size() && days[day];
}

// Whether the staff member has begun working by `date`: no start date, or one on or before it.
// Date texts of one form compare like dates byte by byte; a start date of another form compares
// however its bytes fall, which is all such a text can ask for.
[[nodiscard]] inline bool started_by(const Staff& member, std::string_view date) {
  return !member.started_on || !(date < *member.started_on);
}

// Saturday or Sunday.
[[nodiscard]] inline bool weekend(const PlanDay& day) { return day.weekday == 0 || day.weekday == 6; }

// The working days in a row through `day` of a month of `days` days, the day itself counted
// as worked and `works(d)` telling the others; where the run reaches the month's first or last
// day it goes on into the month beside by `boundary` (the runs before and after, as
// `PlanInput::boundary_runs` gives them). Saturates.
template <class Works>
[[nodiscard]] std::int64_t run_through(std::size_t day, std::size_t days,
                                       std::pair<std::int64_t, std::int64_t> boundary, Works&& works) {
  std::size_t first = day;
  while (first > 0 && works(first - 1)) --first;
  std::size_t last = day;
  while (last + 1 < days && works(last + 1)) ++last;
  std::int64_t run = static_cast<std::int64_t>(last - first + 1);
  if (first == 0) run = util::sat_add(run, boundary.first);
  if (last + 1 == days) run = util::sat_add(run, boundary.second);
  return run;
}

// The one answer to "is this day staffed by time bands?": the bands of the rules' `dateNeeds`
// entry for the date (the first one), else the non-null `weekdayNeeds` entry of the weekday,
// else nullptr. Everything that asks the question goes through here, so that the build, the
// searches and the diagnoses can never disagree about it.
[[nodiscard]] const std::vector<TimeNeed>* time_band_needs(const SchedulingRules& rules, std::string_view date,
                                                           std::uint32_t weekday);

// Reads the month's input from the store: store row, scheduling rules, roles, patterns,
// calendar, wishes, staff, need cells, coverage groups and the adjacent months' roster
// entries and wishes. The first failing read ends the build with its error, unchanged. A
// month outside 1..12 is not refused: it has no days. Takes no lock and opens no transaction;
// the caller holds the database lock.
[[nodiscard]] Result<PlanInput> build(Connection& conn, std::int32_t year, std::uint32_t month);

}  // namespace db::plan
