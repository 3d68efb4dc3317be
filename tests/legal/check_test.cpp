/*
 * Checks the working-time report on made-up records: its findings, the figures per month, the
 * averages over several months and the choice of months to read. Two ways lead into
 * legal::check::run. report_of goes through legal::check::assemble, which asks a callback for the
 * records of one month after another, while june_with fills the input by hand so that earlier
 * months can be bare totals. Limits are mostly tried at the last value that passes and the first
 * that does not. Much of the arithmetic rests on LegalSettings defaults, such as 480 minutes a day
 * and 2400 a week.
 */
#include "legal/check.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/dates.hpp"
#include "util/json.hpp"

namespace legal_check_test {

using db::Staff;
using db::YearMonth;
using db::cost::WorkRecord;
using db::legal::LegalSettings;
using diagnose::Finding;
using legal::check::LegalCheckInput;
using legal::check::LegalReport;
using legal::totals::MonthTotal;
namespace kind = diagnose::kind;

// Worked minutes do not include the break. The default break of 60 meets the highest need used
// here, so a test must pass a shorter one to get a break finding.
WorkRecord rec(std::int64_t staff, std::string date, std::int64_t work_min, std::int64_t break_min = 60,
               std::int64_t night_min = 0) {
  WorkRecord r;
  r.staff_id = staff;
  r.date = std::move(date);
  r.work_min = work_min;
  r.break_min = break_min;
  r.night_min = night_min;
  return r;
}

Staff member(std::int64_t id, std::optional<std::string> birthday = std::nullopt) {
  Staff s;
  s.id = id;
  s.birthday = std::move(birthday);
  return s;
}

MonthTotal entry(std::int64_t staff, std::int32_t year, std::uint32_t month, std::int64_t ot, std::int64_t hol = 0) {
  return MonthTotal{.staff_id = staff, .overtime_min = ot, .holiday_work_min = hol, .year = year, .month = month};
}

// The report the store would make: every month read is served from `records` by the dates.
LegalReport report_of(std::int32_t year, std::uint32_t month, const std::vector<WorkRecord>& records,
                      const LegalSettings& s, std::vector<Staff> staff = {member(1)}) {
  const auto input = legal::check::assemble(year, month, s, std::move(staff), [&](YearMonth ym) {
    const auto [first, last] = db::month_range(ym.year, ym.month);
    std::vector<WorkRecord> out;
    for (const auto& r : records) {
      // Comparing dates as text gives calendar order because year, month and day are zero-padded
      // and stand in that order.
      if (r.date >= first && r.date <= last) out.push_back(r);
    }
    return Result<std::vector<WorkRecord>>(out);
  });
  EXPECT_TRUE(input.has_value());
  return legal::check::run(*input, s);
}

// A report month of June 2026 whose earlier months are given as they are.
LegalReport june_with(const std::vector<WorkRecord>& records, std::vector<MonthTotal> previous, const LegalSettings& s,
                      std::vector<Staff> staff = {member(1)}) {
  LegalCheckInput input;
  input.staff = std::move(staff);
  input.records = records;
  input.day_works = legal::totals::to_day_works(records, s);
  input.previous_months = std::move(previous);
  // The days span June and July. May and earlier exist just as the totals in `previous`, which
  // need no records behind them, so a test can state any overtime directly.
  const auto range = legal::totals::Range::of_months(2026, 6, 2026, 7);
  input.from = range.from;
  input.to = range.to;
  input.year = 2026;
  input.month = 6;
  return legal::check::run(input, s);
}

std::vector<Finding> of_kind(const LegalReport& r, std::string_view k) {
  std::vector<Finding> out;
  for (const auto& f : r.findings) {
    if (f.kind == k) out.push_back(f);
  }
  return out;
}

std::vector<std::string> kinds(const LegalReport& r) {
  std::vector<std::string> out;
  for (const auto& f : r.findings) out.push_back(f.kind);
  return out;
}

// One day of June 2026 (a Wednesday) whose daily overtime is `ot`, well clear of the weekly limit.
std::vector<WorkRecord> overtime_day(std::int64_t ot) { return {rec(1, "2026-06-10", 480 + ot)}; }

TEST(LegalCheck, OvertimeWithoutAgreementIsReportedAlone) {
  const auto r = report_of(2026, 6, overtime_day(30), LegalSettings{});
  // Without the agreement any overtime is a finding, so 30 minutes are enough. count holds those
  // minutes, and count2 stays empty because there is no limit to set them against. The finding
  // concerns the whole month, hence neither date nor day.
  const auto found = of_kind(r, kind::legal_no_36);
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].severity, "over");
  EXPECT_EQ(found[0].staff_id, 1);
  EXPECT_EQ(found[0].count, 30);
  EXPECT_EQ(found[0].count2, std::nullopt);
  EXPECT_EQ(found[0].date, std::nullopt);
  EXPECT_EQ(found[0].day, std::nullopt);
  EXPECT_TRUE(of_kind(r, kind::legal_ot_month_over).empty());
  EXPECT_TRUE(of_kind(r, kind::legal_ot_month_near).empty());
  EXPECT_TRUE(r.no36);
  EXPECT_FALSE(r.flex_skipped);

  LegalSettings with36;
  with36.has36 = true;
  EXPECT_TRUE(of_kind(report_of(2026, 6, overtime_day(30), with36), kind::legal_no_36).empty());
}

