/*
 * Reads and replaces staffing counts held per day kind or per date, and keeps the calendar rows
 * that mark single dates. Both need-saving functions hand a fixed table description to one shared
 * routine, which clears the key's rows and inserts the new ones inside a transaction; both need
 * getters share one row reader. The calendar functions stand apart: a month is read as a date
 * range, and a save is a single delete or upsert.
 */
#include "db/needs.hpp"

#include <algorithm>
#include <utility>

#include "db/dates.hpp"

namespace db::conditions {

namespace {

// Takes columns by position, so a query passed here must select role, pattern and count in that
// order. A walk that fails midway returns the error and drops the cells read so far.
Result<std::vector<NeedCell>> read_cells(Statement& stmt) {
  std::vector<NeedCell> out;
  auto walked = stmt.each([&](const Statement& row) {
    out.push_back(NeedCell{.role_id = row.get<std::int64_t>(0),
                           .pattern_id = row.get<std::int64_t>(1),
                           .count = row.get<std::int64_t>(2)});
  });
  if (!walked) return util::fail(std::move(walked.error()));
  return out;
}

// Both kinds of need tables are replaced the same way; only the table, the key and the
// lowest count worth keeping differ. The statements are fixed texts, never built from input.
struct CellTable {
  const char* clear;
  const char* insert;  // ?1 key, ?2 role, ?3 pattern, ?4 count
  // Compared with the count as given, before the cap: a 0 is dropped where this is 1 and kept
  // where it is 0.
  std::int64_t min_count;
};

constexpr CellTable day_kind_cells{
    "DELETE FROM need_default WHERE day_kind = ?1",
    "INSERT INTO need_default (day_kind, role_id, pattern_id, count) "
    "SELECT ?1, r.id, p.id, ?4 FROM role AS r, shift_pattern AS p WHERE r.id = ?2 AND p.id = ?3",
    1};

constexpr CellTable date_cells{
    "DELETE FROM need_override WHERE date = ?1",
    "INSERT INTO need_override (date, role_id, pattern_id, count) "
    "SELECT ?1, r.id, p.id, ?4 FROM role AS r, shift_pattern AS p WHERE r.id = ?2 AND p.id = ?3",
    0};

// An early return skips the commit, so the delete does not last either and the key keeps its old
// cells. An empty list still clears and commits, leaving the key without rows.
Result<void> replace_cells(Connection& conn, const CellTable& table, std::string_view key,
                           const std::vector<NeedCell>& cells) {
  auto tx = Transaction::begin(conn);
  if (!tx) return util::fail(std::move(tx.error()));
  if (auto r = conn.run(table.clear, key); !r) return util::fail(std::move(r.error()));
  auto insert = conn.prepare(table.insert);
  if (!insert) return util::fail(std::move(insert.error()));
  for (const NeedCell& cell : cells) {
    // With a minimum of 1, counts of -2 and 0 are skipped, 5 goes in as 5 and 120 as 99.
    if (cell.count < table.min_count) continue;
    // Selecting the role and pattern by id lets a cell that names a deleted one insert
    // nothing instead of failing the save. A duplicate pair still fails on the primary key.
    insert->bind_all(key, cell.role_id, cell.pattern_id, std::min(cell.count, max_need_count));
    if (auto r = insert->run(); !r) return util::fail(std::move(r.error()));
    // One prepared statement serves the whole list; SQLite refuses new bindings on a statement
    // that has run until it is reset.
    insert->reset();
  }
  return tx->commit();
}

}  // namespace

Result<std::vector<NeedCell>> get_needs(Connection& conn, std::string_view day_kind) {
  auto stmt = conn.query("SELECT role_id, pattern_id, count FROM need_default WHERE day_kind = ?1", day_kind);
  if (!stmt) return util::fail(std::move(stmt.error()));
  return read_cells(*stmt);
}

Result<void> save_needs(Connection& conn, std::string_view day_kind, const std::vector<NeedCell>& cells) {
  return replace_cells(conn, day_kind_cells, day_kind, cells);
}

Result<std::vector<NeedCell>> get_need_override(Connection& conn, std::string_view date) {
  auto stmt = conn.query("SELECT role_id, pattern_id, count FROM need_override WHERE date = ?1", date);
  if (!stmt) return util::fail(std::move(stmt.error()));
  return read_cells(*stmt);
}

Result<void> save_need_override(Connection& conn, std::string_view date, const std::vector<NeedCell>& cells) {
  return replace_cells(conn, date_cells, date, cells);
}

Result<std::vector<CalendarDay>> list_calendar(Connection& conn, std::int32_t year, std::uint32_t month) {
  // BETWEEN includes both ends and compares text, which follows the calendar because YYYY-MM-DD
  // sorts by year, then month, then day.
  const auto [first, last] = month_range(year, month);
  auto stmt = conn.query("SELECT date, kind, note FROM calendar_day WHERE date BETWEEN ?1 AND ?2 ORDER BY date",
                         first, last);
  if (!stmt) return util::fail(std::move(stmt.error()));
  std::vector<CalendarDay> out;
  auto walked = stmt->each([&](const Statement& row) {
    out.push_back(CalendarDay{.date = row.get<std::string>(0),
                              .kind = row.get<std::string>(1),
                              .note = row.get<std::string>(2)});
  });
  if (!walked) return util::fail(std::move(walked.error()));
  return out;
}

Result<void> save_calendar_day(Connection& conn, std::string_view date, std::string_view kind,
                               std::string_view note) {
  // Both conditions must hold: a normal day with a note, or a closed day without one, goes on to
  // the upsert.
  if (kind == "normal" && note.empty()) return conn.run("DELETE FROM calendar_day WHERE date = ?1", date);
  // On a date already stored, both columns take the new values, so an empty note wipes the old
  // one.
  return conn.run(
      "INSERT INTO calendar_day (date, kind, note) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(date) DO UPDATE SET kind = excluded.kind, note = excluded.note",
      date, kind, note);
}

}  // namespace db::conditions
