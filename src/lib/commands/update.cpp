#include "lib/commands/update.hpp"

#include "db/setting.hpp"
#include "lib/error_mapper.hpp"
#include "lib/update/apply.hpp"
#include "version.hpp"

namespace lib::commands {

Result<update::UpdateState> update_state(Db& db, lib::Services& services) {
  auto lock = db.lock();
  const auto program = update::exe_path(services);
  return update::state(lock.conn(), app::version, update::today(), services, program, update::program_folder(program));
}

Result<void> update_checked(Db& db, const std::optional<std::string>& found) {
  auto lock = db.lock();
  // Two writes on purpose: a failed second one leaves the day stamped, so the check is not
  // repeated over and over on a database that refuses the version.
  if (auto r = db::setting::set(lock.conn(), update::setting_last_checked, update::today()); !r) {
    return util::fail(err(r.error()));
  }
  if (auto r = db::setting::set(lock.conn(), update::setting_found, found.value_or("")); !r) {
    return util::fail(err(r.error()));
  }
  return {};
}

Result<void> set_update_check(Db& db, bool on) {
  auto lock = db.lock();
  if (auto r = db::setting::set(lock.conn(), update::setting_check, on ? "on" : "off"); !r) {
    return util::fail(err(r.error()));
  }
  return {};
}

Result<std::string> apply_update(Db& db, lib::Services& services) {
  return update::apply(db, services, app::version);
}

}  // namespace lib::commands