// The overtime limit is broken above 2700, the total limit already at 6000. Near begins at 90 per
// cent, 2430 and 5400, and ends below the limit, so exactly 2700 is neither near nor over. The
// mark at 3600 is reported beside the month finding, not in its place.
TEST(LegalCheck, MonthlyLimitsAndTheirNinetyPerCent) {
  struct Case {
    std::int64_t ot;
    std::int64_t hol;
    std::vector<std::string> want;  // month-level kinds, in the order raised
  };
  // Defaults with the agreement: month 2700, over-60 threshold 3600, total 6000.
  const std::vector<Case> cases = {
      {2701, 0, {"legal_ot_month_over"}},
      {2700, 0, {}},
      {2430, 0, {"legal_ot_month_near"}},
      {2429, 0, {}},
      {3601, 0, {"legal_ot_month_over", "legal_ot_month_60"}},
      {3600, 0, {"legal_ot_month_over"}},
      {0, 6000, {"legal_total_month_over"}},
      {0, 5999, {"legal_total_month_near"}},
      {0, 5400, {"legal_total_month_near"}},
      {0, 5399, {}},
      {2430, 2970, {"legal_ot_month_near", "legal_total_month_near"}},
  };
  LegalSettings s;
  s.has36 = true;
  s.legal_holiday_weekday = 0;
  s.daily_limit_min = 100'000;  // the overtime comes from the week, so no day finding interferes
  // With a weekly limit of 0 each minute outside the holiday is overtime, so a row's `ot` can
  // serve as the worked minutes unchanged.
  s.weekly_limit_min = 0;
  s.break_th1_min = s.break_th2_min = 100'000;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ot " << c.ot << " hol " << c.hol);
    std::vector<WorkRecord> records;
    if (c.ot > 0) records.push_back(rec(1, "2026-06-10", c.ot));
    if (c.hol > 0) records.push_back(rec(1, "2026-06-14", c.hol));  // a Sunday
    const auto r = report_of(2026, 6, records, s);
    std::vector<std::string> month_kinds;
    for (const auto& f : r.findings) {
      // Findings about the month carry no date, which tells them apart from those about a day or a
      // week.
      if (!f.date) month_kinds.push_back(f.kind);
    }
    EXPECT_EQ(month_kinds, c.want);
    ASSERT_EQ(r.month.size(), 1U);
    EXPECT_EQ(r.month[0].overtime_min, c.ot);
    EXPECT_EQ(r.month[0].holiday_work_min, c.hol);
    EXPECT_EQ(r.month[0].total_min, c.ot + c.hol);
  }
  // The figures of each month-level kind.
  const auto over = of_kind(report_of(2026, 6, {rec(1, "2026-06-10", 3601)}, s), kind::legal_ot_month_60);
  ASSERT_EQ(over.size(), 1U);
  // Passing 3600 is something to watch, not a broken limit; that is legal_ot_month_over, raised
  // for the same minutes.
  EXPECT_EQ(over[0].severity, "watch");
  EXPECT_EQ(over[0].count, 3601);
  EXPECT_EQ(over[0].count2, 3600);
  const auto total = of_kind(report_of(2026, 6, {rec(1, "2026-06-14", 5400)}, s), kind::legal_total_month_near);
  ASSERT_EQ(total.size(), 1U);
  EXPECT_EQ(total[0].severity, "watch");
  EXPECT_EQ(total[0].count, 5400);
  EXPECT_EQ(total[0].count2, 6000);
}

// Both break needs begin above their threshold: more than 360 minutes ask for 45, more than 480
// for 60. At 481 the larger need replaces the smaller, so the 45 that were enough at 480 are now
// short. The daily limit breaks at the same minute, which is why 481 with a full break still
// raises legal_daily_over.
TEST(LegalCheck, DayChecks) {
  struct Case {
    std::int64_t work;
    std::int64_t brk;
    std::vector<std::string> want;
    std::optional<std::int64_t> need;  // count2 of a short break
  };
  const std::vector<Case> cases = {
      {420, 40, {"legal_break_short"}, 45},
      {420, 45, {}, std::nullopt},
      {360, 0, {}, std::nullopt},  // 360 is not above 360
      {361, 44, {"legal_break_short"}, 45},
      {480, 45, {}, std::nullopt},  // 480 is not above 480: the first need still holds
      {481, 45, {"legal_daily_over", "legal_break_short"}, 60},
      {481, 60, {"legal_daily_over"}, std::nullopt},
      {0, 0, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.work << " min, break " << c.brk);
    LegalSettings s;
    s.has36 = true;  // keeps the month's own findings out of the list
    const auto r = report_of(2026, 6, {rec(1, "2026-06-10", c.work, c.brk)}, s);
    std::vector<std::string> day_kinds;
    for (const auto& f : r.findings) {
      if (!f.date) continue;
      day_kinds.push_back(f.kind);
      EXPECT_EQ(f.date, "2026-06-10");
      EXPECT_EQ(f.day, 9U);
      EXPECT_EQ(f.staff_id, 1);
    }
    EXPECT_EQ(day_kinds, c.want);
    const auto breaks = of_kind(r, kind::legal_break_short);
    if (c.need) {
      ASSERT_EQ(breaks.size(), 1U);
      EXPECT_EQ(breaks[0].count, c.brk);
      EXPECT_EQ(breaks[0].count2, *c.need);
    }
  }
  const auto daily = of_kind(report_of(2026, 6, {rec(1, "2026-06-01", 481)}, LegalSettings{}), kind::legal_daily_over);
  ASSERT_EQ(daily.size(), 1U);
  EXPECT_EQ(daily[0].day, 0U);  // the 1st is day 0, present
  EXPECT_EQ(daily[0].count, 481);
  EXPECT_EQ(daily[0].count2, 480);
}

