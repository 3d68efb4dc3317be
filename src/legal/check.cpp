#include "legal/check.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <string_view>
#include <utility>

#include "util/numeric.hpp"

namespace legal::check {

namespace {

using db::legal::LegalSettings;
using diagnose::Finding;
namespace kind = diagnose::kind;
namespace severity = diagnose::severity;

constexpr std::int64_t kMonthsPerYear = 12;
constexpr std::int64_t kDaysPerWeek = 7;
constexpr std::int64_t kOldestAge = 130;

// The nearing test of every "_near" kind: the value within the last tenth below a limit.
bool near(std::int64_t value, std::int64_t limit) {
  return static_cast<double>(value) >= static_cast<double>(limit) * 0.9;
}

// A month as one number, so that stepping across year ends is plain arithmetic.
std::int64_t month_index(std::int64_t year, std::int64_t month) {
  return util::sat_add(util::sat_mul(year, kMonthsPerYear), month - 1);
}

// None when the year leaves the range a date can hold; the neighbours of the extreme years are
// kept out too, so that the weeks around them can still be formatted.
std::optional<db::YearMonth> month_of_index(std::int64_t index) {
  const std::int64_t year = util::floor_div(index, kMonthsPerYear);
  if (year <= std::numeric_limits<std::int32_t>::min() || year >= std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return db::YearMonth{static_cast<std::int32_t>(year),
                       static_cast<std::uint32_t>(util::floor_mod(index, kMonthsPerYear) + 1)};
}

bool valid_month(std::uint32_t month) { return month >= 1 && month <= kMonthsPerYear; }

// The agreement year of a month. The stored start month is not range-checked; taken as a signed
// number it only shifts which months share a year, so any value keeps the arithmetic in range.
std::int64_t agreement_year(std::int64_t year, std::int64_t month, std::uint32_t start_month) {
  return util::floor_div(util::sat_sub(month_index(year, month) + 1, start_month), kMonthsPerYear);
}

// One piece of a birthday as a signed integer, with an optional leading "+". The digits are
// tested by hand, because the window face changes the locale that std::isdigit reads.
std::optional<std::int64_t> read_integer(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  for (const char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

std::string month_text(std::int32_t year, std::uint32_t month) {
  std::string text = db::date_str(year, month, 1);
  text.resize(text.size() - 3);  // the day's "-01"
  return text;
}

// Where the report month lies among the day numbers, when it is a real month.
struct ReportDays {
  std::int64_t first = 0;
  std::int64_t last = 0;
};

std::optional<ReportDays> report_days(std::int32_t year, std::uint32_t month) {
  if (!valid_month(month)) return std::nullopt;
  const auto range = totals::Range::of_months(year, month, year, month);
  return ReportDays{range.from, range.to};
}

Finding make(std::string_view sev, std::string_view k, std::int64_t staff_id, std::optional<std::int64_t> count,
             std::optional<std::int64_t> count2) {
  Finding f = Finding::make(sev, k);
  f.staff_id = staff_id;
  f.count = count;
  f.count2 = count2;
  return f;
}

class Checker {
 public:
  Checker(const LegalCheckInput& input, const LegalSettings& settings)
      : input_(input), settings_(settings), days_(report_days(input.year, input.month)) {
    for (const auto& member : input.staff) birthdays_.try_emplace(member.id, &member.birthday);
  }

  LegalReport run() {
    LegalReport report;
    day_checks(report.findings);
    week_checks(report.findings);
    const auto month_totals = totals::months(input_.day_works, settings_, input_.from, input_.to);
    for (const auto& member : input_.staff) member_checks(member.id, month_totals, report);
    std::stable_sort(report.findings.begin(), report.findings.end(), [](const Finding& a, const Finding& b) {
      return sort_key(a) < sort_key(b);
    });
    report.flex_skipped = settings_.flex_work;
    report.no36 = !settings_.has36;
    return report;
  }

 private:
  static std::tuple<int, std::int64_t, std::string_view> sort_key(const Finding& f) {
    const int rank = f.severity == severity::over ? 0 : f.severity == severity::check ? 1 : 2;
    return {rank, f.staff_id.value_or(0), f.date ? std::string_view(*f.date) : std::string_view()};
  }

  std::optional<std::int64_t> age(std::int64_t staff_id, std::int32_t year, std::uint32_t month,
                                  std::uint32_t day) const {
    const auto it = birthdays_.find(staff_id);
    if (it == birthdays_.end()) return std::nullopt;
    return age_on(*it->second, year, month, day);
  }

  // The age when the member is a minor on that date, else none.
  std::optional<std::int64_t> minor(std::int64_t staff_id, std::int32_t year, std::uint32_t month,
                                    std::uint32_t day) const {
    const auto years = age(staff_id, year, month, day);
    if (years && *years < settings_.minor_age) return years;
    return std::nullopt;
  }

  // The zero-based day of a day number inside the report month.
  std::optional<std::uint32_t> day_index(std::int64_t day_number) const {
    if (!days_ || day_number < days_->first || day_number > days_->last) return std::nullopt;
    return static_cast<std::uint32_t>(day_number - days_->first);
  }

  void day_checks(std::vector<Finding>& out) const {
    for (const auto& work : totals::to_day_works(input_.records, settings_)) {
      if (work.work_min <= 0) continue;
      // A date that reads with a day past the month's end (or day 0) lies in another month.
      std::optional<std::uint32_t> index;
      if (work.year == input_.year && work.month == input_.month && work.day >= 1 &&
          work.day <= db::days_in_month(work.year, work.month)) {
        index = work.day - 1;
      }
      const auto add = [&](Finding f) { out.push_back(f.on(work.date, index)); };

      if (!settings_.flex_work && !work.legal_holiday && work.work_min > settings_.daily_limit_min) {
        add(make(severity::over, kind::legal_daily_over, work.staff_id, work.work_min, settings_.daily_limit_min));
      }
      std::int64_t need = 0;
      if (work.work_min > settings_.break_th2_min) {
        need = settings_.break_need2_min;
      } else if (work.work_min > settings_.break_th1_min) {
        need = settings_.break_need1_min;
      }
      if (need >= 1 && work.break_min < need) {
        add(make(severity::over, kind::legal_break_short, work.staff_id, work.break_min, need));
      }
      const auto years = minor(work.staff_id, work.year, work.month, work.day);
      if (!years) continue;
      if (work.night_min > 0) {
        add(make(severity::check, kind::legal_minor_night, work.staff_id, *years, settings_.minor_age));
      }
      // A minor's daily limit holds under a variable working-hours system and on the holiday too.
      if (work.work_min > settings_.daily_limit_min) {
        add(make(severity::check, kind::legal_minor_daily_over, work.staff_id, *years, settings_.minor_age));
      }
      if (work.legal_holiday) {
        add(make(severity::check, kind::legal_minor_holiday_work, work.staff_id, *years, settings_.minor_age));
      }
    }
  }

  void week_checks(std::vector<Finding>& out) const {
    if (!days_) return;
    for (const auto& week : totals::weeks(input_.day_works, settings_, input_.from, input_.to)) {
      // Only whole weeks can be judged, and only those that touch the report month are its own.
      if (week.days_in_range != kDaysPerWeek) continue;
      const std::int64_t first = totals::week_first_day(week.week, settings_.week_start);
      if (first + kDaysPerWeek - 1 < days_->first || first > days_->last) continue;
      const std::string& date = week.dates[0];
      const auto index = day_index(first);
      const auto add = [&](Finding f) { out.push_back(f.on(date, index)); };

      const bool weekly_over = !settings_.flex_work && week.weekly_over_min > 0;
      if (weekly_over) {
        add(make(severity::over, kind::legal_weekly_over, week.staff_id, week.work_min, settings_.weekly_limit_min));
      }
      const std::int64_t rest_days = kDaysPerWeek - week.worked_days;
      if (rest_days < settings_.holiday_per_week) {
        add(make(severity::over, kind::legal_no_holiday, week.staff_id, rest_days, settings_.holiday_per_week));
      }
      if (weekly_over) {
        const auto start = db::civil_from_days(first);
        if (const auto years = minor(week.staff_id, start.year, start.month, start.day)) {
          add(make(severity::check, kind::legal_minor_weekly_over, week.staff_id, *years, settings_.minor_age));
        }
      }
    }
  }

  // The member's entry of a month among the earlier months: the first in list order.
  const totals::MonthTotal* previous(std::int64_t staff_id, const db::YearMonth& ym) const {
    for (const auto& total : input_.previous_months) {
      if (total.staff_id == staff_id && total.year == ym.year && total.month == ym.month) return &total;
    }
    return nullptr;
  }

  void member_checks(std::int64_t staff_id, const std::vector<totals::MonthTotal>& month_totals,
                     LegalReport& report) const {
    totals::MonthTotal own;
    own.staff_id = staff_id;
    own.year = input_.year;
    own.month = input_.month;
    for (const auto& total : month_totals) {
      if (total.staff_id == staff_id && total.year == input_.year && total.month == input_.month) {
        own = total;
        break;
      }
    }
    const std::int64_t ot = own.overtime_min;
    const std::int64_t hol = own.holiday_work_min;
    const std::int64_t total = util::sat_add(ot, hol);
    auto& out = report.findings;
    const auto add = [&](std::string_view sev, std::string_view k, std::optional<std::int64_t> count,
                         std::optional<std::int64_t> count2) { out.push_back(make(sev, k, staff_id, count, count2)); };

    // The month.
    const std::int64_t month_limit = settings_.ot_month_limit_min;
    if (settings_.has36) {
      if (ot > month_limit) {
        add(severity::over, kind::legal_ot_month_over, ot, month_limit);
      } else if (month_limit > 0 && ot < month_limit && near(ot, month_limit)) {
        add(severity::watch, kind::legal_ot_month_near, ot, month_limit);
      }
    } else if (ot >= 1) {
      add(severity::over, kind::legal_no_36, ot, std::nullopt);
    }
    if (ot > settings_.ot_over_threshold_min) {
      add(severity::watch, kind::legal_ot_month_60, ot, settings_.ot_over_threshold_min);
    }
    const std::int64_t total_limit = settings_.total_month_limit_min;
    if (total >= total_limit) {
      add(severity::over, kind::legal_total_month_over, total, total_limit);
    } else if (total_limit >= 1 && near(total, total_limit)) {
      add(severity::watch, kind::legal_total_month_near, total, total_limit);
    }

    // The agreement year up to the month. The earlier months never hold the report month
    // itself; should a caller pass it anyway, it is not counted twice.
    const std::int64_t this_year = agreement_year(input_.year, input_.month, settings_.ot_year_start_month);
    const std::int64_t this_index = month_index(input_.year, input_.month);
    std::int64_t year_ot = ot;
    std::int64_t over_count = ot > month_limit ? 1 : 0;
    for (const auto& earlier : input_.previous_months) {
      if (earlier.staff_id != staff_id || month_index(earlier.year, earlier.month) >= this_index) continue;
      if (agreement_year(earlier.year, earlier.month, settings_.ot_year_start_month) != this_year) continue;
      year_ot = util::sat_add(year_ot, earlier.overtime_min);
      if (earlier.overtime_min > month_limit) ++over_count;
    }
    if (settings_.has36) {
      const std::int64_t year_limit =
          settings_.special_clause ? settings_.ot_year_special_min : settings_.ot_year_limit_min;
      if (year_ot > year_limit) {
        add(severity::over, kind::legal_ot_year_over, year_ot, year_limit);
      } else if (year_limit > 0 && year_ot < year_limit && near(year_ot, year_limit)) {
        add(severity::watch, kind::legal_ot_year_near, year_ot, year_limit);
      }
      if (settings_.special_clause) {
        const std::int64_t allowed = settings_.ot_month_over_count;
        if (over_count > allowed) {
          add(severity::over, kind::legal_ot_over_count, over_count, allowed);
        } else if (over_count == allowed) {
          add(severity::watch, kind::legal_ot_over_count_near, allowed, allowed);
        }
      }
    }

    // The averages over 2 months and more. A window needs an entry for every month, so the
    // first missing month ends the walk: that bounds the loop by the months given, whatever
    // length the unchecked setting asks for.
    if (settings_.total_avg_months >= 2) {
      std::int64_t sum = total;
      std::vector<std::string> span{month_text(input_.year, input_.month)};
      std::optional<std::pair<std::int64_t, std::int64_t>> largest;  // (avg, n)
      for (std::uint64_t n = 2; n <= settings_.total_avg_months; ++n) {
        const auto ym = month_of_index(util::sat_sub(this_index, static_cast<std::int64_t>(n - 1)));
        const totals::MonthTotal* entry = ym ? previous(staff_id, *ym) : nullptr;
        if (entry == nullptr) break;
        sum = util::sat_add(sum, util::sat_add(entry->overtime_min, entry->holiday_work_min));
        span.push_back(month_text(ym->year, ym->month));
        const auto months = static_cast<std::int64_t>(n);
        const std::int64_t avg = sum / months;
        report.avg_detail.push_back(AvgDetail{staff_id, months, avg, span});
        if (!largest || avg > largest->first) largest = std::pair{avg, months};
      }
      if (largest) {
        const std::int64_t avg_limit = settings_.total_avg_limit_min;
        std::optional<Finding> f;
        if (largest->first > avg_limit) {
          f = make(severity::over, kind::legal_avg_over, staff_id, largest->first, avg_limit);
        } else if (avg_limit > 0 && largest->first < avg_limit && near(largest->first, avg_limit)) {
          f = make(severity::watch, kind::legal_avg_near, staff_id, largest->first, avg_limit);
        }
        if (f) {
          f->months = largest->second;
          out.push_back(*f);
        }
      }
    }

    report.month.push_back(MonthLine{
        .staff_id = staff_id,
        .overtime_min = ot,
        .holiday_work_min = hol,
        .total_min = total,
        .work_min = own.work_min,
        .days = own.days,
        .year_overtime_min = year_ot,
        .over_count = over_count,
    });
  }

  const LegalCheckInput& input_;
  const LegalSettings& settings_;
  std::optional<ReportDays> days_;
  std::map<std::int64_t, const std::optional<std::string>*> birthdays_;  // the first member of each id
};

}  // namespace

std::optional<std::int64_t> age_on(const std::optional<std::string>& birthday, std::int32_t year,
                                   std::uint32_t month, std::uint32_t day) {
  if (!birthday) return std::nullopt;
  std::vector<std::int64_t> numbers;
  std::string_view rest = *birthday;
  while (true) {
    const std::size_t hyphen = rest.find('-');
    if (const auto n = read_integer(rest.substr(0, hyphen))) numbers.push_back(*n);
    if (hyphen == std::string_view::npos) break;
    rest.remove_prefix(hyphen + 1);
  }
  if (numbers.size() != 3) return std::nullopt;
  std::int64_t years = util::sat_sub(year, numbers[0]);
  if (std::pair<std::int64_t, std::int64_t>{month, day} < std::pair{numbers[1], numbers[2]}) {
    years = util::sat_sub(years, 1);
  }
  if (years < 0 || years >= kOldestAge) return std::nullopt;
  return years;
}

LegalReport run(const LegalCheckInput& input, const LegalSettings& settings) {
  return Checker(input, settings).run();
}

std::int64_t months_back(std::uint32_t month, const LegalSettings& settings) {
  // Both settings are unsigned and unchecked: the averaging length is bounded before anything
  // is subtracted from it, and the months past in the agreement year are taken modulo 12, so
  // that a start month outside 1..12 names the same month as its remainder does.
  const auto avg_months =
      static_cast<std::int64_t>(std::min<std::uint64_t>(settings.total_avg_months, max_months_read));
  const std::int64_t past_in_year = util::floor_mod(
      static_cast<std::int64_t>(month) - static_cast<std::int64_t>(settings.ot_year_start_month), kMonthsPerYear);
  const std::int64_t back = std::max({avg_months - 1, past_in_year, std::int64_t{0}});
  // The report month and the month after it are always read.
  return std::min(back, max_months_read - 2);
}

std::vector<db::YearMonth> months_read(std::int32_t year, std::uint32_t month, const LegalSettings& settings) {
  if (!valid_month(month)) return {};
  const std::int64_t report = month_index(year, month);
  const std::int64_t first = report - months_back(month, settings);
  std::vector<db::YearMonth> out;
  for (std::int64_t index = first; index <= report + 1; ++index) {
    const auto ym = month_of_index(index);
    if (!ym) return {};
    out.push_back(*ym);
  }
  return out;
}

Result<LegalCheckInput> assemble(std::int32_t year, std::uint32_t month, const LegalSettings& settings,
                                 std::vector<db::Staff> staff, const RecordsOf& records_of) {
  LegalCheckInput input;
  input.staff = std::move(staff);
  input.year = year;
  input.month = month;
  const auto months = months_read(year, month, settings);
  if (months.empty()) {
    // Nothing read: an empty range, so that no week counts as whole.
    input.from = 1;
    input.to = 0;
    return input;
  }
  for (const auto& ym : months) {
    auto records = records_of(ym);
    if (!records) return std::unexpected(std::move(records.error()));
    auto works = totals::to_day_works(*records, settings);
    input.day_works.insert(input.day_works.end(), std::make_move_iterator(works.begin()),
                           std::make_move_iterator(works.end()));
    if (ym.year == year && ym.month == month) input.records = std::move(*records);
  }
  const auto range = totals::Range::of_months(months.front().year, months.front().month, months.back().year,
                                              months.back().month);
  input.from = range.from;
  input.to = range.to;
  for (auto& total : totals::months(input.day_works, settings, input.from, input.to)) {
    if (total.year == year && total.month == month) continue;
    input.previous_months.push_back(std::move(total));
  }
  return input;
}

}  // namespace legal::check
