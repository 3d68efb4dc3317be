/*
 * Saves, lists, checks and restores backup files of a store, and lists, creates and switches store
 * profiles. Apart from the check of a backup file, which needs no open store, the commands hold
 * the Db lock until they return, so no other command meets a half-finished exchange. Restoring and
 * switching both replace the connection that Db holds. They make their copy and open what they
 * need before that point, so an early failure leaves the current store in use.
 */
#include "lib/commands/backups.hpp"

#include <algorithm>
#include <system_error>

#include "company/backup_counts.hpp"
#include "company/model/storage.hpp"
#include "db/open.hpp"
#include "lib/error_mapper.hpp"
#include "lib/first_store.hpp"
#include "lib/guards.hpp"
#include "lib/store_files.hpp"
#include "util/text.hpp"

namespace lib::commands {

namespace fs = std::filesystem;

namespace {

constexpr unsigned keep_daily = 10;

// Listing and restoring both resolve the folder here from the open connection, because the current
// store need not live in the base folder.
fs::path store_folder(db::Connection& conn, const fs::path& fallback) { return db::profiles::active_dir(conn, fallback); }

// The dot goes last because removing the extension is what exposes it: "auto-X.nmrbk" becomes
// "X.nmrbk", then "X.", then "X".
std::string strip_stem(std::string name) {
  while (name.starts_with("auto-")) name.erase(0, 5);
  while (name.ends_with(db::backup::extension)) name.erase(name.size() - db::backup::extension.size());
  while (name.ends_with('.')) name.pop_back();
  return name;
}

}  // namespace

Result<void> make_backup(Db& db, const std::string& path) {
  auto lock = db.lock();
  if (is_store_file(lock.conn(), lock.base(), path)) return util::fail(std::string(SAVE_HERE));
  if (auto made = db::backup::make(lock.conn(), path); !made) return util::fail(err(made.error()));
  return {};
}

Result<std::string> backup_file_name(Db& db) {
  auto lock = db.lock();
  return "ネモリカ-" + db::backup::stamp(lock.conn()) + "." + std::string(db::backup::extension);
}

Result<std::vector<db::backup::BackupFile>> list_auto_backups(Db& db, const DataRoot& root) {
  auto lock = db.lock();
  const fs::path folder = store_folder(lock.conn(), root.base) / "backup";
  std::vector<db::backup::BackupFile> out;
  std::error_code ec;
  // A folder that is missing or cannot be read sets ec and ends the loop, so the command returns
  // an empty list rather than an error. A failure midway keeps the entries found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with("auto-") || !name.ends_with(db::backup::extension)) continue;
    std::error_code size_ec;
    const auto size = fs::file_size(it->path(), size_ec);
    // A file whose size cannot be read is still listed, with size 0.
    out.push_back({it->path().string(), strip_stem(name), size_ec ? 0 : static_cast<std::uint64_t>(size), true});
  }
  // The arguments are swapped to put the newest first; entries that compare equal keep the order
  // the folder gave them.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return db::backup::made_before(b.made_at, a.made_at); });
  return out;
}

Result<db::backup::BackupCheck> check_backup(const std::string& path) { return db::backup::check(path, company::backup_counts); }

