#include "db/dates.hpp"

#include <fmt/format.h>

#include "util/numeric.hpp"

namespace db {

namespace {

// The digits of text[pos, pos + count) as a number, or nullopt unless all are ASCII digits.
// (std::isdigit would follow the locale, which the window face changes.)
std::optional<std::uint32_t> digits(std::string_view text, std::size_t pos, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

}  // namespace

std::string date_str(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  // Widen first: the magnitude of INT32_MIN does not fit in 32 bits.
  const std::int64_t y = year;
  return fmt::format("{}{:04}-{:02}-{:02}", y < 0 ? "-" : "", y < 0 ? -y : y, month, day);
}

std::optional<Date> parse_date(std::string_view text) {
  // A year in 1900..2200 always has four digits, so the canonical form is exactly
  // DDDD-DD-DD; checking the shape byte by byte refuses signs, blanks and short fields.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = digits(text, 0, 4);
  const auto month = digits(text, 5, 2);
  const auto day = digits(text, 8, 2);
  if (!year || !month || !day) return std::nullopt;
  if (*year < 1900 || *year > 2200) return std::nullopt;
  const auto y = static_cast<std::int32_t>(*year);
  if (*month < 1 || *month > 12) return std::nullopt;
  if (*day < 1 || *day > days_in_month(y, *month)) return std::nullopt;
  return Date{y, *month, *day};
}

bool is_leap(std::int32_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

std::uint32_t days_in_month(std::int32_t year, std::uint32_t month) {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
      return 31;
    case 4: case 6: case 9: case 11:
      return 30;
    case 2:
      return is_leap(year) ? 29 : 28;
    default:
      return 0;
  }
}

std::pair<std::string, std::string> month_range(std::int32_t year, std::uint32_t month) {
  return {date_str(year, month, 1), date_str(year, month, days_in_month(year, month))};
}

// The era-based conversion (400-year cycles of 146097 days, years starting on 1 March so
// that the leap day falls at the end) keeps every step exact and branch-free.
std::int64_t days_from_civil(Date date) {
  const std::int64_t m = date.month;
  const std::int64_t d = date.day;
  const std::int64_t y = static_cast<std::int64_t>(date.year) - (m <= 2 ? 1 : 0);
  const std::int64_t era = util::floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;                                // 0..399
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // 0..365
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;        // 0..146096
  return era * 146097 + doe - 719468;
}

Date civil_from_days(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = util::floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;                                     // 0..146096
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // 0..399
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);              // 0..365
  const std::int64_t mp = (5 * doy + 2) / 153;                                   // 0..11
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;                           // 1..31
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;                              // 1..12
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return Date{static_cast<std::int32_t>(y), static_cast<std::uint32_t>(m),
              static_cast<std::uint32_t>(d)};
}

int weekday(std::int64_t days) {
  // 1970-01-01 was a Thursday (4). days % 7 lies in -6..6, so adding 11 cannot overflow and
  // keeps the sum non-negative for the floor modulo.
  return static_cast<int>((days % 7 + 7 + 4) % 7);
}

YearMonth prev_month(YearMonth ym) {
  return ym.month <= 1 ? YearMonth{ym.year - 1, 12} : YearMonth{ym.year, ym.month - 1};
}

YearMonth next_month(YearMonth ym) {
  return ym.month >= 12 ? YearMonth{ym.year + 1, 1} : YearMonth{ym.year, ym.month + 1};
}

}  // namespace db
