#include "lib/commands/company.hpp"

#include <cstdint>

#include "company/commands/dispatch.hpp"
#include "company/enable.hpp"
#include "db/profiles.hpp"
#include "lib/error_mapper.hpp"
#include "lib/first_store.hpp"

namespace lib::commands {

Result<company::Status> company_status(Db& db) {
  auto lock = db.lock();
  auto first = FirstStore::open(lock);
  if (!first) return util::fail(err(first.error()));
  auto status = company::status(first->conn());
  if (!status) return util::fail(err(status.error()));
  return status;
}

Result<void> company_enable(Db& db) {
  auto lock = db.lock();
  // From here the stores' own files are left behind: another process still working in one of
  // them would write where company mode never looks.
  auto owned = lock.own_folder();
  if (!owned) return util::fail(std::move(owned.error()));
  auto first = FirstStore::open(lock);
  if (!first) return util::fail(err(first.error()));
  if (auto started = company::start(first->conn(), lock.base()); !started) {
    return util::fail(err(started.error()));
  }
  if (auto selected = db::profiles::select(lock.base(), 1); !selected) return util::fail(err(selected.error()));
  // Every company command works on the first store's connection, so it becomes the current one.
  if (!first->is_current()) lock.replace(std::move(*first).take());
  return {};
}

Result<util::json::Json> company_command(Db& db, const std::string& op, std::int64_t year, std::int64_t month,
                                         const std::optional<util::json::Json>& payload,
                                         std::optional<std::int64_t> revision) {
  auto lock = db.lock();
  if (db::profiles::active_dir(lock.conn(), lock.base()) != lock.base()) {
    return util::fail("複数店舗の管理画面を開き直してください");
  }
  // Year 0 and month 0 are refused by the dispatcher's month check, as any number past the
  // types' ranges should be.
  const auto y = year >= INT32_MIN && year <= INT32_MAX ? static_cast<std::int32_t>(year) : 0;
  const auto m = month >= 0 && month <= UINT32_MAX ? static_cast<std::uint32_t>(month) : 0u;
  auto reply = company::commands::dispatch(lock.conn(), op, payload.value_or(util::json::Json::object()), y, m,
                                               revision);
  if (!reply) return util::fail(err(reply.error()));
  return reply;
}

}  // namespace lib::commands