Result<void> restore_backup(Db& db, const DataRoot& root, const std::string& path) {
  // The file is checked before the lock is taken or anything is changed; a refusal hands the
  // verdict's kind back as the error.
  const auto verdict = db::backup::check(path, company::backup_counts);
  if (verdict.kind != db::backup::check_ok) return util::fail(verdict.kind);

  auto lock = db.lock();
  // Another process writing to the file about to be replaced would go on writing to the old one.
  auto owned = lock.own_folder();
  if (!owned) return util::fail(std::move(owned.error()));
  const fs::path folder = store_folder(lock.conn(), root.base);
  const fs::path db_path = folder / db::store_file_name;
  const fs::path before = db::backup::next_auto_path(folder, db::backup::stamp(lock.conn()) + "-before-restore");
  // This copy is what gets put back if the restored file does not open, so without it the restore
  // stops while the live store is still untouched.
  if (auto made = db::backup::make(lock.conn(), before); !made) return util::fail(err(made.error()));

  auto placeholder = db::Connection::open_memory();
  if (!placeholder) return util::fail(err(placeholder.error()));
  // From here the live file is closed; `Db` holds the placeholder until a real store is back.
  lock.replace(std::move(*placeholder));

  // The result is kept and not acted on yet: whether or not the exchange worked, a store has to be
  // opened at this path again first.
  const auto replaced = db::backup::replace_file(db_path, path);
  auto opened = db::open(db_path);
  if (!opened) {
    (void)db::backup::replace_file(db_path, before);
    // The copy made above is back in place if that replacement worked. The caller still gets the
    // first open error; if this open fails too, Db keeps the in-memory placeholder.
    auto again = db::open(db_path);
    if (!again) return util::fail(err(again.error()));
    lock.replace(std::move(*again));
    return util::fail(err(opened.error()));
  }
  lock.replace(std::move(*opened));
  // By now Db holds a real store again, so a failed exchange can be reported without leaving the
  // placeholder behind.
  if (!replaced) return util::fail(io_err(replaced.error()));

  // The restored file may carry another store name, so the profile list is brought into line with
  // it. If the store's details cannot be read, the renaming is skipped.
  if (auto store = db::conditions::get_store(lock.conn())) {
    if (auto renamed = db::profiles::rename_current(lock.base(), store->name); !renamed) {
      return util::fail(err(renamed.error()));
    }
  }
  db::backup::trim_auto(folder, keep_daily, before);
  return {};
}

Result<db::profiles::Profiles> list_store_profiles(Db& db) {
  auto lock = db.lock();
  auto list = db::profiles::list(lock.base());
  if (!list) return util::fail(err(list.error()));
  return list;
}

Result<std::int64_t> create_store_profile(Db& db, const std::string& name) {
  if (util::holds_control(name)) return util::fail(std::string(db::profiles::bad_name));
  auto lock = db.lock();
  auto first = FirstStore::open(lock);
  if (!first) return util::fail(err(first.error()));
  // The mode is asked of the first store, since the company document lives in its database
  // whichever store is current.
  auto on = company::storage::enabled(first->conn());
  if (!on) return util::fail(err(on.error()));
  if (*on) return util::fail(std::string(create_in_company_mode));
  auto id = db::profiles::create(lock.base(), first->conn(), name);
  if (!id) return util::fail(err(id.error()));
  return id;
}

Result<void> switch_store_profile(Db& db, std::int64_t id) {
  auto lock = db.lock();
  if (auto guard = company_guard(lock.conn()); !guard) return guard;
  // The target is opened while the current store stays in Db, so an unknown or unreadable profile
  // changes nothing.
  auto target = db::profiles::open_existing(lock.base(), id);
  if (!target) return util::fail(err(target.error()));

  const fs::path folder = db::profiles::dir(lock.base(), id);
  // When no path comes back, both the copy and the trimming are skipped.
  if (const auto daily = db::backup::daily_path(folder, db::backup::stamp(target->conn))) {
    if (auto made = db::backup::make(target->conn, *daily); !made) return util::fail(err(made.error()));
    db::backup::trim_auto(folder, keep_daily, *daily);
  }
  // The selection is recorded before the connection is exchanged; if recording fails, Db goes on
  // with the old store.
  if (auto selected = db::profiles::select(lock.base(), id); !selected) return util::fail(err(selected.error()));
  lock.replace(std::move(target->conn));
  // What the page shows when it starts again on this store: start-up's notice spoke of the
  // stores it opened, and the copy taken here lies with this store, among the backups its
  // settings list.
  lock.set_notice(target->kept_before_journal ? std::optional<std::string>(JOURNAL_FOLDED) : std::nullopt);
  return {};
}

}  // namespace lib::commands
