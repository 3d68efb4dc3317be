#pragma once

// Staff members and job roles: the records in which they travel between the store database,
// the engine, the interface and company mode, and the table operations on them.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "db/sqlite.hpp"
#include "db/time_bands.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace db {

// A week of available hours, Sunday first. A list entry (even an empty one) replaces the
// weekday mask and the from/to hours for that weekday; a null entry leaves the day to them.
using WeeklyHours = std::vector<std::optional<std::vector<TimeRange>>>;

// The longest run of working days for a staff member who has no limit of their own.
inline constexpr std::int64_t default_max_consecutive = 6;

// One staff member as read from the store (or from the company document). Defaults follow
// the columns' defaults, so a fresh record looks like a freshly inserted row.
struct Staff {
  std::int64_t id = 0;
  std::string name;
  std::string employment = "part_time";
  std::string status = "active";
  std::optional<std::string> started_on;
  std::optional<std::string> birthday;
  std::int64_t available_weekdays = 127;
  std::optional<WeeklyHours> weekly_hours;
  std::optional<std::int64_t> available_from;
  std::optional<std::int64_t> available_to;
  std::int64_t fixed_weekdays = 0;
  std::optional<std::int64_t> desired_days;
  std::optional<std::int64_t> desired_hours;
  std::optional<std::int64_t> max_consecutive;  // none: default_max_consecutive
  std::optional<std::int64_t> hourly_wage;
  std::optional<std::int64_t> monthly_wage;
  std::optional<std::int64_t> commute_fee;
  std::optional<std::int64_t> allowance;
  std::int64_t sort_order = 0;
  std::vector<std::int64_t> role_ids;

  [[nodiscard]] bool has_role(std::int64_t role_id) const {
    return std::find(role_ids.begin(), role_ids.end(), role_id) != role_ids.end();
  }

  friend bool operator==(const Staff&, const Staff&) = default;
};

inline constexpr auto json_fields(std::type_identity<Staff>) {
  using util::json::field;
  return std::tuple{field("id", &Staff::id),
                    field("name", &Staff::name),
                    field("employment", &Staff::employment),
                    field("status", &Staff::status),
                    field("startedOn", &Staff::started_on),
                    field("birthday", &Staff::birthday),
                    field("availableWeekdays", &Staff::available_weekdays),
                    field("weeklyHours", &Staff::weekly_hours),
                    field("availableFrom", &Staff::available_from),
                    field("availableTo", &Staff::available_to),
                    field("fixedWeekdays", &Staff::fixed_weekdays),
                    field("desiredDays", &Staff::desired_days),
                    field("desiredHours", &Staff::desired_hours),
                    field("maxConsecutive", &Staff::max_consecutive),
                    field("hourlyWage", &Staff::hourly_wage),
                    field("monthlyWage", &Staff::monthly_wage),
                    field("commuteFee", &Staff::commute_fee),
                    field("allowance", &Staff::allowance),
                    field("sortOrder", &Staff::sort_order),
                    field("roleIds", &Staff::role_ids)};
}

// A staff member as handed in for saving: no display order (the store keeps that), and no id
// for a new member.
struct StaffInput {
  std::optional<std::int64_t> id;
  std::string name;
  std::string employment = "part_time";
  std::string status = "active";
  std::optional<std::string> started_on;
  std::optional<std::string> birthday;
  std::int64_t available_weekdays = 127;
  std::optional<WeeklyHours> weekly_hours;
  std::optional<std::int64_t> available_from;
  std::optional<std::int64_t> available_to;
  std::int64_t fixed_weekdays = 0;
  std::optional<std::int64_t> desired_days;
  std::optional<std::int64_t> desired_hours;
  std::optional<std::int64_t> max_consecutive;
  std::optional<std::int64_t> hourly_wage;
  std::optional<std::int64_t> monthly_wage;
  std::optional<std::int64_t> commute_fee;
  std::optional<std::int64_t> allowance;
  std::vector<std::int64_t> role_ids;

  friend bool operator==(const StaffInput&, const StaffInput&) = default;
};

inline constexpr auto json_fields(std::type_identity<StaffInput>) {
  using util::json::field;
  return std::tuple{field("id", &StaffInput::id),
                    field("name", &StaffInput::name),
                    field("employment", &StaffInput::employment),
                    field("status", &StaffInput::status),
                    field("startedOn", &StaffInput::started_on),
                    field("birthday", &StaffInput::birthday),
                    field("availableWeekdays", &StaffInput::available_weekdays),
                    field("weeklyHours", &StaffInput::weekly_hours),
                    field("availableFrom", &StaffInput::available_from),
                    field("availableTo", &StaffInput::available_to),
                    field("fixedWeekdays", &StaffInput::fixed_weekdays),
                    field("desiredDays", &StaffInput::desired_days),
                    field("desiredHours", &StaffInput::desired_hours),
                    field("maxConsecutive", &StaffInput::max_consecutive),
                    field("hourlyWage", &StaffInput::hourly_wage),
                    field("monthlyWage", &StaffInput::monthly_wage),
                    field("commuteFee", &StaffInput::commute_fee),
                    field("allowance", &StaffInput::allowance),
                    field("roleIds", &StaffInput::role_ids)};
}

