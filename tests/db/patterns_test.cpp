/*
 * Exercises listing, saving, counting and deleting of shift patterns against a real database, plus
 * the JSON forms of a pattern and its input. Each test that needs a database builds its own
 * connection, either with just the seeded patterns or through store_in_use, which adds rows that
 * refer to patterns 1 and 2, so no state passes between tests. The delete tests read the roster,
 * backup and need tables with fixed queries before or after delete_pattern, because a deletion has
 * to carry its effects into all of them or leave them all as they were.
 */
#include "db/patterns.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_support/store_fixture.hpp"

namespace db_patterns_test {

using db::conditions::delete_pattern;
using db::conditions::list_patterns;
using db::conditions::Pattern;
using db::conditions::PatternInput;
using db::conditions::save_pattern;
using test_support::query_rows;

// A failed listing is recorded as a test failure and gives an empty vector, so the caller carries
// on and its own comparison fails as well.
std::vector<std::string> names(db::Connection& conn) {
  std::vector<std::string> out;
  auto list = list_patterns(conn);
  EXPECT_TRUE(list.has_value()) << list.error();
  for (const Pattern& p : list.value_or(std::vector<Pattern>{})) out.push_back(p.name);
  return out;
}

// The column order here is the field order of the expected "a|b|c" strings, with NULL shown as
// "-". Sorting by date is enough for a stable order because the fixture has one staff member with
// one entry per date.
constexpr const char* roster_sql =
    "SELECT staff_id, date, kind, pattern_id, from_min, to_min, break_min FROM shift_assignment ORDER BY date";
constexpr const char* backup_sql =
    "SELECT backup_id, staff_id, date, kind, pattern_id, from_min, to_min, break_min FROM shift_backup_row "
    "ORDER BY date";
// The leading 'd' or 'o' tells default rows from override rows and sorts the defaults first. The
// second column holds a day kind in one half and a date in the other.
constexpr const char* needs_sql =
    "SELECT 'd', day_kind, role_id, pattern_id, count FROM need_default UNION ALL "
    "SELECT 'o', date, role_id, pattern_id, count FROM need_override ORDER BY 1, 2, 3, 4";

// A store with one staff member whose roster and one month backup use patterns 1 and 2.
db::Connection store_in_use() {
  auto conn = test_support::memory_store();
  // The April entry lies outside the backed-up month, so a delete that handled just one month
  // would show. The custom and rest rows name no pattern and must survive untouched, as must the
  // override with count 0, which is a stored row and not an absent one.
  const auto r = conn.exec(R"sql(
INSERT INTO staff (id, name) VALUES (1, '佐藤');
INSERT INTO shift_assignment (staff_id, date, kind, pattern_id, from_min, to_min, break_min) VALUES
  (1, '2026-03-01', 'pattern', 2, NULL, NULL, NULL),
  (1, '2026-03-02', 'pattern', 1, NULL, NULL, NULL),
  (1, '2026-03-03', 'custom', NULL, 600, 900, 30),
  (1, '2026-03-04', 'rest', NULL, NULL, NULL, NULL),
  (1, '2026-04-10', 'pattern', 2, NULL, NULL, NULL);
INSERT INTO shift_backup (id, year, month, note) VALUES (1, 2026, 3, 'シフトを作る');
INSERT INTO shift_backup_row (backup_id, staff_id, date, kind, pattern_id, from_min, to_min, break_min) VALUES
  (1, 1, '2026-03-01', 'pattern', 2, NULL, NULL, NULL),
  (1, 1, '2026-03-02', 'pattern', 1, NULL, NULL, NULL);
INSERT INTO need_override (date, role_id, pattern_id, count) VALUES
  ('2026-03-01', 3, 2, 3), ('2026-03-01', 3, 1, 0);
)sql");
  // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot compile in a
  // function that returns a connection.
  EXPECT_TRUE(r.has_value()) << r.error();
  return conn;
}

TEST(Patterns, SeededPatternsListedByOrder) {
  auto conn = test_support::memory_store();
  auto list = list_patterns(conn);
  ASSERT_TRUE(list.has_value()) << list.error();
  EXPECT_EQ(*list, (std::vector<Pattern>{{1, "早番", 540, 1020, 45, 1},
                                         {2, "遅番", 840, 1320, 45, 2},
                                         {3, "通し", 540, 1080, 60, 3}}));
  // Pins the camelCase keys and their order, which the comparison of structs above cannot see.
  EXPECT_EQ(util::json::write_text((*list)[0]),
            R"({"id":1,"name":"早番","startMin":540,"endMin":1020,"breakMin":45,"sortOrder":1})");
}

TEST(Patterns, NewOnesGoLastAndEditsKeepTheirPlace) {
  auto conn = test_support::memory_store();
  // Minutes may run past midnight: 1320 to 1800 is 22:00 to 6:00 the next day. The input carries
  // no sort order, so the save picks 4, one after the seeded 3.
  auto id = save_pattern(conn, PatternInput{.name = "夜勤", .start_min = 1320, .end_min = 1800, .break_min = 60});
  ASSERT_TRUE(id.has_value()) << id.error();
  EXPECT_EQ(list_patterns(conn)->back(), (Pattern{*id, "夜勤", 1320, 1800, 60, 4}));

  // With an id the save edits that row and returns the same id; the sort order stays 1.
  ASSERT_EQ(save_pattern(conn, PatternInput{.id = 1, .name = "朝", .start_min = 480, .end_min = 960, .break_min = 0}),
            1);
  EXPECT_EQ(list_patterns(conn)->front(), (Pattern{1, "朝", 480, 960, 0, 1}));
  EXPECT_EQ(names(conn), (std::vector<std::string>{"朝", "遅番", "通し", "夜勤"}));

  // An id that names no pattern (one deleted elsewhere) changes nothing and is refused as a
  // row that is not there, never answered as saved.
  const auto before = query_rows(conn, "SELECT * FROM shift_pattern ORDER BY id");
  const auto gone = save_pattern(conn, PatternInput{.id = 99, .name = "x", .start_min = 0, .end_min = 60, .break_min = 0});
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error(), db::no_rows);
  EXPECT_EQ(query_rows(conn, "SELECT * FROM shift_pattern ORDER BY id"), before);
  // Saving a pattern exactly as it is still counts as saving it.
  EXPECT_EQ(save_pattern(conn, PatternInput{.id = 1, .name = "朝", .start_min = 480, .end_min = 960, .break_min = 0}), 1);
}

