/*
 * Exercises replacing a month of staff assignments, the backups this leaves behind, single-cell
 * edits and the JSON forms of both record types. replace_month keeps the month's old rows as a
 * backup if there are any, then inserts the new ones; restore_backup puts the kept rows back and
 * uses the backup up. The tests with a database share a fixture whose helpers turn an error result
 * into a test failure. The failure tests take a snapshot of two months and compare it after the
 * call, since both operations must work fully or change nothing.
 */
#include "db/shift.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "test_support/store_fixture.hpp"

namespace db_shift_test {

using db::Assignment;
using db::shift::Backup;

// The initializer is positional: after the kind come pattern, from, to and break, then the
// must-rest flag. A rest day leaves all four optionals empty.
Assignment rest(std::int64_t staff, std::string date) {
  return Assignment{staff, std::move(date), "rest", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false};
}

// The pattern id must exist in the store, or the foreign key refuses the row. SetUp adds only
// staff, so patterns 1 and 2 have to come with the store itself.
Assignment duty(std::int64_t staff, std::string date, std::int64_t pattern) {
  return Assignment{staff, std::move(date), "pattern", pattern, 540, 1020, 45, false};
}

// Googletest builds a new fixture object for each test, and conn is a member of it, so rows and
// backups do not carry over from one test to the next.
class Shift : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests name staff by the ids 1 to 3, which these rows get in this order as long as the
    // table starts empty. Id 99 then stands for nobody.
    ASSERT_TRUE(conn.exec("INSERT INTO staff (name) VALUES ('一'), ('二'), ('三')").has_value());
  }

  // On an error this records a failure and returns an empty list, so the test goes on but cannot
  // pass, even where an empty month is expected. The streamed error() is evaluated only when the
  // check fails.
  std::vector<Assignment> month(std::int32_t year, std::uint32_t m) {
    auto list = db::shift::list_assignments(conn, year, m);
    EXPECT_TRUE(list.has_value()) << list.error();
    return list.value_or(std::vector<Assignment>{});
  }

  std::vector<Backup> backups(std::int32_t year, std::uint32_t m) {
    auto list = db::shift::list_backups(conn, year, m);
    EXPECT_TRUE(list.has_value()) << list.error();
    return list.value_or(std::vector<Backup>{});
  }

  void replace(std::int32_t year, std::uint32_t m, const std::vector<Assignment>& rows,
               std::string_view note = "シフトを作る") {
    // ASSERT_TRUE leaves only this helper. The calling test continues with the failure recorded,
    // so its later checks may fail as a consequence.
    auto r = db::shift::replace_month(conn, year, m, rows, note);
    ASSERT_TRUE(r.has_value()) << r.error();
  }

  // Everything a replacement or restore may touch, to show that a failed one touched nothing.
  struct State {
    std::vector<Assignment> march, april;
    std::vector<Backup> march_backups, april_backups;
    // Counted over the whole table, so that rows whose backup is gone show up too; the listings by
    // month would not reveal them.
    std::int64_t backup_rows = 0;
    bool operator==(const State&) const = default;
  };
  State state() {
    // A failed count becomes -1, which no real count can be, so it is not mistaken for an empty
    // table.
    return {month(2025, 3), month(2025, 4), backups(2025, 3), backups(2025, 4),
            conn.one<std::int64_t>("SELECT COUNT(*) FROM shift_backup_row").value_or(-1)};
  }

  db::Connection conn = test_support::memory_store();
};

TEST(ShiftMonthRange, RunsFromTheFirstToTheCalendarsLastDay) {
  struct Case {
    std::int32_t year;
    std::uint32_t month;
    const char* first;
    const char* last;
  };
  // The February cases cover each branch of the leap year rule: 2024 divides by 4 and has 29 days,
  // 2100 divides by 100 but not by 400 and has 28, 2000 divides by 400 and has 29.
  const Case cases[] = {
      {2025, 1, "2025-01-01", "2025-01-31"}, {2025, 4, "2025-04-01", "2025-04-30"},
      {2024, 2, "2024-02-01", "2024-02-29"}, {2100, 2, "2100-02-01", "2100-02-28"},
      {2000, 2, "2000-02-01", "2000-02-29"}, {2025, 12, "2025-12-01", "2025-12-31"},
  };
  using Range = std::pair<std::string, std::string>;
  for (const auto& c : cases) {
    EXPECT_EQ(db::shift::month_range(c.year, c.month), Range(c.first, c.last)) << c.year << "-" << c.month;
  }
}

