#include "db/patterns.hpp"

#include <utility>

#include "db/sort_order.hpp"

namespace db::conditions {

Result<std::vector<Pattern>> list_patterns(Connection& conn) {
  auto stmt = conn.query(
      "SELECT id, name, start_min, end_min, break_min, sort_order FROM shift_pattern ORDER BY sort_order, id");
  if (!stmt) return util::fail(std::move(stmt.error()));
  std::vector<Pattern> out;
  auto walked = stmt->each([&](const Statement& row) {
    out.push_back(Pattern{.id = row.get<std::int64_t>(0),
                          .name = row.get<std::string>(1),
                          .start_min = row.get<std::int64_t>(2),
                          .end_min = row.get<std::int64_t>(3),
                          .break_min = row.get<std::int64_t>(4),
                          .sort_order = row.get<std::int64_t>(5)});
  });
  if (!walked) return util::fail(std::move(walked.error()));
  return out;
}

Result<std::int64_t> save_pattern(Connection& conn, const PatternInput& input) {
  if (input.id) {
    auto r = conn.run("UPDATE shift_pattern SET name=?2, start_min=?3, end_min=?4, break_min=?5 WHERE id=?1",
                      *input.id, input.name, input.start_min, input.end_min, input.break_min);
    if (!r) return util::fail(std::move(r.error()));
    // A pattern deleted meanwhile (in another window, say) is not there to be saved: answering
    // its id would tell the manager it was kept when nothing was stored.
    if (conn.changes() == 0) return util::fail(std::string(no_rows));
    return *input.id;
  }
  auto order = next_sort_order(conn, Ordered::shift_pattern);
  if (!order) return util::fail(std::move(order.error()));
  auto r = conn.run("INSERT INTO shift_pattern (name, start_min, end_min, break_min, sort_order) VALUES (?1, ?2, ?3, ?4, ?5)",
                    input.name, input.start_min, input.end_min, input.break_min, *order);
  if (!r) return util::fail(std::move(r.error()));
  return conn.last_insert_rowid();
}

Result<void> delete_pattern(Connection& conn, std::int64_t id) {
  auto others = conn.one<std::int64_t>("SELECT COUNT(*) FROM shift_pattern WHERE id <> ?1", id);
  if (!others) return util::fail(std::move(others.error()));
  if (*others == 0) return util::fail(std::string(last_pattern_refusal));

  auto tx = Transaction::begin(conn);
  if (!tx) return util::fail(std::move(tx.error()));
  // Hours already planned or kept in a backup must survive the pattern: each row takes the
  // pattern's times as its own before the pattern goes. Month backups have no foreign key,
  // so without this a restored month would point at a pattern that no longer exists.
  for (const char* sql : {
           "UPDATE shift_assignment SET kind = 'custom', from_min = p.start_min, to_min = p.end_min, "
           "break_min = p.break_min, pattern_id = NULL "
           "FROM shift_pattern AS p WHERE p.id = ?1 AND shift_assignment.pattern_id = ?1",
           "UPDATE shift_backup_row SET kind = 'custom', from_min = p.start_min, to_min = p.end_min, "
           "break_min = p.break_min, pattern_id = NULL "
           "FROM shift_pattern AS p WHERE p.id = ?1 AND shift_backup_row.pattern_id = ?1",
           "DELETE FROM shift_pattern WHERE id = ?1",
       }) {
    if (auto r = conn.run(sql, id); !r) return util::fail(std::move(r.error()));
  }
  return tx->commit();
}

Result<std::int64_t> pattern_in_use(Connection& conn, std::int64_t id) {
  return conn.one<std::int64_t>("SELECT COUNT(*) FROM shift_assignment WHERE pattern_id = ?1", id);
}

}  // namespace db::conditions
