#pragma once

// The store's own row, its job roles and its staff, as the staff screen and the setup wizard
// edit them. The commands that change data refuse in company mode, where the company screen
// reaches the same data its own way; the reading ones work in both modes.

#include <cstdint>
#include <string>
#include <vector>

#include "db/role_usage.hpp"
#include "db/staff.hpp"
#include "db/store.hpp"
#include "lib/state.hpp"
#include "util/result.hpp"

namespace lib::commands {

[[nodiscard]] Result<db::conditions::Store> get_store(Db& db);
// Writes name, open weekdays and hours (lock, setup step and PIN of `store` are ignored), then
// gives the selected store profile the same name. Two writes without a common transaction: a
// failed rename leaves the store row saved.
[[nodiscard]] Result<void> save_store(Db& db, const db::conditions::Store& store);
[[nodiscard]] Result<void> set_setup_step(Db& db, std::int64_t step);

[[nodiscard]] Result<std::vector<db::Role>> list_roles(Db& db);
// The name is trimmed (ideographic space included) and must hold 1 to 20 characters; no other
// active role may carry it.
[[nodiscard]] Result<std::int64_t> add_role(Db& db, const std::string& name);
[[nodiscard]] Result<void> rename_role(Db& db, std::int64_t id, const std::string& name);
// Refused while anything still uses the role, or when it is the last active one.
[[nodiscard]] Result<void> delete_role(Db& db, std::int64_t id);
// Turning on refuses when an active role has taken the name meanwhile; turning off refuses
// for the last active role.
[[nodiscard]] Result<void> set_role_active(Db& db, std::int64_t id, bool active);
[[nodiscard]] Result<db::RoleUsage> role_usage(Db& db, std::int64_t id);

[[nodiscard]] Result<std::vector<db::Staff>> list_staff(Db& db, bool include_retired);
// Checks the record before taking the lock, then creates or changes the member (never as a
// sample); returns the member's id.
[[nodiscard]] Result<std::int64_t> save_staff(Db& db, const db::StaffInput& input);
// Removes the sample staff the setup wizard offered; returns how many went.
[[nodiscard]] Result<std::uint64_t> clear_sample_staff(Db& db);

}  // namespace lib::commands