TEST_F(Shift, ListingIsBoundedByTheMonthAndOrderedByDateThenStaff) {
  // The rows go in out of order, with one on the last day before February and one on the first day
  // after it. The column list puts over_must_rest before break_min, the reverse of Assignment: the
  // ending 1, 30 of staff 3 is read back as break 30 and flag true.
  ASSERT_TRUE(conn.exec("INSERT INTO shift_assignment "
                        "(staff_id, date, kind, pattern_id, from_min, to_min, over_must_rest, break_min) VALUES "
                        "(1, '2024-01-31', 'rest', NULL, NULL, NULL, 0, NULL),"
                        "(3, '2024-02-29', 'custom', NULL, 1320, 1740, 1, 30),"
                        "(2, '2024-02-29', 'rest', NULL, NULL, NULL, 0, NULL),"
                        "(1, '2024-02-01', 'pattern', 2, 840, 1320, 0, NULL),"
                        "(1, '2024-03-01', 'rest', NULL, NULL, NULL, 0, NULL)")
                  .has_value());
  const std::vector<Assignment> expected = {
      {1, "2024-02-01", "pattern", 2, 840, 1320, std::nullopt, false},
      {2, "2024-02-29", "rest", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
      {3, "2024-02-29", "custom", std::nullopt, 1320, 1740, 30, true},
  };
  EXPECT_EQ(month(2024, 2), expected);
}

TEST_F(Shift, ReplacingAnEmptyMonthTakesNoBackup) {
  replace(2025, 3, {duty(1, "2025-03-02", 1), rest(2, "2025-03-01")});
  EXPECT_EQ(month(2025, 3), (std::vector<Assignment>{rest(2, "2025-03-01"), duty(1, "2025-03-02", 1)}));
  EXPECT_TRUE(backups(2025, 3).empty());
}

TEST_F(Shift, ReplacingKeepsTheOldRowsAsALabelledBackup) {
  replace(2025, 3, {duty(1, "2025-03-01", 1), rest(2, "2025-03-01"), duty(3, "2025-03-31", 2)});
  // An empty list is a valid replacement that clears the month. Three rows were there, so a backup
  // is still taken, and its note comes from the call that pushed the rows out, not from the one
  // that wrote them.
  replace(2025, 3, {}, "先月をもとに作る");
  EXPECT_TRUE(month(2025, 3).empty());

  const auto list = backups(2025, 3);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].year, 2025);
  EXPECT_EQ(list[0].month, 3u);
  EXPECT_EQ(list[0].note, "先月をもとに作る");
  EXPECT_EQ(list[0].rows, 3);
  EXPECT_TRUE(std::regex_match(list[0].created_at, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")))
      << list[0].created_at;
  EXPECT_TRUE(backups(2025, 4).empty());
}

TEST_F(Shift, AMonthKeepsItsFiveNewestBackupsAndOtherMonthsKeepTheirs) {
  // The first call finds April empty and takes no backup, the second takes one. That single backup
  // must survive the trimming in March, which shows that the limit counts per month.
  replace(2025, 4, {rest(1, "2025-04-01")});
  replace(2025, 4, {rest(1, "2025-04-02")});
  const auto april = backups(2025, 4);
  ASSERT_EQ(april.size(), 1u);

  // Six replacements of a month that has rows: each one after the first takes a backup, and
  // the one-row count tells which replacement a backup came from.
  for (int i = 1; i <= 7; ++i) {
    std::vector<Assignment> rows;
    // Run i writes up to three rows, all dated to day i: run 1 writes one, run 2 two, and runs 3
    // to 7 three each. The date is built with a fixed 0 before the digit, so it stays valid only
    // up to run 9.
    for (int s = 1; s <= 3 && s <= i; ++s) rows.push_back(rest(s, "2025-03-0" + std::to_string(i)));
    replace(2025, 3, rows, "run " + std::to_string(i));
  }
  const auto march = backups(2025, 3);
  ASSERT_EQ(march.size(), 5u);
  std::vector<std::string> notes;
  for (std::size_t i = 0; i < march.size(); ++i) {
    notes.push_back(march[i].note);
    if (i > 0) {
      // Ids must fall strictly, newest first. The creation time has no fraction of a second, so
      // backups made in quick succession can share it and could not settle the order alone.
      EXPECT_GT(march[i - 1].id, march[i].id);
    }
  }
  // Backup of run k holds the rows of run k - 1.
  EXPECT_EQ(notes, (std::vector<std::string>{"run 7", "run 6", "run 5", "run 4", "run 3"}));
  // Seven runs leave six backups, and the one of run 2 is trimmed. The newest, from run 7, holds
  // the three rows of run 6; the oldest left, from run 3, holds the two rows of run 2.
  EXPECT_EQ(march[0].rows, 3);
  EXPECT_EQ(march[4].rows, 2);
  // Trimming a backup has to remove its rows as well, or they would stay behind without an owner.
  EXPECT_EQ(conn.one<std::int64_t>("SELECT COUNT(*) FROM shift_backup_row WHERE backup_id NOT IN "
                                   "(SELECT id FROM shift_backup)"),
            0);
  EXPECT_EQ(backups(2025, 4), april);
}

TEST_F(Shift, RestoringGivesTheMonthBackExactlyAndConsumesTheBackup) {
  const std::vector<Assignment> original = {
      {1, "2025-03-01", "pattern", 1, 540, 1020, 45, true},
      {2, "2025-03-01", "custom", std::nullopt, 1320, 1740, std::nullopt, false},
      {3, "2025-03-31", "rest", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
  };
  replace(2025, 3, original);
  replace(2025, 4, {rest(1, "2025-04-01")});
  // The month has rows now, so this call moves the original three into the backup that is restored
  // below. April was empty when it was filled and has no backup, which is why the row count can
  // end at 0.
  replace(2025, 3, {duty(1, "2025-03-15", 2)});
  // A cell edited after the replacement: restoring drops it too.
  ASSERT_TRUE(
      conn.exec("INSERT INTO shift_assignment (staff_id, date, kind) VALUES (2, '2025-03-20', 'rest')").has_value());
  const auto list = backups(2025, 3);
  ASSERT_EQ(list.size(), 1u);

  // Restoring takes no backup of the rows it drops: the ones for 15 and 20 March are gone
  // afterwards, and the month has no backup left.
  ASSERT_TRUE(db::shift::restore_backup(conn, list[0].id).has_value());
  EXPECT_EQ(month(2025, 3), original);
  EXPECT_EQ(month(2025, 4), (std::vector<Assignment>{rest(1, "2025-04-01")}));
  EXPECT_TRUE(backups(2025, 3).empty());
  EXPECT_EQ(conn.one<std::int64_t>("SELECT COUNT(*) FROM shift_backup_row"), 0);

  auto again = db::shift::restore_backup(conn, list[0].id);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), db::no_rows);
}

