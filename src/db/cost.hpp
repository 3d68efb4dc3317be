#pragma once

// Labour cost: a month's roster, or the hours actually worked, turned into one work record per
// staff member and day, and a month of those records priced per staff member. The work records
// are also what the labour-law totals and checks are made of. Everything here except the rate
// list is computed from lists already loaded; nothing is written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/actual.hpp"
#include "db/plan.hpp"
#include "db/shift.hpp"
#include "db/sqlite.hpp"
#include "db/staff.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace db::cost {

// One staff member's planned or actual work of one day. Times are minutes of the record's own
// date; an end past midnight lies past 1440.
struct WorkRecord {
  std::int64_t staff_id = 0;
  std::string date;                       // "YYYY-MM-DD", as the planning input has it
  std::uint64_t day = 0;                  // index of the day in the month's planning input
  bool worked = true;                     // always true for a built record
  std::optional<std::int64_t> start_min;  // always present when built here
  std::optional<std::int64_t> end_min;    // always present when built here
  std::int64_t break_min = 0;
  std::int64_t work_min = 0;   // max(max(end − start, 0) − break, 0)
  std::int64_t night_min = 0;  // worked minutes inside the night band, at most `work_min`
  bool is_actual = false;      // the times come from a record of actual work

  friend bool operator==(const WorkRecord&, const WorkRecord&) = default;
};

inline constexpr auto json_fields(std::type_identity<WorkRecord>) {
  using util::json::field;
  using W = WorkRecord;
  return std::tuple{
      field("staffId", &W::staff_id),   field("date", &W::date),          field("day", &W::day),
      field("worked", &W::worked),      field("startMin", &W::start_min), field("endMin", &W::end_min),
      field("breakMin", &W::break_min), field("workMin", &W::work_min),   field("nightMin", &W::night_min),
      field("isActual", &W::is_actual)};
}

// One staff member's month; amounts in whole yen, each rounded on its own before the total.
struct StaffCost {
  std::int64_t staff_id = 0;
  std::int64_t days = 0;  // the member's work records
  std::int64_t work_min = 0;
  std::int64_t night_min = 0;
  std::int64_t overtime_min = 0;       // from the member's `MonthOvertime`
  std::int64_t overtime_over_min = 0;  // from the member's `MonthOvertime`
  std::int64_t holiday_min = 0;        // from the member's `MonthOvertime`
  std::int64_t base = 0;
  std::int64_t night_extra = 0;
  std::int64_t overtime_extra = 0;
  std::int64_t overtime_over_extra = 0;
  std::int64_t holiday_extra = 0;
  std::int64_t monthly = 0;
  std::int64_t commute = 0;
  std::int64_t allowance = 0;
  std::int64_t total = 0;

  friend bool operator==(const StaffCost&, const StaffCost&) = default;
};

inline constexpr auto json_fields(std::type_identity<StaffCost>) {
  using util::json::field;
  using C = StaffCost;
  return std::tuple{field("staffId", &C::staff_id),
                    field("days", &C::days),
                    field("workMin", &C::work_min),
                    field("nightMin", &C::night_min),
                    field("overtimeMin", &C::overtime_min),
                    field("overtimeOverMin", &C::overtime_over_min),
                    field("holidayMin", &C::holiday_min),
                    field("base", &C::base),
                    field("nightExtra", &C::night_extra),
                    field("overtimeExtra", &C::overtime_extra),
                    field("overtimeOverExtra", &C::overtime_over_extra),
                    field("holidayExtra", &C::holiday_extra),
                    field("monthly", &C::monthly),
                    field("commute", &C::commute),
                    field("allowance", &C::allowance),
                    field("total", &C::total)};
}

// A month priced.
struct CostSummary {
  std::string basis;  // the caller's basis text, copied
  std::vector<StaffCost> staff;
  std::int64_t total = 0;                // sum of the members' totals, saturating
  std::vector<std::string> rates_unset;  // rate kinds that price nothing, in rate-list order
  std::int64_t actual_days = 0;          // records whose times come from actual work

  friend bool operator==(const CostSummary&, const CostSummary&) = default;
};

inline constexpr auto json_fields(std::type_identity<CostSummary>) {
  using util::json::field;
  using S = CostSummary;
  return std::tuple{field("basis", &S::basis), field("staff", &S::staff), field("total", &S::total),
                    field("ratesUnset", &S::rates_unset), field("actualDays", &S::actual_days)};
}

