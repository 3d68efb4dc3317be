/*
 * Gives one zero per element of `minutes` for any total, and answers `check_pins` and `costs` with
 * the error "not yet".
 */
#include "db/company/cost_report.hpp"

namespace db::company::work {

std::vector<std::int64_t> split_total(std::int64_t, const std::vector<std::int64_t>& minutes) {
  return std::vector<std::int64_t>(minutes.size(), 0);
}

Result<void> check_pins(const Company&, const util::json::Json&) { return util::fail("not yet"); }

Result<util::json::Json> costs(Connection&, const Company&, const util::json::Json&, std::int32_t, std::uint32_t) {
  return util::fail("not yet");
}

}  // namespace db::company::work