TEST(LegalCheck, NoDailyOverOnTheStatutoryHolidayOrUnderFlexWork) {
  LegalSettings holiday;
  // Makes Sunday the statutory holiday. Work on it is counted apart from overtime, so 600 minutes
  // on the 14th break no daily limit.
  holiday.legal_holiday_weekday = 0;
  EXPECT_TRUE(of_kind(report_of(2026, 6, {rec(1, "2026-06-14", 600)}, holiday), kind::legal_daily_over).empty());

  // Under a variable working-hours system the overtime tests go, the rest stays.
  LegalSettings flex;
  flex.flex_work = true;
  flex.legal_holiday_weekday = 0;
  std::vector<WorkRecord> records;
  // 8 to 13 June with half the break that 600 minutes need; together with Sunday the 7th the week
  // has no rest day.
  for (int d = 1; d <= 6; ++d) records.push_back(rec(1, db::date_str(2026, 6, 7 + d), 600, 30));
  // 5400 is 90 per cent of the total limit of 6000, so holiday work alone reaches
  // legal_total_month_near while overtime stays 0.
  records.push_back(rec(1, "2026-06-07", 5400, 0));  // the Sunday before, all holiday work
  // Born in 2010, the member is 16, so the checks for minors run too. The weekly one goes with the
  // overtime tests; the daily and holiday ones stay.
  const auto r = report_of(2026, 6, records, flex, {member(1, "2010-01-01")});
  EXPECT_TRUE(r.flex_skipped);
  for (const auto k : {kind::legal_daily_over, kind::legal_weekly_over, kind::legal_minor_weekly_over,
                       kind::legal_no_36, kind::legal_ot_month_60}) {
    EXPECT_TRUE(of_kind(r, k).empty()) << k;
  }
  EXPECT_EQ(r.month[0].overtime_min, 0);
  EXPECT_EQ(of_kind(r, kind::legal_break_short).size(), 7U);
  EXPECT_EQ(of_kind(r, kind::legal_minor_daily_over).size(), 7U);
  EXPECT_EQ(of_kind(r, kind::legal_minor_holiday_work).size(), 1U);
  EXPECT_EQ(of_kind(r, kind::legal_total_month_near).size(), 1U);
  EXPECT_EQ(of_kind(r, kind::legal_no_holiday).size(), 1U);  // June 7 to 13 all worked
}

// The birthday is split at its hyphens, pieces that are not numbers are dropped, and exactly three
// numbers must remain. So "2008-06-15-x" still reads as a date, "2008-6-x" has one number too few
// and "2008-06-15-1" one too many. Ages from 0 to 129 are given; anything outside that range
// counts as unknown.
TEST(LegalCheck, AgeFromTheBirthday) {
  struct Case {
    std::optional<std::string> birthday;
    std::string date;
    std::optional<std::int64_t> want;
  };
  const std::vector<Case> cases = {
      {"2008-06-15", "2026-06-14", 17},
      {"2008-06-15", "2026-06-15", 18},  // the new age on the birthday itself
      {"2008-06-15", "2026-07-01", 18},
      {"2008-6-15", "2026-06-14", 17},
      {"+2008-06-15", "2026-06-14", 17},
      {"-2008-06-15", "2026-06-14", 17},  // the empty piece is dropped
      {"2008-06-15-x", "2026-06-14", 17},
      {"2008", "2026-06-14", std::nullopt},
      {"2008-6-x", "2026-06-14", std::nullopt},
      {"2008-06-15-1", "2026-06-14", std::nullopt},
      {"", "2026-06-14", std::nullopt},
      {std::nullopt, "2026-06-14", std::nullopt},
      {"2026-06-15", "2026-06-14", std::nullopt},  // below 0
      {"2026-06-14", "2026-06-14", 0},
      {"1896-06-14", "2026-06-14", std::nullopt},  // 130
      {"1896-06-15", "2026-06-14", 129},
      {"-9223372036854775807-1-1", "2026-06-14", std::nullopt},
      {"99999999999999999999-1-1", "2026-06-14", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.birthday.value_or("(none)") + " on " + c.date);
    const auto d = *db::parse_date(c.date);
    EXPECT_EQ(legal::check::age_on(c.birthday, d.year, d.month, d.day), c.want);
  }
}

// Age is taken on the day worked, not once for the month, so the birthday on the 15th ends the
// findings halfway. The same 490 minutes with 30 at night raise two findings on the 13th and none
// on the 15th.
TEST(LegalCheck, MinorsByTheirAgeOnEachDay) {
  LegalSettings s;
  s.has36 = true;
  s.legal_holiday_weekday = 0;
  const std::vector<WorkRecord> records = {
      rec(1, "2026-06-13", 490, 60, 30),  // Saturday, 17: night and over the day
      rec(1, "2026-06-14", 300, 0, 0),    // Sunday, still 17: holiday work
      rec(1, "2026-06-15", 490, 60, 30),  // Monday, 18: nothing for a minor
      rec(2, "2026-06-13", 490, 60, 30),  // someone without a birthday
  };
  const auto r = report_of(2026, 6, records, s, {member(1, "2008-06-15"), member(2)});
  std::vector<std::string> minor;
  for (const auto& f : r.findings) {
    if (f.severity != "check") continue;
    minor.push_back(f.kind + " " + f.date.value_or(""));
    EXPECT_EQ(f.staff_id, 1);
    // These findings carry ages, not minutes: the age on that day and the age at which the rules
    // for minors end.
    EXPECT_EQ(f.count, 17);
    EXPECT_EQ(f.count2, 18);
  }
  EXPECT_EQ(minor, (std::vector<std::string>{"legal_minor_night 2026-06-13", "legal_minor_daily_over 2026-06-13",
                                             "legal_minor_holiday_work 2026-06-14"}));
  // A day without worked minutes raises nothing, not even for a minor.
  const auto idle = report_of(2026, 6, {rec(1, "2026-06-14", 0, 0, 30)}, s, {member(1, "2010-01-01")});
  EXPECT_TRUE(idle.findings.empty());
}