TEST(Patterns, EqualOrdersListedByIdAndAnEmptyTableStartsAtOne) {
  auto conn = test_support::memory_store();
  // All three rows end up with order 5, so the id has to break the tie.
  ASSERT_TRUE(conn.exec("UPDATE shift_pattern SET sort_order = 5 WHERE id IN (1, 3); "
                        "UPDATE shift_pattern SET sort_order = 5 WHERE id = 2;")
                  .has_value());
  EXPECT_EQ(names(conn), (std::vector<std::string>{"早番", "遅番", "通し"}));

  ASSERT_TRUE(conn.exec("DELETE FROM shift_pattern").has_value());
  // With no row left there is no highest order to continue from, and numbering begins again at 1.
  auto id = save_pattern(conn, PatternInput{.name = "一", .start_min = 0, .end_min = 60, .break_min = 0});
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(list_patterns(conn)->front().sort_order, 1);
}

TEST(Patterns, InputReadsWithOrWithoutId) {
  auto fresh = util::json::read_text<PatternInput>(R"({"name":"a","startMin":1,"endMin":2,"breakMin":0})");
  ASSERT_TRUE(fresh.has_value()) << fresh.error();
  EXPECT_EQ(fresh->id, std::nullopt);
  auto null_id = util::json::read_text<PatternInput>(R"({"id":null,"name":"a","startMin":1,"endMin":2,"breakMin":0})");
  ASSERT_TRUE(null_id.has_value());
  EXPECT_EQ(null_id->id, std::nullopt);
  // The id may be left out, but a missing breakMin is an error and not a zero. A key given twice
  // is refused too, even when both values would be valid.
  EXPECT_FALSE(util::json::read_text<PatternInput>(R"({"id":3,"name":"a","startMin":1,"endMin":2})").has_value());
  EXPECT_FALSE(
      util::json::read_text<PatternInput>(R"({"id":3,"id":4,"name":"a","startMin":1,"endMin":2,"breakMin":0})")
          .has_value());
}

TEST(Patterns, InUseCountsRosterEntriesOnly) {
  auto conn = store_in_use();
  // Pattern 2 is named by two roster entries (and a backup row, which does not count).
  EXPECT_EQ(db::conditions::pattern_in_use(conn, 2).value_or(-1), 2);
  // The fallback of -1 can never be a count, so a failed query cannot pass for the expected 0. An
  // unknown id such as 99 counts as 0 and is not an error.
  EXPECT_EQ(db::conditions::pattern_in_use(conn, 1).value_or(-1), 1);
  EXPECT_EQ(db::conditions::pattern_in_use(conn, 3).value_or(-1), 0);
  EXPECT_EQ(db::conditions::pattern_in_use(conn, 99).value_or(-1), 0);
}

