/*
 * Runs the needs and calendar calls against a new in-memory store for each test, so the expected
 * rows are only the seeded ones plus what that test saved. Need cells are kept per day kind or per
 * date; a save replaces the whole list under its key, and reading back shows which cells were
 * clamped, dropped or refused. Reads go through small helpers that report an error as a test
 * failure and sort the cells. The calendar tests save single days and list them by month.
 */
#include "db/needs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/store_fixture.hpp"

namespace db_needs_test {

using db::conditions::CalendarDay;
using db::conditions::get_need_override;
using db::conditions::get_needs;
using db::conditions::list_calendar;
using db::conditions::NeedCell;
using db::conditions::save_calendar_day;
using db::conditions::save_need_override;
using db::conditions::save_needs;
using Cells = std::vector<NeedCell>;

// The reads promise no order, so tests compare sorted copies.
Cells sorted(Result<Cells> cells) {
  // A failed read is recorded here and the test goes on with an empty list. The streamed error()
  // is evaluated only on failure, so a successful result is never asked for its error.
  EXPECT_TRUE(cells.has_value()) << cells.error();
  Cells out = cells.value_or(Cells{});
  // Orders by role, then pattern. The count is no part of the key, which is enough because a saved
  // list cannot hold the same pair twice.
  std::ranges::sort(out, {}, [](const NeedCell& c) { return std::pair(c.role_id, c.pattern_id); });
  return out;
}

Cells day_kind(db::Connection& conn, std::string_view kind) { return sorted(get_needs(conn, kind)); }
Cells date(db::Connection& conn, std::string_view d) { return sorted(get_need_override(conn, d)); }

TEST(Needs, SeededDayKindsRead) {
  auto conn = test_support::memory_store();
  // Each triple is role id, pattern id, count, the order the JSON check below spells out.
  EXPECT_EQ(day_kind(conn, "normal"), (Cells{{3, 1, 1}, {3, 2, 1}, {4, 1, 1}, {4, 2, 1}}));
  EXPECT_EQ(day_kind(conn, "quiet"), (Cells{{3, 1, 1}, {3, 2, 1}, {4, 2, 1}}));
  // A kind without cells reads as a successful empty list, not as an error.
  EXPECT_EQ(day_kind(conn, "holiday"), Cells{});
  EXPECT_EQ(util::json::write_text(NeedCell{3, 1, 2}), R"({"roleId":3,"patternId":1,"count":2})");
  // A missing count is a parse failure; it does not default to 0, which would mean something of
  // its own for a date.
  EXPECT_FALSE(util::json::read_text<NeedCell>(R"({"roleId":3,"patternId":1})").has_value());
}

TEST(Needs, SavingADayKindReplacesOnlyThatKind) {
  auto conn = test_support::memory_store();
  // Both other kinds are read before the save, so the later comparison shows that the replacement
  // stayed within "busy".
  const Cells normal = day_kind(conn, "normal");
  const Cells quiet = day_kind(conn, "quiet");

  ASSERT_TRUE(save_needs(conn, "busy",
                         Cells{
                             {1, 1, 150},  // lowered to the ceiling
                             {1, 2, 99},
                             {2, 1, 100},
                             {2, 2, 1},
                             {3, 1, 0},    // nobody: no cell
                             {3, 2, -1},
                             {99, 1, 2},   // no such role
                             {4, 99, 2},   // no such pattern
                         })
                  .has_value());
  // Eight cells went in and four remain: 150 and 100 both become 99, while 99 and 1 pass
  // unchanged.
  EXPECT_EQ(day_kind(conn, "busy"), (Cells{{1, 1, 99}, {1, 2, 99}, {2, 1, 99}, {2, 2, 1}}));
  EXPECT_EQ(day_kind(conn, "normal"), normal);
  EXPECT_EQ(day_kind(conn, "quiet"), quiet);

  ASSERT_TRUE(save_needs(conn, "busy", Cells{}).has_value());
  EXPECT_EQ(day_kind(conn, "busy"), Cells{});
}

TEST(Needs, DateCellsKeepZeroAndAnEmptyListClearsTheDate) {
  auto conn = test_support::memory_store();
  // Unlike a day kind, a date stores a count of 0. The -1 is still dropped, 150 still becomes 99,
  // and the unknown role 99 is skipped without failing the save.
  ASSERT_TRUE(save_need_override(conn, "2026-03-14",
                                 Cells{{3, 1, 0}, {3, 2, -1}, {4, 1, 150}, {4, 2, 2}, {99, 2, 1}})
                  .has_value());
  EXPECT_EQ(date(conn, "2026-03-14"), (Cells{{3, 1, 0}, {4, 1, 99}, {4, 2, 2}}));

  // The neighbouring date is there to show that clearing the 14th removes no other date's cells.
  ASSERT_TRUE(save_need_override(conn, "2026-03-15", Cells{{3, 1, 1}}).has_value());
  ASSERT_TRUE(save_need_override(conn, "2026-03-14", Cells{}).has_value());
  EXPECT_EQ(date(conn, "2026-03-14"), Cells{});
  EXPECT_EQ(date(conn, "2026-03-15"), (Cells{{3, 1, 1}}));
}

TEST(Needs, CellsOfADeletedPatternOrRoleAreDroppedSilently) {
  auto conn = test_support::memory_store();
  // Role 7 is created and deleted again, so it is an id that once existed, not one that was never
  // used.
  ASSERT_TRUE(conn.exec("INSERT INTO role (id, name, sort_order) VALUES (7, '洗い場', 5); DELETE FROM role WHERE id = 7; "
                        "DELETE FROM shift_pattern WHERE id = 3;")
                  .has_value());
  // The first cell names the deleted role and the second the deleted pattern; only the third has
  // both and is stored.
  ASSERT_TRUE(save_needs(conn, "normal", Cells{{7, 1, 1}, {3, 3, 1}, {3, 1, 2}}).has_value());
  EXPECT_EQ(day_kind(conn, "normal"), (Cells{{3, 1, 2}}));
}

TEST(Needs, ADuplicatePairRefusesTheWholeSave) {
  using Save = std::function<Result<void>(db::Connection&, const Cells&)>;
  using Read = std::function<Cells(db::Connection&)>;
  // Pairs a save with the read of the same key, so one loop puts both tables through identical
  // checks.
  struct Case {
    const char* what;
    Save save;
    Read read;
  };
  const Case cases[] = {
      {"day kind", [](db::Connection& c, const Cells& cells) { return save_needs(c, "normal", cells); },
       [](db::Connection& c) { return day_kind(c, "normal"); }},
      {"date", [](db::Connection& c, const Cells& cells) { return save_need_override(c, "2026-03-14", cells); },
       [](db::Connection& c) { return date(c, "2026-03-14"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto conn = test_support::memory_store();
    ASSERT_TRUE(c.save(conn, Cells{{3, 1, 5}, {4, 2, 6}}).has_value());
    const Cells before = c.read(conn);

    // The repeated pair (1, 1) comes last, after two acceptable cells. The old list must still be
    // read back afterwards, so neither the removal of old cells nor those first inserts may
    // survive the failure.
    auto r = c.save(conn, Cells{{1, 1, 1}, {3, 2, 2}, {1, 1, 3}});
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with("UNIQUE constraint failed")) << r.error();
    EXPECT_EQ(c.read(conn), before);
    // The failed save left no transaction behind it.
    EXPECT_TRUE(conn.exec("BEGIN; COMMIT;").has_value());

    // A pair whose other copy is skipped, or names no pattern, is no duplicate.
    ASSERT_TRUE(c.save(conn, Cells{{1, 1, -5}, {1, 1, 3}, {2, 99, 1}, {2, 99, 1}}).has_value());
    // The -5 cell is dropped before it can collide, leaving (1, 1, 3) as the only one of its pair.
    EXPECT_EQ(c.read(conn), (Cells{{1, 1, 3}}));
  }
}

TEST(Needs, MissingTableIsTheDatabaseError) {
  auto conn = test_support::memory_store();
  ASSERT_TRUE(conn.exec("DROP TABLE need_override").has_value());
  // Read and save both pass on SQLite's own message unchanged.
  EXPECT_EQ(get_need_override(conn, "2026-03-14").error(), "no such table: need_override");
  EXPECT_EQ(save_need_override(conn, "2026-03-14", Cells{{3, 1, 1}}).error(), "no such table: need_override");
  // SQLite refuses BEGIN inside an open transaction, so this succeeds only if the failed save
  // closed its own.
  EXPECT_TRUE(conn.exec("BEGIN; COMMIT;").has_value());
}

// Keeps the order list_calendar returns, since the callers check that order too.
std::vector<std::string> dates_of(db::Connection& conn, std::int32_t year, std::uint32_t month) {
  auto days = list_calendar(conn, year, month);
  EXPECT_TRUE(days.has_value()) << days.error();
  std::vector<std::string> out;
  for (const CalendarDay& d : days.value_or(std::vector<CalendarDay>{})) out.push_back(d.date);
  return out;
}

TEST(Calendar, AMonthCoversItsFirstToItsLastDay) {
  auto conn = test_support::memory_store();
  // February's days are saved out of order. The save also accepts 2100-02-29, a day that does not
  // exist, and the nine-character "2024-2-05"; the listings below must leave both out.
  for (const char* d : {"2024-01-31", "2024-02-29", "2024-02-01", "2024-03-01", "2100-02-28", "2100-02-29",
                        "2100-03-01", "2024-2-05"}) {
    ASSERT_TRUE(save_calendar_day(conn, d, "busy", "").has_value()) << d;
  }
  // Listed by date; only ten-character dates inside the month match.
  EXPECT_EQ(dates_of(conn, 2024, 2), (std::vector<std::string>{"2024-02-01", "2024-02-29"}));
  // 2100 is divisible by 100 but not by 400, so it is no leap year and its February ends on the
  // 28th.
  EXPECT_EQ(dates_of(conn, 2100, 2), (std::vector<std::string>{"2100-02-28"}));
  EXPECT_EQ(dates_of(conn, 2024, 1), (std::vector<std::string>{"2024-01-31"}));
  EXPECT_EQ(dates_of(conn, 2024, 4), std::vector<std::string>{});
}

TEST(Calendar, SetAndClearADay) {
  auto conn = test_support::memory_store();
  // The steps share one store and one date, so each starts from the row the previous one left and
  // their order matters.
  struct Step {
    const char* kind;
    const char* note;
    std::vector<CalendarDay> listed;  // March 2026 after the step
  };
  const Step steps[] = {
      {"busy", "決算セール", {{"2026-03-14", "busy", "決算セール"}}},
      {"closed", "", {{"2026-03-14", "closed", ""}}},  // kind and note replaced
      {"normal", "棚卸し", {{"2026-03-14", "normal", "棚卸し"}}},  // a note keeps a normal row
      {"normal", "", {}},  // an ordinary day again
      {"normal", "", {}},  // clearing an absent row is no error
      {"open", " ", {{"2026-03-14", "open", " "}}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.kind) + "/" + s.note);
    ASSERT_TRUE(save_calendar_day(conn, "2026-03-14", s.kind, s.note).has_value());
    // Comparing the whole month also shows that saving a day again replaces its row instead of
    // adding a second.
    EXPECT_EQ(list_calendar(conn, 2026, 3).value(), s.listed);
  }
  // front() relies on the last step having left one row. Its single-space note comes back
  // untrimmed.
  EXPECT_EQ(util::json::write_text(list_calendar(conn, 2026, 3)->front()),
            R"({"date":"2026-03-14","kind":"open","note":" "})");
}

}  // namespace db_needs_test