TEST(LegalCheck, WeeksAndTheirRestDays) {
  LegalSettings s;
  s.has36 = true;
  // Sunday 7 to Saturday 13 June: all seven days worked, 480 each.
  std::vector<WorkRecord> records;
  // No day passes 480, so the week is judged by its sum alone: 7 × 480 = 3360 against 2400.
  for (int d = 7; d <= 13; ++d) records.push_back(rec(1, db::date_str(2026, 6, d), 480));
  const auto r = report_of(2026, 6, records, s, {member(1, "2009-06-01")});
  const auto rest = of_kind(r, kind::legal_no_holiday);
  ASSERT_EQ(rest.size(), 1U);
  EXPECT_EQ(rest[0].date, "2026-06-07");
  EXPECT_EQ(rest[0].day, 6U);
  // count is the number of rest days found, count2 the number the week needs.
  EXPECT_EQ(rest[0].count, 0);
  EXPECT_EQ(rest[0].count2, 1);
  const auto weekly = of_kind(r, kind::legal_weekly_over);
  ASSERT_EQ(weekly.size(), 1U);
  EXPECT_EQ(weekly[0].count, 3360);
  EXPECT_EQ(weekly[0].count2, 2400);
  const auto minor = of_kind(r, kind::legal_minor_weekly_over);
  ASSERT_EQ(minor.size(), 1U);  // 17 on the week's first day
  EXPECT_EQ(minor[0].count, 17);
  EXPECT_EQ(minor[0].date, "2026-06-07");

  // Six days leave the one rest day the week needs; two are asked for, one is missing.
  records.pop_back();
  EXPECT_TRUE(of_kind(report_of(2026, 6, records, s), kind::legal_no_holiday).empty());
  s.holiday_per_week = 2;
  const auto two = of_kind(report_of(2026, 6, records, s), kind::legal_no_holiday);
  ASSERT_EQ(two.size(), 1U);
  EXPECT_EQ(two[0].count, 1);
  EXPECT_EQ(two[0].count2, 2);
}

TEST(LegalCheck, WeeksAtTheMonthsEdges) {
  // Sunday 31 May to Saturday 6 June, and Sunday 28 June to Saturday 4 July, seven days each.
  std::vector<WorkRecord> records;
  for (int d = 0; d < 7; ++d) {
    records.push_back(rec(1, db::date_str(2026, d == 0 ? 5 : 6, d == 0 ? 31 : d), 480));
    records.push_back(rec(1, db::date_str(2026, d < 3 ? 6 : 7, d < 3 ? 28 + d : d - 2), 480));
  }
  LegalSettings s;
  s.has36 = true;
  const auto r = report_of(2026, 6, records, s);  // May is read: five months back
  const auto rest = of_kind(r, kind::legal_no_holiday);
  ASSERT_EQ(rest.size(), 2U);
  EXPECT_EQ(rest[0].date, "2026-05-31");
  // A week is reported under its first day. That Sunday lies in May, so the finding has a date but
  // no day index within June.
  EXPECT_EQ(rest[0].day, std::nullopt);
  EXPECT_EQ(rest[1].date, "2026-06-28");
  // This week ends on 4 July, so judging it needs the records of the month after the report.
  EXPECT_EQ(rest[1].day, 27U);

  // Nothing before June read: the first week is not whole, so it is not judged.
  s.total_avg_months = 1;
  // Either setting alone could still call for earlier months. One month to average and an
  // agreement year that begins in June leave zero months to look back.
  s.ot_year_start_month = 6;
  const auto alone = of_kind(report_of(2026, 6, records, s), kind::legal_no_holiday);
  ASSERT_EQ(alone.size(), 1U);
  EXPECT_EQ(alone[0].date, "2026-06-28");

  // With weeks from Monday, 28 June is a Monday.
  s.week_start = 1;
  // Counted from Monday, the first run leaves 7 June free and the second 5 July, so neither fills
  // a week.
  const auto monday = of_kind(report_of(2026, 6, records, s), kind::legal_no_holiday);
  EXPECT_TRUE(monday.empty());
}

