#pragma once

// The store's scheduling rules: one JSON document kept in the single row of
// `scheduling_rules`. It holds what the plain need tables cannot say: opening hours and
// time-band needs per weekday, reusable need profiles, the needs of single dates, pairs of
// staff who must not work together, and a fixed break start and rest rule per pattern.
//
// Every list keeps the order it arrived in and every value is stored as given: saving checks,
// it never sorts, trims or fills in.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "db/patterns.hpp"
#include "db/sqlite.hpp"
#include "db/staff.hpp"
#include "db/time_bands.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace db {

// People of one role needed within a time band.
struct RoleNeed {
  std::int64_t role_id = 0;
  std::int64_t count = 0;

  friend bool operator==(const RoleNeed&, const RoleNeed&) = default;
};

inline constexpr auto json_fields(std::type_identity<RoleNeed>) {
  using util::json::field;
  return std::tuple{field("roleId", &RoleNeed::role_id), field("count", &RoleNeed::count)};
}

// One time band with the number of people it needs in all (`total`) and, within that total,
// the people of given roles. When read, a missing `roles` is an empty list.
struct TimeNeed {
  std::int64_t start_min = 0;
  std::int64_t end_min = 0;
  std::int64_t total = 0;
  std::vector<RoleNeed> roles;

  friend bool operator==(const TimeNeed&, const TimeNeed&) = default;
};

inline constexpr auto json_fields(std::type_identity<TimeNeed>) {
  using util::json::field;
  return std::tuple{field("startMin", &TimeNeed::start_min), field("endMin", &TimeNeed::end_min),
                    field("total", &TimeNeed::total), util::json::field_or_empty("roles", &TimeNeed::roles)};
}

// A named set of time-band needs the user applies to dates. The id is made by the interface.
// Archived profiles stay in the document and are checked like the others. When read, a
// missing `archived` is false.
struct NeedProfile {
  std::string id;
  std::string name;
  bool archived = false;
  std::vector<TimeNeed> needs;

  friend bool operator==(const NeedProfile&, const NeedProfile&) = default;
};

inline constexpr auto json_fields(std::type_identity<NeedProfile>) {
  using util::json::field;
  return std::tuple{field("id", &NeedProfile::id), field("name", &NeedProfile::name),
                    util::json::field_or_empty("archived", &NeedProfile::archived), field("needs", &NeedProfile::needs)};
}

// The time-band needs of one date; they replace the weekday's needs on that date. The profile
// fields only remember where the needs were copied from: the needs are never looked up in the
// profiles, so a profile that has since gone does not matter.
struct DateNeeds {
  std::string date;
  std::optional<std::string> profile_id;
  std::optional<std::string> profile_name;
  std::vector<TimeNeed> needs;

  friend bool operator==(const DateNeeds&, const DateNeeds&) = default;
};

inline constexpr auto json_fields(std::type_identity<DateNeeds>) {
  using util::json::field;
  return std::tuple{field("date", &DateNeeds::date), field("profileId", &DateNeeds::profile_id),
                    field("profileName", &DateNeeds::profile_name), field("needs", &DateNeeds::needs)};
}

// Two staff members who must not work at overlapping times; with `same_day`, not on the same
// date at all. The pair is unordered.
struct StaffPair {
  std::int64_t staff_a = 0;
  std::int64_t staff_b = 0;
  bool same_day = false;

  friend bool operator==(const StaffPair&, const StaffPair&) = default;
};

inline constexpr auto json_fields(std::type_identity<StaffPair>) {
  using util::json::field;
  return std::tuple{field("staffA", &StaffPair::staff_a), field("staffB", &StaffPair::staff_b),
                    field("sameDay", &StaffPair::same_day)};
}

// A pattern's fixed break start (on the pattern's own minute scale; none = placed
// automatically) and the rest that must follow a duty of it: "none", "next_day" or
// "after_end". Any text is read; only saving insists on one of the three codes.
struct PatternRule {
  std::int64_t pattern_id = 0;
  std::optional<std::int64_t> break_start_min;
  std::string rest_after = "none";

  friend bool operator==(const PatternRule&, const PatternRule&) = default;
};

inline constexpr auto json_fields(std::type_identity<PatternRule>) {
  using util::json::field;
  return std::tuple{field("patternId", &PatternRule::pattern_id), field("breakStartMin", &PatternRule::break_start_min),
                    field("restAfter", &PatternRule::rest_after)};
}

// The whole document. The two weekday lists have no entry at all or seven (Sunday first),
// each null when that weekday has no setting. When read, a missing list is empty; the empty
// document has all six lists empty.
struct SchedulingRules {
  std::vector<std::optional<std::vector<TimeRange>>> opening_hours;
  std::vector<std::optional<std::vector<TimeNeed>>> weekday_needs;
  std::vector<NeedProfile> profiles;
  std::vector<DateNeeds> date_needs;
  std::vector<StaffPair> pairs;
  std::vector<PatternRule> pattern_rules;

  friend bool operator==(const SchedulingRules&, const SchedulingRules&) = default;
};

inline constexpr auto json_fields(std::type_identity<SchedulingRules>) {
  using util::json::field_or_empty;
  return std::tuple{field_or_empty("openingHours", &SchedulingRules::opening_hours),
                    field_or_empty("weekdayNeeds", &SchedulingRules::weekday_needs),
                    field_or_empty("profiles", &SchedulingRules::profiles),
                    field_or_empty("dateNeeds", &SchedulingRules::date_needs),
                    field_or_empty("pairs", &SchedulingRules::pairs),
                    field_or_empty("patternRules", &SchedulingRules::pattern_rules)};
}

}  // namespace db

namespace db::scheduling {

// The stored document; the empty document while none has been saved. A body that does not
// read as a document fails with a conversion error that carries the reader's message.
[[nodiscard]] Result<SchedulingRules> load(Connection& conn);

// Checks the whole document against itself and against the roles, staff (retired included)
// and patterns present now, then stores it as compact JSON in field order. The checks run in
// a fixed order and the first failure is returned as the sentence the user sees; nothing is
// written unless all pass. The stored body is not read, so a damaged one is simply replaced.
// Roles, staff and patterns are read through their listings, so any failure of those (a
// staff member's stored weekly hours that no longer read, say) fails the save as well.
[[nodiscard]] Result<void> save(Connection& conn, const SchedulingRules& rules);

// One day's or one profile's need bands: the bands as a whole through `validate_ranges`, then
// per band its total, its roles (each a role of the store, none twice; inactive roles count
// as known) and their counts, and that the role counts do not add up to more than the total.
// The same role may appear in different bands.
[[nodiscard]] Result<void> validate_needs(const std::vector<TimeNeed>& needs, const std::vector<Role>& roles);

// Asked before an existing pattern is saved with new hours (`breakMin` already the value
// about to be stored): refuses when the stored rules fix a break start for it that would no
// longer lie within them. A new pattern (no id) passes without reading anything.
[[nodiscard]] Result<void> check_pattern_edit(Connection& conn, const conditions::PatternInput& pattern);

// Asked before a pattern is deleted: refuses while the stored rules hold any rule for it, so
// that no rule is left naming a pattern that is gone.
[[nodiscard]] Result<void> check_pattern_delete(Connection& conn, std::int64_t pattern_id);

}  // namespace db::scheduling
