/*
 * Reads and writes single rows of `actual_work`, keyed by staff member and date. Each function
 * runs one statement with bound values on the caller's connection and passes a database error on.
 */
#include "db/actual.hpp"

#include <utility>

#include "db/dates.hpp"

namespace db::actual {

Result<std::vector<ActualWork>> list(Connection& conn, std::int32_t year, std::uint32_t month) {
  // For April 2025 the bounds are "2025-04-01" and "2025-04-30".
  const auto [first, last] = month_range(year, month);
  auto stmt = conn.query(
      "SELECT staff_id, date, worked, start_min, end_min, break_min, note FROM actual_work "
      "WHERE date BETWEEN ?1 AND ?2 ORDER BY date, staff_id",
      first, last);
  if (!stmt) return util::fail(std::move(stmt.error()));
  std::vector<ActualWork> out;
  auto walked = stmt->each([&](const Statement& row) {
    // The column numbers follow the SELECT list, so both must change together. Optional times keep
    // NULL apart from 0, which is midnight.
    out.push_back(ActualWork{
        .staff_id = row.get<std::int64_t>(0),
        .date = row.get<std::string>(1),
        .worked = row.get<bool>(2),
        .start_min = row.get<std::optional<std::int64_t>>(3),
        .end_min = row.get<std::optional<std::int64_t>>(4),
        .break_min = row.get<std::optional<std::int64_t>>(5),
        .note = row.get<std::string>(6),
    });
  });
  if (!walked) return util::fail(std::move(walked.error()));
  return out;
}

// The conflict clause needs a unique key on staff_id and date. An empty time overwrites an older
// one with NULL; nothing of the old row's values is merged in.
Result<void> set(Connection& conn, const ActualWork& work) {
  return conn.run(
      "INSERT INTO actual_work (staff_id, date, worked, start_min, end_min, break_min, note) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
      "ON CONFLICT (staff_id, date) DO UPDATE SET worked = excluded.worked, start_min = excluded.start_min, "
      "end_min = excluded.end_min, break_min = excluded.break_min, note = excluded.note",
      work.staff_id, work.date, work.worked, work.start_min, work.end_min, work.break_min, work.note);
}

Result<void> clear(Connection& conn, std::int64_t staff_id, const std::string& date) {
  return conn.run("DELETE FROM actual_work WHERE staff_id = ?1 AND date = ?2", staff_id, date);
}

}  // namespace db::actual
