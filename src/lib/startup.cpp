#include "lib/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "company/model/storage.hpp"
#include "db/backup.hpp"
#include "db/open.hpp"
#include "db/profiles.hpp"
#include "db/store.hpp"
#include "lib/error_mapper.hpp"
#include "util/os_error.hpp"

namespace lib {

namespace fs = std::filesystem;

namespace {

constexpr unsigned keep_daily = 10;

const char* trouble_code(db::OpenOutcome outcome) {
  switch (outcome) {
    case db::OpenOutcome::Broken: return "broken";
    case db::OpenOutcome::ReadOnly: return "readonly";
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

  auto [first, outcome, first_kept] = db::open_or_recover(base);
  std::optional<std::string> trouble;
  if (const char* code = trouble_code(outcome)) trouble = code;
  // Changes in a journal were folded into a store: the manager hears of it, and where the store
  // as it was before can be had back.
  bool journal_folded = first_kept;

  // One time serves every store; it comes from the first store's clock.
  const std::string stamp = db::backup::stamp(first);
  if (!trouble) daily_backup(first, base, stamp, "auto");

  // A registry that had to be set aside has lost the choice of store: the first store is used,
  // and the user is told as for a chosen store that would not open.
  if (db::profiles::recover_registry(base) && !trouble) trouble = "store_unavailable";

  std::optional<db::Connection> other;
  if (trouble) {
    (void)db::profiles::select(base, 1);
  } else if (auto company = company::storage::enabled(first); !(company && *company)) {
    const auto chosen = db::profiles::selected(base).value_or(1);
    if (chosen > 1) {
      // Nothing of this program has that store open yet, as `keep_before_journal` needs.
      const bool kept = db::keep_before_journal(db::profiles::dir(base, chosen));
      if (auto opened = db::profiles::open_existing(base, chosen)) {
        other.emplace(std::move(*opened));
        journal_folded = journal_folded || kept;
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

  std::optional<std::string> notice;
  if (journal_folded) notice = std::string(JOURNAL_FOLDED);
  Shared shared{std::make_unique<Db>(base, std::move(in_use)), DataRoot{base},
                Startup{std::move(trouble), std::move(notice)}};
  return shared;
}

}  // namespace lib
