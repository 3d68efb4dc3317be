/*
 * Checks the wishes staff members enter for single days: listing a month, setting, clearing, and
 * the JSON form. The fixture gives each database test a new store with three staff members, whose
 * ids 1 to 3 the tests rely on. Listing tests insert rows through add, past set_wish, so that they
 * do not depend on it; the tests for setting and clearing go through the real calls and read the
 * result back with list_wishes.
 */
#include "db/wishes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/store_fixture.hpp"

namespace db_wishes_test {

using db::DayWish;

class Wishes : public ::testing::Test {
 protected:
  // Wishes refer to staff by foreign key, so the members must exist before any wish is added.
  void SetUp() override {
    ASSERT_TRUE(conn.exec("INSERT INTO staff (name) VALUES ('一'), ('二'), ('三')").has_value());
  }

  // Plain INSERT without any date check, which is what lets a test store a day such as 2100-02-29.
  // The ASSERT leaves only this helper; the calling test carries on.
  void add(std::int64_t staff, const std::string& date, const std::string& kind,
           std::optional<std::int64_t> from = std::nullopt, std::optional<std::int64_t> to = std::nullopt) {
    auto r = conn.run("INSERT INTO day_wish (staff_id, date, kind, from_min, to_min) VALUES (?1, ?2, ?3, ?4, ?5)",
                      staff, date, kind, from, to);
    ASSERT_TRUE(r.has_value()) << r.error();
  }

  // A failed listing is recorded as a failure before it turns into an empty list, so a case that
  // expects no dates cannot pass because of an error.
  std::vector<std::string> dates(std::int32_t year, std::uint32_t month) {
    auto list = db::wishes::list_wishes(conn, year, month);
    EXPECT_TRUE(list.has_value()) << list.error();
    std::vector<std::string> out;
    for (const auto& w : list.value_or(std::vector<DayWish>{})) out.push_back(w.date);
    return out;
  }

  // gtest builds a new fixture object for each test, so no rows carry over from one test to the
  // next.
  db::Connection conn = test_support::memory_store();
};

// The 2100-02-29 row tells two ways of bounding the month apart. "Before 2100-03-01" would let it
// in, as the text sorts below that date; a last day worked out from the calendar, 2100-02-28,
// keeps it out.
TEST_F(Wishes, ListingCoversExactlyTheMonthByItsCalendarLength) {
  for (const char* date : {"1999-12-31", "2000-02-28", "2000-02-29", "2000-03-01", "2024-01-01", "2024-01-31",
                           "2024-02-01", "2024-02-29", "2024-03-01", "2100-02-28", "2100-02-29", "2100-03-01"}) {
    add(1, date, "must_rest");
  }
  struct Case {
    std::int32_t year;
    std::uint32_t month;
    std::vector<std::string> listed;
  };
  // December 2024 is a real month without rows and must look the same as months 13 and 0, which do
  // not exist.
  const Case cases[] = {
      // Last day in, the next month's first day out.
      {2024, 1, {"2024-01-01", "2024-01-31"}},
      // Leap year: the 29th belongs to February.
      {2024, 2, {"2024-02-01", "2024-02-29"}},
      // Divisible by 100, not by 400: no 29th, even when a row carries that text.
      {2100, 2, {"2100-02-28"}},
      // Divisible by 400: a leap year again.
      {2000, 2, {"2000-02-28", "2000-02-29"}},
      {2024, 12, {}},
      // A month that does not exist gives an empty range, not an error.
      {2024, 13, {}},
      {2024, 0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dates(c.year, c.month), c.listed) << c.year << "-" << c.month;
  }
}

TEST_F(Wishes, RowsComeOutByDateThenStaffWithTheirColumns) {
  // Inserted out of order on purpose: by insertion, member 3 would come first. The expected order
  // is the 3rd of May, then the 20th with members 1, 2 and 3.
  add(3, "2025-05-20", "time", 600, 900);
  add(2, "2025-05-03", "prefer_rest");
  add(1, "2025-05-20", "must_rest");
  // Window fields of a rest wish are kept as stored, not cleared.
  add(2, "2025-05-20", "prefer_rest", 60, std::nullopt);

  auto list = db::wishes::list_wishes(conn, 2025, 5);
  ASSERT_TRUE(list.has_value()) << list.error();
  const std::vector<DayWish> expected = {
      {2, "2025-05-03", "prefer_rest", std::nullopt, std::nullopt},
      {1, "2025-05-20", "must_rest", std::nullopt, std::nullopt},
      {2, "2025-05-20", "prefer_rest", 60, std::nullopt},
      {3, "2025-05-20", "time", 600, 900},
  };
  EXPECT_EQ(*list, expected);
}

// Both wishes fall on the same date, so the one that survives shows that the removal goes by staff
// member and not by day. No wish is deleted here by hand: the database has to do it when the staff
// row goes.
TEST_F(Wishes, WishesGoWithTheirStaffMember) {
  add(1, "2025-05-01", "must_rest");
  add(2, "2025-05-01", "must_rest");
  ASSERT_TRUE(conn.exec("DELETE FROM staff WHERE id = 1").has_value());
  auto list = db::wishes::list_wishes(conn, 2025, 5);
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().staff_id, 2);
}

// Losing the table must give an error, not an empty month, which would read as "nobody has a
// wish".
TEST_F(Wishes, ADatabaseFailureIsReturnedAsItsError) {
  ASSERT_TRUE(conn.exec("DROP TABLE day_wish").has_value());
  auto list = db::wishes::list_wishes(conn, 2025, 5);
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error(), "no such table: day_wish");
}

