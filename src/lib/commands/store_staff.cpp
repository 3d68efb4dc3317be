#include "lib/commands/store_staff.hpp"

#include <string_view>
#include <utility>

#include "db/profiles.hpp"
#include "lib/error_mapper.hpp"
#include "lib/guards.hpp"
#include "util/text.hpp"

namespace lib::commands {

namespace {

constexpr std::string_view name_missing = "名前を入れてください";
constexpr std::string_view role_name_too_long = "仕事の名前は20文字までにしてください";
constexpr std::string_view role_not_found = "その仕事は見つかりませんでした";
constexpr std::string_view last_active_role = "仕事は、少なくともひとつは残してください";
constexpr std::string_view hours_reversed = "終わりの時間が、始まりの時間より前になっています";

// Longest role name, in characters (code points), after trimming.
constexpr std::size_t role_name_max = 20;

// A typed role name as it will be stored: without its surrounding blanks, full-width ones
// included, and no longer than the lists have room for.
Result<std::string> role_name_of(std::string_view typed) {
  const std::string_view name = util::trim(typed);
  if (name.empty()) return util::fail(std::string(name_missing));
  if (util::code_points(name) > role_name_max || util::holds_control(name)) {
    return util::fail(std::string(role_name_too_long));
  }
  return std::string(name);
}

// Refuses a name that an active role other than `except_id` already carries.
Result<void> name_free(db::Connection& conn, const std::string& name, std::int64_t except_id) {
  auto taken = db::staff::role_name_taken(conn, name, except_id);
  if (!taken) return util::fail(err(taken.error()));
  if (*taken) return util::fail("「" + name + "」は、もうあります");
  return {};
}

// The store must always have at least one role to put people in.
Result<void> not_last_active(db::Connection& conn, std::int64_t id) {
  auto others = db::staff::other_active_roles(conn, id);
  if (!others) return util::fail(err(others.error()));
  if (*others == 0) return util::fail(std::string(last_active_role));
  return {};
}

// The uses that keep a role from being deleted, as the user reads them.
std::string uses_text(const db::RoleUsage& usage) {
  std::string out;
  const auto add = [&out](bool used, std::string_view what) {
    if (!used) return;
    if (!out.empty()) out += "・";
    out += what;
  };
  add(usage.staff > 0, "スタッフ" + std::to_string(usage.staff) + "人");
  add(usage.needs > 0, "必要な人数");
  add(usage.day_needs > 0, "その日だけの人数");
  add(usage.coverage > 0, "最低これだけは出す人");
  return out;
}

}  // namespace

Result<db::conditions::Store> get_store(Db& db) {
  auto lock = db.lock();
  return mapped(db::conditions::get_store(lock.conn()));
}

Result<void> save_store(Db& db, const db::conditions::Store& store) {
  // The name heads every page of the roster and names the store in the list.
  if (util::holds_control(store.name)) return util::fail(std::string(db::profiles::bad_name));
  if (store.open_from && store.open_to && *store.open_to <= *store.open_from) {
    return util::fail(std::string(hours_reversed));
  }
  auto lock = db.lock();
  if (auto guard = company_guard(lock.conn()); !guard) return guard;
  if (auto saved = db::conditions::save_store(lock.conn(), store); !saved) return util::fail(err(saved.error()));
  // The store switcher shows the profile's label; keep it equal to the store's name. The name is
  // saved by now, and every start sets the label from it again: a label that cannot be written
  // (a full disk) must not make the saved name look refused.
  (void)db::profiles::rename_current(lock.base(), store.name);
  return {};
}

Result<void> set_setup_step(Db& db, std::int64_t step) {
  auto lock = db.lock();
  if (auto guard = company_guard(lock.conn()); !guard) return guard;
  return mapped(db::conditions::set_setup_step(lock.conn(), step));
}

Result<std::vector<db::Role>> list_roles(Db& db) {
  auto lock = db.lock();
  return mapped(db::staff::list_roles(lock.conn()));
}

Result<std::int64_t> add_role(Db& db, const std::string& name) {
  auto trimmed = role_name_of(name);
  if (!trimmed) return util::fail(std::move(trimmed.error()));
  auto lock = db.lock();
  if (auto guard = company_guard(lock.conn()); !guard) return util::fail(std::move(guard.error()));
  if (auto free = name_free(lock.conn(), *trimmed, 0); !free) return util::fail(std::move(free.error()));
  return mapped(db::staff::add_role(lock.conn(), *trimmed));
}

Result<void> rename_role(Db& db, std::int64_t id, const std::string& name) {
  auto trimmed = role_name_of(name);
  if (!trimmed) return util::fail(std::move(trimmed.error()));
  auto lock = db.lock();
  if (auto guard = company_guard(lock.conn()); !guard) return guard;
  if (auto free = name_free(lock.conn(), *trimmed, id); !free) return free;
  if (auto renamed = db::staff::rename_role(lock.conn(), id, *trimmed); !renamed) {
    return util::fail(err(renamed.error()));
  }
  if (lock.conn().changes() == 0) return util::fail(std::string(role_not_found));
  return {};
}

Result<void> delete_role(Db& db, std::int64_t id) {
  auto lock = db.lock();
  if (auto guard = company_guard(lock.conn()); !guard) return guard;
  auto usage = db::staff::role_usage(lock.conn(), id);
  if (!usage) return util::fail(err(usage.error()));
  if (const std::string uses = uses_text(*usage); !uses.empty()) {
    return util::fail("この仕事は" + uses + "で使われているので、消せません。「これからは使わない」にしてください");
  }
  if (auto kept = not_last_active(lock.conn(), id); !kept) return kept;
  auto deleted = db::staff::delete_role(lock.conn(), id);
  if (!deleted) return util::fail(err(deleted.error()));
  if (!*deleted) return util::fail(std::string(role_not_found));
  return {};
}

Result<void> set_role_active(Db& db, std::int64_t id, bool active) {
  auto lock = db.lock();
  if (auto guard = company_guard(lock.conn()); !guard) return guard;
  if (active) {
    auto name = db::staff::role_name(lock.conn(), id);
    if (!name) return util::fail(err(name.error()));
    auto taken = db::staff::role_name_taken(lock.conn(), *name, id);
    if (!taken) return util::fail(err(taken.error()));
    if (*taken) return util::fail("「" + *name + "」は、もうあります。名前を変えてから戻してください");
  } else if (auto kept = not_last_active(lock.conn(), id); !kept) {
    return kept;
  }
  auto changed = db::staff::set_role_active(lock.conn(), id, active);
  if (!changed) return util::fail(err(changed.error()));
  if (!*changed) return util::fail(std::string(role_not_found));
  return {};
}

Result<db::RoleUsage> role_usage(Db& db, std::int64_t id) {
  auto lock = db.lock();
  return mapped(db::staff::role_usage(lock.conn(), id));
}

Result<std::vector<db::Staff>> list_staff(Db& db, bool include_retired) {
  auto lock = db.lock();
  return mapped(db::staff::list_staff(lock.conn(), include_retired));
}

Result<std::int64_t> save_staff(Db& db, const db::StaffInput& input) {
  // The record's own sentences come first, so a bad record is named even in company mode.
  auto checked = db::staff::check_input(input);
  if (!checked) return util::fail(std::move(checked.error()));
  auto lock = db.lock();
  if (auto guard = company_guard(lock.conn()); !guard) return util::fail(std::move(guard.error()));
  if (checked->id && !db::staff::name_ok(checked->name, std::nullopt)) {
    auto stored = db::staff::staff_name(lock.conn(), *checked->id);
    if (!stored) return util::fail(err(stored.error()));
    if (!db::staff::name_ok(checked->name, *stored)) {
      return util::fail(std::string(db::staff::name_length_refused));
    }
  }
  return mapped(db::staff::save_staff(lock.conn(), *checked));
}

Result<std::uint64_t> clear_sample_staff(Db& db) {
  auto lock = db.lock();
  if (auto guard = company_guard(lock.conn()); !guard) return util::fail(std::move(guard.error()));
  return mapped(db::staff::clear_sample_staff(lock.conn()));
}

}  // namespace lib::commands