TEST_F(Shift, AFailedReplacementLeavesTheMonthAndItsBackupsAlone) {
  // The first call finds an empty month, so six calls leave exactly five backups, and the month
  // holds the row for 6 March.
  for (int i = 1; i <= 6; ++i) replace(2025, 3, {rest(1, "2025-03-0" + std::to_string(i))});
  replace(2025, 4, {rest(1, "2025-04-01")});
  ASSERT_EQ(backups(2025, 3).size(), 5u);
  // A month that already keeps five backups: a replacement that went half way would have
  // trimmed the oldest one.
  ASSERT_TRUE(conn.exec("CREATE TRIGGER refuse_third BEFORE INSERT ON shift_assignment WHEN NEW.staff_id = 3 "
                        "BEGIN SELECT RAISE(ABORT, 'refused by test'); END")
                  .has_value());
  const State before = state();

  struct Case {
    const char* what;
    std::vector<Assignment> rows;
    const char* error;
  };
  // The first three lists begin with a row that could go in, so the failure comes on the second
  // insert, when part of the work is already done and has to be undone.
  const Case cases[] = {
      {"a statement aborted mid-way", {rest(1, "2025-03-10"), rest(3, "2025-03-10")}, "refused by test"},
      {"two rows with one key",
       {rest(1, "2025-03-10"), duty(1, "2025-03-10", 1)},
       "UNIQUE constraint failed: shift_assignment.staff_id, shift_assignment.date"},
      {"an unknown staff member", {rest(2, "2025-03-10"), rest(99, "2025-03-10")}, "FOREIGN KEY constraint failed"},
      // A row outside the month is inserted as given, so it can collide with another month's row.
      {"a row on another month's taken cell",
       {rest(1, "2025-04-01")},
       "UNIQUE constraint failed: shift_assignment.staff_id, shift_assignment.date"},
  };
  // The cases share one database without a reset. This works because each failure must leave the
  // state as it was, so the same snapshot serves for all of them.
  for (const auto& c : cases) {
    auto r = db::shift::replace_month(conn, 2025, 3, c.rows, "シフトを作る");
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
    EXPECT_EQ(state(), before) << c.what;
  }
  // The connection is usable afterwards: no transaction was left open.
  replace(2025, 3, {rest(2, "2025-03-10")});
}

