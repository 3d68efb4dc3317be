/*
 * Checks the month, then builds its planning input under the application lock, passing a database
 * error through the mapper before it reaches the caller.
 */
#include "lib/commands/plan.hpp"

#include "lib/error_mapper.hpp"
#include "lib/guards.hpp"

namespace lib::commands {

Result<db::plan::PlanInput> build_plan_input(Db& db, std::int32_t year, std::uint32_t month) {
  if (auto ok = month_guard(year, month); !ok) return util::fail(std::move(ok.error()));
  auto lock = db.lock();
  auto input = db::plan::build(lock.conn(), year, month);
  if (!input) return util::fail(err(input.error()));
  return input;
}

}  // namespace lib::commands