TEST(LegalCheck, AgreementYear) {
  // March 2027 with the year from April: April 2026 to March 2027 count, March 2026 does not.
  LegalSettings s;
  s.has36 = true;
  std::vector<WorkRecord> records = {rec(1, "2026-03-10", 480 + 5000)};
  for (int m = 4; m <= 12; ++m) records.push_back(rec(1, db::date_str(2026, static_cast<std::uint32_t>(m), 10), 480 + 2000));
  records.push_back(rec(1, "2027-01-13", 480 + 2000));
  records.push_back(rec(1, "2027-02-10", 480 + 2000));
  records.push_back(rec(1, "2027-03-10", 480 + 2000));
  records.push_back(rec(1, "2027-04-07", 480 + 5000));
  auto r = report_of(2027, 3, records, s);
  ASSERT_EQ(r.month.size(), 1U);
  // Twelve months of 2000 each. A year reaching one month too far at either end would add 5000 to
  // this figure.
  EXPECT_EQ(r.month[0].year_overtime_min, 24000);
  EXPECT_EQ(r.month[0].over_count, 0);
  const auto year = of_kind(r, kind::legal_ot_year_over);
  ASSERT_EQ(year.size(), 1U);
  EXPECT_EQ(year[0].count, 24000);
  EXPECT_EQ(year[0].count2, 21600);
  EXPECT_EQ(year[0].date, std::nullopt);

  // The special clause raises the yearly limit and counts the months over 2700.
  s.special_clause = true;
  r = report_of(2027, 3, records, s);
  // The limit is now 43200, and 24000 lies below 90 per cent of it, 38880.
  EXPECT_TRUE(of_kind(r, kind::legal_ot_year_over).empty());
  EXPECT_TRUE(of_kind(r, kind::legal_ot_year_near).empty());
}

// The yearly limit is 21600, or 43200 with the special clause. Over begins one minute above it and
// near at 90 per cent, 19440 or 38880, while the limit itself is neither.
TEST(LegalCheck, YearLimitNearAndOver) {
  struct Case {
    bool special;
    std::int64_t year_ot;
    std::string_view want;  // empty: none
  };
  const std::vector<Case> cases = {
      {false, 21601, kind::legal_ot_year_over}, {false, 21600, ""}, {false, 19440, kind::legal_ot_year_near},
      {false, 19439, ""},                       {true, 43201, kind::legal_ot_year_over}, {true, 38880, kind::legal_ot_year_near},
      {true, 38879, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.special << " " << c.year_ot);
    LegalSettings s;
    s.has36 = true;
    s.special_clause = c.special;
    s.ot_month_over_count = 99;
    // Everything in April and May, June without work.
    const auto r = june_with({}, {entry(1, 2026, 4, c.year_ot - 100), entry(1, 2026, 5, 100), entry(1, 2026, 3, 9999)}, s);
    // March belongs to the previous agreement year, so its 9999 minutes must not appear in this
    // sum.
    EXPECT_EQ(r.month[0].year_overtime_min, c.year_ot);
    std::vector<std::string> year_kinds;
    for (const auto& f : r.findings) {
      if (f.kind == kind::legal_ot_year_over || f.kind == kind::legal_ot_year_near) year_kinds.push_back(f.kind);
    }
    EXPECT_EQ(year_kinds, c.want.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::string(c.want)});
  }
  // Without the agreement the figures are still there, the findings are not.
  const auto r = june_with({}, {entry(1, 2026, 4, 30000), entry(1, 2026, 5, 2701)}, LegalSettings{});
  EXPECT_EQ(r.month[0].year_overtime_min, 32701);
  // 30000 and 2701 both lie above the monthly 2700, so both months count although no agreement is
  // set.
  EXPECT_EQ(r.month[0].over_count, 2);
  EXPECT_TRUE(of_kind(r, kind::legal_ot_year_over).empty());
}

// A month counts as over from 2701 minutes. Six such months are allowed by default: the fifth
// raises nothing, the sixth raises the near finding because none is left, and a count above the
// limit raises the over finding, shown at the end with the limit lowered to 2.
TEST(LegalCheck, MonthsOverTheLimitUnderTheSpecialClause) {
  for (const int over_months : {5, 6}) {
    SCOPED_TRACE(over_months);
    LegalSettings s;
    s.has36 = true;
    s.special_clause = true;
    // A year from January takes in all five earlier months; from April it would take in just two.
    s.ot_year_start_month = 1;
    std::vector<MonthTotal> previous;
    for (int m = 1; m <= 5; ++m) {
      previous.push_back(entry(1, 2026, static_cast<std::uint32_t>(m), m <= over_months ? 2701 : 2700));
    }
    // June itself is the sixth or seventh month over.
    const std::int64_t june = over_months >= 6 ? 2701 : 0;
    const std::vector<WorkRecord> records = {rec(1, "2026-06-10", 480 + june)};
    const auto r = june_with(records, previous, s);
    EXPECT_EQ(r.month[0].over_count, over_months);
    const auto near = of_kind(r, kind::legal_ot_over_count_near);
    const auto over = of_kind(r, kind::legal_ot_over_count);
    if (over_months == 5) {
      EXPECT_TRUE(near.empty());
      EXPECT_TRUE(over.empty());
    } else if (over_months == 6) {
      ASSERT_EQ(near.size(), 1U);
      EXPECT_EQ(near[0].severity, "watch");
      EXPECT_EQ(near[0].count, 6);
      EXPECT_EQ(near[0].count2, 6);
      EXPECT_TRUE(over.empty());
    }
  }
  // One month more than allowed.
  LegalSettings s;
  s.has36 = true;
  s.special_clause = true;
  std::vector<MonthTotal> previous = {entry(1, 2026, 4, 2701), entry(1, 2026, 5, 2701)};
  s.ot_month_over_count = 2;
  const auto r = june_with({rec(1, "2026-06-10", 480 + 2701)}, previous, s);
  const auto over = of_kind(r, kind::legal_ot_over_count);
  ASSERT_EQ(over.size(), 1U);
  EXPECT_EQ(over[0].count, 3);
  EXPECT_EQ(over[0].count2, 2);
}

