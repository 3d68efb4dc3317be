#pragma once

// The stores' month problems as company planning sees them, and what the company's duties make
// of their staffing. Each store's `PlanInput` is built by the single-store builder from the
// store's own tables; the wishes, the staff list and the avoid-together pairs then come from the
// document, because in company mode people belong to the company, not to a store. Everything
// here reads; nothing is saved.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "company/model/document.hpp"
#include "db/plan.hpp"
#include "db/shift.hpp"
#include "db/staffing.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace company::planning {

// One month problem per store, ascending by store id. Every entry describes the same month, so
// all share one list of days.
using Plans = std::map<std::int64_t, db::plan::PlanInput>;

// One person's totals of a month, over the duties at every store.
struct PersonSummary {
  std::int64_t person_id = 0;
  std::int64_t minutes = 0;       // worked minutes (duty length less break)
  std::int64_t early_count = 0;   // duties flagged early
  std::uint64_t days = 0;         // distinct dates with a duty
  std::uint64_t help_count = 0;   // duties (not days) away from the home store

  friend bool operator==(const PersonSummary&, const PersonSummary&) = default;
};

inline constexpr auto json_fields(std::type_identity<PersonSummary>) {
  using util::json::field;
  return std::tuple{field("personId", &PersonSummary::person_id), field("minutes", &PersonSummary::minutes),
                    field("earlyCount", &PersonSummary::early_count), field("days", &PersonSummary::days),
                    field("helpCount", &PersonSummary::help_count)};
}

// One store's staffing, day by day through the month.
struct StoreCoverage {
  std::int64_t store_id = 0;
  std::vector<db::staffing::DayStaffing> days;

  friend bool operator==(const StoreCoverage&, const StoreCoverage&) = default;
};

inline constexpr auto json_fields(std::type_identity<StoreCoverage>) {
  using util::json::field;
  return std::tuple{field("storeId", &StoreCoverage::store_id), field("days", &StoreCoverage::days)};
}

// The month problem of every store of the document. Store pairs are rewritten to person ids
// (dropped where a staff member has no person, or both are one person); the staff list is the
// store's members, with the membership's roles and the person's availability; the adjacent
// months' roster entries of the store are dropped. The first store that cannot be rebuilt or
// planned ends the call: a rebuild's text unchanged, a database error as SQLite's
// text for the caller to map.
[[nodiscard]] Result<Plans> plans(const Company& company, std::int32_t year, std::uint32_t month);

// The staffing of one store on one day (a valid index of `plan.days`) from the document's
// duties: the staffing report's rows, `assigned` the people (not duties) with a duty there that
// day, and on an open day `missing` raised to what the coverage groups lack.
[[nodiscard]] db::staffing::DayStaffing day_report(const Company& company, const db::plan::PlanInput& plan,
                                               std::int64_t store_id, std::size_t day);

// People the store's coverage groups lack on the day: per group the day kind's count less the
// present members holding one of its roles, never below 0, summed. `duties` may be any list of
// company duties (the document's or a working one); only those of the store dated the day count.
[[nodiscard]] std::int64_t coverage_group_missing(const std::vector<Duty>& duties, const db::plan::PlanInput& plan,
                                                  std::int64_t store_id, std::size_t day);
// The same over duties the caller has already picked out; others in the list are ignored.
[[nodiscard]] std::int64_t coverage_group_missing(std::span<const Duty* const> duties, const db::plan::PlanInput& plan,
                                                  std::int64_t store_id, std::size_t day);

// `day_report` for callers that ask many times about one store: the plan is prepared once
// (copied without the adjacent months' entries), and each question passes only the duties
// that can matter, so no call copies the plan or walks the whole document. Answers equal
// `day_report`'s for the same duties in the same order. Keeps its own copy of the plan; not
// for use from two threads at once (a question borrows the copy for a moment).
class DayReporter {
 public:
  DayReporter(const db::plan::PlanInput& plan, std::int64_t store_id);

  [[nodiscard]] std::int64_t store_id() const { return store_id_; }
  [[nodiscard]] const db::plan::PlanInput& plan() const { return plan_; }

  // `duties`: any company duties in document order; only those of the store dated the day or
  // the day before are used, so the caller may hand over a superset (say, the store's duties
  // of the two days, or the whole document).
  [[nodiscard]] db::staffing::DayStaffing report(std::span<const Duty* const> duties, std::size_t day);
  [[nodiscard]] db::staffing::DayStaffing report(const std::vector<Duty>& duties, std::size_t day);

 private:
  db::plan::PlanInput plan_;
  std::int64_t store_id_ = 0;
  std::size_t patterns_ = 0;  // the plan's own patterns; duties of a timed day go after them
  std::size_t rules_ = 0;     // likewise the plan's own pattern rules
  std::vector<std::int64_t> day_numbers_;  // per plan day
  std::vector<std::string> day_before_;    // per plan day, the date text of the day before
  // Per plan day, the plan's needs of that day in plan order: a question lends them to the
  // copy in place of the month's, which the staffing report would otherwise walk for every
  // pattern to find the day's few.
  std::vector<std::vector<db::plan::PlanNeed>> day_needs_;
};

// Each person's totals for the month, one per person in the document's order (zeros without
// duties). A duty counts in the month of its date, even one that runs past midnight out of it.
[[nodiscard]] std::vector<PersonSummary> summary(const Company& company, std::int32_t year, std::uint32_t month);

// Every store's day reports for the month, one entry per plan, ascending by store id.
[[nodiscard]] std::vector<StoreCoverage> coverage(const Company& company, const Plans& plans);

}  // namespace company::planning
