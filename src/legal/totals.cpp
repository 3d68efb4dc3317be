#include "legal/totals.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <tuple>
#include <utility>

#include "db/dates.hpp"
#include "util/numeric.hpp"

namespace legal::totals {

namespace {

constexpr std::int64_t kWeek = 7;
// 1970-01-01, day 0, was a Thursday.
constexpr std::int64_t kEpochWeekday = 4;

// Reduced first, so that any stored start, however large, leaves the arithmetic in range and
// still begins the week on the weekday it names modulo 7.
std::int64_t start_weekday(std::uint64_t week_start) { return static_cast<std::int64_t>(week_start % 7); }

// One piece of a date text: an optional "+" and at least one ASCII digit, fitting T. Digits are
// tested by hand because the locale decides what std::isdigit accepts, and the window face
// changes the locale.
template <typename T>
std::optional<T> read_piece(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  for (const char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  T value{};
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// max(work − limit, 0): the part of one day beyond the daily limit.
std::int64_t over(std::int64_t work_min, std::int64_t limit) {
  return std::max<std::int64_t>(util::sat_sub(work_min, limit), 0);
}

bool in_range(std::int64_t day, std::int64_t from, std::int64_t to) { return from <= day && day <= to; }

using MonthKey = std::tuple<std::int64_t, std::int32_t, std::uint32_t>;  // staff, year, month

}  // namespace

Range Range::of_months(std::int32_t first_year, std::uint32_t first_month, std::int32_t last_year,
                       std::uint32_t last_month) {
  return Range{
      .from = db::days_from_civil(db::Date{first_year, first_month, 1}),
      .to = db::days_from_civil(db::Date{last_year, last_month, db::days_in_month(last_year, last_month)}),
  };
}

std::optional<YearMonthDay> parse_date(std::string_view text) {
  std::string_view pieces[3];
  std::size_t count = 0;
  std::size_t begin = 0;
  while (count < 3) {
    const std::size_t hyphen = text.find('-', begin);
    pieces[count++] = text.substr(begin, hyphen == std::string_view::npos ? std::string_view::npos : hyphen - begin);
    if (hyphen == std::string_view::npos) break;
    begin = hyphen + 1;
  }
  if (count < 3) return std::nullopt;
  const auto year = read_piece<std::int32_t>(pieces[0]);
  const auto month = read_piece<std::uint32_t>(pieces[1]);
  const auto day = read_piece<std::uint32_t>(pieces[2]);
  if (!year || !month || !day) return std::nullopt;
  return YearMonthDay{*year, *month, *day};
}

std::int64_t week_of(std::int64_t day_number, std::uint64_t week_start) {
  // floor((day + 4 − start) / 7), split so that no intermediate sum can leave the int64 range.
  return util::floor_div(day_number, kWeek) +
         util::floor_div(util::floor_mod(day_number, kWeek) + kEpochWeekday - start_weekday(week_start), kWeek);
}

std::int64_t week_first_day(std::int64_t week, std::uint64_t week_start) {
  return start_weekday(week_start) - kEpochWeekday + kWeek * week;
}

std::vector<DayWork> to_day_works(const std::vector<db::cost::WorkRecord>& records,
                                  const db::legal::LegalSettings& settings) {
  std::vector<DayWork> out;
  out.reserve(records.size());
  for (const auto& record : records) {
    const auto date = parse_date(record.date);
    if (!date) continue;
    // The conversion is plain arithmetic on any 32-bit fields: a month or day past its end
    // simply runs on into the following months, and the weekday follows the same day number.
    const std::int64_t day_number = db::days_from_civil(db::Date{date->year, date->month, date->day});
    const auto weekday = static_cast<std::int64_t>(db::weekday(day_number));
    out.push_back(DayWork{
        .date = record.date,
        .staff_id = record.staff_id,
        .weekday = weekday,
        .week = week_of(day_number, settings.week_start),
        .work_min = record.work_min,
        .night_min = record.night_min,
        .break_min = record.break_min,
        .year = date->year,
        .month = date->month,
        .day = date->day,
        .legal_holiday = settings.legal_holiday_weekday.has_value() &&
                         *settings.legal_holiday_weekday == static_cast<std::uint64_t>(weekday),
        .is_actual = record.is_actual,
    });
  }
  return out;
}

std::vector<StaffWeek> weeks(const std::vector<DayWork>& day_works, const db::legal::LegalSettings& settings,
                             std::int64_t from, std::int64_t to) {
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<const DayWork*>> groups;
  for (const auto& work : day_works) groups[{work.staff_id, work.week}].push_back(&work);

  std::vector<StaffWeek> out;
  out.reserve(groups.size());
  for (const auto& [key, works] : groups) {
    StaffWeek week;
    week.staff_id = key.first;
    week.week = key.second;
    for (const DayWork* work : works) {
      if (work->work_min > 0) ++week.worked_days;
      // Work on the statutory holiday is paid as holiday work and never counts again as overtime.
      if (work->legal_holiday) continue;
      week.work_min = util::sat_add(week.work_min, work->work_min);
      week.daily_over_min = util::sat_add(week.daily_over_min, over(work->work_min, settings.daily_limit_min));
    }
    if (settings.flex_work) {
      week.daily_over_min = 0;
    } else {
      // Minutes already over the daily limit are overtime once; only the rest can push the week over.
      week.weekly_over_min = std::max<std::int64_t>(
          util::sat_sub(util::sat_sub(week.work_min, settings.weekly_limit_min), week.daily_over_min), 0);
    }
    const std::int64_t first = week_first_day(week.week, settings.week_start);
    for (std::int64_t i = 0; i < kWeek; ++i) {
      const auto date = db::civil_from_days(first + i);
      week.dates[static_cast<std::size_t>(i)] = db::date_str(date.year, date.month, date.day);
      if (in_range(first + i, from, to)) ++week.days_in_range;
    }
    const auto last = db::civil_from_days(first + kWeek - 1);
    week.year = last.year;
    week.month = last.month;
    out.push_back(std::move(week));
  }
  return out;
}

std::vector<MonthTotal> months(const std::vector<DayWork>& day_works, const db::legal::LegalSettings& settings,
                               std::int64_t from, std::int64_t to) {
  std::map<MonthKey, std::int64_t> weekly_over;
  for (const auto& week : weeks(day_works, settings, from, to)) {
    auto& sum = weekly_over[{week.staff_id, week.year, week.month}];
    sum = util::sat_add(sum, week.weekly_over_min);
  }

  std::map<MonthKey, MonthTotal> totals;
  for (const auto& work : day_works) {
    auto [it, added] = totals.try_emplace({work.staff_id, work.year, work.month});
    MonthTotal& total = it->second;
    if (added) {
      total.staff_id = work.staff_id;
      total.year = work.year;
      total.month = work.month;
    }
    if (work.work_min > 0) ++total.days;
    total.work_min = util::sat_add(total.work_min, work.work_min);
    if (work.legal_holiday) {
      total.holiday_work_min = util::sat_add(total.holiday_work_min, work.work_min);
    } else if (!settings.flex_work) {
      total.overtime_min = util::sat_add(total.overtime_min, over(work.work_min, settings.daily_limit_min));
    }
  }

  std::vector<MonthTotal> out;
  out.reserve(totals.size());
  for (auto& [key, total] : totals) {
    if (const auto it = weekly_over.find(key); it != weekly_over.end()) {
      total.overtime_min = util::sat_add(total.overtime_min, it->second);
    }
    out.push_back(total);
  }
  return out;
}

std::vector<db::cost::MonthOvertime> month_overtime(const std::vector<MonthTotal>& totals,
                                                    const db::legal::LegalSettings& settings) {
  std::vector<db::cost::MonthOvertime> out;
  out.reserve(totals.size());
  for (const auto& total : totals) {
    out.push_back(db::cost::MonthOvertime{
        .staff_id = total.staff_id,
        .overtime_min = total.overtime_min,
        .overtime_over_min = over(total.overtime_min, settings.ot_over_threshold_min),
        .holiday_min = total.holiday_work_min,
    });
  }
  return out;
}

}  // namespace legal::totals
