/*
 * Each guard returns an empty result to let the command continue, or the refusal as its error.
 */
#include "lib/guards.hpp"

#include "company/model/storage.hpp"
#include "lib/error_mapper.hpp"

namespace lib {

Result<void> month_guard(std::int32_t year, std::uint32_t month) {
  if (year < 2000 || year > 2100 || month < 1 || month > 12) return util::fail(std::string(month_refused));
  return {};
}

Result<void> company_guard(db::Connection& conn) {
  auto on = company::storage::enabled(conn);
  // A failed query also stops the command, so an unknown mode never passes as off.
  if (!on) return util::fail(err(on.error()));
  if (*on) return util::fail(std::string(company_refused));
  return {};
}

}  // namespace lib
