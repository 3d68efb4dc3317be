#include "lib/commands/company.hpp"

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

}  // namespace lib::commands
