/*
 * Checks db::migrate and db::step against real SQLite databases, held in memory or in a temporary
 * directory when the result must be read back through a second connection. Helpers flatten query
 * results into vectors of strings, so seed rows, version records and the whole layout can be
 * compared with one EXPECT_EQ. The migration tests build a store at an older version, put data in,
 * migrate, and compare the layout with that of a database migrated from empty. The later tests
 * force steps to fail and check what is rolled back, what error comes back and where the next run
 * resumes.
 */
#include "db/schema.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_support/store_fixture.hpp"
#include "test_support/temp_dir.hpp"

namespace db_schema_test {

using db::Connection;
using Rows = std::vector<std::string>;

Connection memory() {
  auto c = Connection::open_memory();
  EXPECT_TRUE(c.has_value());
  return std::move(*c);
}

Connection file(const std::filesystem::path& path) {
  auto c = Connection::open(path);
  EXPECT_TRUE(c.has_value()) << c.error();
  return std::move(*c);
}

// ASSERT_TRUE needs a function returning void, and a failure here ends only this helper, not the
// test that called it. The SQL is printed with the error because one call often carries several
// statements.
void exec(Connection& c, std::string_view sql) {
  auto r = c.exec(sql);
  ASSERT_TRUE(r.has_value()) << r.error() << "\n" << sql;
}

// Every row of a query as its columns joined by '|', NULL written as "NULL".
template <class... Args>
Rows rows(Connection& c, std::string_view sql, const Args&... args) {
  Rows out;
  auto stmt = c.query(sql, args...);
  EXPECT_TRUE(stmt.has_value()) << stmt.error() << "\n" << sql;
  // A query that can't be prepared is recorded as a failure and gives an empty result, so the
  // caller's comparison still runs.
  if (!stmt) return out;
  for (;;) {
    auto row = stmt->step();
    EXPECT_TRUE(row.has_value()) << row.error();
    // An error and the normal end of the rows both leave the loop. Only the error has been
    // recorded as a failure by the line before.
    if (!row || !*row) break;
    std::string line;
    for (int i = 0; i < stmt->column_count(); ++i) {
      if (i > 0) line += '|';
      // An empty string stays empty while SQL NULL becomes the word, so "1||127" and "1|NULL|127"
      // are different rows. A text column holding the word NULL would look the same as a real
      // NULL.
      line += stmt->is_null(i) ? "NULL" : stmt->text(i);
    }
    out.push_back(std::move(line));
  }
  return out;
}

// Ordering by rowid instead of by version keeps the order of insertion, so a comparison also
// notices steps recorded out of order or twice.
Rows versions(Connection& c) { return rows(c, "SELECT version FROM schema_version ORDER BY rowid"); }

// The history a complete migration must leave: one record for each step from 1 up to
// current_version, with no gaps.
Rows all_versions() {
  Rows out;
  for (int v = 1; v <= db::current_version; ++v) out.push_back(std::to_string(v));
  return out;
}

bool has_table(Connection& c, std::string_view name) {
  return c.one<std::int64_t>("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?1", name) == 1;
}

bool has_column(Connection& c, std::string_view table, std::string_view column) {
  return c.one<std::int64_t>("SELECT COUNT(*) FROM pragma_table_info(?1) WHERE name = ?2", table, column) == 1;
}

// Everything that makes up the shape of a database: its objects with their SQL, every column
// in order with type, NOT NULL, default and key position, the foreign keys with their actions,
// and the indexes with their columns.
Rows layout(Connection& c) {
  // Sorting by type and name makes the result independent of the order in which objects were
  // created. Because the stored SQL text is included, two databases match only if their
  // definitions are written alike, not merely equivalent.
  Rows out = rows(c, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
  for (auto& r : rows(c,
                      "SELECT m.name, p.cid, p.name, p.type, p.\"notnull\", p.dflt_value, p.pk "
                      "FROM sqlite_master m JOIN pragma_table_info(m.name) p "
                      "WHERE m.type = 'table' ORDER BY m.name, p.cid")) {
    out.push_back("column " + r);
  }
  // Foreign keys are listed by id and then seq, so the columns of a composite key would stay
  // together and in order.
  for (auto& r : rows(c,
                      "SELECT m.name, f.id, f.seq, f.\"table\", f.\"from\", f.\"to\", f.on_update, f.on_delete "
                      "FROM sqlite_master m JOIN pragma_foreign_key_list(m.name) f "
                      "WHERE m.type = 'table' ORDER BY m.name, f.id, f.seq")) {
    out.push_back("fk " + r);
  }
  // This also lists the indexes SQLite makes by itself for primary keys and UNIQUE constraints.
  // Their sql in sqlite_master is NULL, so their columns show up only here.
  for (auto& r : rows(c,
                      "SELECT m.name, i.name, i.\"unique\", i.origin, x.seqno, x.name "
                      "FROM sqlite_master m JOIN pragma_index_list(m.name) i JOIN pragma_index_info(i.name) x "
                      "WHERE m.type = 'table' ORDER BY m.name, i.name, x.seqno")) {
    out.push_back("index " + r);
  }
  return out;
}

// The reference for the other tests: the layout reached by running migrate on an empty database.
// It is built from the current steps, so it can't notice an edit to a step by itself; the
// written-out column list in NewFileHasTheReleasedColumnsInOrder does that.
Rows fresh_layout() {
  auto c = memory();
  EXPECT_TRUE(db::migrate(c).has_value());
  return layout(c);
}

// The rows stand in the order they are inserted, since legal() reads by rowid. The daily limit
// must stay first because the MigrateFrom test replaces front(). Values are compared as text, and
// the night band runs past midnight: 1740 minutes is 29 × 60, which is 5:00 on the next day.
const Rows seed_legal = {
    "daily_limit_min|480",
    "weekly_limit_min|2400",
    "special_workplace|0",
    "week_start|0",
    "break_th1_min|360",
    "break_need1_min|45",
    "break_th2_min|480",
    "break_need2_min|60",
    "holiday_per_week|1",
    "legal_holiday_weekday|NULL",
    "night_from_min|1320",
    "night_to_min|1740",
    "has_36|0",
    "ot_month_limit_min|2700",
    "ot_year_limit_min|21600",
    "ot_month_over_count|6",
    "ot_year_start_month|4",
    "special_clause|0",
    "ot_year_special_min|43200",
    "total_month_limit_min|6000",
    "total_avg_limit_min|4800",
    "total_avg_months|6",
    "ot_over_threshold_min|3600",
    "rate_overtime|1.25",
    "rate_overtime_over|1.5",
    "rate_night|0.25",
    "rate_holiday|1.35",
    "minor_age|18",
    "flex_work|0",
};

// The seed settings with the night band replaced.
Rows legal_with_night(std::string_view from, std::string_view to) {
  // Works on a copy and changes rows in place, so the order still matches legal(). The '|' in each
  // prefix makes it match the whole key and not just its beginning.
  Rows out = seed_legal;
  for (auto& r : out) {
    if (r.starts_with("night_from_min|")) r = "night_from_min|" + std::string(from);
    if (r.starts_with("night_to_min|")) r = "night_to_min|" + std::string(to);
  }
  return out;
}

Rows legal(Connection& c) { return rows(c, "SELECT key, value FROM legal_setting ORDER BY rowid"); }

TEST(Schema, NewFileEndsAtTheCurrentVersionWithExactlyTheSeedRows) {
  test_support::TempDir dir;
  {
    // The inner scope ends the first connection before the file is opened again, so the checks
    // below can't be answered from its state.
    auto c = file(dir.path() / "shift.db");
    ASSERT_TRUE(db::migrate(c).has_value());
  }
  // Read back through a new connection: every step must have been committed to the file.
  auto c = file(dir.path() / "shift.db");
  EXPECT_EQ(versions(c), all_versions());
  // The store starts with an empty name, shown as nothing between two bars, and with NULL for the
  // pin columns. A setup_step of 0 is the value a store not yet set up keeps.
  EXPECT_EQ(rows(c,
                 "SELECT id, name, open_weekdays, open_from, open_to, cost_locked, pin_salt, pin_hash, setup_step "
                 "FROM store"),
            Rows{"1||127|660|1380|0|NULL|NULL|0"});
  EXPECT_EQ(rows(c, "SELECT id, store_id, name, sort_order, active FROM role ORDER BY id"),
            (Rows{"1|1|店長|1|1", "2|1|責任者|2|1", "3|1|ホール|3|1", "4|1|キッチン|4|1"}));
  EXPECT_EQ(rows(c, "SELECT id, store_id, name, start_min, end_min, break_min, sort_order FROM shift_pattern "
                    "ORDER BY id"),
            (Rows{"1|1|早番|540|1020|45|1", "2|1|遅番|840|1320|45|2", "3|1|通し|540|1080|60|3"}));
  // Twelve rows in all: four for normal days, five for busy and three for quiet. The MigrateFrom
  // test counts on the same twelve to show that nothing is seeded twice.
  EXPECT_EQ(rows(c, "SELECT store_id, day_kind, role_id, pattern_id, count FROM need_default ORDER BY rowid"),
            (Rows{"1|normal|3|1|1", "1|normal|3|2|1", "1|normal|4|1|1", "1|normal|4|2|1", "1|busy|3|1|2",
                  "1|busy|3|2|2", "1|busy|3|3|1", "1|busy|4|1|1", "1|busy|4|2|1", "1|quiet|3|1|1", "1|quiet|3|2|1",
                  "1|quiet|4|2|1"}));
  EXPECT_EQ(rows(c, "SELECT id, store_id, name, sort_order FROM coverage_group"), Rows{"1|1|店長・責任者|1"});
  EXPECT_EQ(rows(c, "SELECT group_id, role_id FROM coverage_group_role ORDER BY role_id"), (Rows{"1|1", "1|2"}));
  EXPECT_EQ(rows(c, "SELECT group_id, day_kind, count FROM coverage_need ORDER BY rowid"),
            (Rows{"1|normal|0", "1|busy|0", "1|quiet|0"}));
  EXPECT_EQ(legal(c), seed_legal);
  EXPECT_EQ(rows(c, "SELECT note FROM legal_setting WHERE key = 'night_to_min'"), Rows{"深夜のおわり（分）翌5:00"});
  EXPECT_EQ(rows(c, "SELECT key, value FROM app_setting"), Rows{"update_check|on"});
  // A table name can't be bound as a parameter, so it is joined into the SQL from this fixed list.
  for (const char* empty : {"staff", "staff_role", "need_override", "calendar_day", "day_wish", "shift_assignment",
                            "shift_backup", "shift_backup_row", "actual_work", "scheduling_rules", "company_state",
                            "company_history"}) {
    EXPECT_EQ(c.one<std::int64_t>(std::string("SELECT COUNT(*) FROM ") + empty), 0) << empty;
  }
  EXPECT_FALSE(has_table(c, "wage_rate"));
}

// The shape of the file format itself, column by column. Batches of released steps must never
// change; this catches an edit that would make new files differ from the ones users have.
TEST(Schema, NewFileHasTheReleasedColumnsInOrder) {
  auto c = memory();
  ASSERT_TRUE(db::migrate(c).has_value());
  Rows got;
  // sqlite_sequence belongs to SQLite (AUTOINCREMENT), not to our format.
  for (auto& table : rows(c, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                             "ORDER BY name")) {
    // Each table becomes one line, its columns in cid order. For example, the first column of role
    // gives "role: id INTEGER PK1,".
    std::string line = table + ":";
    for (auto& col : rows(c,
                          "SELECT name || ' ' || type || iif(\"notnull\", ' NOT NULL', '') || "
                          "iif(dflt_value IS NULL, '', ' DEFAULT ' || dflt_value) || iif(pk, ' PK' || pk, '') "
                          "FROM pragma_table_info(?1) ORDER BY cid",
                          table)) {
      // The comma follows each column, the last one too, so every expected line ends in a comma.
      line += " " + col + ",";
    }
    got.push_back(line);
  }
  // One entry per table in name order; neighbouring literals without a comma between them join
  // into one string. ALTER TABLE adds columns at the end, so a column from a later step belongs
  // after the older ones, as weekly_hours does in staff. Moving it to a tidier place would
  // describe a different file.
  const Rows want = {
      "actual_work: staff_id INTEGER NOT NULL PK1, date TEXT NOT NULL PK2, worked INTEGER NOT NULL DEFAULT 1, "
      "start_min INTEGER, end_min INTEGER, break_min INTEGER, note TEXT NOT NULL DEFAULT '',",
      "app_setting: key TEXT PK1, value TEXT NOT NULL,",
      "calendar_day: date TEXT PK1, kind TEXT NOT NULL, note TEXT NOT NULL DEFAULT '',",
      "company_history: id INTEGER PK1, label TEXT NOT NULL, body TEXT NOT NULL, "
      "made_at TEXT NOT NULL DEFAULT datetime('now','localtime'),",
      "company_state: id INTEGER PK1, revision INTEGER NOT NULL, body TEXT NOT NULL,",
      "coverage_group: id INTEGER PK1, store_id INTEGER NOT NULL DEFAULT 1, name TEXT NOT NULL, "
      "sort_order INTEGER NOT NULL DEFAULT 0,",
      "coverage_group_role: group_id INTEGER NOT NULL PK1, role_id INTEGER NOT NULL PK2,",
      "coverage_need: group_id INTEGER NOT NULL PK1, day_kind TEXT NOT NULL PK2, count INTEGER NOT NULL DEFAULT 0,",
      "day_wish: staff_id INTEGER NOT NULL PK1, date TEXT NOT NULL PK2, kind TEXT NOT NULL, from_min INTEGER, "
      "to_min INTEGER,",
      "legal_setting: key TEXT PK1, value TEXT, note TEXT NOT NULL DEFAULT '',",
      "need_default: store_id INTEGER NOT NULL DEFAULT 1 PK1, day_kind TEXT NOT NULL PK2, role_id INTEGER NOT NULL "
      "PK3, pattern_id INTEGER NOT NULL PK4, count INTEGER NOT NULL DEFAULT 0,",
      "need_override: date TEXT NOT NULL PK1, role_id INTEGER NOT NULL PK2, pattern_id INTEGER NOT NULL PK3, "
      "count INTEGER NOT NULL,",
      "role: id INTEGER PK1, store_id INTEGER NOT NULL DEFAULT 1, name TEXT NOT NULL, "
      "sort_order INTEGER NOT NULL DEFAULT 0, active INTEGER NOT NULL DEFAULT 1,",
      "scheduling_rules: id INTEGER PK1, body TEXT NOT NULL,",
      "schema_version: version INTEGER NOT NULL,",
      "shift_assignment: staff_id INTEGER NOT NULL PK1, date TEXT NOT NULL PK2, kind TEXT NOT NULL, "
      "pattern_id INTEGER, from_min INTEGER, to_min INTEGER, over_must_rest INTEGER NOT NULL DEFAULT 0, "
      "break_min INTEGER,",
      "shift_backup: id INTEGER PK1, year INTEGER NOT NULL, month INTEGER NOT NULL, "
      "created_at TEXT NOT NULL DEFAULT datetime('now'), note TEXT NOT NULL DEFAULT '',",
      "shift_backup_row: backup_id INTEGER NOT NULL PK1, staff_id INTEGER NOT NULL PK2, date TEXT NOT NULL PK3, "
      "kind TEXT NOT NULL, pattern_id INTEGER, from_min INTEGER, to_min INTEGER, "
      "over_must_rest INTEGER NOT NULL DEFAULT 0, break_min INTEGER,",
      "shift_pattern: id INTEGER PK1, store_id INTEGER NOT NULL DEFAULT 1, name TEXT NOT NULL, "
      "start_min INTEGER NOT NULL, end_min INTEGER NOT NULL, break_min INTEGER NOT NULL DEFAULT 0, "
      "sort_order INTEGER NOT NULL DEFAULT 0,",
      "staff: id INTEGER PK1, store_id INTEGER NOT NULL DEFAULT 1, name TEXT NOT NULL, "
      "employment TEXT NOT NULL DEFAULT 'part_time', status TEXT NOT NULL DEFAULT 'active', started_on TEXT, "
      "birthday TEXT, available_weekdays INTEGER NOT NULL DEFAULT 127, available_from INTEGER, "
      "available_to INTEGER, fixed_weekdays INTEGER NOT NULL DEFAULT 0, desired_days INTEGER, "
      "desired_hours INTEGER, max_consecutive INTEGER, hourly_wage INTEGER, monthly_wage INTEGER, "
      "sort_order INTEGER NOT NULL DEFAULT 0, is_sample INTEGER NOT NULL DEFAULT 0, "
      "created_at TEXT NOT NULL DEFAULT datetime('now'), updated_at TEXT NOT NULL DEFAULT datetime('now'), "
      "commute_fee INTEGER, allowance INTEGER, weekly_hours TEXT,",
      "staff_role: staff_id INTEGER NOT NULL PK1, role_id INTEGER NOT NULL PK2,",
      "store: id INTEGER PK1, name TEXT NOT NULL DEFAULT '', open_weekdays INTEGER NOT NULL DEFAULT 127, "
      "open_from INTEGER, open_to INTEGER, cost_locked INTEGER NOT NULL DEFAULT 0, pin_salt TEXT, pin_hash TEXT, "
      "setup_step INTEGER NOT NULL DEFAULT 0,",
  };
  EXPECT_EQ(got, want);

  // The delete actions decide what goes with a row. Deleting a staff member takes their wishes,
  // assignments and work records along, and deleting a pattern only clears it from assignments. A
  // role still used by staff or needs can't be deleted. Backup rows refer only to their backup, so
  // they outlive the staff and patterns they mention.
  EXPECT_EQ(rows(c,
                 "SELECT m.name, f.\"from\", f.\"table\", f.\"to\", f.on_delete "
                 "FROM sqlite_master m JOIN pragma_foreign_key_list(m.name) f "
                 "WHERE m.type = 'table' ORDER BY m.name, f.\"from\""),
            (Rows{
                "actual_work|staff_id|staff|id|CASCADE",
                "coverage_group|store_id|store|id|NO ACTION",
                "coverage_group_role|group_id|coverage_group|id|CASCADE",
                "coverage_group_role|role_id|role|id|CASCADE",
                "coverage_need|group_id|coverage_group|id|CASCADE",
                "day_wish|staff_id|staff|id|CASCADE",
                "need_default|pattern_id|shift_pattern|id|CASCADE",
                "need_default|role_id|role|id|NO ACTION",
                "need_default|store_id|store|id|NO ACTION",
                "need_override|pattern_id|shift_pattern|id|CASCADE",
                "need_override|role_id|role|id|NO ACTION",
                "role|store_id|store|id|NO ACTION",
                "shift_assignment|pattern_id|shift_pattern|id|SET NULL",
                "shift_assignment|staff_id|staff|id|CASCADE",
                "shift_backup_row|backup_id|shift_backup|id|CASCADE",
                "shift_pattern|store_id|store|id|NO ACTION",
                "staff|store_id|store|id|NO ACTION",
                "staff_role|role_id|role|id|NO ACTION",
                "staff_role|staff_id|staff|id|CASCADE",
            }));
  // Indexes that SQLite creates by itself have no SQL text, so this filter leaves those made with
  // CREATE INDEX.
  EXPECT_EQ(rows(c,
                 "SELECT m.name, group_concat(x.name, ',') FROM sqlite_master m "
                 "JOIN pragma_index_info(m.name) x WHERE m.type = 'index' AND m.sql IS NOT NULL "
                 "GROUP BY m.name ORDER BY m.name"),
            (Rows{"idx_actual_work_date|date", "idx_day_wish_date|date", "idx_shift_assignment_date|date",
                  "idx_staff_status|status,sort_order"}));
  // The single-row tables refuse a second row.
  EXPECT_FALSE(c.run("INSERT INTO scheduling_rules (id, body) VALUES (2, '{}')").has_value());
  // Both tables are still empty here, so the refusal comes from a limit on the id itself and not
  // from a clash with an existing row.
  EXPECT_FALSE(c.run("INSERT INTO company_state (id, revision, body) VALUES (2, 1, '{}')").has_value());
}

// A little data put in at version n, in the tables that exist there.
void fill(Connection& c, std::int64_t n) {
  // The conditions add up: a store at version 3 gets the data of versions 1, 2 and 3, and version
  // 0 gets none. A new step that adds a table or column needs its data under its own number,
  // because the SQL would fail on older versions.
  if (n >= 1) {
    // The first staff row gets id 1, which later inserts and the expectations use. Role 3 is one
    // of the seed roles.
    exec(c,
         "UPDATE store SET name = '駅前店', open_from = 600, open_to = 1200;"
         "INSERT INTO staff (name) VALUES ('青木');"
         "INSERT INTO staff_role (staff_id, role_id) VALUES (1, 3);");
  }
  if (n >= 2) {
    // Three patterns are seeded, so this one gets id 4. The need_override row and the later
    // shift_assignment row refer to it by that number.
    exec(c,
         "INSERT INTO shift_pattern (name, start_min, end_min) VALUES ('昼', 600, 900);"
         "INSERT INTO day_wish (staff_id, date, kind) VALUES (1, '2026-01-05', 'must_rest');"
         "INSERT INTO calendar_day (date, kind, note) VALUES ('2026-01-06', 'busy', '祭り');"
         "INSERT INTO need_override (date, role_id, pattern_id, count) VALUES ('2026-01-06', 3, 4, 2);");
  }
  if (n >= 3) {
    // The backup is the first in its table and gets id 1, which its row names as backup_id.
    exec(c,
         "INSERT INTO shift_assignment (staff_id, date, kind, pattern_id, from_min, to_min) "
         "VALUES (1, '2026-01-07', 'pattern', 4, 600, 900);"
         "INSERT INTO shift_backup (year, month, note) VALUES (2026, 1, 'シフトを作る');"
         "INSERT INTO shift_backup_row (backup_id, staff_id, date, kind) VALUES (1, 1, '2026-01-08', 'rest');");
  }
  // Changes a seeded row instead of adding one, so a step that seeded again or reset the count
  // would show.
  if (n >= 4) exec(c, "UPDATE coverage_need SET count = 1 WHERE day_kind = 'busy';");
  if (n >= 5) {
    exec(c,
         "INSERT INTO actual_work (staff_id, date, worked, note) VALUES (1, '2026-01-07', 0, '休み');"
         "UPDATE staff SET commute_fee = 300;");
  }
  // Only version 5 gets this, because the migration moves the night band from the store to
  // legal_setting. From version 6 on, the data goes into legal_setting directly.
  if (n == 5) exec(c, "UPDATE store SET night_from_min = 1380, night_to_min = 1800;");
  if (n >= 6) exec(c, "UPDATE legal_setting SET value = '420' WHERE key = 'daily_limit_min';");
  if (n >= 11) exec(c, "UPDATE role SET active = 0 WHERE id = 4;");
  if (n >= 12) exec(c, "UPDATE app_setting SET value = 'off' WHERE key = 'update_check';");
  if (n >= 13) {
    exec(c,
         "INSERT INTO scheduling_rules (id, body) VALUES (1, '{}');"
         "UPDATE staff SET weekly_hours = '[]';");
  }
}

// The parameter is the version the store starts from.
class MigrateFrom : public testing::TestWithParam<std::int64_t> {};

TEST_P(MigrateFrom, EveryEarlierVersionReachesTheNewLayoutKeepingItsData) {
  const std::int64_t n = GetParam();
  test_support::TempDir dir;
  {
    // Building, filling and migrating share one connection, which is gone before the results are
    // read from the file.
    auto c = file(dir.path() / "shift.db");
    test_support::make_store_at_version(c, n);
    fill(c, n);
    ASSERT_TRUE(db::migrate(c).has_value());
  }
  auto c = file(dir.path() / "shift.db");
  EXPECT_EQ(versions(c), all_versions());
  // A migrated store must match a new one down to the SQL text, so a later step may rely on the
  // same starting point for both.
  EXPECT_EQ(layout(c), fresh_layout());
  EXPECT_EQ(rows(c, "PRAGMA foreign_key_check"), Rows{});

  // Step 9 sends a store already in use past the first-run setup; one set up later keeps 0.
  const bool used = n >= 1;
  // Starting from 8 gives setup_step 9 and starting from 9 gives 0, though both stores have the
  // same name and hours. Version 0 has no data put in, so the seeded hours 660 to 1380 remain.
  EXPECT_EQ(rows(c, "SELECT name, open_from, open_to, setup_step FROM store"),
            Rows{used ? (n < 9 ? "駅前店|600|1200|9" : "駅前店|600|1200|0") : "|660|1380|0"});
  // A column added after the data went in must read NULL. Starting from 7, for example, the row is
  // "青木|3|300|NULL": the commute fee was written at version 5 or later, but weekly_hours didn't
  // exist yet.
  EXPECT_EQ(rows(c, "SELECT s.name, r.role_id, s.commute_fee, s.weekly_hours FROM staff s JOIN staff_role r "
                    "ON r.staff_id = s.id"),
            used ? Rows{std::string("青木|3|") + (n >= 5 ? "300" : "NULL") + "|" + (n >= 13 ? "[]" : "NULL")}
                 : Rows{});
  if (n >= 2) {
    // The insert gave no break, so the column's default of 0 is expected.
    EXPECT_EQ(rows(c, "SELECT name, start_min, end_min, break_min FROM shift_pattern WHERE id = 4"),
              Rows{"昼|600|900|0"});
    EXPECT_EQ(rows(c, "SELECT staff_id, date, kind FROM day_wish"), Rows{"1|2026-01-05|must_rest"});
    EXPECT_EQ(rows(c, "SELECT date, kind, note FROM calendar_day"), Rows{"2026-01-06|busy|祭り"});
    EXPECT_EQ(rows(c, "SELECT date, role_id, pattern_id, count FROM need_override"), Rows{"2026-01-06|3|4|2"});
  }
  if (n >= 3) {
    // SELECT * ties this to the column order as well. The last two fields were never written:
    // over_must_rest takes its default 0 and break_min stays NULL.
    EXPECT_EQ(rows(c, "SELECT * FROM shift_assignment"), Rows{"1|2026-01-07|pattern|4|600|900|0|NULL"});
    EXPECT_EQ(rows(c, "SELECT year, month, note FROM shift_backup"), Rows{"2026|1|シフトを作る"});
    EXPECT_EQ(rows(c, "SELECT * FROM shift_backup_row"), Rows{"1|1|2026-01-08|rest|NULL|NULL|NULL|0|NULL"});
  }
  EXPECT_EQ(rows(c, "SELECT count FROM coverage_need WHERE day_kind = 'busy'"), Rows{n >= 4 ? "1" : "0"});
  EXPECT_EQ(rows(c, "SELECT * FROM actual_work"), n >= 5 ? Rows{"1|2026-01-07|0|NULL|NULL|NULL|休み"} : Rows{});
  // Only a start at version 5 carries its own night band; the others must end with the seeded one.
  // The changed daily limit is laid over that, and it must survive because the setting was already
  // there before the migration.
  Rows want_legal = n == 5 ? legal_with_night("1380", "1800") : seed_legal;
  if (n >= 6) want_legal.front() = "daily_limit_min|420";
  EXPECT_EQ(legal(c), want_legal);
  // A store from before version 11 had no active column, so its roles must all come out active.
  // From 11 on, role 4 must stay switched off.
  EXPECT_EQ(rows(c, "SELECT id, active FROM role ORDER BY id"),
            (Rows{"1|1", "2|1", "3|1", n >= 11 ? "4|0" : "4|1"}));
  EXPECT_EQ(rows(c, "SELECT key, value FROM app_setting"), Rows{n >= 12 ? "update_check|off" : "update_check|on"});
  EXPECT_EQ(c.one<std::int64_t>("SELECT COUNT(*) FROM scheduling_rules"), n >= 13 ? 1 : 0);
  // Seeds of steps that ran before the data went in are not added a second time.
  EXPECT_EQ(c.one<std::int64_t>("SELECT COUNT(*) FROM need_default"), 12);
  EXPECT_EQ(c.one<std::int64_t>("SELECT COUNT(*) FROM coverage_group_role"), 2);
}

// Range leaves out its upper end, so this runs from 0 to current_version - 1. Starting at
// current_version itself is covered by CurrentOrNewerDatabaseIsLeftUntouched. The list grows by
// itself when a step is added.
INSTANTIATE_TEST_SUITE_P(Versions, MigrateFrom, testing::Range<std::int64_t>(0, db::current_version),
                         [](const testing::TestParamInfo<std::int64_t>& info) {
                           return "v" + std::to_string(info.param);
                         });

TEST(Schema, Version5NightBandMovesIntoTheLabourLawSettingsOnly) {
  auto c = memory();
  test_support::make_store_at_version(c, 5);
  // 1380 and 1800 differ from the seeded 1320 and 1740, so the check fails if the step keeps the
  // defaults instead of the store's own values.
  exec(c, "UPDATE store SET night_from_min = 1380, night_to_min = 1800, cost_locked = 1, pin_salt = 's', "
          "pin_hash = 'h';");
  ASSERT_TRUE(db::migrate(c).has_value());
  EXPECT_EQ(legal(c), legal_with_night("1380", "1800"));
  EXPECT_FALSE(has_table(c, "wage_rate"));
  EXPECT_FALSE(has_column(c, "store", "night_from_min"));
  EXPECT_FALSE(has_column(c, "store", "night_to_min"));
  // The columns after the dropped ones keep their values.
  EXPECT_EQ(rows(c, "SELECT cost_locked, pin_salt, pin_hash FROM store"), Rows{"1|s|h"});
}

TEST(Schema, Version8StoreInUseSkipsTheFirstRunSetup) {
  struct Case {
    const char* what;
    const char* name;
    bool staff;
    const char* setup_step;
  };
  // Either sign of use is enough on its own: a name that isn't empty, or a staff row. Only a store
  // with neither goes through the first-run setup.
  for (const Case& k : {
           Case{"name only", "駅前店", false, "9"},
           Case{"staff only", "", true, "9"},
           Case{"both", "駅前店", true, "9"},
           Case{"neither", "", false, "0"},
       }) {
    auto c = memory();
    test_support::make_store_at_version(c, 8);
    ASSERT_TRUE(c.run("UPDATE store SET name = ?1", k.name).has_value());
    // The status is retired on purpose: a staff row counts as use even when the person no longer
    // works there.
    if (k.staff) exec(c, "INSERT INTO staff (name, status) VALUES ('青木', 'retired');");
    ASSERT_TRUE(db::migrate(c).has_value());
    EXPECT_EQ(rows(c, "SELECT setup_step FROM store"), Rows{k.setup_step}) << k.what;
  }
}

TEST(Schema, CurrentOrNewerDatabaseIsLeftUntouched) {
  for (std::int64_t top : {db::current_version, db::current_version + 1}) {
    auto c = memory();
    test_support::make_store_at_version(c, db::current_version);
    // The extra record makes the file look as if a newer program had written it. Migrate must then
    // report success and run nothing, just as it does at the current version.
    if (top > db::current_version) {
      ASSERT_TRUE(c.run("INSERT INTO schema_version VALUES (?1)", top).has_value());
    }
    exec(c, "CREATE TABLE marker (x INTEGER); INSERT INTO marker VALUES (7);");
    // Both snapshots are taken after the marker table is made, so the layout comparison also
    // expects the marker to be there.
    const Rows before = versions(c);
    const Rows shape = layout(c);
    ASSERT_TRUE(db::migrate(c).has_value()) << top;
    EXPECT_EQ(versions(c), before) << top;
    EXPECT_EQ(layout(c), shape) << top;
    EXPECT_EQ(rows(c, "SELECT x FROM marker"), Rows{"7"}) << top;
  }
}

TEST(Schema, EmptyOrZeroVersionTableRunsEveryStep) {
  // With no rows, MAX(version) is NULL and not 0. Both cases must count as a database on which no
  // step has run.
  for (const char* start : {"", "INSERT INTO schema_version VALUES (0);"}) {
    auto c = memory();
    exec(c, "CREATE TABLE schema_version (version INTEGER NOT NULL);");
    exec(c, start);
    ASSERT_TRUE(db::migrate(c).has_value()) << start;
    // Compares the maximum and not the whole list, because one case starts with an extra record of
    // 0.
    EXPECT_EQ(c.one<std::int64_t>("SELECT MAX(version) FROM schema_version"), db::current_version);
    EXPECT_EQ(layout(c), fresh_layout()) << start;
  }
}

// An older program let the manager delete a seed role that no one had. Later steps that seed
// rows for it must skip them instead of failing on the foreign key forever.
TEST(Schema, DeletedSeedRolesDoNotBlockLaterSeeds) {
  auto c = memory();
  test_support::make_store_at_version(c, 1);
  // Done at version 1, while only role rows exist for these ids. Of the twelve default needs, the
  // five for role 4 are then skipped and seven remain; the coverage group loses role 2 and keeps
  // role 1.
  exec(c, "DELETE FROM role WHERE id IN (2, 4);");
  ASSERT_TRUE(db::migrate(c).has_value());
  EXPECT_EQ(versions(c), all_versions());
  EXPECT_EQ(rows(c, "SELECT day_kind, role_id, pattern_id, count FROM need_default ORDER BY rowid"),
            (Rows{"normal|3|1|1", "normal|3|2|1", "busy|3|1|2", "busy|3|2|2", "busy|3|3|1", "quiet|3|1|1",
                  "quiet|3|2|1"}));
  EXPECT_EQ(rows(c, "SELECT group_id, role_id FROM coverage_group_role"), Rows{"1|1"});
}

// Step 11 blocked in two ways: its own statement fails, or the statement succeeds and the
// version record after it fails. Either way nothing of the step may be left in the file.
TEST(Schema, FailedStepLeavesNoTraceAndTheNextRunResumesThere) {
  struct Case {
    const char* what;
    const char* obstacle;
    const char* removal;
    bool role_has_active;  // after the failed run: only true when the obstacle itself added it
  };
  // The first obstacle adds the column that step 11 wants to add, so its ALTER TABLE fails. The
  // second lets the step's statement through and aborts the insert of version 11, which shows that
  // the record and the change share one transaction.
  for (const Case& k : {
           Case{"statement fails", "ALTER TABLE role ADD COLUMN active INTEGER;",
                "ALTER TABLE role DROP COLUMN active;", true},
           Case{"version record fails",
                "CREATE TRIGGER block_11 BEFORE INSERT ON schema_version WHEN NEW.version = 11 "
                "BEGIN SELECT RAISE(ABORT, 'blocked'); END;",
                "DROP TRIGGER block_11;", false},
       }) {
    test_support::TempDir dir;
    const auto path = dir.path() / "shift.db";
    Rows at_10;
    {
      auto c = file(path);
      test_support::make_store_at_version(c, 10);
      exec(c, k.obstacle);
      // Taken with the obstacle in place, so the later comparison expects exactly this state and
      // notices anything the failed step left.
      at_10 = layout(c);
      auto r = db::migrate(c);
      ASSERT_FALSE(r.has_value()) << k.what;
      EXPECT_NE(r.error().find(k.role_has_active ? "duplicate column name: active" : "blocked"), std::string::npos)
          << k.what << ": " << r.error();
    }
    {
      // A new connection sees only what was committed to the file.
      auto c = file(path);
      EXPECT_EQ(c.one<std::int64_t>("SELECT MAX(version) FROM schema_version"), 10) << k.what;
      EXPECT_EQ(layout(c), at_10) << k.what;
      EXPECT_EQ(has_column(c, "role", "active"), k.role_has_active) << k.what;
      // The data helper uses app_setting only from version 12, so its absence shows that migrate
      // stopped at the failed step and didn't try the later ones.
      EXPECT_FALSE(has_table(c, "app_setting")) << k.what;
      exec(c, k.removal);
      // With the obstacle gone, the same file must go on from step 11. The final check of versions
      // also shows that steps 1 to 10 weren't recorded again.
      ASSERT_TRUE(db::migrate(c).has_value()) << k.what;
    }
    auto c = file(path);
    EXPECT_EQ(versions(c), all_versions()) << k.what;
    EXPECT_EQ(layout(c), fresh_layout()) << k.what;
  }
}

TEST(Schema, StepRollsBackItsWholeBatchOnFailure) {
  auto c = memory();
  exec(c, "CREATE TABLE schema_version (version INTEGER NOT NULL); CREATE TABLE t (x INTEGER);");
  // The first two statements succeed and the third fails because t exists. Finding no row in t and
  // no table u proves that work already done in the batch was undone.
  auto r = db::step(c, 1, "INSERT INTO t VALUES (1); CREATE TABLE u (y); CREATE TABLE t (z);");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "table t already exists");
  EXPECT_EQ(c.one<std::int64_t>("SELECT COUNT(*) FROM t"), 0);
  EXPECT_FALSE(has_table(c, "u"));
  EXPECT_EQ(versions(c), Rows{});
  EXPECT_EQ(sqlite3_get_autocommit(c.handle()), 1);  // no transaction left behind

  // Without the version table the record fails after the batch ran; the batch goes too.
  auto bare = memory();
  auto no_table = db::step(bare, 1, "CREATE TABLE u (y);");
  ASSERT_FALSE(no_table.has_value());
  EXPECT_EQ(no_table.error(), "no such table: schema_version");
  EXPECT_FALSE(has_table(bare, "u"));

  // The same connection is usable after the failure. An empty batch still records its version, and
  // step takes the number as given: 7 is accepted with nothing before it.
  ASSERT_TRUE(db::step(c, 7, "").has_value());
  EXPECT_EQ(versions(c), Rows{"7"});
}

TEST(Schema, FailingCommitReturnsItsOwnErrorAndLeavesTheTransactionToTheCaller) {
  // SQLite checks foreign keys only on connections where enforcement is on, so this test relies on
  // open_memory returning such a connection.
  auto c = memory();
  exec(c,
       "CREATE TABLE schema_version (version INTEGER NOT NULL);"
       "CREATE TABLE p (id INTEGER PRIMARY KEY);"
       "CREATE TABLE k (p INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);");
  // A deferred foreign key is only checked at COMMIT.
  auto r = db::step(c, 1, "INSERT INTO k VALUES (5);");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "FOREIGN KEY constraint failed");
  // Unlike a failure inside the batch, a COMMIT refused by a deferred key leaves the transaction
  // open; 0 means autocommit is still off. The caller has to roll back before the connection can
  // start another transaction.
  EXPECT_EQ(sqlite3_get_autocommit(c.handle()), 0);
  exec(c, "ROLLBACK;");
  // The rollback removes the inserted row and the version record together.
  EXPECT_EQ(c.one<std::int64_t>("SELECT COUNT(*) FROM k"), 0);
  EXPECT_EQ(versions(c), Rows{});
}

TEST(Schema, BrokenVersionTableFailsTheMigration) {
  auto c = memory();
  // The view has the expected name but no version column, so the failure comes from reading the
  // version. Migrate must return that error and not take an unreadable version for 0, which would
  // run the steps from the start.
  exec(c, "CREATE VIEW schema_version AS SELECT 'x' AS nope;");
  auto r = db::migrate(c);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find("no such column: version"), std::string::npos) << r.error();
}

}  // namespace db_schema_test
