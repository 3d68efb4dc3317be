#pragma once

// What the company screen lists under "確認事項" for one month: duties that break a rule, bands
// and days a store cannot staff (with the likely reasons), late shifts without their cleaning or
// closing task. Built afresh for every snapshot, never stored.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "company/model/document.hpp"
#include "company/planning/plans.hpp"
#include "db/plan.hpp"
#include "util/json.hpp"

namespace company::planning {

inline constexpr std::string_view issue_constraint = "constraint";  // a duty breaks a rule, or a late task is missing
inline constexpr std::string_view issue_shortage = "shortage";      // a store lacks people

// One finding. Which of the optional fields are set depends on the kind of finding; the rest
// travel as null.
struct Issue {
  std::string kind;
  std::string message;
  std::optional<std::string> date;
  std::optional<std::int64_t> person_id;
  std::optional<std::int64_t> store_id;
  std::optional<std::int64_t> duty_id;

  friend bool operator==(const Issue&, const Issue&) = default;
};

inline constexpr auto json_fields(std::type_identity<Issue>) {
  using util::json::field;
  return std::tuple{field("kind", &Issue::kind),        field("message", &Issue::message),
                    field("date", &Issue::date),        field("personId", &Issue::person_id),
                    field("storeId", &Issue::store_id), field("dutyId", &Issue::duty_id)};
}

// The month's findings in the order they are made: the refused duties of the month in document
// order, then per store (ascending id) and open day the short bands with their coverage-group
// shortfall, then per store and day the missing late tasks. `plans` is the month's plans map
// (store id → planning input). Pure; cannot fail, every refusal becomes a finding.
[[nodiscard]] std::vector<Issue> issues(const Company& company, const Plans& plans, std::int32_t year,
                                        std::uint32_t month);

// A band's minute as the issue list writes it: "9:00", and past midnight "翌1:00".
[[nodiscard]] std::string band_time(std::int64_t minute);

}  // namespace company::planning