// Each window begins at June and reaches back, adding overtime and holiday work. April's 9000
// holiday minutes enter with the third month, which makes that window the highest at 3667; longer
// ones dilute it again.
TEST(LegalCheck, AveragesOverTwoToSixMonths) {
  LegalSettings s;
  // June 600 (300 overtime + 300 on the holiday), then back to January.
  s.legal_holiday_weekday = 0;
  const std::vector<WorkRecord> june = {rec(1, "2026-06-10", 480 + 300), rec(1, "2026-06-14", 300)};
  // Two entries are there to be ignored: December lies one month beyond the longest window, and
  // the last belongs to staff 2. Either would visibly change the averages.
  const std::vector<MonthTotal> previous = {entry(1, 2026, 5, 1000, 401), entry(1, 2026, 4, 0, 9000),
                                            entry(1, 2026, 3, 100),       entry(1, 2026, 2, 50),
                                            entry(1, 2026, 1, 50),        entry(1, 2025, 12, 99999),
                                            entry(2, 2026, 5, 77777)};
  auto r = june_with(june, previous, s);
  std::vector<std::int64_t> lengths;
  std::vector<std::int64_t> avgs;
  for (const auto& d : r.avg_detail) {
    EXPECT_EQ(d.staff_id, 1);
    lengths.push_back(d.months);
    avgs.push_back(d.avg_min);
  }
  EXPECT_EQ(lengths, (std::vector<std::int64_t>{2, 3, 4, 5, 6}));
  // 2001/2 truncates to 1000; 11001/3 = 3667; 11101/4 = 2775; 11151/5 = 2230; 11201/6 = 1866.
  EXPECT_EQ(avgs, (std::vector<std::int64_t>{1000, 3667, 2775, 2230, 1866}));
  EXPECT_EQ(r.avg_detail[2].span, (std::vector<std::string>{"2026-06", "2026-05", "2026-04", "2026-03"}));
  const auto near = of_kind(r, kind::legal_avg_near);
  EXPECT_TRUE(near.empty());  // 3667 is below 4320

  // The largest average, with its length, against the limit.
  struct Case {
    std::int64_t limit;
    std::string_view want;
  };
  for (const auto& c : std::vector<Case>{{3666, kind::legal_avg_over},
                                         {3667, ""},
                                         {4074, kind::legal_avg_near},  // 3667 ≥ 3666.6
                                         {4075, ""}}) {
    SCOPED_TRACE(c.limit);
    // An average equal to the limit is neither near nor over. The 90 per cent are compared without
    // rounding: 4074 × 0.9 = 3666.6 lies below 3667, so that is near, but 4075 × 0.9 = 3667.5 does
    // not.
    s.total_avg_limit_min = c.limit;
    r = june_with(june, previous, s);
    std::vector<Finding> found = of_kind(r, kind::legal_avg_over);
    const auto near_found = of_kind(r, kind::legal_avg_near);
    found.insert(found.end(), near_found.begin(), near_found.end());
    if (c.want.empty()) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].kind, c.want);
    EXPECT_EQ(found[0].count, 3667);
    EXPECT_EQ(found[0].count2, c.limit);
    EXPECT_EQ(found[0].months, 3);
    EXPECT_EQ(found[0].date, std::nullopt);
  }
}

TEST(LegalCheck, AveragesStopAtTheFirstMissingMonth) {
  LegalSettings s;
  // No entry for March (three months back): only the windows of 2 and 3 months.
  const std::vector<MonthTotal> previous = {entry(1, 2026, 5, 9600), entry(1, 2026, 4, 0), entry(1, 2026, 2, 99999),
                                            entry(2, 2026, 3, 1)};
  // April's zero is an entry and lets the window grow. March has none for staff 1, so the windows
  // end there, February's 99999 is left out and staff 2's March does not fill the gap.
  auto r = june_with({}, previous, s);
  ASSERT_EQ(r.avg_detail.size(), 2U);
  EXPECT_EQ(r.avg_detail[0].months, 2);
  EXPECT_EQ(r.avg_detail[1].months, 3);
  // June's zeros count: 9600/2 = 4800 is not above the limit nor below it; 3200 for three.
  EXPECT_EQ(r.avg_detail[0].avg_min, 4800);
  EXPECT_TRUE(of_kind(r, kind::legal_avg_over).empty());
  EXPECT_TRUE(of_kind(r, kind::legal_avg_near).empty());
  ASSERT_EQ(r.month.size(), 1U);
  EXPECT_EQ(r.month[0].total_min, 0);

  // A tie keeps the shorter window; averaging off below 2 months.
  r = june_with({}, {entry(1, 2026, 5, 8640), entry(1, 2026, 4, 4320)}, s);
  // (0 + 8640) / 2 and (0 + 8640 + 4320) / 3 are both 4320, exactly 90 per cent of 4800. Two
  // windows qualify, yet one finding is raised per person.
  const auto near = of_kind(r, kind::legal_avg_near);
  ASSERT_EQ(near.size(), 1U);
  EXPECT_EQ(near[0].count, 4320);
  EXPECT_EQ(near[0].months, 2);
  s.total_avg_months = 1;
  EXPECT_TRUE(june_with({}, previous, s).avg_detail.empty());

  // The largest stored length still ends where the months given end.
  s.total_avg_months = std::numeric_limits<std::uint64_t>::max();
  // The stored length must not decide how far the loop runs or how much is reserved. June and the
  // three months given make windows of 2, 3 and 4.
  r = june_with({}, {entry(1, 2026, 5, 1), entry(1, 2026, 4, 1), entry(1, 2026, 3, 1)}, s);
  EXPECT_EQ(r.avg_detail.size(), 3U);
}

