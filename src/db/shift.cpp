/*
 * Keeps the roster table and its month backups in step. Single cells are changed by one statement,
 * while replacing or restoring a month runs several inside one `Transaction`. In those two, an
 * early return on an error destroys the transaction object, which rolls back, so `commit` has to
 * stay the last step. A replaced month is copied to the backup tables within the database, and
 * restoring copies it back and uses the backup up. Both pick the month's rows by the date texts of
 * `month_range`.
 */
#include "db/shift.hpp"

#include <utility>

namespace db::shift {

namespace {

// Reads the eight columns in the order of `Assignment`, starting at `first`.
Assignment assignment_at(const Statement& stmt, int first) {
  // The SELECT must list `break_min` before `over_must_rest`. The writing statements in
  // `set_assignment` and `replace_month`'s backup copy name these two the other way round, so a
  // column list can't be pasted from there.
  return Assignment{
      .staff_id = stmt.get<std::int64_t>(first),
      .date = stmt.get<std::string>(first + 1),
      .kind = stmt.get<std::string>(first + 2),
      .pattern_id = stmt.get<std::optional<std::int64_t>>(first + 3),
      .from_min = stmt.get<std::optional<std::int64_t>>(first + 4),
      .to_min = stmt.get<std::optional<std::int64_t>>(first + 5),
      .break_min = stmt.get<std::optional<std::int64_t>>(first + 6),
      .over_must_rest = stmt.get<bool>(first + 7),
  };
}

}  // namespace

Result<Assignment> read_assignment(const util::json::Json& value) {
  // A missing `overMustRest` key is the descriptor's business; an array may also stop early.
  // Its defaults are filled in and the record reader does every other test, so both forms
  // refuse the same things.
  if (value.is_array() && (value.size() == 6 || value.size() == 7)) {
    // The copy leaves the caller's value alone. Six values get null at index 6 (`breakMin`) and
    // false at index 7 (`overMustRest`); seven get just the false. Either way the reader sees
    // eight, and an array of five or nine goes to it unfilled.
    util::json::Json filled = value;
    if (filled.size() == 6) filled.push_back(nullptr);
    filled.push_back(false);
    return util::json::read<Assignment>(filled);
  }
  return util::json::read<Assignment>(value);
}

Result<std::vector<Assignment>> list_assignments(Connection& conn, std::int32_t year, std::uint32_t month) {
  const auto [first, last] = month_range(year, month);
  auto stmt = conn.query(
      "SELECT staff_id, date, kind, pattern_id, from_min, to_min, break_min, over_must_rest "
      "FROM shift_assignment WHERE date BETWEEN ?1 AND ?2 ORDER BY date, staff_id",
      first, last);
  if (!stmt) return util::fail(std::move(stmt.error()));
  std::vector<Assignment> out;
  // An error partway through the rows drops what was collected, so the caller gets the whole month
  // or an error.
  auto walked = stmt->each([&](const Statement& row) { out.push_back(assignment_at(row, 0)); });
  if (!walked) return util::fail(std::move(walked.error()));
  return out;
}

Result<void> set_assignment(Connection& conn, const Assignment& entry) {
  // Parameters are bound by position: ?7 is `over_must_rest` and ?8 is `break_min`, so the
  // arguments below follow the column list here and not the order of the record. The upsert
  // overwrites every column outside the key, which means an absent optional clears the earlier
  // value.
  return conn.run(
      "INSERT INTO shift_assignment "
      "(staff_id, date, kind, pattern_id, from_min, to_min, over_must_rest, break_min) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
      "ON CONFLICT (staff_id, date) DO UPDATE SET kind = excluded.kind, pattern_id = excluded.pattern_id, "
      "from_min = excluded.from_min, to_min = excluded.to_min, over_must_rest = excluded.over_must_rest, "
      "break_min = excluded.break_min",
      entry.staff_id, entry.date, entry.kind, entry.pattern_id, entry.from_min, entry.to_min, entry.over_must_rest,
      entry.break_min);
}

Result<void> clear_assignment(Connection& conn, std::int64_t staff_id, std::string_view date) {
  return conn.run("DELETE FROM shift_assignment WHERE staff_id = ?1 AND date = ?2", staff_id, date);
}

Result<void> replace_month(Connection& conn, std::int32_t year, std::uint32_t month,
                           const std::vector<Assignment>& rows, std::string_view note) {
  const auto [first, last] = month_range(year, month);
  // From here on, each return before the final commit undoes the backup, the trimming and the
  // deletion together.
  auto tx = Transaction::begin(conn);
  if (!tx) return util::fail(std::move(tx.error()));

  auto count =
      conn.one<std::int64_t>("SELECT COUNT(*) FROM shift_assignment WHERE date BETWEEN ?1 AND ?2", first, last);
  if (!count) return util::fail(std::move(count.error()));

  // An empty month has nothing worth going back to, so it leaves the backups alone.
  if (*count > 0) {
    if (auto r = conn.run("INSERT INTO shift_backup (year, month, note) VALUES (?1, ?2, ?3)", year, month, note); !r) {
      return util::fail(std::move(r.error()));
    }
    // Must be read before another insert on this connection, since the row copy below would change
    // it.
    const std::int64_t backup_id = conn.last_insert_rowid();
    if (auto r = conn.run("INSERT INTO shift_backup_row "
                          "(backup_id, staff_id, date, kind, pattern_id, from_min, to_min, over_must_rest, break_min) "
                          "SELECT ?1, staff_id, date, kind, pattern_id, from_min, to_min, over_must_rest, break_min "
                          "FROM shift_assignment WHERE date BETWEEN ?2 AND ?3",
                          backup_id, first, last);
        !r) {
      return util::fail(std::move(r.error()));
    }
    // The backup rows go with their backup through the foreign key's cascade.
    if (auto r = conn.run("DELETE FROM shift_backup WHERE year = ?1 AND month = ?2 AND id NOT IN "
                          "(SELECT id FROM shift_backup WHERE year = ?1 AND month = ?2 ORDER BY id DESC LIMIT ?3)",
                          year, month, backups_kept_per_month);
        !r) {
      return util::fail(std::move(r.error()));
    }
  }

  // Runs after the backup has copied these rows; the other way round there would be nothing left
  // to copy.
  if (auto r = conn.run("DELETE FROM shift_assignment WHERE date BETWEEN ?1 AND ?2", first, last); !r) {
    return util::fail(std::move(r.error()));
  }

  // Prepared once and run again for each row. It is a plain INSERT without a conflict clause, so a
  // row outside the month that meets an existing entry fails on the key and undoes the whole
  // replacement.
  auto insert = conn.prepare(
      "INSERT INTO shift_assignment "
      "(staff_id, date, kind, pattern_id, from_min, to_min, break_min, over_must_rest) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  if (!insert) return util::fail(std::move(insert.error()));
  for (const Assignment& a : rows) {
    // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
    // comes before the binding. Binding all eight values again leaves nothing over from the
    // previous row.
    insert->reset();
    insert->bind_all(a.staff_id, a.date, a.kind, a.pattern_id, a.from_min, a.to_min, a.break_min, a.over_must_rest);
    if (auto r = insert->run(); !r) return util::fail(std::move(r.error()));
  }

  return tx->commit();
}

Result<std::vector<Backup>> list_backups(Connection& conn, std::int32_t year, std::uint32_t month) {
  // The entry count is a subquery per backup, so a backup without rows is still listed, with 0.
  // Ids settle the order, as two backups taken within one second share their `created_at`.
  auto stmt = conn.query(
      "SELECT b.id, b.year, b.month, b.created_at, b.note, "
      "(SELECT COUNT(*) FROM shift_backup_row r WHERE r.backup_id = b.id) "
      "FROM shift_backup b WHERE b.year = ?1 AND b.month = ?2 ORDER BY b.id DESC",
      year, month);
  if (!stmt) return util::fail(std::move(stmt.error()));
  std::vector<Backup> out;
  auto walked = stmt->each([&](const Statement& row) {
    out.push_back(Backup{
        .id = row.get<std::int64_t>(0),
        .year = row.get<std::int32_t>(1),
        .month = row.get<std::uint32_t>(2),
        .created_at = row.get<std::string>(3),
        .note = row.get<std::string>(4),
        .rows = row.get<std::int64_t>(5),
    });
  });
  if (!walked) return util::fail(std::move(walked.error()));
  return out;
}

Result<void> restore_backup(Connection& conn, std::int64_t backup_id) {
  // An unknown id fails here, before a transaction is opened or anything is touched. The
  // caller's database lock keeps the backup in place until the writes below.
  std::pair<std::string, std::string> range;
  {
    // The enclosing block finalises this SELECT before the transaction begins, so its read is not
    // left open across the writes.
    auto which = conn.query("SELECT year, month FROM shift_backup WHERE id = ?1", backup_id);
    if (!which) return util::fail(std::move(which.error()));
    auto found = which->step();
    if (!found) return util::fail(std::move(found.error()));
    if (!*found) return util::fail(std::string(no_rows));
    // The month comes from the backup itself, not from the caller. It is worked out while the
    // statement still stands on its row and outlives the block as text.
    range = month_range(which->get<std::int32_t>(0), which->get<std::uint32_t>(1));
  }
  const auto& [first, last] = range;

  auto tx = Transaction::begin(conn);
  if (!tx) return util::fail(std::move(tx.error()));

  // Clears the month first, because the copy below has no conflict clause and would fail on a
  // staff member and date already present.
  if (auto r = conn.run("DELETE FROM shift_assignment WHERE date BETWEEN ?1 AND ?2", first, last); !r) {
    return util::fail(std::move(r.error()));
  }
  if (auto r = conn.run("INSERT INTO shift_assignment "
                        "(staff_id, date, kind, pattern_id, from_min, to_min, over_must_rest, break_min) "
                        "SELECT staff_id, date, kind, pattern_id, from_min, to_min, over_must_rest, break_min "
                        "FROM shift_backup_row WHERE backup_id = ?1",
                        backup_id);
      !r) {
    return util::fail(std::move(r.error()));
  }
  // Has to follow the copy: deleting the backup cascades to its rows, which would leave nothing to
  // restore.
  if (auto r = conn.run("DELETE FROM shift_backup WHERE id = ?1", backup_id); !r) {
    return util::fail(std::move(r.error()));
  }
  return tx->commit();
}

}  // namespace db::shift