TEST_F(Shift, ARowDatedOutsideTheMonthGoesInAsGiven) {
  // The month passed in chooses which old rows are replaced; it does not filter the new ones.
  // April's cell is free here, so the insert succeeds.
  replace(2025, 3, {rest(1, "2025-03-31"), rest(1, "2025-04-01")});
  EXPECT_EQ(month(2025, 3), (std::vector<Assignment>{rest(1, "2025-03-31")}));
  EXPECT_EQ(month(2025, 4), (std::vector<Assignment>{rest(1, "2025-04-01")}));
}

TEST_F(Shift, ABackupWithADeletedStaffMemberCannotBeRestoredAndNothingChanges) {
  replace(2025, 3, {rest(1, "2025-03-01"), rest(3, "2025-03-01")});
  replace(2025, 3, {rest(2, "2025-03-05")});
  // Staff member 3 has no live assignment by now, only a row in the backup. The delete goes
  // through and leaves that row in place.
  ASSERT_TRUE(conn.exec("DELETE FROM staff WHERE id = 3").has_value());
  const State before = state();
  ASSERT_EQ(before.march_backups.size(), 1u);
  EXPECT_EQ(before.march_backups[0].rows, 2);  // the backup keeps the gone staff member's row

  // The row of staff member 1 could be restored, the one of staff member 3 cannot. The current row
  // of staff member 2 and the backup itself must both still be there afterwards.
  auto r = db::shift::restore_backup(conn, before.march_backups[0].id);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "FOREIGN KEY constraint failed");
  EXPECT_EQ(state(), before);
}

TEST_F(Shift, ADatabaseFailureIsReturnedAsItsError) {
  // Listing needs this table for the row count of each backup, so it fails even though no backup
  // exists.
  ASSERT_TRUE(conn.exec("DROP TABLE shift_backup_row").has_value());
  auto listed = db::shift::list_backups(conn, 2025, 3);
  ASSERT_FALSE(listed.has_value());
  EXPECT_EQ(listed.error(), "no such table: shift_backup_row");
}

TEST_F(Shift, SettingACellWritesOrOverwritesItAndClearingRemovesOnlyIt) {
  const Assignment first{1, "2025-03-02", "pattern", 1, 600, 900, std::nullopt, true};
  const Assignment second{1, "2025-03-02", "custom", std::nullopt, 1320, 1740, 30, false};
  ASSERT_TRUE(db::shift::set_assignment(conn, first).has_value());
  EXPECT_EQ(month(2025, 3), std::vector<Assignment>{first});
  ASSERT_TRUE(db::shift::set_assignment(conn, second).has_value());
  ASSERT_TRUE(db::shift::set_assignment(conn, rest(2, "2025-03-02")).has_value());
  // Overwriting replaces the whole cell and merges nothing: the pattern of the first write is
  // gone, its flag is back to false and the break is now 30.
  EXPECT_EQ(month(2025, 3), (std::vector<Assignment>{second, rest(2, "2025-03-02")}));

  ASSERT_TRUE(db::shift::clear_assignment(conn, 1, "2025-03-02").has_value());
  ASSERT_TRUE(db::shift::clear_assignment(conn, 3, "2025-03-02").has_value());  // an empty cell
  EXPECT_EQ(month(2025, 3), std::vector<Assignment>{rest(2, "2025-03-02")});
}

TEST_F(Shift, SettingACellOfAnUnknownStaffMemberOrPatternFailsOnTheForeignKey) {
  // Each entry breaks one reference only: the first has an unknown staff member and no pattern,
  // the second a known staff member with an unknown pattern.
  for (const Assignment& a : {rest(99, "2025-03-02"), duty(1, "2025-03-02", 99)}) {
    auto r = db::shift::set_assignment(conn, a);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "FOREIGN KEY constraint failed");
  }
  EXPECT_TRUE(month(2025, 3).empty());
}

