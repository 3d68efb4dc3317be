#pragma once

// Two staff-side operations that look into the scheduling rules as well as the tables: how
// much of the stored data still names a role, and removing the sample staff with every trace
// of them in the rules.

#include <cstdint>
#include <tuple>
#include <type_traits>

#include "db/sqlite.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace db {

// What still refers to one role. A time band of the scheduling rules counts once when any of
// its role entries names the role, whatever that entry's count (0 included).
struct RoleUsage {
  std::uint64_t staff = 0;      // staff members who can fill it (`staff_role` rows)
  std::uint64_t needs = 0;      // `need_default` rows + weekday bands + bands of every profile, archived too
  std::uint64_t day_needs = 0;  // `need_override` rows + bands of the date needs
  std::uint64_t coverage = 0;   // coverage groups it belongs to (`coverage_group_role` rows)

  friend bool operator==(const RoleUsage&, const RoleUsage&) = default;
};

inline constexpr auto json_fields(std::type_identity<RoleUsage>) {
  using util::json::field;
  return std::tuple{field("staff", &RoleUsage::staff), field("needs", &RoleUsage::needs),
                    field("dayNeeds", &RoleUsage::day_needs), field("coverage", &RoleUsage::coverage)};
}

}  // namespace db

namespace db::staff {

// Counts the uses of a role; fails as a whole when the rules cannot be loaded or a count
// fails. Deleting a role is refused while any count is above 0.
[[nodiscard]] Result<RoleUsage> role_usage(Connection& conn, std::int64_t role_id);

// In one transaction: drops from the stored rules every staff pair that names a sample staff
// member (either side), writes the rules back (also when nothing changed, so the body ends in
// its written form; no row is created when there is none), then deletes the sample staff,
// whose role links, wishes, roster and actual-work rows go with them. Returns the number of
// staff members removed. On any failure nothing of the call stays.
[[nodiscard]] Result<std::uint64_t> clear_sample_staff(Connection& conn);

}  // namespace db::staff
