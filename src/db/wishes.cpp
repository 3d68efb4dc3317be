/*
 * Reads, upserts and deletes `day_wish` rows with bound parameters on the caller's connection,
 * keeping no state between calls and handing database errors back in the Result.
 */
#include "db/wishes.hpp"

#include <utility>

#include "db/dates.hpp"

namespace db::wishes {

Result<std::vector<DayWish>> list_wishes(Connection& conn, std::int32_t year, std::uint32_t month) {
  const auto [first, last] = month_range(year, month);
  // Comparing dates as text matches calendar order only because they are zero-padded, year first:
  // "2024-02-09" sorts before "2024-02-10".
  auto stmt = conn.query(
      "SELECT staff_id, date, kind, from_min, to_min FROM day_wish "
      "WHERE date BETWEEN ?1 AND ?2 ORDER BY date, staff_id",
      first, last);
  if (!stmt) return util::fail(std::move(stmt.error()));
  std::vector<DayWish> out;
  auto walked = stmt->each([&](const Statement& row) {
    // Column numbers follow the SELECT list, so change both together.
    out.push_back(DayWish{
        .staff_id = row.get<std::int64_t>(0),
        .date = row.get<std::string>(1),
        .kind = row.get<std::string>(2),
        .from_min = row.get<std::optional<std::int64_t>>(3),
        .to_min = row.get<std::optional<std::int64_t>>(4),
    });
  });
  if (!walked) return util::fail(std::move(walked.error()));
  return out;
}

Result<void> set_wish(Connection& conn, const DayWish& wish) {
  // The upsert needs a unique index or primary key on exactly (staff_id, date); without one SQLite
  // rejects the statement.
  return conn.run(
      "INSERT INTO day_wish (staff_id, date, kind, from_min, to_min) VALUES (?1,?2,?3,?4,?5) "
      "ON CONFLICT(staff_id, date) DO UPDATE SET kind = excluded.kind, from_min = excluded.from_min, "
      "to_min = excluded.to_min",
      wish.staff_id, wish.date, wish.kind, wish.from_min, wish.to_min);
}

Result<void> clear_wish(Connection& conn, std::int64_t staff_id, std::string_view date) {
  return conn.run("DELETE FROM day_wish WHERE staff_id = ?1 AND date = ?2", staff_id, date);
}

}  // namespace db::wishes
