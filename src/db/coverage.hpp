#pragma once

// Coverage groups: "at least N people holding one of these roles", with one N for each of the
// day kinds "normal", "busy" and "quiet" (0 asks for nobody). They let a store demand, say, a
// manager on every day without any role name meaning anything to the program.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "db/sqlite.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace db {

// A group as listed.
struct CoverageGroup {
  std::int64_t id = 0;
  std::string name;
  std::int64_t sort_order = 0;
  std::vector<std::int64_t> role_ids;  // in the order of the group's last save
  std::int64_t normal = 0;
  std::int64_t busy = 0;
  std::int64_t quiet = 0;

  // The head count asked for on a day of the kind: "busy" and "quiet" days have their own,
  // every other kind (the planning input calls a closed day "normal") the normal one.
  [[nodiscard]] std::int64_t need_on(std::string_view day_kind) const {
    if (day_kind == "busy") return busy;
    if (day_kind == "quiet") return quiet;
    return normal;
  }

  // Whether someone with these roles counts towards the group: one shared role is enough.
  [[nodiscard]] bool counts(const std::vector<std::int64_t>& staff_roles) const {
    return std::any_of(role_ids.begin(), role_ids.end(), [&](std::int64_t role) {
      return std::find(staff_roles.begin(), staff_roles.end(), role) != staff_roles.end();
    });
  }

  friend bool operator==(const CoverageGroup&, const CoverageGroup&) = default;
};

inline constexpr auto json_fields(std::type_identity<CoverageGroup>) {
  using util::json::field;
  return std::tuple{field("id", &CoverageGroup::id),
                    field("name", &CoverageGroup::name),
                    field("sortOrder", &CoverageGroup::sort_order),
                    field("roleIds", &CoverageGroup::role_ids),
                    field("normal", &CoverageGroup::normal),
                    field("busy", &CoverageGroup::busy),
                    field("quiet", &CoverageGroup::quiet)};
}

// A group as saved. There is no order: a new group is placed after the others, and saving
// never moves a group.
struct CoverageGroupInput {
  std::optional<std::int64_t> id;  // absent: a new group
  std::string name;
  std::vector<std::int64_t> role_ids;
  std::int64_t normal = 0;
  std::int64_t busy = 0;
  std::int64_t quiet = 0;

  friend bool operator==(const CoverageGroupInput&, const CoverageGroupInput&) = default;
};

inline constexpr auto json_fields(std::type_identity<CoverageGroupInput>) {
  using util::json::field;
  return std::tuple{field("id", &CoverageGroupInput::id),
                    field("name", &CoverageGroupInput::name),
                    field("roleIds", &CoverageGroupInput::role_ids),
                    field("normal", &CoverageGroupInput::normal),
                    field("busy", &CoverageGroupInput::busy),
                    field("quiet", &CoverageGroupInput::quiet)};
}

}  // namespace db

namespace db::coverage {

// Creates the group (without `id`) or renames and refills an existing one, in one transaction,
// and returns its id. The name is stored as given (the command refuses a blank one); the roles
// are written in the order given, skipping ids that name no role and repeats; the three counts
// replace the group's earlier ones. An `id` that names no group fails on the foreign key and
// changes nothing; so does any other failure.
[[nodiscard]] Result<std::int64_t> save_group(Connection& conn, const CoverageGroupInput& input);

// Every group by sort order, then id, with its roles in the order they were saved and its
// three counts (0 where a count row is missing). A database failure returns its error and no
// partial list.
[[nodiscard]] Result<std::vector<CoverageGroup>> list_groups(Connection& conn);

// Deletes the group with its roles and counts. An id that names no group is no error.
[[nodiscard]] Result<void> delete_group(Connection& conn, std::int64_t id);

}  // namespace db::coverage
