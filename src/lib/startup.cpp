#include "lib/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "company/model/storage.hpp"
#include "db/backup.hpp"
#include "db/open.hpp"
#include "db/profiles.hpp"
#include "db/schema.hpp"
#include "db/store.hpp"
#include "lib/error_mapper.hpp"
#include "util/folder_lock.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"

namespace lib {

namespace fs = std::filesystem;

namespace {

constexpr unsigned keep_daily = 10;

const char* trouble_code(db::OpenOutcome outcome) {
  switch (outcome) {
    case db::OpenOutcome::Broken: return "broken";
    case db::OpenOutcome::ReadOnly: return "readonly";
    case db::OpenOutcome::DiskFull: return "disk_full";
    case db::OpenOutcome::TooNew: return "too_new";
    case db::OpenOutcome::Ok: break;
  }
  return nullptr;
}

// The day's copy of one store folder, taken once a day; `what` names it on the error stream.
void daily_backup(db::Connection& conn, const fs::path& folder, const std::string& stamp, const char* what) {
  const auto path = db::backup::daily_path(folder, stamp);
  if (!path) return;
  if (auto made = db::backup::make(conn, *path); !made) {
    std::fprintf(stderr, "%s backup skipped: %s\n", what, made.error().c_str());
  }
  db::backup::trim_auto(folder, keep_daily);
}

// The notice of journals folded in at start, saying where the copies from before lie: the
// settings list the backups of the store in use only, so a copy kept with the first store while
// another store is in use names the first store.
std::optional<std::string> journal_notice(bool first_kept, bool other_in_use, bool other_kept, db::Connection& first) {
  if (!first_kept || !other_in_use) {
    if (first_kept || other_kept) return std::string(JOURNAL_FOLDED);
    return std::nullopt;
  }
  std::string name;
  if (auto store = db::conditions::get_store(first)) name = store->name;
  // Blank by the same measure as the store list's, which shows such a store as unnamed.
  if (util::trim(name).empty()) name = UNNAMED_STORE;
  return fmt::format(fmt::runtime(other_kept ? JOURNAL_FOLDED_IN_BOTH : JOURNAL_FOLDED_IN_FIRST), name);
}

// The first store while another process has the folder open: a store that only the recovery
// could open (a journal without its file, a damaged file) is left as it is, since the other
// process may be working in it; work goes on in memory, as for a store that cannot be written.
Result<db::Opened> open_beside_others(const fs::path& base) {
  const fs::path path = base / db::store_file_name;
  if (!db::has_lone_journal(path) && !db::look_at(path).damaged) return db::open_or_recover(base);
  auto memory = db::Connection::open_memory();
  if (!memory) return util::fail(std::move(memory.error()));
  (void)db::migrate(*memory);
  return db::Opened{std::move(*memory), db::OpenOutcome::ReadOnly};
}

// What a replacement killed part way left in the store folders. It never outlives the command
// that made it, and no other process has the folder open, so none of it is in use; copies of
// backups on their way that a killed process left go too.
void clear_leftovers(const fs::path& base) {
  std::vector<fs::path> folders{base};
  std::error_code ec;
  for (fs::directory_iterator it(base / "stores", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_directory(type_ec) && !it->is_symlink(type_ec)) folders.push_back(it->path());
  }
  for (const fs::path& folder : folders) {
    db::backup::clear_replace_leftovers(folder / db::store_file_name);
    db::backup::clear_stale_partials(folder / "backup");
  }
}

}  // namespace

Result<fs::path> default_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') return fs::path(xdg) / "nemorika";
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home) / ".local" / "share" / "nemorika";
  }
  return util::fail("no data folder: neither XDG_DATA_HOME nor HOME is set");
}

Result<Shared> setup_app(const fs::path& requested) {
  std::error_code ec;
  const fs::path written = fs::absolute(requested, ec);
  if (ec) return util::fail(util::os_error_text(ec));
  fs::create_directories(written, ec);
  if (ec) return util::fail(util::os_error_text(ec));
  // One spelling of the folder for the whole run, the one SQLite reports for the files in it
  // (links followed, no "." or ".."): every folder derived from it and every comparison with
  // the open store's folder then hold however the folder was given.
  const fs::path base = fs::canonical(written, ec);
  if (ec) return util::fail(util::os_error_text(ec));

  // Held alone through the recovery, which may set files aside, when no other process has the
  // folder open; shared from then on, for as long as the store stays open.
  util::FolderLock folder = util::FolderLock::take(base);
  if (folder.alone()) clear_leftovers(base);
  auto opened = folder.alone() ? db::open_or_recover(base) : open_beside_others(base);
  if (!opened) return util::fail(std::move(opened.error()));
  auto& [first, outcome, first_kept] = *opened;
  std::optional<std::string> trouble;
  if (const char* code = trouble_code(outcome)) trouble = code;
  // Changes in a journal were folded into a store: the manager hears of it, and where the store
  // as it was before can be had back (`first_kept` for the first store, this for the chosen one).
  bool other_kept = false;

  // One time serves every store; it comes from the first store's clock.
  const std::string stamp = db::backup::stamp(first);
  if (!trouble) daily_backup(first, base, stamp, "auto");

  // A registry that had to be set aside has lost the choice of store: the first store is used,
  // and the user is told as for a chosen store that would not open.
  if (folder.alone() && db::profiles::recover_registry(base) && !trouble) trouble = "store_unavailable";

  std::optional<db::Connection> other;
  if (trouble) {
    (void)db::profiles::select(base, 1);
  } else if (auto company = company::storage::enabled(first); !(company && *company)) {
    const auto chosen = db::profiles::selected(base).value_or(1);
    if (chosen > 1) {
      // Nothing of this program has that store open yet, as its journal guard needs.
      if (auto opened = db::profiles::open_existing(base, chosen)) {
        other.emplace(std::move(opened->conn));
        other_kept = opened->kept_before_journal;
      } else {
        std::fprintf(stderr, "selected store unavailable: %s\n", opened.error().c_str());
        if (auto reset = db::profiles::select(base, 1); !reset) return util::fail(std::move(reset.error()));
        trouble = "store_unavailable";
      }
    }
  }

  db::Connection& in_use = other ? *other : first;
  if (other) {
    const fs::path folder = db::profiles::active_dir(*other, base);
    if (folder != base) daily_backup(*other, folder, stamp, "store");
  }
  if (auto store = db::conditions::get_store(in_use)) (void)db::profiles::rename_current(base, store->name);

  std::optional<std::string> notice = journal_notice(first_kept, other.has_value(), other_kept, first);
  folder.share();
  Shared shared{std::make_unique<Db>(base, std::move(in_use), std::move(folder), std::move(notice)),
                DataRoot{base}, Startup{std::move(trouble)}};
  return shared;
}

}  // namespace lib
