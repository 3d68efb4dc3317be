/*
 * Reads and writes the month's roster cells, looks over an existing roster, and lists or restores
 * its backups. The functions that take a year and month check them with `month_guard` before
 * locking. The writes go through `guarded_write`, which holds one lock across the company-mode
 * test and the write itself. `set_assignment` also passes its entry through `check_kind` first.
 */
#include "lib/commands/roster.hpp"

#include <string_view>
#include <utility>

#include "db/plan.hpp"
#include "diagnose/post.hpp"
#include "lib/error_mapper.hpp"
#include "lib/guards.hpp"

namespace lib::commands {

namespace {

constexpr std::string_view pick_pattern = "勤務のしかたを選んでください";
constexpr std::string_view end_before_start = "終わりの時間が、始まりの時間より前になっています";
constexpr std::string_view unknown_kind = "その入れ方はできません。もう一度選び直してください";

// Whether the entry carries what its kind needs; the rest of it is stored as sent.
Result<void> check_kind(const db::Assignment& a) {
  if (a.kind == "rest") return {};
  if (a.kind == "pattern") return a.pattern_id ? Result<void>{} : refuse(pick_pattern);
  if (a.kind == "custom") {
    // Presence is tested before the values are read. The comparison is strict, so 540 to 541
    // passes while 540 to 540 is refused, and so is 1320 to 360: a span cannot be written with an
    // end smaller than its start.
    if (!a.from_min || !a.to_min || *a.from_min >= *a.to_min) return refuse(end_before_start);
    return {};
  }
  return refuse(unknown_kind);
}

// Takes the lock, refuses in company mode, then runs `work` with its error mapped.
template <class F>
Result<void> guarded_write(Db& db, F&& work) {
  // The guard reads through the locked connection, so the lock has to come first. Its error is
  // passed on as it is, while an error from `work` still needs `err` to map it.
  auto lock = db.lock();
  if (auto guard = company_guard(lock.conn()); !guard) return util::fail(std::move(guard.error()));
  if (auto done = work(lock.conn()); !done) return util::fail(err(done.error()));
  return {};
}

}  // namespace

Result<std::vector<db::Assignment>> list_assignments(Db& db, std::int32_t year, std::uint32_t month) {
  if (auto ok = month_guard(year, month); !ok) return util::fail(std::move(ok.error()));
  auto lock = db.lock();
  auto rows = db::shift::list_assignments(lock.conn(), year, month);
  if (!rows) return util::fail(err(rows.error()));
  return rows;
}

Result<void> set_assignment(Db& db, const db::Assignment& entry) {
  if (auto ok = check_kind(entry); !ok) return ok;
  return guarded_write(db, [&](db::Connection& conn) { return db::shift::set_assignment(conn, entry); });
}

Result<void> clear_assignment(Db& db, std::int64_t staff_id, const std::string& date) {
  return guarded_write(db, [&](db::Connection& conn) { return db::shift::clear_assignment(conn, staff_id, date); });
}

Result<std::vector<diagnose::Finding>> diagnose_current(Db& db, std::int32_t year, std::uint32_t month) {
  if (auto ok = month_guard(year, month); !ok) return util::fail(std::move(ok.error()));
  auto lock = db.lock();
  // The plan and the rows come from the same lock, so the findings compare a roster with the
  // conditions stored beside it.
  auto input = db::plan::build(lock.conn(), year, month);
  if (!input) return util::fail(err(input.error()));
  auto rows = db::shift::list_assignments(lock.conn(), year, month);
  if (!rows) return util::fail(err(rows.error()));
  // Before a roster exists every need would read as an empty seat; that is the business of
  // the look before making, not of this one.
  if (rows->empty()) return std::vector<diagnose::Finding>{};
  return diagnose::post::diagnose(*input, *rows);
}

Result<std::vector<db::shift::Backup>> list_shift_backups(Db& db, std::int32_t year, std::uint32_t month) {
  if (auto ok = month_guard(year, month); !ok) return util::fail(std::move(ok.error()));
  auto lock = db.lock();
  auto backups = db::shift::list_backups(lock.conn(), year, month);
  if (!backups) return util::fail(err(backups.error()));
  return backups;
}

Result<void> restore_shift_backup(Db& db, std::int64_t backup_id) {
  // Only the backup's id comes in, so there is no month to check here.
  return guarded_write(db, [&](db::Connection& conn) { return db::shift::restore_backup(conn, backup_id); });
}

}  // namespace lib::commands
