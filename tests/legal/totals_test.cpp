/*
 * Exercises the path from raw work records to day works, then to weekly and monthly sums, and last
 * to the part of a month's overtime above a threshold. Small builders make the records, and both
 * the weekly and the monthly sums start from the same list of day works rather than from each
 * other. The settings decide the week start, the statutory holiday and the limits, so one set of
 * records is often run under several settings. Expected dates and day numbers come from the
 * calendar functions in db, which keeps them apart from the date parser tested here.
 */
#include "legal/totals.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "db/dates.hpp"

namespace legal::totals {

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads have to stand in the
// namespace of the types they print. Defined in the test namespace below, they would not be found,
// and failures would show the values in a far less readable form.
void PrintTo(const YearMonthDay& d, std::ostream* os) { *os << d.year << "-" << d.month << "-" << d.day; }

// Only the first and last of the seven dates are printed, and the week number is left out, so two
// weeks that differ just there look alike in a failure message.
void PrintTo(const StaffWeek& w, std::ostream* os) {
  *os << "{staff " << w.staff_id << ", " << w.dates[0] << ".." << w.dates[6] << ", inRange " << w.days_in_range
      << ", worked " << w.worked_days << ", work " << w.work_min << ", daily " << w.daily_over_min << ", weekly "
      << w.weekly_over_min << ", " << w.year << "-" << w.month << "}";
}

void PrintTo(const MonthTotal& t, std::ostream* os) {
  *os << "{staff " << t.staff_id << ", " << t.year << "-" << t.month << ", ot " << t.overtime_min << ", hol "
      << t.holiday_work_min << ", days " << t.days << ", work " << t.work_min << "}";
}

}  // namespace legal::totals

