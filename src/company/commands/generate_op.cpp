// Automatic generation as a company operation: the chosen stores' duties of the open month.

#include <cstdint>
#include <utility>
#include <vector>

#include "company/commands/operations.hpp"
#include "company/planning/generate.hpp"
#include "company/planning/plans.hpp"

namespace company::commands {

Result<void> generate(Company& company, const Json& payload, Month month) {
  auto store_ids = pick<std::vector<std::int64_t>>(payload, "storeIds");
  if (!store_ids) return util::fail(std::move(store_ids.error()));
  auto plans = planning::plans(company, month.year, month.month);
  if (!plans) return util::fail(std::move(plans.error()));
  return planning::generate(company, *plans, *store_ids, month.days());
}

}  // namespace company::commands
