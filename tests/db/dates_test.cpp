#include "db/dates.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace db {
namespace db_dates_test {

TEST(DateStr, PadsYearMonthAndDay) {
  struct Case {
    std::int32_t year;
    std::uint32_t month;
    std::uint32_t day;
    std::string text;
  };
  const std::vector<Case> cases = {
      {.year = 2026, .month = 12, .day = 31, .text = "2026-12-31"},
      {.year = 2026, .month = 1, .day = 5, .text = "2026-01-05"},
      {.year = 5, .month = 1, .day = 1, .text = "0005-01-01"},
      // Wider years are written in full, never cut to four digits.
      {.year = 12345, .month = 6, .day = 7, .text = "12345-06-07"},
      // The sign stays in front of the padded digits.
      {.year = -5, .month = 1, .day = 1, .text = "-0005-01-01"},
      {.year = INT32_MIN, .month = 1, .day = 1, .text = "-2147483648-01-01"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(date_str(c.year, c.month, c.day), c.text) << c.year << "/" << c.month;
  }
}

TEST(ParseDate, ReadsTheCanonicalForm) {
  EXPECT_EQ(parse_date("2024-02-29"), (Date{2024, 2, 29}));
  EXPECT_EQ(parse_date("1900-01-01"), (Date{1900, 1, 1}));
  EXPECT_EQ(parse_date("2200-12-31"), (Date{2200, 12, 31}));
  EXPECT_EQ(parse_date("2026-04-30"), (Date{2026, 4, 30}));
}

TEST(ParseDate, RefusesEverythingElse) {
  for (const char* text : {
           "2023-02-29",   // not a leap year
           "1900-02-29",   // divisible by 100, not by 400
           "2026-04-31",   // April has 30 days
           "2026-04-00", "2026-00-10", "2026-13-01",
           "1899-12-31", "2201-01-01",
           "2024-2-29", "2024-02-9", "24-02-29", "02024-02-29",
           " 2024-02-29", "2024-02-29 ", "2024-02-29x", "+2024-02-29", "-2024-02-29",
           "2024/02/29", "2024-02_29", "2024-+2-29", "2024--2-29", "20x4-02-29",
           "", "2024-02-29\n",
       }) {
    EXPECT_FALSE(parse_date(text).has_value()) << '"' << text << '"';
  }
  // An embedded NUL must not end the comparison early.
  EXPECT_FALSE(parse_date(std::string_view("2024-02-29\0", 11)).has_value());
}

TEST(Calendar, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(is_leap(2024));
  EXPECT_TRUE(is_leap(2000));
  EXPECT_TRUE(is_leap(0));
  EXPECT_TRUE(is_leap(-4));
  EXPECT_FALSE(is_leap(1900));
  EXPECT_FALSE(is_leap(2023));
  EXPECT_FALSE(is_leap(-1));

  const std::uint32_t lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (std::uint32_t m = 1; m <= 12; ++m) EXPECT_EQ(days_in_month(2023, m), lengths[m - 1]) << m;
  EXPECT_EQ(days_in_month(2024, 2), 29u);
  EXPECT_EQ(days_in_month(2024, 0), 0u);
  EXPECT_EQ(days_in_month(2024, 13), 0u);
}

TEST(MonthRange, FirstAndLastDay) {
  struct Case {
    std::int32_t year;
    std::uint32_t month;
    std::string first;
    std::string last;
  };
  const std::vector<Case> cases = {
      {.year = 2024, .month = 2, .first = "2024-02-01", .last = "2024-02-29"},
      {.year = 1900, .month = 2, .first = "1900-02-01", .last = "1900-02-28"},
      {.year = 2000, .month = 2, .first = "2000-02-01", .last = "2000-02-29"},
      {.year = 2023, .month = 2, .first = "2023-02-01", .last = "2023-02-28"},
      {.year = 2026, .month = 12, .first = "2026-12-01", .last = "2026-12-31"},
      {.year = 2026, .month = 4, .first = "2026-04-01", .last = "2026-04-30"},
      {.year = 999, .month = 1, .first = "0999-01-01", .last = "0999-01-31"},
  };
  for (const auto& c : cases) {
    const auto [first, last] = month_range(c.year, c.month);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
}

TEST(DayNumbers, KnownAnchors) {
  struct Case {
    Date date;
    std::int64_t days;
    int weekday;
  };
  const std::vector<Case> cases = {
      {.date = {1970, 1, 1}, .days = 0, .weekday = 4},
      {.date = {1969, 12, 31}, .days = -1, .weekday = 3},
      {.date = {2000, 3, 1}, .days = 11017, .weekday = 3},
      {.date = {2026, 12, 16}, .days = 20803, .weekday = 3},
      // Before 1970 and in a leap day of a negative era step.
      {.date = {1600, 2, 29}, .days = -135081, .weekday = 2},
      {.date = {1, 1, 1}, .days = -719162, .weekday = 1},
      {.date = {0, 3, 1}, .days = -719468, .weekday = 3},
      {.date = {-1, 12, 31}, .days = -719529, .weekday = 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(days_from_civil(c.date), c.days) << c.date.year << "-" << c.date.month;
    EXPECT_EQ(civil_from_days(c.days), c.date) << c.days;
    EXPECT_EQ(weekday(c.days), c.weekday) << c.days;
  }
}

// Walks day by day across several 400-year eras on both sides of the epoch and checks each
// step against the plain calendar: any slip in the era or floor arithmetic shows up here.
TEST(DayNumbers, RoundTripDayByDay) {
  constexpr std::int64_t kFrom = -900'000;  // about the year -494
  constexpr std::int64_t kTo = 900'000;     // about the year 4434
  Date expected = civil_from_days(kFrom);
  ASSERT_EQ(days_from_civil(expected), kFrom);
  int expected_weekday = weekday(kFrom);
  for (std::int64_t d = kFrom; d <= kTo; ++d) {
    const Date got = civil_from_days(d);
    ASSERT_EQ(got, expected) << "day " << d;
    ASSERT_EQ(days_from_civil(got), d);
    ASSERT_EQ(weekday(d), expected_weekday) << "day " << d;
    // Next day by the calendar's own rules.
    if (++expected.day > days_in_month(expected.year, expected.month)) {
      expected.day = 1;
      if (++expected.month > 12) {
        expected.month = 1;
        ++expected.year;
      }
    }
    expected_weekday = (expected_weekday + 1) % 7;
  }
}

TEST(DayNumbers, WeekdayAtTheExtremes) {
  // Floor modulo, never negative, even where a naive (days + 4) would overflow.
  EXPECT_EQ(weekday(INT64_MAX), static_cast<int>((INT64_MAX % 7 + 4) % 7));
  EXPECT_GE(weekday(INT64_MIN), 0);
  EXPECT_LT(weekday(INT64_MIN), 7);
  EXPECT_EQ((weekday(INT64_MIN + 1) + 6) % 7, weekday(INT64_MIN));
}

TEST(YearMonthSteps, WrapOverTheYear) {
  EXPECT_EQ(prev_month({2026, 1}), (YearMonth{2025, 12}));
  EXPECT_EQ(prev_month({2026, 7}), (YearMonth{2026, 6}));
  EXPECT_EQ(next_month({2026, 12}), (YearMonth{2027, 1}));
  EXPECT_EQ(next_month({2026, 7}), (YearMonth{2026, 8}));
  EXPECT_EQ(next_month(prev_month({0, 1})), (YearMonth{0, 1}));
}

}  // namespace db_dates_test
}  // namespace db
