#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Calendar arithmetic for the store's date texts ("YYYY-MM-DD"). Everything here is the
// proleptic Gregorian calendar; no time zones, no clock.
namespace db {

// Times of day are minutes from midnight; a duty that ends after midnight ends past this.
inline constexpr std::int64_t minutes_per_day = 1440;

// One calendar date. Fields are not checked: a Date may be out of range unless it came from
// `parse_date` or `civil_from_days`.
struct Date {
  std::int32_t year;
  std::uint32_t month;  // 1..12
  std::uint32_t day;    // 1..days_in_month(year, month)

  friend bool operator==(const Date&, const Date&) = default;
};

// A month of a year; the unit of a roster.
struct YearMonth {
  std::int32_t year;
  std::uint32_t month;  // 1..12

  friend bool operator==(const YearMonth&, const YearMonth&) = default;
};

// The date text of (year, month, day): the year zero-padded to at least four digits (a
// negative year keeps its minus sign in front of the four digits), the month and the day
// zero-padded to at least two, joined by hyphens. (2026, 3, 7) gives "2026-03-07".
// Values are written as given, without any range check.
std::string date_str(std::int32_t year, std::uint32_t month, std::uint32_t day);

// Reads a date text the user or a record gave us. Accepts exactly the ten-character form
// that `date_str` writes, with a year from 1900 to 2200 and a day that exists in that month;
// anything else (signs, spaces, one-digit fields, other separators) gives nullopt.
std::optional<Date> parse_date(std::string_view text);

// Whether the year has a 29 February (divisible by 4 and not by 100, or by 400).
bool is_leap(std::int32_t year);

// The number of days of the month, 28 to 31; 0 for a month outside 1..12.
std::uint32_t days_in_month(std::int32_t year, std::uint32_t month);

// The first and last date text of the month, inclusive, for selecting its rows by text
// comparison. The month must be 1..12.
std::pair<std::string, std::string> month_range(std::int32_t year, std::uint32_t month);

// Days from 1970-01-01 to the date (negative before it). The date must be valid.
std::int64_t days_from_civil(Date date);

// The date that lies `days` days after 1970-01-01 (before it when negative). Inverse of
// `days_from_civil`; `days` must give a year that fits in 32 bits.
Date civil_from_days(std::int64_t days);

// The weekday of the day `days` days after 1970-01-01: 0 = Sunday … 6 = Saturday.
int weekday(std::int64_t days);

// The month before / after, across the turn of the year. The month must be 1..12.
YearMonth prev_month(YearMonth ym);
YearMonth next_month(YearMonth ym);

}  // namespace db
