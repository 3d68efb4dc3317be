#pragma once

// The store's labour-law and workplace rules. They live as key/text rows in `legal_setting`
// so that a value can be left undecided (NULL) and new keys need no schema step; this file
// turns them into one typed record with a fixed default for every value that is missing or
// does not read.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "db/sqlite.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace db::legal {

// All times are whole minutes; the night band runs past midnight (1740 = 05:00 next day).
struct LegalSettings {
  std::int64_t daily_limit_min = 480;
  std::int64_t weekly_limit_min = 2400;
  bool special_workplace = false;  // shown only: the weekly limit carries the 44-hour figure
  std::uint64_t week_start = 0;    // 0 = Sunday
  std::int64_t break_th1_min = 360;
  std::int64_t break_need1_min = 45;
  std::int64_t break_th2_min = 480;
  std::int64_t break_need2_min = 60;
  std::int64_t holiday_per_week = 1;
  std::optional<std::uint64_t> legal_holiday_weekday;  // none: no fixed statutory holiday
  std::int64_t night_from_min = 1320;
  std::int64_t night_to_min = 1740;
  bool has36 = false;
  std::int64_t ot_month_limit_min = 2700;
  std::int64_t ot_year_limit_min = 21600;
  std::int64_t ot_month_over_count = 6;
  std::uint32_t ot_year_start_month = 4;
  bool special_clause = false;
  std::int64_t ot_year_special_min = 43200;
  std::int64_t total_month_limit_min = 6000;
  std::int64_t total_avg_limit_min = 4800;
  std::uint64_t total_avg_months = 6;
  std::int64_t ot_over_threshold_min = 3600;
  double rate_overtime = 1.25;
  double rate_overtime_over = 1.5;
  double rate_night = 0.25;
  double rate_holiday = 1.35;
  std::int64_t minor_age = 18;
  bool flex_work = false;  // a variable working-hours system: no simple daily/weekly overtime test

  friend bool operator==(const LegalSettings&, const LegalSettings&) = default;
};

inline constexpr auto json_fields(std::type_identity<LegalSettings>) {
  using util::json::field;
  using L = LegalSettings;
  return std::tuple{field("dailyLimitMin", &L::daily_limit_min),
                    field("weeklyLimitMin", &L::weekly_limit_min),
                    field("specialWorkplace", &L::special_workplace),
                    field("weekStart", &L::week_start),
                    field("breakTh1Min", &L::break_th1_min),
                    field("breakNeed1Min", &L::break_need1_min),
                    field("breakTh2Min", &L::break_th2_min),
                    field("breakNeed2Min", &L::break_need2_min),
                    field("holidayPerWeek", &L::holiday_per_week),
                    field("legalHolidayWeekday", &L::legal_holiday_weekday),
                    field("nightFromMin", &L::night_from_min),
                    field("nightToMin", &L::night_to_min),
                    field("has36", &L::has36),
                    field("otMonthLimitMin", &L::ot_month_limit_min),
                    field("otYearLimitMin", &L::ot_year_limit_min),
                    field("otMonthOverCount", &L::ot_month_over_count),
                    field("otYearStartMonth", &L::ot_year_start_month),
                    field("specialClause", &L::special_clause),
                    field("otYearSpecialMin", &L::ot_year_special_min),
                    field("totalMonthLimitMin", &L::total_month_limit_min),
                    field("totalAvgLimitMin", &L::total_avg_limit_min),
                    field("totalAvgMonths", &L::total_avg_months),
                    field("otOverThresholdMin", &L::ot_over_threshold_min),
                    field("rateOvertime", &L::rate_overtime),
                    field("rateOvertimeOver", &L::rate_overtime_over),
                    field("rateNight", &L::rate_night),
                    field("rateHoliday", &L::rate_holiday),
                    field("minorAge", &L::minor_age),
                    field("flexWork", &L::flex_work)};
}

// One change as the settings screen sends it: a stored key and its new text, none for NULL.
// Read from a two-element array ["key", "value"] (or an object with these keys).
struct Pair {
  std::string key;
  std::optional<std::string> value;

  friend bool operator==(const Pair&, const Pair&) = default;
};

inline constexpr auto json_fields(std::type_identity<Pair>) {
  return std::tuple{util::json::field("key", &Pair::key), util::json::field("value", &Pair::value)};
}

// Stored key → stored text (none for NULL).
using Values = std::map<std::string, std::optional<std::string>, std::less<>>;

// Every row of `legal_setting`.
[[nodiscard]] Result<Values> read_all(Connection& conn);

// An optional "+" or "-" and one or more decimal digits that fit in 64 bits; anything else
// (missing, NULL, empty, blanks anywhere, exponent form) gives `fallback`.
std::int64_t num(const Values& values, std::string_view key, std::int64_t fallback);

// A decimal number in the usual notation: optional sign, digits with an optional fraction
// (".5" and "5." included), optional exponent. Anything else gives `fallback`, and so does a
// text that would come out infinite or not a number ("inf", "nan", "1e999"): a rate like that
// would turn every wage it touches into nonsense. A value too small for a double reads as 0.
double real(const Values& values, std::string_view key, double fallback);

// The statutory holiday's weekday: an optional "+" and decimal digits that fit an unsigned
// 64-bit number, taken as they are (9 names no weekday and matches none); anything else is none.
std::optional<std::uint64_t> weekday(const Values& values, std::string_view key);

// The record, every value read on its own: a bad value falls back to its default and never
// fails the read. Only a database error fails.
[[nodiscard]] Result<LegalSettings> get(Connection& conn);

// Upserts the pairs in order in one transaction: all of them, or none when any fails. A key
// that is not a setting is stored all the same (and never read); notes are left alone.
[[nodiscard]] Result<void> set_many(Connection& conn, const std::vector<Pair>& pairs);

}  // namespace db::legal
