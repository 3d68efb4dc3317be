/*
 * Extracts the settings from policies; `policies` and `report` answer with the error "not yet",
 * and `report_legal` returns a default-constructed report.
 */
#include "db/company/work_report.hpp"

namespace db::company::work {

Result<Policies> policies(const std::vector<Branch>&) { return util::fail("not yet"); }

// The result is keyed by the policies' own ids, and empty policies give an empty map.
SettingsMap settings_of(const Policies& policies) {
  SettingsMap out;
  for (const auto& [id, policy] : policies) out.emplace(id, policy.settings);
  return out;
}

::legal::check::LegalReport report_legal(const std::vector<Person>&, const std::vector<cost::WorkRecord>&,
                                         const SettingsMap&, std::int32_t, std::uint32_t, std::string_view) {
  return {};
}

Result<util::json::Json> report(Connection&, const Company&, const util::json::Json&, std::int32_t, std::uint32_t) {
  return util::fail("not yet");
}

}  // namespace db::company::work