TEST(PatternDelete, TheLastPatternIsRefused) {
  auto conn = test_support::memory_store();
  ASSERT_TRUE(delete_pattern(conn, 1).has_value());
  ASSERT_TRUE(delete_pattern(conn, 2).has_value());
  EXPECT_EQ(names(conn), (std::vector<std::string>{"通し"}));

  // The only one left, and any id at all once none exist.
  const std::string refusal(db::conditions::last_pattern_refusal);
  EXPECT_EQ(delete_pattern(conn, 3).error(), refusal);
  EXPECT_EQ(names(conn), (std::vector<std::string>{"通し"}));
  ASSERT_TRUE(conn.exec("DELETE FROM shift_pattern").has_value());
  // With the table empty, even id 42, which never existed, gets the refusal, whereas an unknown id
  // is accepted while patterns remain.
  for (std::int64_t id : {1, 3, 42}) EXPECT_EQ(delete_pattern(conn, id).error(), refusal) << id;
  // The checks above compare against the constant itself and would hold for any wording, so the
  // text is spelled out once here.
  EXPECT_EQ(refusal, "勤務パターンは、少なくとも1つ必要です。先に新しいものを足してから消してください。");
}

TEST(PatternDelete, RosterAndBackupRowsKeepTheirHours) {
  auto conn = store_in_use();
  // Being in use does not block a delete. Entries naming the pattern turn into custom ones that
  // carry its start, end and break, and their pattern_id becomes NULL.
  ASSERT_TRUE(delete_pattern(conn, 2).has_value());

  EXPECT_EQ(names(conn), (std::vector<std::string>{"早番", "通し"}));
  // 遅番 was 840 to 1320 with a 45-minute break; rows of other patterns and kinds are untouched.
  EXPECT_EQ(query_rows(conn, roster_sql), (std::vector<std::string>{
                                        "1|2026-03-01|custom|-|840|1320|45",
                                        "1|2026-03-02|pattern|1|-|-|-",
                                        "1|2026-03-03|custom|-|600|900|30",
                                        "1|2026-03-04|rest|-|-|-|-",
                                        "1|2026-04-10|custom|-|840|1320|45",
                                    }));
  EXPECT_EQ(query_rows(conn, backup_sql), (std::vector<std::string>{
                                        "1|1|2026-03-01|custom|-|840|1320|45",
                                        "1|1|2026-03-02|pattern|1|-|-|-",
                                    }));
  // The pattern's need cells go, for every day kind and date; the others stay.
  EXPECT_EQ(query_rows(conn, needs_sql), (std::vector<std::string>{
                                       "d|busy|3|1|2",
                                       "d|busy|3|3|1",
                                       "d|busy|4|1|1",
                                       "d|normal|3|1|1",
                                       "d|normal|4|1|1",
                                       "d|quiet|3|1|1",
                                       "o|2026-03-01|3|1|0",
                                   }));
}

TEST(PatternDelete, UnknownIdChangesNothing) {
  auto conn = store_in_use();
  // A backup row may still name a pattern deleted long ago; it has no hours to take over.
  ASSERT_TRUE(conn.exec("INSERT INTO shift_backup_row (backup_id, staff_id, date, kind, pattern_id) "
                        "VALUES (1, 1, '2026-03-05', 'pattern', 77)")
                  .has_value());
  const auto roster = query_rows(conn, roster_sql);
  const auto backup = query_rows(conn, backup_sql);
  const auto needs = query_rows(conn, needs_sql);
  // Deleting an id that is not there succeeds, unlike saving to one, which answers no_rows. The
  // snapshots were taken after the row for 77 was added, so they also prove it keeps its kind and
  // its id.
  ASSERT_TRUE(delete_pattern(conn, 77).has_value());
  EXPECT_EQ(query_rows(conn, roster_sql), roster);
  EXPECT_EQ(query_rows(conn, backup_sql), backup);
  EXPECT_EQ(query_rows(conn, needs_sql), needs);
  EXPECT_EQ(names(conn).size(), 3u);
}

TEST(PatternDelete, AFailedDeleteRollsEverythingBack) {
  auto conn = store_in_use();
  // The trigger makes the removal of the pattern row itself fail. In SQLite, ABORT undoes just the
  // failing statement and leaves the transaction open, so earlier changes to roster, backup or
  // needs vanish only if delete_pattern rolls back itself.
  ASSERT_TRUE(conn.exec("CREATE TRIGGER keep BEFORE DELETE ON shift_pattern BEGIN SELECT RAISE(ABORT, 'kept'); END;")
                  .has_value());
  const auto roster = query_rows(conn, roster_sql);
  const auto backup = query_rows(conn, backup_sql);
  const auto needs = query_rows(conn, needs_sql);

  auto r = delete_pattern(conn, 2);
  ASSERT_FALSE(r.has_value());
  // The trigger's message reaches the caller unchanged.
  EXPECT_EQ(r.error(), "kept");
  EXPECT_EQ(query_rows(conn, roster_sql), roster);
  EXPECT_EQ(query_rows(conn, backup_sql), backup);
  EXPECT_EQ(query_rows(conn, needs_sql), needs);
  EXPECT_EQ(names(conn).size(), 3u);
  // No transaction was left open behind the failure.
  EXPECT_TRUE(conn.exec("BEGIN; COMMIT;").has_value());
}

}  // namespace db_patterns_test
