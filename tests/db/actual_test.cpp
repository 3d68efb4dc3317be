/*
 * Checks how the actual work of a staff member on a day is kept in the database and written as
 * JSON. The database tests go through list, set and clear on an in-memory store with three staff
 * members, while the JSON tests need no database. Staff member and date together identify a
 * record. Its times are optional throughout: NULL in the table, nullopt in the record and null in
 * JSON.
 */
#include "db/actual.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/store_fixture.hpp"

namespace db_actual_test {

using db::ActualWork;

class Actual : public ::testing::Test {
 protected:
  void SetUp() override {
    // In the fresh table these rows get the ids 1, 2 and 3, which the tests use directly. They
    // have to exist first, because actual_work refuses a staff id that is not in the staff table.
    ASSERT_TRUE(conn.exec("INSERT INTO staff (name) VALUES ('一'), ('二'), ('三')").has_value());
  }

  db::Connection conn = test_support::memory_store();
};

TEST_F(Actual, AMonthWithoutDifferingDaysListsNothing) {
  auto list = db::actual::list(conn, 2025, 1);
  ASSERT_TRUE(list.has_value()) << list.error();
  EXPECT_TRUE(list->empty());
}

TEST_F(Actual, ListsTheMonthsRowsByDateThenStaff) {
  // The first and last rows lie one day outside January, and on the 31st staff member 3 is
  // inserted before 1, so neither insertion order nor date alone yields the expected list. The end
  // of 1500 minutes is past midnight (1440) and has to come back unchanged, not wrapped to 60.
  ASSERT_TRUE(conn.exec("INSERT INTO actual_work (staff_id, date, worked, start_min, end_min, break_min, note) VALUES "
                        "(1, '2024-12-31', 1, 600, 900, 0, ''),"
                        "(3, '2025-01-31', 1, 540, 1500, 60, '延長'),"
                        "(1, '2025-01-31', 0, NULL, NULL, NULL, '病欠'),"
                        "(2, '2025-01-05', 2, NULL, NULL, NULL, ''),"
                        "(2, '2025-02-01', 1, 600, 900, 0, '')")
                  .has_value());
  auto list = db::actual::list(conn, 2025, 1);
  ASSERT_TRUE(list.has_value()) << list.error();
  const std::vector<ActualWork> expected = {
      // Any non-zero flag reads as worked.
      {2, "2025-01-05", true, std::nullopt, std::nullopt, std::nullopt, ""},
      {1, "2025-01-31", false, std::nullopt, std::nullopt, std::nullopt, "病欠"},
      {3, "2025-01-31", true, 540, 1500, 60, "延長"},
  };
  EXPECT_EQ(*list, expected);
}

TEST_F(Actual, AnInvalidMonthIsAnEmptyRangeAndADatabaseFailureItsError) {
  // The planted row bears the very month that is asked for. Without it, an empty list would only
  // show that the table is empty.
  ASSERT_TRUE(conn.exec("INSERT INTO actual_work (staff_id, date) VALUES (1, '2025-13-01')").has_value());
  auto list = db::actual::list(conn, 2025, 13);
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(list->empty());

  // With the table gone the query itself fails, and the caller has to receive SQLite's own text,
  // not an empty list.
  ASSERT_TRUE(conn.exec("DROP TABLE actual_work").has_value());
  auto failed = db::actual::list(conn, 2025, 1);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "no such table: actual_work");
}

TEST_F(Actual, SetInsertsThenReplacesTheRowOfTheDayAndClearRemovesIt) {
  const ActualWork first{2, "2025-01-05", true, 540, 1020, 60, "早上がり"};
  ASSERT_TRUE(db::actual::set(conn, first).has_value());
  // The same staff member and date: every other field is replaced, absent times included.
  const ActualWork absent{2, "2025-01-05", false, std::nullopt, std::nullopt, std::nullopt, "病欠"};
  ASSERT_TRUE(db::actual::set(conn, absent).has_value());
  const ActualWork other{3, "2025-01-05", true, 600, 900, 0, ""};
  ASSERT_TRUE(db::actual::set(conn, other).has_value());
  auto list = db::actual::list(conn, 2025, 1);
  ASSERT_TRUE(list.has_value()) << list.error();
  // Two calls for staff member 2 on the same date have left one row, the later one; staff member 3
  // on that date is a separate record.
  EXPECT_EQ(*list, (std::vector<ActualWork>{absent, other}));

  ASSERT_TRUE(db::actual::clear(conn, 2, "2025-01-05").has_value());
  // Nothing left to clear is no error.
  ASSERT_TRUE(db::actual::clear(conn, 2, "2025-01-05").has_value());
  // Staff member 9 does not exist at all, which clear treats just like a day without a row.
  ASSERT_TRUE(db::actual::clear(conn, 9, "2025-01-05").has_value());
  list = db::actual::list(conn, 2025, 1);
  ASSERT_TRUE(list.has_value()) << list.error();
  EXPECT_EQ(*list, (std::vector<ActualWork>{other}));
}

