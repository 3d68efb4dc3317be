/*
 * Checks the month before taking the lock, builds its planning input from the store and hands that
 * to the pre-search diagnosis, so problems come back as findings, not as a failure.
 */
#include "lib/commands/diagnose.hpp"

#include <utility>

#include "db/plan.hpp"
#include "diagnose/pre.hpp"
#include "lib/error_mapper.hpp"
#include "lib/guards.hpp"

namespace lib::commands {

Result<std::vector<diagnose::Finding>> diagnose_before(Db& db, std::int32_t year, std::uint32_t month) {
  if (auto ok = month_guard(year, month); !ok) return util::fail(std::move(ok.error()));
  auto lock = db.lock();
  auto input = db::plan::build(lock.conn(), year, month);
  if (!input) return util::fail(err(input.error()));
  return diagnose::pre::diagnose(*input);
}

}  // namespace lib::commands
