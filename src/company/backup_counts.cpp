/*
 * Counts the people and duties of the company document, once its plans have been built as a trial.
 */
#include "company/backup_counts.hpp"

#include <cstdint>

#include "company/model/storage.hpp"
#include "company/planning/plans.hpp"

namespace company {

Result<std::optional<db::backup::Counts>> backup_counts(db::Connection& conn) {
  auto company = storage::load(conn);
  if (!company) return util::fail(std::move(company.error()));
  if (!*company) return std::optional<db::backup::Counts>{};
  const auto& document = **company;
  // The plans are dropped at once; only whether they can be built matters, so one fixed month will
  // do.
  if (auto plans = planning::plans(document, 2026, 1); !plans) return util::fail(std::move(plans.error()));
  return std::optional<db::backup::Counts>{db::backup::Counts{static_cast<std::int64_t>(document.people.size()),
                                                              static_cast<std::int64_t>(document.duties.size())}};
}

}  // namespace company
