#pragma once

// The hours actually worked, and the two monthly reports made from the roster or from those
// hours: the work report (records and labour cost) and the labour-law report. None of them is
// open in company mode, where the company's own records and reports take their place.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "db/actual.hpp"
#include "db/cost.hpp"
#include "db/legal_settings.hpp"
#include "db/sqlite.hpp"
#include "legal/check.hpp"
#include "legal/totals.hpp"
#include "lib/state.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace lib::commands {

inline constexpr std::string_view worked_times_missing = "働いた時間を入れてください";
inline constexpr std::string_view worked_end_first = "終わりの時間が、始まりの時間より前になっています";

// The month's work records and what they cost.
struct WorkReport {
  std::vector<db::cost::WorkRecord> records;
  db::cost::CostSummary cost;

  friend bool operator==(const WorkReport&, const WorkReport&) = default;
};

inline constexpr auto json_fields(std::type_identity<WorkReport>) {
  using util::json::field;
  return std::tuple{field("records", &WorkReport::records), field("cost", &WorkReport::cost)};
}

// Stores one day's actual work of a staff member. A worked day needs a start before its end and
// has its break pulled into the span; a day not worked keeps only its note. The record is
// checked before the lock, so a bad one is refused with its own sentence even in company mode.
[[nodiscard]] Result<void> set_actual(Db& db, db::ActualWork actual);
[[nodiscard]] Result<void> clear_actual(Db& db, std::int64_t staff_id, const std::string& date);
// The month's actual work by date, then staff member.
[[nodiscard]] Result<std::vector<db::ActualWork>> list_actual(Db& db, std::int32_t year, std::uint32_t month);
// `basis` "actual" prices the hours actually worked; any other text the roster as planned.
[[nodiscard]] Result<WorkReport> work_report(Db& db, std::int32_t year, std::uint32_t month, const std::string& basis);
[[nodiscard]] Result<legal::check::LegalReport> legal_report(Db& db, std::int32_t year, std::uint32_t month,
                                                             const std::string& basis);
// The four premium rates as [kind, factor] pairs: overtime, overtime_over, night, holiday.
[[nodiscard]] Result<util::json::Json> get_wage_rates(Db& db);

// Which of a month's work records a report takes.
enum class Kept {
  all,       // every staff member's, whether active, on leave or retired
  pay_owed,  // only those the cost pays (`db::cost::payable`)
};

// The work records of one month on a basis, for every staff member who has a roster entry or
// (on the actual basis) actual work that month, whether active, on leave or retired, or only the
// payable ones of them. Errors are returned mapped. The caller holds the lock.
[[nodiscard]] Result<std::vector<db::cost::WorkRecord>> records_of(db::Connection& conn, std::int32_t year,
                                                                   std::uint32_t month, db::cost::Basis basis,
                                                                   std::int64_t night_from, std::int64_t night_to,
                                                                   Kept kept);

// The month's labour-law totals per staff member of the work the cost pays for, computed over
// the month before, the month and the month after so that the weeks at the month's edges are
// whole: the overtime premiums of the work report. Errors are returned mapped.
[[nodiscard]] Result<std::vector<legal::totals::MonthTotal>> month_totals(db::Connection& conn, std::int32_t year,
                                                                          std::uint32_t month, db::cost::Basis basis,
                                                                          const db::legal::LegalSettings& settings);

}  // namespace lib::commands