TEST(LegalCheck, RetiredMemberWithoutWorkStillHasALine) {
  LegalSettings s;
  s.has36 = true;
  Staff retired = member(2);
  retired.status = "retired";
  // Staff 1 has work in June but no earlier totals, staff 2 the reverse. Both get a month line,
  // but an average needs at least one earlier month, so the two avg_detail entries belong to staff
  // 2.
  const auto r = june_with({rec(1, "2026-06-10", 480)}, {entry(2, 2026, 4, 3000), entry(2, 2026, 5, 100)}, s,
                           {member(1), retired});
  ASSERT_EQ(r.month.size(), 2U);
  // Fields not named here are zero and are compared too, so without June work the line holds
  // nothing but the year's figures. One month, 3000, lies above 2700.
  EXPECT_EQ(r.month[1], (legal::check::MonthLine{.staff_id = 2, .year_overtime_min = 3100, .over_count = 1}));
  EXPECT_EQ(r.month[0].staff_id, 1);
  EXPECT_EQ(r.month[0].work_min, 480);
  EXPECT_EQ(r.month[0].days, 1);
  ASSERT_EQ(r.avg_detail.size(), 2U);
  EXPECT_EQ(r.avg_detail[1].avg_min, 1033);  // (0 + 100 + 3000) / 3
}

TEST(LegalCheck, FindingsSortBySeverityThenStaffThenDate) {
  LegalSettings s;  // no agreement
  const std::vector<WorkRecord> records = {
      rec(2, "2026-06-03", 481, 60, 30),  // daily over (over), minor night + daily (check)
      rec(1, "2026-06-05", 481, 0),       // daily over then break short, one day
      rec(1, "2026-06-02", 420, 0),       // break short
  };
  // The staff list and the records are both out of order, so the expected sequence must come from
  // sorting. Findings without a date stand before dated ones. Two findings of one day keep the
  // order they were raised in: on the 5th daily over precedes break short, which sorting by name
  // would reverse.
  const auto r = report_of(2026, 6, records, s, {member(2, "2010-01-01"), member(1)});
  std::vector<std::string> got;
  for (const auto& f : r.findings) {
    got.push_back(f.severity + " " + std::to_string(f.staff_id.value_or(0)) + " " + f.date.value_or("-") + " " + f.kind);
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     "over 1 - legal_no_36",
                     "over 1 2026-06-02 legal_break_short",
                     "over 1 2026-06-05 legal_daily_over",
                     "over 1 2026-06-05 legal_break_short",
                     "over 2 - legal_no_36",
                     "over 2 2026-06-03 legal_daily_over",
                     "check 2 2026-06-03 legal_minor_night",
                     "check 2 2026-06-03 legal_minor_daily_over",
                 }));
}

TEST(LegalCheck, TheWeekWithoutBreaksOrAgreement) {
  // Monday to Friday of 540 minutes each with no break.
  std::vector<WorkRecord> records;
  // The week holds 5 × 540 = 2700 minutes, above 2400, yet no weekly finding is expected. The 60
  // minutes beyond 480 are already daily overtime each day, and the remaining 5 × 480 = 2400 just
  // reach the weekly limit.
  for (int d = 8; d <= 12; ++d) records.push_back(rec(1, db::date_str(2026, 6, d), 540, 0));
  const auto r = report_of(2026, 6, records, LegalSettings{});
  std::vector<std::string> want = {"legal_no_36"};
  for (int i = 0; i < 5; ++i) {
    want.emplace_back("legal_daily_over");
    want.emplace_back("legal_break_short");
  }
  EXPECT_EQ(kinds(r), want);
  // 5 × 60 minutes of daily overtime, with nothing counted a second time for the week.
  EXPECT_EQ(r.findings[0].count, 300);
  EXPECT_EQ(r.findings[2].count2, 60);
}

// The whole text is compared, so a renamed key, a changed field order or a zero value left out all
// fail here.
TEST(LegalCheck, ReportJsonKeepsItsKeysInOrder) {
  LegalReport r;
  r.month.push_back(legal::check::MonthLine{});
  r.avg_detail.push_back(legal::check::AvgDetail{1, 2, 3, {"2026-06", "2026-05"}});
  EXPECT_EQ(util::json::write_text(r),
            R"({"findings":[],"month":[{"staffId":0,"overtimeMin":0,"holidayWorkMin":0,"totalMin":0,"workMin":0,)"
            R"("days":0,"yearOvertimeMin":0,"overCount":0}],"avgDetail":[{"staffId":1,"months":2,"avgMin":3,)"
            R"("span":["2026-06","2026-05"]}],"flexSkipped":false,"no36":false})");
}