TEST(AssignmentJson, WritesEightKeysInOrderWithAbsentValuesAsNull) {
  EXPECT_EQ(util::json::write_text(rest(7, "2025-03-01")),
            R"({"staffId":7,"date":"2025-03-01","kind":"rest","patternId":null,"fromMin":null,"toMin":null,)"
            R"("breakMin":null,"overMustRest":false})");
  EXPECT_EQ(util::json::write_text(Assignment{7, "2025-03-01", "pattern", 2, 840, 1740, 45, true}),
            R"({"staffId":7,"date":"2025-03-01","kind":"pattern","patternId":2,"fromMin":840,"toMin":1740,)"
            R"("breakMin":45,"overMustRest":true})");
}

TEST(AssignmentJson, ReadsWhatTheInterfaceSendsAndRefusesTheRest) {
  struct Case {
    const char* text;
    std::optional<Assignment> entry;  // nullopt: refused
  };
  const Assignment full{1, "2025-03-01", "pattern", 2, 840, 1320, 45, true};
  const Assignment bare = rest(1, "2025-03-01");
  // An object may carry unknown keys, but a repeated key is refused. An array must have six to
  // eight values, so five and nine fail. Whole numbers must also be written as such: 540.5 is
  // refused, and so is 1e0, although it equals 1.
  const Case cases[] = {
      // Only the first three keys are required; the flag defaults to false.
      {R"({"staffId":1,"date":"2025-03-01","kind":"rest"})", bare},
      {R"({"staffId":1,"date":"2025-03-01","kind":"rest","patternId":null,"breakMin":null,"x":[1]})", bare},
      {R"({"staffId":1,"date":"2025-03-01","kind":"pattern","patternId":2,"fromMin":840,"toMin":1320,)"
       R"("breakMin":45,"overMustRest":true})",
       full},
      {R"([1,"2025-03-01","pattern",2,840,1320,45,true])", full},
      // The array may stop after six or seven values.
      {R"([1,"2025-03-01","rest",null,null,null])", bare},
      {R"([1,"2025-03-01","pattern",2,840,1320,45])", Assignment{1, "2025-03-01", "pattern", 2, 840, 1320, 45, false}},
      {R"([1,"2025-03-01","rest",null,null])", std::nullopt},
      {R"([1,"2025-03-01","rest",null,null,null,null,false,0])", std::nullopt},
      {R"({"date":"2025-03-01","kind":"rest"})", std::nullopt},
      {R"({"staffId":1,"date":"2025-03-01"})", std::nullopt},
      {R"({"staffId":1,"date":null,"kind":"rest"})", std::nullopt},
      // When the flag is there it must be a boolean.
      {R"({"staffId":1,"date":"2025-03-01","kind":"rest","overMustRest":null})", std::nullopt},
      {R"({"staffId":1,"date":"2025-03-01","kind":"rest","overMustRest":1})", std::nullopt},
      {R"({"staffId":1,"date":"2025-03-01","kind":"rest","kind":"custom"})", std::nullopt},
      {R"({"staffId":1,"date":"2025-03-01","kind":"custom","fromMin":540.5})", std::nullopt},
      {R"({"staffId":1e0,"date":"2025-03-01","kind":"rest"})", std::nullopt},
      {R"("rest")", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = util::json::parse(c.text);
    // A parse error and a refusal by the reader end up in the same result, so a refused case
    // passes whichever of the two steps rejected it.
    Result<Assignment> a = parsed ? db::shift::read_assignment(*parsed) : util::fail(parsed.error());
    if (c.entry) {
      ASSERT_TRUE(a.has_value()) << c.text << ": " << a.error();
      EXPECT_EQ(*a, *c.entry) << c.text;
    } else {
      EXPECT_FALSE(a.has_value()) << c.text;
    }
  }
}

TEST(BackupJson, WritesSixKeysInOrder) {
  EXPECT_EQ(util::json::write_text(Backup{12, 2025, 3, "2025-02-20 09:15:00", "シフトを作る", 41}),
            R"({"id":12,"year":2025,"month":3,"createdAt":"2025-02-20 09:15:00","note":"シフトを作る","rows":41})");
}

}  // namespace db_shift_test