namespace legal_totals_test {

using db::cost::WorkRecord;
using db::legal::LegalSettings;
using legal::totals::DayWork;
using legal::totals::MonthTotal;
using legal::totals::Range;
using legal::totals::StaffWeek;
using legal::totals::YearMonthDay;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Fields without a parameter, such as worked and is_actual, keep the defaults of WorkRecord; a
// test that needs other values sets them on the returned record.
WorkRecord rec(std::int64_t staff, std::string date, std::int64_t work_min, std::int64_t night_min = 0,
               std::int64_t break_min = 0) {
  WorkRecord r;
  r.staff_id = staff;
  r.date = std::move(date);
  r.work_min = work_min;
  r.night_min = night_min;
  r.break_min = break_min;
  return r;
}

// Consecutive dates of staff 1 from `first`, one per entry of `minutes`.
std::vector<WorkRecord> run_of(const std::string& first, const std::vector<std::int64_t>& minutes,
                               std::int64_t staff = 1) {
  // The parsed date is dereferenced unchecked, so `first` must be a date that db::parse_date
  // accepts.
  const auto start = db::days_from_civil(*db::parse_date(first));
  std::vector<WorkRecord> out;
  for (std::size_t i = 0; i < minutes.size(); ++i) {
    // Counting in day numbers and converting back lets a run cross the end of a month: index 1
    // from 2024-06-30 gives 2024-07-01.
    const auto d = db::civil_from_days(start + static_cast<std::int64_t>(i));
    out.push_back(rec(staff, db::date_str(d.year, d.month, d.day), minutes[i]));
  }
  return out;
}

// Gives the same day numbers as the range ends of weeks and months, counted from 1970-01-01 as day
// 0. The text must be a valid date, since nothing checks the parse.
std::int64_t day_of(const std::string& date) { return db::days_from_civil(*db::parse_date(date)); }

// Wide enough that no week of these tests is cut by it.
constexpr std::int64_t kFrom = -1'000'000;
constexpr std::int64_t kTo = 1'000'000;

// Both steps need the same settings: the week number and the holiday flag are already fixed on
// each day work before weeks adds up the minutes.
std::vector<StaffWeek> weeks_of(const std::vector<WorkRecord>& records, const LegalSettings& s,
                                std::int64_t from = kFrom, std::int64_t to = kTo) {
  return legal::totals::weeks(legal::totals::to_day_works(records, s), s, from, to);
}

std::vector<MonthTotal> months_of(const std::vector<WorkRecord>& records, const LegalSettings& s) {
  return legal::totals::months(legal::totals::to_day_works(records, s), s, kFrom, kTo);
}

// The last four arguments share one type, so a swapped pair still compiles: the order is overtime,
// holiday work, days, work. The initializer below has another order because designators must
// follow the order in which the members are declared.
MonthTotal total(std::int64_t staff, std::int32_t year, std::uint32_t month, std::int64_t ot, std::int64_t hol,
                 std::int64_t days, std::int64_t work) {
  return MonthTotal{.staff_id = staff,
                    .overtime_min = ot,
                    .holiday_work_min = hol,
                    .days = days,
                    .work_min = work,
                    .year = year,
                    .month = month};
}

// A piece may have one leading plus and needs no zero padding, but spaces, a second plus, hex and
// full-width digits are refused. The number limits are those of the field types: 2147483647 is the
// last year that reads, and 2147483648 gives no date instead of wrapping to a negative one.
TEST(ParseDate, ReadsThreeLenientPieces) {
  struct Case {
    std::string text;
    std::optional<YearMonthDay> want;
  };
  const std::vector<Case> cases = {
      {"2024-06-01", YearMonthDay{2024, 6, 1}},
      {"2024-6-1", YearMonthDay{2024, 6, 1}},
      {"+2024-+06-+1", YearMonthDay{2024, 6, 1}},
      // Neither month nor day is range-tested; pieces after the third are ignored.
      {"2024-13-40", YearMonthDay{2024, 13, 40}},
      {"2024-06-01-x", YearMonthDay{2024, 6, 1}},
      {"0-0-0", YearMonthDay{0, 0, 0}},
      {"2147483647-4294967295-4294967295", YearMonthDay{2147483647, 4294967295U, 4294967295U}},
      {"", std::nullopt},
      {"2024/06/01", std::nullopt},
      {"2024-06", std::nullopt},
      {"2024-06-", std::nullopt},
      {"2024--01", std::nullopt},
      // A leading minus leaves an empty first piece: no negative years from text.
      {"-2024-06-01", std::nullopt},
      {"+-06-01", std::nullopt},
      {"2024-++6-01", std::nullopt},
      {"2024- 6-01", std::nullopt},
      {"2024-06-01 ", std::nullopt},
      {"2024-0x6-01", std::nullopt},
      {"２０２４-06-01", std::nullopt},
      {"2147483648-1-1", std::nullopt},
      {"2024-4294967296-1", std::nullopt},
      {"2024-1-99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    // The quotes make the empty text and the one with a trailing space recognisable in a failure
    // message.
    EXPECT_EQ(legal::totals::parse_date(c.text), c.want) << '"' << c.text << '"';
  }
}

// Five records go in and three come out: the slashed date and the empty one are dropped without an
// error. The rest stay in input order, staff 7, 3, 2, because sorting is not done at this stage.
TEST(ToDayWorks, CopiesTheRecordsWhoseDateReadsInTheirOrder) {
  LegalSettings s;
  s.legal_holiday_weekday = 0;
  WorkRecord night = rec(7, "2024-06-30", 420, 240, 60);
  night.is_actual = true;
  WorkRecord not_worked = rec(3, "2024-6-1", 0);
  not_worked.worked = false;
  const auto works = legal::totals::to_day_works(
      {night, rec(1, "2024/06/02", 480), not_worked, rec(1, "", 480), rec(2, "2024-07-01", 300, 0, 45)}, s);
  ASSERT_EQ(works.size(), 3U);

  // Comparing the whole struct also catches a field that was not copied. The week number is
  // computed with start 0 because `s` keeps its default week start, a Sunday.
  EXPECT_EQ(works[0], (DayWork{.date = "2024-06-30",
                               .staff_id = 7,
                               .weekday = 0,
                               .week = legal::totals::week_of(day_of("2024-06-30"), 0),
                               .work_min = 420,
                               .night_min = 240,
                               .break_min = 60,
                               .year = 2024,
                               .month = 6,
                               .day = 30,
                               .legal_holiday = true,
                               .is_actual = true}));
  // A record marked not worked is taken all the same, with its date text as written.
  EXPECT_EQ(works[1].date, "2024-6-1");
  EXPECT_EQ(works[1].staff_id, 3);
  // Weekdays count from Sunday as 0, so Saturday 2024-06-01 is 6 and Monday 2024-07-01 is 1.
  EXPECT_EQ(works[1].weekday, 6);
  EXPECT_FALSE(works[1].legal_holiday);
  EXPECT_EQ(works[2].staff_id, 2);
  EXPECT_EQ(works[2].weekday, 1);
  EXPECT_EQ(works[2].break_min, 45);
  EXPECT_FALSE(works[2].is_actual);
}

// Unlike the week start, the holiday setting is not reduced modulo 7: a value of 7 matches no day,
// although 7 modulo 7 would be Sunday. Without a setting no day is a statutory holiday.
TEST(ToDayWorks, StatutoryHolidayFollowsTheSetting) {
  struct Case {
    std::optional<std::uint64_t> holiday;
    bool want;
  };
  // 2024-06-30 is a Sunday.
  const std::vector<Case> cases = {{std::nullopt, false}, {0, true}, {1, false}, {7, false}, {9, false}};
  for (const auto& c : cases) {
    LegalSettings s;
    s.legal_holiday_weekday = c.holiday;
    const auto works = legal::totals::to_day_works({rec(1, "2024-06-30", 480)}, s);
    ASSERT_EQ(works.size(), 1U);
    EXPECT_EQ(works[0].legal_holiday, c.want) << (c.holiday ? std::to_string(*c.holiday) : "none");
  }
}

// A single record is enough to get its whole week with all seven dates. With a Tuesday start,
// Sunday 2024-06-30 is the sixth day, so the week runs from 06-25 to 07-01 and counts as July.
TEST(Weeks, BeginOnTheConfiguredWeekday) {
  struct Case {
    std::uint64_t week_start;
    std::string first;
    std::string last;
    std::uint32_t month;  // the month of the last day
  };
  // The week around Sunday 2024-06-30 for every start; starts of 7 and more count modulo 7.
  const std::vector<Case> cases = {
      {0, "2024-06-30", "2024-07-06", 7},
      {1, "2024-06-24", "2024-06-30", 6},
      {2, "2024-06-25", "2024-07-01", 7},
      {3, "2024-06-26", "2024-07-02", 7},
      {4, "2024-06-27", "2024-07-03", 7},
      {5, "2024-06-28", "2024-07-04", 7},
      {6, "2024-06-29", "2024-07-05", 7},
      {7, "2024-06-30", "2024-07-06", 7},
      {std::numeric_limits<std::uint64_t>::max(), "2024-06-24", "2024-06-30", 6},  // 2^64 − 1 ≡ 1
  };
  for (const auto& c : cases) {
    LegalSettings s;
    s.week_start = c.week_start;
    const auto weeks = weeks_of({rec(1, "2024-06-30", 480)}, s);
    ASSERT_EQ(weeks.size(), 1U) << c.week_start;
    const auto& w = weeks[0];
    EXPECT_EQ(w.dates.front(), c.first) << c.week_start;
    EXPECT_EQ(w.dates.back(), c.last) << c.week_start;
    EXPECT_EQ(w.year, 2024);
    EXPECT_EQ(w.month, c.month) << c.week_start;
    // The modulo comes before the cast, since the largest week start would not fit an int.
    EXPECT_EQ(db::weekday(day_of(w.dates.front())), static_cast<int>(c.week_start % 7));
    // Each date follows the one before.
    for (std::size_t i = 1; i < 7; ++i) {
      EXPECT_EQ(day_of(w.dates[i]), day_of(w.dates[i - 1]) + 1) << w.dates[i];
    }
  }
}

// Week numbers must be rounded down, not towards zero. With a Thursday start, day −1 divided by 7
// truncates to 0 and would share a week with days 0 to 6.
TEST(Weeks, SplitOnTheStartDayAcrossTheEpochAndTheYear) {
  struct Case {
    std::uint64_t week_start;
    std::string a;
    std::string b;
    bool same_week;
  };
  const std::vector<Case> cases = {
      // Day 0 is a Thursday: with a Thursday start, day −1 must fall in the week before.
      {4, "1969-12-31", "1970-01-01", false},
      {4, "1970-01-01", "1970-01-07", true},
      {0, "1969-12-27", "1969-12-28", false},  // Saturday | Sunday, before the epoch
      {0, "1969-12-28", "1970-01-03", true},
      {1, "2024-12-29", "2024-12-30", false},  // Sunday | Monday
      {0, "2024-12-29", "2025-01-04", true},   // one week over the turn of the year
      {6, "2025-01-03", "2025-01-04", false},  // Friday | Saturday
  };
  for (const auto& c : cases) {
    LegalSettings s;
    s.week_start = c.week_start;
    const auto weeks = weeks_of({rec(1, c.a, 60), rec(1, c.b, 60)}, s);
    EXPECT_EQ(weeks.size(), c.same_week ? 1U : 2U) << c.a << " / " << c.b << " from " << c.week_start;
    if (weeks.size() == 2) {
      // In each splitting case the second date is the day after the first, so the week numbers
      // must be neighbours, also before the epoch.
      EXPECT_EQ(weeks[1].week, weeks[0].week + 1);
    }
  }

  // The week over the turn of the year belongs to the year it ends in.
  const auto turn = weeks_of({rec(1, "2024-12-31", 60)}, LegalSettings{});
  ASSERT_EQ(turn.size(), 1U);
  EXPECT_EQ(turn[0].dates.front(), "2024-12-29");
  EXPECT_EQ(turn[0].dates.back(), "2025-01-04");
  EXPECT_EQ(turn[0].year, 2025);
  EXPECT_EQ(turn[0].month, 1U);
}

// The default limits are 480 minutes a day and 2400 a week. Weekly overtime is the week's work
// less 2400 and less the daily overtime, but at least 0, so no minute counts twice. Five days of
// 540 and one of 300 make 3000 minutes: 300 are daily overtime, and 3000 − 2400 − 300 leaves 300
// weekly.
TEST(Weeks, DailyOvertimeFirstThenWhatIsLeftOfTheWeek) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> minutes;  // from Monday 2024-06-03
    std::int64_t work;
    std::int64_t daily;
    std::int64_t weekly;
  };
  const std::vector<Case> cases = {
      {"five days of 540", {540, 540, 540, 540, 540}, 2700, 300, 0},
      {"six days of 480", {480, 480, 480, 480, 480, 480}, 2880, 0, 480},
      {"five of 540 and 300", {540, 540, 540, 540, 540, 300}, 3000, 300, 300},
      {"exactly at the limits", {480, 480, 480, 480, 480}, 2400, 0, 0},
      {"one minute over each", {481, 480, 480, 480, 480, 1}, 2402, 1, 1},
      {"a day of nothing", {0, 0}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Weeks start on Sunday by default, so up to six entries from Monday 06-03 end by Saturday
    // 06-08 and stay in one week.
    const auto weeks = weeks_of(run_of("2024-06-03", c.minutes), LegalSettings{});
    ASSERT_EQ(weeks.size(), 1U) << c.what;
    EXPECT_EQ(weeks[0].work_min, c.work) << c.what;
    EXPECT_EQ(weeks[0].daily_over_min, c.daily) << c.what;
    EXPECT_EQ(weeks[0].weekly_over_min, c.weekly) << c.what;
  }
}

// days_in_range counts calendar days, worked or not, with both ends of the range included: a range
// ending on 06-03 takes in 06-02 and 06-03. A week wholly outside the range is still returned,
// with a count of 0.
TEST(Weeks, WorkedDaysAndDaysInRange) {
  // Sunday 2024-06-02 to Saturday 06-08, one day of nothing among them.
  const auto records = run_of("2024-06-02", {480, 0, 480, 480});
  const LegalSettings s;
  struct Case {
    std::string from;
    std::string to;
    std::int64_t want;
  };
  const std::vector<Case> cases = {
      {"2024-06-01", "2024-06-30", 7},
      {"2024-06-02", "2024-06-08", 7},
      {"2024-06-04", "2024-06-30", 5},  // the week starts two days before the range
      {"2024-05-01", "2024-06-03", 2},
      {"2024-06-09", "2024-06-30", 0},
  };
  for (const auto& c : cases) {
    const auto weeks = weeks_of(records, s, day_of(c.from), day_of(c.to));
    ASSERT_EQ(weeks.size(), 1U);
    EXPECT_EQ(weeks[0].days_in_range, c.want) << c.from << ".." << c.to;
    // The range decides nothing else.
    EXPECT_EQ(weeks[0].worked_days, 3);
    // Three days of 480. The day of 0 minutes adds nothing here and is not a worked day either.
    EXPECT_EQ(weeks[0].work_min, 1440);
  }
}

// The input is shuffled to show that the order comes from weeks itself. The two early June records
// of staff 1 merge into one week, and the week from 06-09, in which staff 1 has no record, is not
// filled in.
TEST(Weeks, OrderedByStaffMemberThenWeek) {
  const auto weeks = weeks_of({rec(2, "2024-06-10", 60), rec(1, "2024-06-17", 60), rec(2, "2024-06-03", 60),
                               rec(1, "2024-06-03", 60), rec(1, "2024-06-04", 60)},
                              LegalSettings{});
  ASSERT_EQ(weeks.size(), 4U);
  EXPECT_EQ(weeks[0].staff_id, 1);
  EXPECT_EQ(weeks[0].dates.front(), "2024-06-02");
  EXPECT_EQ(weeks[0].worked_days, 2);
  EXPECT_EQ(weeks[1].staff_id, 1);
  EXPECT_EQ(weeks[1].dates.front(), "2024-06-16");
  EXPECT_EQ(weeks[2].staff_id, 2);
  EXPECT_EQ(weeks[2].dates.front(), "2024-06-02");
  EXPECT_EQ(weeks[3].staff_id, 2);
  EXPECT_EQ(weeks[3].dates.front(), "2024-06-09");
}

TEST(Totals, StatutoryHolidayIsHolidayWorkNotOvertime) {
  LegalSettings s;
  s.legal_holiday_weekday = 0;
  // Sunday 2024-06-02 with 600 minutes, then Monday to Saturday at the daily limit.
  const auto records = run_of("2024-06-02", {600, 480, 480, 480, 480, 480, 480});

  // Minutes of the statutory holiday count towards neither limit. The six other days give 6 × 480
  // = 2880 minutes, which is 480 over the weekly limit.
  const auto weeks = weeks_of(records, s);
  ASSERT_EQ(weeks.size(), 1U);
  EXPECT_EQ(weeks[0].work_min, 2880);  // Sunday left out
  EXPECT_EQ(weeks[0].daily_over_min, 0);
  EXPECT_EQ(weeks[0].weekly_over_min, 480);
  EXPECT_EQ(weeks[0].worked_days, 7);  // Sunday counted

  // The month's work includes the holiday, unlike the week's: 2880 + 600 = 3480. In the second
  // comparison the Sunday gives 120 minutes of daily overtime, and the week gives 3480 − 2400 −
  // 120 = 960.
  EXPECT_EQ(months_of(records, s), (std::vector{total(1, 2024, 6, 480, 600, 7, 3480)}));

  // Without a statutory holiday the same Sunday is ordinary work.
  EXPECT_EQ(months_of(records, LegalSettings{}), (std::vector{total(1, 2024, 6, 120 + 960, 0, 7, 3480)}));
}

TEST(Totals, WeeklyOvertimeGoesToTheMonthTheWeekEndsIn) {
  // Sunday 2024-06-30 to Saturday 07-06: 120 minutes over on the Sunday, then six full days.
  const auto records = run_of("2024-06-30", {600, 480, 480, 480, 480, 480, 480});
  const auto weeks = weeks_of(records, LegalSettings{});
  ASSERT_EQ(weeks.size(), 1U);
  // All 960 minutes go to July, although the Sunday that helped to reach the limit lies in June;
  // weekly overtime is not shared out between months.
  EXPECT_EQ(weeks[0].weekly_over_min, 3480 - 2400 - 120);
  EXPECT_EQ(weeks[0].month, 7U);
  // The day's own overtime stays in June.
  EXPECT_EQ(months_of(records, LegalSettings{}),
            (std::vector{total(1, 2024, 6, 120, 0, 1, 600), total(1, 2024, 7, 960, 0, 6, 2880)}));

  // With Monday as the start the Sunday closes June's last week, and Monday begins a new one.
  LegalSettings monday;
  // The Sunday is now alone in its week with 600 minutes, far below the weekly limit. The week
  // from Monday has 2880 minutes, so July gets 480 instead of 960.
  monday.week_start = 1;
  EXPECT_EQ(months_of(records, monday),
            (std::vector{total(1, 2024, 6, 120, 0, 1, 600), total(1, 2024, 7, 480, 0, 6, 2880)}));
}

TEST(Totals, WeeklyOvertimeOfAMonthWithoutWorkIsDropped) {
  LegalSettings s;
  // Set far above the 480 minutes worked, so that the weekly limit alone can produce overtime.
  s.daily_limit_min = 10000;
  s.weekly_limit_min = 400;
  // A week that ends in July, worked only on its June Sunday.
  const std::vector<WorkRecord> records = {rec(1, "2024-06-30", 480)};
  const auto weeks = weeks_of(records, s);
  ASSERT_EQ(weeks.size(), 1U);
  EXPECT_EQ(weeks[0].weekly_over_min, 80);
  // The 80 minutes belong to July, but July has no record and so no total to receive them. They
  // are not moved back to June, which shows no overtime.
  EXPECT_EQ(months_of(records, s), (std::vector{total(1, 2024, 6, 0, 0, 1, 480)}));
}

// Each weekday is 60 minutes over the daily limit and the week is well over its own, so only the
// flag can bring overtime to 0. Holiday work is still reported: the Sunday's 600 minutes appear in
// the month.
TEST(Totals, FlexWorkHasNoOvertime) {
  LegalSettings s;
  s.flex_work = true;
  s.legal_holiday_weekday = 0;
  const auto records = run_of("2024-06-02", {600, 540, 540, 540, 540, 540, 540});
  for (const auto& w : weeks_of(records, s)) {
    EXPECT_EQ(w.daily_over_min, 0);
    EXPECT_EQ(w.weekly_over_min, 0);
    EXPECT_EQ(w.work_min, 3240);
  }
  EXPECT_EQ(months_of(records, s), (std::vector{total(1, 2024, 6, 0, 600, 7, 3840)}));
}

// The order is staff member, then year, then month. A record of 0 minutes still creates a total
// for its month, with no worked day in it. For staff 2 in January only the 500-minute day is over
// the daily limit, by 20; the 100-minute day does not offset it.
TEST(Totals, MonthsOrderedAndCountOnlyWorkedDays) {
  const LegalSettings s;
  const auto months = months_of({rec(2, "2025-01-02", 500), rec(1, "2024-12-31", 0), rec(2, "2024-12-30", 480),
                                 rec(1, "2025-01-06", 490), rec(2, "2025-01-03", 100)},
                                s);
  EXPECT_EQ(months, (std::vector{total(1, 2024, 12, 0, 0, 0, 0), total(1, 2025, 1, 10, 0, 1, 490),
                                 total(2, 2024, 12, 0, 0, 1, 480), total(2, 2025, 1, 20, 0, 2, 600)}));
}

TEST(Totals, EmptyInputGivesNothing) {
  const LegalSettings s;
  EXPECT_TRUE(legal::totals::to_day_works({}, s).empty());
  EXPECT_TRUE(legal::totals::weeks({}, s, kFrom, kTo).empty());
  EXPECT_TRUE(legal::totals::months({}, s, kFrom, kTo).empty());
  // When no date can be read, the list of day works is empty, and the result is no totals at all
  // rather than a total of zeros.
  EXPECT_TRUE(months_of({rec(1, "not a date", 600)}, s).empty());
  EXPECT_TRUE(legal::totals::month_overtime({}, s).empty());
}

TEST(Totals, SumsSaturate) {
  const LegalSettings s;
  const std::vector<WorkRecord> records = {rec(1, "2024-06-03", kMax), rec(1, "2024-06-04", kMax)};
  const auto weeks = weeks_of(records, s);
  ASSERT_EQ(weeks.size(), 1U);
  EXPECT_EQ(weeks[0].work_min, kMax);
  // Each day is kMax − 480 over the limit, and two of those exceed the range, so the sum stops at
  // kMax. Taking that from the week's work leaves nothing above the weekly limit.
  EXPECT_EQ(weeks[0].daily_over_min, kMax);
  EXPECT_EQ(weeks[0].weekly_over_min, 0);
  EXPECT_EQ(months_of(records, s), (std::vector{total(1, 2024, 6, kMax, 0, 2, kMax)}));

  // A limit at the bottom of the range makes every minute overtime without wrapping round.
  LegalSettings low;
  // Subtracting this limit from 60 would give 60 + 2^63, which is more than an int64 holds, so the
  // result must stop at kMax.
  low.daily_limit_min = std::numeric_limits<std::int64_t>::min();
  low.weekly_limit_min = std::numeric_limits<std::int64_t>::min();
  const auto low_weeks = weeks_of({rec(1, "2024-06-03", 60)}, low);
  ASSERT_EQ(low_weeks.size(), 1U);
  EXPECT_EQ(low_weeks[0].daily_over_min, kMax);
  EXPECT_GE(low_weeks[0].weekly_over_min, 0);
}

// Both ends are inclusive day numbers. The February cases cover the leap year rule: 2024 and 2000
// have 29 days, 2023 and 2100 have 28.
TEST(RangeOfMonths, RunsFromTheFirstToTheLastDay) {
  struct Case {
    std::int32_t y1;
    std::uint32_t m1;
    std::int32_t y2;
    std::uint32_t m2;
    std::string from;
    std::string to;
  };
  const std::vector<Case> cases = {
      {2024, 1, 2024, 2, "2024-01-01", "2024-02-29"},
      {2023, 2, 2023, 2, "2023-02-01", "2023-02-28"},
      {2100, 2, 2100, 2, "2100-02-01", "2100-02-28"},
      {2000, 2, 2000, 2, "2000-02-01", "2000-02-29"},
      {2024, 11, 2025, 1, "2024-11-01", "2025-01-31"},
      {2026, 4, 2026, 6, "2026-04-01", "2026-06-30"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Range::of_months(c.y1, c.m1, c.y2, c.m2), (Range{day_of(c.from), day_of(c.to)})) << c.from;
  }
  // Literal day numbers tie the range to the epoch without using day_of: January 1970 is days 0 to
  // 30, and December 1969 ends on day −1.
  EXPECT_EQ(Range::of_months(1970, 1, 1970, 1), (Range{0, 30}));
  EXPECT_EQ(Range::of_months(1969, 12, 1969, 12), (Range{-31, -1}));
}

// The part above the threshold stays included in overtime_min: 3700 against 3600 gives 100 over,
// and the full 3700 is kept. Holiday minutes are passed on separately and do not count towards the
// threshold, otherwise staff 1 would be 340 over. Exactly 3600 is not over, and a total of zeros
// still gets its line.
TEST(MonthOvertime, SplitsOffThePartAboveTheThreshold) {
  LegalSettings s;
  s.ot_over_threshold_min = 3600;
  const auto lines = legal::totals::month_overtime(
      {total(1, 2024, 6, 3700, 240, 20, 12000), total(2, 2024, 6, 3600, 0, 20, 10000), total(3, 2024, 6, 0, 0, 0, 0)},
      s);
  EXPECT_EQ(lines, (std::vector<db::cost::MonthOvertime>{
                       {.staff_id = 1, .overtime_min = 3700, .overtime_over_min = 100, .holiday_min = 240},
                       {.staff_id = 2, .overtime_min = 3600, .overtime_over_min = 0, .holiday_min = 0},
                       {.staff_id = 3, .overtime_min = 0, .overtime_over_min = 0, .holiday_min = 0}}));

  // A negative threshold from a damaged setting cannot overflow the subtraction.
  s.ot_over_threshold_min = std::numeric_limits<std::int64_t>::min();
  const auto odd = legal::totals::month_overtime({total(1, 2024, 6, 10, 0, 1, 10)}, s);
  ASSERT_EQ(odd.size(), 1U);
  // The exact difference, 10 + 2^63, does not fit, so the part over stops at kMax even though the
  // overtime itself is only 10 minutes.
  EXPECT_EQ(odd[0].overtime_over_min, kMax);
}

}  // namespace legal_totals_test
