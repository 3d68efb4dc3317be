#pragma once

// One month of work tested against Japan's working-time rules as the store has set them: daily
// and weekly limits, breaks, weekly rest, minors, and the overtime agreement's month, year and
// multi-month averages. The check reads no database and cannot fail; the store's report and the
// company mode each gather the months it needs and hand them over as one input.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "db/cost.hpp"
#include "db/dates.hpp"
#include "db/legal_settings.hpp"
#include "db/staff.hpp"
#include "diagnose/finding.hpp"
#include "legal/totals.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace legal::check {

// What one check needs: the report month, its records, and the day works and monthly totals of
// the months around it that the weeks at its edges, the agreement year and the averages read.
struct LegalCheckInput {
  std::vector<db::Staff> staff;                 // reported on in this order; `id` and `birthday` are read
  std::vector<db::cost::WorkRecord> records;    // the report month's work records
  std::vector<totals::DayWork> day_works;       // every month read, the report month included
  std::vector<totals::MonthTotal> previous_months;  // every month read except the report month
  std::int64_t from = 0;                        // day numbers of the first and last day read
  std::int64_t to = 0;
  std::int32_t year = 0;
  std::uint32_t month = 0;  // 1..12; any other month has no days and no totals
};

// One staff member's figures of the report month.
struct MonthLine {
  std::int64_t staff_id = 0;
  std::int64_t overtime_min = 0;
  std::int64_t holiday_work_min = 0;
  std::int64_t total_min = 0;  // overtime plus holiday work
  std::int64_t work_min = 0;
  std::int64_t days = 0;
  std::int64_t year_overtime_min = 0;  // the agreement year's overtime up to and including the month
  std::int64_t over_count = 0;         // months of that year above the monthly overtime limit

  friend bool operator==(const MonthLine&, const MonthLine&) = default;
};

inline constexpr auto json_fields(std::type_identity<MonthLine>) {
  using util::json::field;
  using L = MonthLine;
  return std::tuple{field("staffId", &L::staff_id),          field("overtimeMin", &L::overtime_min),
                    field("holidayWorkMin", &L::holiday_work_min), field("totalMin", &L::total_min),
                    field("workMin", &L::work_min),          field("days", &L::days),
                    field("yearOvertimeMin", &L::year_overtime_min), field("overCount", &L::over_count)};
}

// One complete averaging window of a staff member.
struct AvgDetail {
  std::int64_t staff_id = 0;
  std::int64_t months = 0;  // the window's length
  std::int64_t avg_min = 0;  // average overtime plus holiday work, truncated towards zero
  std::vector<std::string> span;  // "YYYY-MM", the report month first, then backwards

  friend bool operator==(const AvgDetail&, const AvgDetail&) = default;
};

inline constexpr auto json_fields(std::type_identity<AvgDetail>) {
  using util::json::field;
  using A = AvgDetail;
  return std::tuple{field("staffId", &A::staff_id), field("months", &A::months), field("avgMin", &A::avg_min),
                    field("span", &A::span)};
}

struct LegalReport {
  std::vector<diagnose::Finding> findings;  // sorted: severity, then staff member, then date
  std::vector<MonthLine> month;             // one per staff member of the input, in its order
  std::vector<AvgDetail> avg_detail;        // member by member, windows from 2 months upward
  bool flex_skipped = false;                // the daily and weekly overtime tests were not made
  bool no36 = false;                        // no overtime agreement is in force

  friend bool operator==(const LegalReport&, const LegalReport&) = default;
};

inline constexpr auto json_fields(std::type_identity<LegalReport>) {
  using util::json::field;
  using R = LegalReport;
  return std::tuple{field("findings", &R::findings), field("month", &R::month),
                    field("avgDetail", &R::avg_detail), field("flexSkipped", &R::flex_skipped),
                    field("no36", &R::no36)};
}

// The most months one report reads, the report month and the month after it included. The
// averaging length is a stored number that nothing range-checks; without a bound a stored -1
// (read as 2^64 − 1) would make the report read months until it hangs.
inline constexpr std::int64_t max_months_read = 24;

// A staff member's age in whole years on a date, from a birthday "year-month-day" (pieces that
// are not integers are dropped, and exactly three must remain); none without a birthday, when
// it does not read, or when the age would be below 0 or 130 or more. The new age applies on the
// birthday itself.
[[nodiscard]] std::optional<std::int64_t> age_on(const std::optional<std::string>& birthday, std::int32_t year,
                                                 std::uint32_t month, std::uint32_t day);

// The month's check. Findings of the report month's days, of every whole week read that touches
// the month, and of each member's month, agreement year and averages, stably sorted by severity
// ("over", "check", then the rest), staff member (none as 0) and date text (none as empty).
[[nodiscard]] LegalReport run(const LegalCheckInput& input, const db::legal::LegalSettings& settings);

// How many months before the report month the report reads: enough for the longest average and
// for the months already past in the agreement year, at least 0, and never so many that more
// than `max_months_read` months are read in all.
[[nodiscard]] std::int64_t months_back(std::uint32_t month, const db::legal::LegalSettings& settings);

// The months the report reads, oldest first: `months_back` months before the report month up
// to and including the month after it. Empty for a month outside 1..12, or when a month read
// would fall outside the years a date can hold.
[[nodiscard]] std::vector<db::YearMonth> months_read(std::int32_t year, std::uint32_t month,
                                                     const db::legal::LegalSettings& settings);

// The work records of one month, on whatever basis the caller chose.
using RecordsOf = std::function<Result<std::vector<db::cost::WorkRecord>>(db::YearMonth)>;

// The check's input for the report month: the records of every month of `months_read` (asked of
// `records_of` oldest first; its first error is returned as it is), their day works, the range
// from the first day read to the last day of the month after, and the monthly totals of that
// range without the report month's. `staff` is taken as given. For a month outside 1..12
// nothing is read and the input holds no days.
[[nodiscard]] Result<LegalCheckInput> assemble(std::int32_t year, std::uint32_t month,
                                               const db::legal::LegalSettings& settings,
                                               std::vector<db::Staff> staff, const RecordsOf& records_of);

}  // namespace legal::check