TEST_F(Wishes, SettingReplacesTheDaysWishAndClearingRemovesOnlyIt) {
  ASSERT_TRUE(db::wishes::set_wish(conn, {1, "2025-05-03", "time", 600, 900}).has_value());
  ASSERT_TRUE(db::wishes::set_wish(conn, {2, "2025-05-03", "prefer_rest", std::nullopt, std::nullopt}).has_value());
  // The second wish of a member and date replaces kind and window, also with absent minutes.
  ASSERT_TRUE(db::wishes::set_wish(conn, {1, "2025-05-03", "must_rest", std::nullopt, std::nullopt}).has_value());
  auto list = db::wishes::list_wishes(conn, 2025, 5);
  ASSERT_TRUE(list.has_value()) << list.error();
  EXPECT_EQ(*list, (std::vector<DayWish>{{1, "2025-05-03", "must_rest", std::nullopt, std::nullopt},
                                         {2, "2025-05-03", "prefer_rest", std::nullopt, std::nullopt}}));

  // Member 2 has a wish on the same date, so clearing has to match both staff id and date.
  ASSERT_TRUE(db::wishes::clear_wish(conn, 1, "2025-05-03").has_value());
  // A wish that is not there is no error.
  ASSERT_TRUE(db::wishes::clear_wish(conn, 1, "2025-05-03").has_value());
  list = db::wishes::list_wishes(conn, 2025, 5);
  ASSERT_TRUE(list.has_value()) << list.error();
  EXPECT_EQ(*list, (std::vector<DayWish>{{2, "2025-05-03", "prefer_rest", std::nullopt, std::nullopt}}));
}

// SetUp creates only ids 1 to 3, so 99 has no staff row. set_wish does not hide this: SQLite's
// message comes back and no row is left behind.
TEST_F(Wishes, AWishForNobodyFailsOnTheForeignKey) {
  auto r = db::wishes::set_wish(conn, {99, "2025-05-03", "must_rest", std::nullopt, std::nullopt});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "FOREIGN KEY constraint failed");
  EXPECT_TRUE(dates(2025, 5).empty());
}

TEST(DayWishJson, WritesFiveKeysInOrderWithAbsentWindowAsNull) {
  EXPECT_EQ(util::json::write_text(DayWish{4, "2025-05-03", "must_rest", std::nullopt, std::nullopt}),
            R"({"staffId":4,"date":"2025-05-03","kind":"must_rest","fromMin":null,"toMin":null})");
  // 1500 lies past 1440, the minutes in a day, and is written as it is: the JSON form does not
  // limit the window.
  EXPECT_EQ(util::json::write_text(DayWish{4, "2025-05-03", "time", 540, 1500}),
            R"({"staffId":4,"date":"2025-05-03","kind":"time","fromMin":540,"toMin":1500})");
}

TEST(DayWishJson, ReadsObjectOrArrayAndRefusesWhatIsNotAWish) {
  struct Case {
    const char* text;
    std::optional<DayWish> wish;  // nullopt: refused
  };
  // In an object, staffId, date and kind are required and the two minutes are optional. An array
  // has no names to show what is absent, so it needs all five values and four are refused. Numbers
  // must be written as integers: 600.5 fails, and so does 1.0 although its value is whole. A
  // repeated key is refused even when both values are usable.
  const Case cases[] = {
      // The window's end may be missing on its own.
      {R"({"staffId":1,"date":"2025-05-03","kind":"time","fromMin":600})",
       DayWish{1, "2025-05-03", "time", 600, std::nullopt}},
      {R"({"staffId":1,"date":"2025-05-03","kind":"must_rest","fromMin":null,"toMin":null,"note":"x"})",
       DayWish{1, "2025-05-03", "must_rest", std::nullopt, std::nullopt}},
      // The kind is carried as any text; its meaning is applied where wishes are used.
      {R"({"staffId":1,"date":"2025-05-03","kind":"whatever"})",
       DayWish{1, "2025-05-03", "whatever", std::nullopt, std::nullopt}},
      {R"([1,"2025-05-03","time",600,900])", DayWish{1, "2025-05-03", "time", 600, 900}},
      {R"({"staffId":1,"date":"2025-05-03","fromMin":600})", std::nullopt},
      {R"({"date":"2025-05-03","kind":"must_rest"})", std::nullopt},
      {R"({"staffId":1,"kind":"must_rest"})", std::nullopt},
      {R"({"staffId":1,"date":"2025-05-03","kind":null})", std::nullopt},
      {R"({"staffId":1,"date":"2025-05-03","kind":"time","kind":"must_rest"})", std::nullopt},
      {R"({"staffId":1,"date":"2025-05-03","kind":"time","fromMin":600.5})", std::nullopt},
      {R"({"staffId":1.0,"date":"2025-05-03","kind":"time"})", std::nullopt},
      {R"([1,"2025-05-03","time",600])", std::nullopt},
  };
  for (const auto& c : cases) {
    auto w = util::json::read_text<DayWish>(c.text);
    // The text goes into the message because the cases have no name of their own. On a refusal
    // only the failure is checked, not the wording of the error.
    if (c.wish) {
      ASSERT_TRUE(w.has_value()) << c.text << ": " << w.error();
      EXPECT_EQ(*w, *c.wish) << c.text;
    } else {
      EXPECT_FALSE(w.has_value()) << c.text;
    }
  }
}

}  // namespace db_wishes_test