TEST_F(Actual, SetForAnUnknownStaffMemberFailsWithTheForeignKeyAndStoresNothing) {
  // The refusal depends on the connection having foreign keys switched on, which SQLite by default
  // leaves off. Without that, the row would be stored for nobody.
  auto r = db::actual::set(conn, ActualWork{99, "2025-01-05", true, 540, 1020, 0, ""});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "FOREIGN KEY constraint failed");
  auto list = db::actual::list(conn, 2025, 1);
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(list->empty());
}

TEST(ActualWorkJson, WritesSevenKeysInOrderWithAbsentTimesAsNull) {
  // Comparing the whole text fixes the key order as well as the values, and shows that an absent
  // time is written as null, not left out.
  EXPECT_EQ(
      util::json::write_text(ActualWork{1, "2025-01-31", false, std::nullopt, std::nullopt, std::nullopt, "病欠"}),
      R"({"staffId":1,"date":"2025-01-31","worked":false,"startMin":null,"endMin":null,"breakMin":null,"note":"病欠"})");
  EXPECT_EQ(util::json::write_text(ActualWork{2, "2025-01-05", true, 540, 1500, 60, ""}),
            R"({"staffId":2,"date":"2025-01-05","worked":true,"startMin":540,"endMin":1500,"breakMin":60,"note":""})");
}

TEST(ActualWorkJson, ReadsObjectOrArrayAndRefusesWhatIsNotARecord) {
  struct Case {
    const char* text;
    std::optional<ActualWork> record;  // nullopt: refused
  };
  // In the accepted cases a time that is left out and an explicit null both read as nullopt, an
  // unknown key is ignored, and an array is read by position. The refused ones show how strict the
  // types are: 0 is no boolean, 540.0 is no integer, a key may not occur twice, and an array of
  // six values lacks the note.
  const Case cases[] = {
      {R"({"staffId":1,"date":"2025-01-31","worked":false,"note":""})",
       ActualWork{1, "2025-01-31", false, std::nullopt, std::nullopt, std::nullopt, ""}},
      {R"({"staffId":1,"date":"2025-01-31","worked":true,"startMin":540,"endMin":null,"note":"x","extra":1})",
       ActualWork{1, "2025-01-31", true, 540, std::nullopt, std::nullopt, "x"}},
      {R"([1,"2025-01-31",true,540,1020,45,"x"])", ActualWork{1, "2025-01-31", true, 540, 1020, 45, "x"}},
      // The remark and the flag are required, even when empty or false.
      {R"({"staffId":1,"date":"2025-01-31","worked":false})", std::nullopt},
      {R"({"staffId":1,"date":"2025-01-31","note":""})", std::nullopt},
      {R"({"staffId":1,"date":"2025-01-31","worked":false,"note":null})", std::nullopt},
      {R"({"staffId":1,"date":"2025-01-31","worked":0,"note":""})", std::nullopt},
      {R"({"staffId":1,"date":"2025-01-31","worked":true,"worked":false,"note":""})", std::nullopt},
      {R"({"staffId":1,"date":"2025-01-31","worked":true,"startMin":540.0,"note":""})", std::nullopt},
      {R"([1,"2025-01-31",true,540,1020,45])", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = util::json::read_text<ActualWork>(c.text);
    if (c.record) {
      ASSERT_TRUE(r.has_value()) << c.text << ": " << r.error();
      EXPECT_EQ(*r, *c.record) << c.text;
    } else {
      EXPECT_FALSE(r.has_value()) << c.text;
    }
  }
}

}  // namespace db_actual_test
