#include "lib/commands/company.hpp"

#include "db/company/enable.hpp"
#include "db/profiles.hpp"
#include "lib/error_mapper.hpp"
#include "lib/first_store.hpp"

namespace lib::commands {

Result<db::company::Status> company_status(Db& db) {
  auto lock = db.lock();
  auto first = FirstStore::open(lock);
  if (!first) return util::fail(err(first.error()));
  auto status = db::company::status(first->conn());
  if (!status) return util::fail(err(status.error()));
  return status;
}

Result<void> company_enable(Db& db) {
  auto lock = db.lock();
  auto first = FirstStore::open(lock);
  if (!first) return util::fail(err(first.error()));
  if (auto started = db::company::start(first->conn(), lock.base()); !started) {
    return util::fail(err(started.error()));
  }
  if (auto selected = db::profiles::select(lock.base(), 1); !selected) return util::fail(err(selected.error()));
  // Every company command works on the first store's connection, so it becomes the current one.
  if (!first->is_current()) lock.replace(std::move(*first).take());
  return {};
}

}  // namespace lib::commands
