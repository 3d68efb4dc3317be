#pragma once

// Worked time totalled the way Japanese working-time rules are stated: per day, per week and
// per calendar month of each staff member, with daily overtime, weekly overtime and work on the
// statutory holiday kept apart. The labour-law check reads these totals, and the month's
// overtime priced by the labour cost is taken from them. Everything here is a pure function of
// lists already loaded; nothing can fail.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/cost.hpp"
#include "db/legal_settings.hpp"

namespace legal::totals {

// A date as read from a record. Month and day are not range-tested; see `parse_date`.
struct YearMonthDay {
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::uint32_t day = 0;

  friend bool operator==(const YearMonthDay&, const YearMonthDay&) = default;
};

// One work record prepared for the rules.
struct DayWork {
  std::string date;  // the record's date text, copied
  std::int64_t staff_id = 0;
  std::int64_t weekday = 0;  // 0 = Sunday … 6 = Saturday
  std::int64_t week = 0;     // consecutive numbers are consecutive weeks; see `week_of`
  std::int64_t work_min = 0;
  std::int64_t night_min = 0;
  std::int64_t break_min = 0;
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::uint32_t day = 0;      // 1-based day of the month
  bool legal_holiday = false;  // the weekday is the store's statutory holiday
  bool is_actual = false;

  friend bool operator==(const DayWork&, const DayWork&) = default;
};

// One staff member's week.
struct StaffWeek {
  std::array<std::string, 7> dates;  // "YYYY-MM-DD", the week's first day first
  std::int64_t staff_id = 0;
  std::int64_t week = 0;
  std::int64_t days_in_range = 0;  // of the seven dates, those inside the range asked for
  std::int64_t worked_days = 0;    // day works with time worked, statutory holiday included
  std::int64_t work_min = 0;       // without the statutory holiday
  std::int64_t daily_over_min = 0;
  std::int64_t weekly_over_min = 0;  // beyond the weekly limit, less what already counted daily
  std::int32_t year = 0;             // a week belongs to the month of its last day
  std::uint32_t month = 0;

  friend bool operator==(const StaffWeek&, const StaffWeek&) = default;
};

// One staff member's calendar month.
struct MonthTotal {
  std::int64_t staff_id = 0;
  std::int64_t overtime_min = 0;      // the month's daily overtime + that of the weeks ending in it
  std::int64_t holiday_work_min = 0;  // work on the statutory holiday
  std::int64_t days = 0;              // day works with time worked
  std::int64_t work_min = 0;          // every day work, statutory holiday included
  std::int32_t year = 0;
  std::uint32_t month = 0;

  friend bool operator==(const MonthTotal&, const MonthTotal&) = default;
};

// A span of day numbers (days since 1970-01-01, earlier days negative), both ends included.
struct Range {
  std::int64_t from = 0;
  std::int64_t to = 0;

  // From the first day of the first month to the last day of the last. Months must be 1..12.
  static Range of_months(std::int32_t first_year, std::uint32_t first_month, std::int32_t last_year,
                         std::uint32_t last_month);

  friend bool operator==(const Range&, const Range&) = default;
};

// The program's lenient reader of date texts: the first three pieces between hyphens as decimal
// numbers, each with an optional leading "+", the year signed and month and day unsigned, each
// fitting 32 bits. Pieces after the third are ignored and nothing is range-tested, so
// "2024-13-40" reads as (2024, 13, 40) and "2024-6-1-x" as (2024, 6, 1); fewer than three
// pieces, an empty one or any other character gives none. Callers that want a real date test
// the fields themselves.
[[nodiscard]] std::optional<YearMonthDay> parse_date(std::string_view text);

// The week number of a day number: floor((day + 4 − start) / 7), where start is `week_start`
// taken modulo 7 (day 0 was a Thursday, so a week begins on that weekday). A stored start of
// 7 or more thus begins on the same weekday as its remainder.
[[nodiscard]] std::int64_t week_of(std::int64_t day_number, std::uint64_t week_start);

// The day number of the first day of a week numbered by `week_of` with the same start.
[[nodiscard]] std::int64_t week_first_day(std::int64_t week, std::uint64_t week_start);

// One day work per record whose date reads, in the records' order; a record whose date does
// not read is left out. Worked or not, every record is taken. A month or day out of range still
// gives a day number by the usual civil-to-days arithmetic (month 13 is next January).
[[nodiscard]] std::vector<DayWork> to_day_works(const std::vector<db::cost::WorkRecord>& records,
                                                const db::legal::LegalSettings& settings);

// One week per staff member and week number that has a day work, by staff member and then week.
// The range only decides `days_in_range`: weeks are built from whatever day works are given,
// so a caller that wants whole weeks at a month's edges passes the neighbouring months' too.
// With `flex_work` no week has daily or weekly overtime. Sums saturate.
[[nodiscard]] std::vector<StaffWeek> weeks(const std::vector<DayWork>& day_works,
                                           const db::legal::LegalSettings& settings, std::int64_t from,
                                           std::int64_t to);

// One total per staff member, year and month of the dates that has a day work, by staff member,
// year and month. A day's overtime stays in the day's month; a week's weekly overtime goes to
// the month its last day lies in, and is lost when that month has no day work of the member's.
// Sums saturate.
[[nodiscard]] std::vector<MonthTotal> months(const std::vector<DayWork>& day_works,
                                             const db::legal::LegalSettings& settings, std::int64_t from,
                                             std::int64_t to);

// The overtime that the labour cost prices, one entry per total in the same order: the
// overtime, the part of it above `ot_over_threshold_min` (never below 0) and the holiday work.
[[nodiscard]] std::vector<db::cost::MonthOvertime> month_overtime(const std::vector<MonthTotal>& totals,
                                                                  const db::legal::LegalSettings& settings);

}  // namespace legal::totals