// The answer is the larger of two distances: the averaging length less one, and the months since
// the agreement year began. December with length 2 and a start in April gives max(1, 8) = 8.
// Lengths of 0 and 1 ask for nothing, and very long ones stop at 22. A start outside 1 to 12 wraps
// round: 4,000,000,000 divided by 12 leaves 4.
TEST(LegalReportMonths, HowFarBack) {
  struct Case {
    std::uint32_t month;
    std::uint64_t avg_months;
    std::uint32_t start;
    std::int64_t want;
  };
  constexpr auto kHuge = std::numeric_limits<std::uint64_t>::max();
  const std::vector<Case> cases = {
      {4, 6, 4, 5},   {3, 6, 4, 11}, {5, 6, 4, 5},  {12, 2, 4, 8}, {4, 1, 4, 0}, {4, 0, 4, 0},
      {12, 12, 1, 11}, {12, 1, 0, 0},  // a start of 0 names December
      {3, 2, 16, 11},                  // and 16 names April
      {4, 24, 4, 22}, {4, kHuge, 4, 22}, {4, 6, 4'000'000'000U, 5},  // 4e9 names April
  };
  for (const auto& c : cases) {
    LegalSettings s;
    s.total_avg_months = c.avg_months;
    s.ot_year_start_month = c.start;
    EXPECT_EQ(legal::check::months_back(c.month, s), c.want) << c.month << " " << c.avg_months << " " << c.start;
  }
}

TEST(LegalReportMonths, MonthsRead) {
  LegalSettings s;
  // The list runs from the earliest month looked back to up to the month after the report: 5 + 1 +
  // 1 = 7 for April, and 11 + 1 + 1 = 13 for March.
  auto months = legal::check::months_read(2026, 4, s);
  ASSERT_EQ(months.size(), 7U);
  EXPECT_EQ(months.front(), (YearMonth{2025, 11}));
  EXPECT_EQ(months.back(), (YearMonth{2026, 5}));
  months = legal::check::months_read(2026, 3, s);
  ASSERT_EQ(months.size(), 13U);
  EXPECT_EQ(months.front(), (YearMonth{2025, 4}));
  EXPECT_EQ(months.back(), (YearMonth{2026, 4}));
  s.ot_year_start_month = 12;
  s.total_avg_months = 2;
  EXPECT_EQ(legal::check::months_read(2026, 12, s), (std::vector<YearMonth>{{2026, 11}, {2026, 12}, {2027, 1}}));
  s.total_avg_months = std::numeric_limits<std::uint64_t>::max();
  // 22 months back, the month itself and the next make 24, however large the stored length is.
  EXPECT_EQ(legal::check::months_read(2026, 12, s).size(), 24U);
  EXPECT_TRUE(legal::check::months_read(2026, 0, s).empty());
  EXPECT_TRUE(legal::check::months_read(2026, 13, s).empty());
  // The month after would need a year that does not fit in 32 bits. In the next line the months
  // before January would, at the other end of the range.
  EXPECT_TRUE(legal::check::months_read(std::numeric_limits<std::int32_t>::max(), 12, s).empty());
  EXPECT_TRUE(legal::check::months_read(std::numeric_limits<std::int32_t>::min(), 1, s).empty());
}

TEST(LegalReportMonths, AssembleReadsEveryMonthOnce) {
  LegalSettings s;
  s.total_avg_months = 2;
  s.ot_year_start_month = 6;  // June: one month back, May
  std::vector<YearMonth> asked;
  const auto input = legal::check::assemble(2026, 6, s, {member(7)}, [&](YearMonth ym) {
    asked.push_back(ym);
    const std::string date = db::date_str(ym.year, ym.month, 10);
    // Overtime equals the month's number, 480 + 5 giving 5 for May, so each total shows which
    // month it came from.
    return Result<std::vector<WorkRecord>>(std::vector<WorkRecord>{rec(7, date, 480 + ym.month), rec(7, "bad", 1)});
  });
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ(asked, (std::vector<YearMonth>{{2026, 5}, {2026, 6}, {2026, 7}}));
  // records holds the report month alone, with the unreadable date still in it. day_works spans
  // all three months read, and previous_months leaves out June itself.
  ASSERT_EQ(input->records.size(), 2U);
  EXPECT_EQ(input->records[0].date, "2026-06-10");
  EXPECT_EQ(input->day_works.size(), 3U);  // the unreadable dates are left out
  EXPECT_EQ(input->from, db::days_from_civil({2026, 5, 1}));
  EXPECT_EQ(input->to, db::days_from_civil({2026, 7, 31}));
  ASSERT_EQ(input->previous_months.size(), 2U);
  EXPECT_EQ(input->previous_months[0].month, 5U);
  EXPECT_EQ(input->previous_months[0].overtime_min, 5);
  EXPECT_EQ(input->previous_months[1].month, 7U);  // the month after stays
  ASSERT_EQ(input->staff.size(), 1U);
  EXPECT_EQ(input->staff[0].id, 7);
  EXPECT_EQ(input->year, 2026);
  EXPECT_EQ(input->month, 6U);

  // The first failure ends the assembly with its text; no later month is asked for.
  asked.clear();
  // The return type is written out because the two return statements have different types, from
  // which none could be deduced.
  const auto failed = legal::check::assemble(2026, 6, s, {}, [&](YearMonth ym) -> Result<std::vector<WorkRecord>> {
    asked.push_back(ym);
    if (ym.month == 6) return util::fail("boom");
    return std::vector<WorkRecord>{};
  });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "boom");
  EXPECT_EQ(asked.size(), 2U);

  // A month that is no month reads nothing and judges nothing.
  bool called = false;
  const auto none = legal::check::assemble(2026, 13, s, {member(1)}, [&](YearMonth) {
    called = true;
    return Result<std::vector<WorkRecord>>(std::vector<WorkRecord>{});
  });
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(called);
  // An impossible month leads to an empty report rather than an error, and the member still gets a
  // line in it.
  const auto r = legal::check::run(*none, s);
  EXPECT_TRUE(r.findings.empty());
  ASSERT_EQ(r.month.size(), 1U);
}

}  // namespace legal_check_test
