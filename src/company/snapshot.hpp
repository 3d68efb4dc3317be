#pragma once

// The company screen's whole state for one month: every store's settings, the people, the
// month's duties and wishes, the company-wide settings, the month's issues and digests, and the
// newest history entries. Every operation answers with a fresh one; it only reads.

#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "company/model/document.hpp"
#include "company/model/policy.hpp"
#include "company/planning/issues.hpp"
#include "company/planning/plans.hpp"
#include "db/needs.hpp"
#include "db/patterns.hpp"
#include "db/scheduling.hpp"
#include "db/sqlite.hpp"
#include "db/staff.hpp"
#include "db/store.hpp"
#include "db/wishes.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace company {

inline constexpr std::string_view month_refused = "その年月は開けません。「前の月」「次の月」で移動してください。";
inline constexpr std::string_view not_started = "複数店舗の管理を先に開始してください";

// One store as the company screen configures it, read from the store rebuilt in memory.
struct StoreView {
  std::int64_t id = 0;
  std::string name;
  db::conditions::Store store;
  std::vector<db::Role> roles;                    // active first, then by order and id
  std::vector<db::conditions::Pattern> patterns;  // by order and id
  db::SchedulingRules rules;
  std::vector<db::conditions::NeedCell> needs;        // the "normal" day kind's
  std::vector<db::conditions::CalendarDay> calendar;  // the shown month's marked days

  friend bool operator==(const StoreView&, const StoreView&) = default;
};

inline constexpr auto json_fields(std::type_identity<StoreView>) {
  using util::json::field;
  return std::tuple{
      field("id", &StoreView::id),       field("name", &StoreView::name),         field("store", &StoreView::store),
      field("roles", &StoreView::roles), field("patterns", &StoreView::patterns), field("rules", &StoreView::rules),
      field("needs", &StoreView::needs), field("calendar", &StoreView::calendar)};
}

struct Snapshot {
  std::int64_t revision = 0;      // the stored revision; the screen sends it back with its next operation
  std::vector<StoreView> stores;  // in the document's order
  std::vector<Person> people;     // everyone, also those without a duty this month
  std::vector<Duty> duties;       // the month's, in document order
  std::vector<db::DayWish> wishes;    // the month's, in document order
  std::int64_t default_travel_minutes = 30;
  std::vector<Travel> travel;
  std::vector<EarlyPattern> early_patterns;
  policy::PlanningPolicy planning_policy;
  std::vector<planning::Issue> issues;
  std::vector<planning::PersonSummary> summaries;
  std::vector<planning::StoreCoverage> coverage;
  std::vector<History> history;  // the newest 20, newest first

  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

inline constexpr auto json_fields(std::type_identity<Snapshot>) {
  using util::json::field;
  using S = Snapshot;
  return std::tuple{field("revision", &S::revision),
                    field("stores", &S::stores),
                    field("people", &S::people),
                    field("duties", &S::duties),
                    field("wishes", &S::wishes),
                    field("defaultTravelMinutes", &S::default_travel_minutes),
                    field("travel", &S::travel),
                    field("earlyPatterns", &S::early_patterns),
                    field("planningPolicy", &S::planning_policy),
                    field("issues", &S::issues),
                    field("summaries", &S::summaries),
                    field("coverage", &S::coverage),
                    field("history", &S::history)};
}

// The shown month's state from the first store's connection. Refuses a month outside
// 2000-01 … 2100-12 and a company mode not yet started; the storage's, the rebuild's and the
// plans' texts pass unchanged; a database error while reading a store or the history comes
// back as SQLite's text, for the command to map. Nothing is saved, nothing partial returned.
[[nodiscard]] Result<Snapshot> snapshot(db::Connection& conn, std::int32_t year, std::uint32_t month);

}  // namespace company