// A job role as listed. An inactive role is no longer offered for new choices, but every row
// that refers to it stays valid.
struct Role {
  std::int64_t id = 0;
  std::string name;
  std::int64_t sort_order = 0;
  bool active = true;

  friend bool operator==(const Role&, const Role&) = default;
};

inline constexpr auto json_fields(std::type_identity<Role>) {
  using util::json::field;
  return std::tuple{field("id", &Role::id), field("name", &Role::name), field("sortOrder", &Role::sort_order),
                    field("active", &Role::active)};
}

}  // namespace db

namespace db::staff {

// The longest staff name, in characters (code points) of the name as stored. The store's staff
// save and company mode hold people to the same bound, so a person one of them accepted the
// other can always save again.
inline constexpr std::size_t name_max_chars = 80;
inline constexpr std::string_view name_length_refused = "職員名は1〜80文字で入力してください";

// Whether `name` holds no control character (`util::holds_control`) and keeps within
// `name_max_chars`, or is the name `stored` for the person already (blanks at either end
// aside): a name kept from before the bound was set still saves as long as it is left as it
// is, while one holding a control character must be typed again. `stored` is none for a person
// not yet saved. Refused with `name_length_refused`.
[[nodiscard]] bool name_ok(std::string_view name, std::optional<std::string_view> stored);

// The tests a staff member must pass before it is saved, in this order; the first failure is
// returned as the sentence the user sees:
//   1. the name, trimmed of white space, is not empty, and a new member's name passes
//      `name_ok` (a changed member's name is weighed against his stored one by the
//      caller, which alone can read it);
//   2. with both hours given, availableFrom lies before availableTo;
//   3. weeklyHours is absent, empty or seven days, each day's bands valid;
//   4. desired days and hours, consecutive-day limit, wages, commuting fee and allowance are
//      absent or not negative.
// On success the input comes back with both weekday masks cut to seven bits; nothing else is
// changed (the name is kept as typed). Reads nothing and writes nothing, so the save command
// can call it before it takes any lock.
[[nodiscard]] Result<StaffInput> check_input(const StaffInput& input);

// The name stored for the staff member; fails with "Query returned no rows" for an unknown id.
[[nodiscard]] Result<std::string> staff_name(Connection& conn, std::int64_t staff_id);

// Every role, inactive ones included: active ones first, then by display order and id.
[[nodiscard]] Result<std::vector<Role>> list_roles(Connection& conn);

// Staff by display order, then id, each with weekly hours and role ids (in the order the links
// were written). Retired staff only with `include_retired`; staff on leave always. A stored
// weekly-hours text that does not read fails the whole listing.
[[nodiscard]] Result<std::vector<Staff>> list_staff(Connection& conn, bool include_retired);

// Creates (no id) or changes (id) a staff member, then writes the weekly hours and replaces the
// role links, all in one transaction; returns the member's id. Role ids that name no role are
// skipped and repeats linked once. The input is saved as given: callers run `check_input` first.
// A change keeps the display order, the sample mark and the creation time.
[[nodiscard]] Result<std::int64_t> save_staff(Connection& conn, const StaffInput& input);

// Appends an active role after the others and returns its id. The name is taken as given (the
// command checks it). Two statements without a transaction of their own: a failed insert
// leaves nothing, and reading the next order writes nothing.
[[nodiscard]] Result<std::int64_t> add_role(Connection& conn, std::string_view name);

// Renames a role everywhere it shows, since every reference is by id. An unknown id changes
// nothing and is no error.
[[nodiscard]] Result<void> rename_role(Connection& conn, std::int64_t role_id, std::string_view name);

// Whether an active role other than `except_id` already carries `name`, comparing with the
// database's TRIM of the stored name. Inactive roles never conflict, so a retired name can be
// used again.
[[nodiscard]] Result<bool> role_name_taken(Connection& conn, std::string_view name, std::int64_t except_id);

// The role's stored name with the database's TRIM; fails with "Query returned no rows" for an
// unknown id.
[[nodiscard]] Result<std::string> role_name(Connection& conn, std::int64_t role_id);

// How many active roles there are besides `role_id`: the store must keep at least one.
[[nodiscard]] Result<std::int64_t> other_active_roles(Connection& conn, std::int64_t role_id);

// Retires or restores a role; false when no role has the id. No test of names or of the last
// active role: the command makes those.
[[nodiscard]] Result<bool> set_role_active(Connection& conn, std::int64_t role_id, bool active);

// Removes a role; false when no role has the id. Callers make sure nothing uses it first
// (`role_usage`): staff and need rows refer to roles without a cascade.
[[nodiscard]] Result<bool> delete_role(Connection& conn, std::int64_t role_id);

}  // namespace db::staff