// One staff member's overtime of the month, worked out by the caller from the labour-law
// totals: the premiums are priced from it, not from the records.
struct MonthOvertime {
  std::int64_t staff_id = 0;
  std::int64_t overtime_min = 0;
  std::int64_t overtime_over_min = 0;  // the part above the higher-premium threshold
  std::int64_t holiday_min = 0;        // work on the statutory holiday

  friend bool operator==(const MonthOvertime&, const MonthOvertime&) = default;
};

inline constexpr auto json_fields(std::type_identity<MonthOvertime>) {
  using util::json::field;
  using O = MonthOvertime;
  return std::tuple{field("staffId", &O::staff_id), field("overtimeMin", &O::overtime_min),
                    field("overtimeOverMin", &O::overtime_over_min), field("holidayMin", &O::holiday_min)};
}

// The rate kinds, in the order the rate list always has them.
inline constexpr std::string_view rate_overtime = "overtime";
inline constexpr std::string_view rate_overtime_over = "overtime_over";
inline constexpr std::string_view rate_night = "night";
inline constexpr std::string_view rate_holiday = "holiday";

// (rate kind, factor); none when the kind is not set.
using Rate = std::pair<std::string, std::optional<double>>;
using Rates = std::vector<Rate>;

// The list as the interface receives it: an array of [kind, factor] pairs, a factor that is
// none or not a finite number as null.
[[nodiscard]] util::json::Json rates_json(const Rates& rates);

// Where the times of the work records come from.
enum class Basis {
  plan,    // the roster as planned; actual records are ignored
  actual,  // the roster, corrected day by day by the actual records
};

// The interface's basis text: "actual" is the actual basis, anything else the plan.
[[nodiscard]] Basis basis_of(std::string_view text);

// The month's work records: for each staff member of `input` in its order, then for each
// member of `all_staff` that `input` does not hold (someone on leave or retired who still
// worked that month), and within a member for each open day of `input` in its order, at most
// one record. A day's planned times are those of the member's first roster entry of the date
// (a "custom" entry's own times, a "pattern" entry's pattern from `input`); on the actual
// basis the member's first actual record of the date then replaces each time it holds, and a
// day it marks absent, or one left without an end, gets no record. A record needs a start and
// an end. Night minutes are those inside the band [night_from, night_to] of the day before, the
// day itself and the day after, capped at the worked minutes. Closed days get no record.
[[nodiscard]] std::vector<WorkRecord> build_records(const plan::PlanInput& input,
                                                    const std::vector<Assignment>& assignments,
                                                    const std::vector<ActualWork>& actual, std::int64_t night_from,
                                                    std::int64_t night_to, Basis basis,
                                                    const std::vector<Staff>& all_staff = {});

// Whether the record is pay owed: every record of a member of `input` (the active staff); of
// anyone else (on leave or retired) only a day recorded as actually worked. The plan has no such
// day, so duties still planned for someone no longer active are no cost, as the screen promises
// when he is set inactive; on the actual basis the days he was recorded working are paid, and
// the days that were only planned for him are not.
[[nodiscard]] bool payable(const plan::PlanInput& input, const WorkRecord& record);

// The four rates of the store's labour-law settings, always all four in the order above; a
// factor that is not a finite number is none. Fails with the settings' read error.
[[nodiscard]] Result<Rates> get_rates(Connection& conn);

// Prices one member's month from those of `records` that are the member's. The hourly wage pays
// every worked minute; night, overtime and holiday add only their premium on top (a factor of
// 1 or less adds nothing; a night rate is an addition, not a factor). A rate that is missing or
// not a finite number prices nothing. Monthly wage, commuting (per record) and allowance are
// paid only in a month with at least one record. Each amount is rounded half away from zero on
// its own; amounts and sums saturate instead of overflowing.
[[nodiscard]] StaffCost summarize_staff(const Staff& member, const std::vector<WorkRecord>& records, const Rates& rates,
                                        const MonthOvertime& overtime);

// The month's summary of the `payable` records: one `StaffCost` for every staff member of
// `input` in its order (all zeros for one without records), then one for each member of
// `all_staff` that `input` does not hold and who has a payable record, each priced with the
// first entry of `overtime` that is theirs (zeros when none). `actual_days` counts every record
// marked actual. `rates_unset` names the kinds whose rate is missing, not a finite number, or not
// above 0.
[[nodiscard]] CostSummary summarize(const plan::PlanInput& input, const std::vector<WorkRecord>& records,
                                    const Rates& rates, std::string_view basis,
                                    const std::vector<MonthOvertime>& overtime,
                                    const std::vector<Staff>& all_staff = {});

}  // namespace db::cost
