#include "db/open.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <algorithm>
#include <system_error>
#include <vector>

#include "db/backup.hpp"
#include "db/schema.hpp"

namespace db {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view set_aside_prefix = "shift-よめませんでした-";
constexpr std::string_view wal_suffix = "-wal";
constexpr std::string_view shm_suffix = "-shm";

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
  fs::path out = path;
  out += std::string(suffix);
  return out;
}

// Without even an in-memory database the program has nowhere to keep anything: stop.
Connection memory_or_die() {
  auto mem = Connection::open_memory();
  if (!mem) {
    std::fprintf(stderr, "記憶の中の入れものも作れない: %s\n", mem.error().c_str());
    std::exit(1);
  }
  // The in-memory store must look like any other; a failed step leaves what it can.
  (void)migrate(*mem);
  return std::move(*mem);
}

// The journal companions of a store file. The -wal file can hold committed changes that never
// reached the main file.
constexpr std::string_view companions[] = {wal_suffix, shm_suffix};

// Opening an unreadable file for writing makes SQLite delete its -wal on the way out, so
// before that attempt the companions of a file that could not even tell its version are
// copied aside; they travel with the file if it has to be set aside.
class KeptCompanions {
 public:
  explicit KeptCompanions(const fs::path& db_path) : db_path_(db_path) {}

  void take_copies() {
    std::error_code ec;
    for (auto suffix : companions) {
      const fs::path live = with_suffix(db_path_, suffix);
      if (!fs::exists(fs::symlink_status(live, ec))) continue;
      const fs::path copy = kept_name(suffix);
      if (fs::copy_file(live, copy, fs::copy_options::overwrite_existing, ec)) copies_.push_back(suffix);
    }
  }
  KeptCompanions(const KeptCompanions&) = delete;
  KeptCompanions& operator=(const KeptCompanions&) = delete;
  ~KeptCompanions() {
    std::error_code ec;
    for (auto suffix : copies_) fs::remove(kept_name(suffix), ec);
  }

  // Moves the companions beside the set-aside file under its name, preferring the copies
  // taken before SQLite could touch them. None may stay beside "shift.db", where the fresh
  // database would replay a foreign journal.
  void move_beside(const fs::path& aside) {
    std::error_code ec;
    for (auto suffix : companions) {
      const fs::path live = with_suffix(db_path_, suffix);
      const fs::path target = with_suffix(aside, suffix);
      const bool copied = std::find(copies_.begin(), copies_.end(), suffix) != copies_.end();
      if (copied) {
        fs::rename(kept_name(suffix), target, ec);
        if (!ec) std::erase(copies_, suffix);
        fs::remove(live, ec);
      } else if (fs::exists(fs::symlink_status(live, ec))) {
        fs::rename(live, target, ec);
        if (ec) fs::remove(live, ec);
      }
    }
  }

  // The file stays where it is: give it its journal back as it was.
  void restore() {
    std::error_code ec;
    for (auto suffix : copies_) fs::rename(kept_name(suffix), with_suffix(db_path_, suffix), ec);
    copies_.clear();
  }

 private:
  fs::path kept_name(std::string_view suffix) const { return with_suffix(db_path_, std::string(suffix) + ".kept"); }

  fs::path db_path_;
  std::vector<std::string_view> copies_;
};

}  // namespace

Result<Connection> open(const fs::path& path) {
  auto conn = Connection::open(path, Access::read_write_create);
  if (!conn) return conn;
  if (auto r = conn->exec("PRAGMA journal_mode = WAL;"); !r) return util::fail(std::move(r.error()));
  if (auto r = migrate(*conn); !r) return util::fail(std::move(r.error()));
  return conn;
}

std::optional<std::int64_t> peek_version(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(fs::status(path, ec)) || ec) return std::nullopt;
  // Read-only: a writable connection to a damaged file would delete its -wal on closing.
  auto conn = Connection::open(path, Access::read_only);
  if (!conn) return std::nullopt;
  auto version = conn->one<std::int64_t>("SELECT COALESCE(MAX(version), 0) FROM schema_version");
  if (!version) return std::nullopt;
  return *version;
}

void backup_before_update(const fs::path& store_folder, const fs::path& db_path, std::int64_t version) {
  auto conn = Connection::open(db_path, Access::read_write);
  if (!conn) return;
  std::error_code ec;
  fs::create_directories(store_folder / "backup", ec);
  const std::string stem = backup::file_stamp() + "-before-update-v" + std::to_string(version);
  if (auto made = backup::make(*conn, backup::auto_path(store_folder, stem)); made) {
    backup::trim_auto(store_folder, 10);
  } else {
    std::fprintf(stderr, "before-update backup skipped: %s\n", made.error().c_str());
  }
}

fs::path set_aside_path(const fs::path& store_folder, std::string_view stamp) {
  const std::string base = std::string(set_aside_prefix) + std::string(stamp);
  fs::path candidate = store_folder / (base + ".db");
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n) {
    candidate = store_folder / (base + "-" + std::to_string(n) + ".db");
  }
  return candidate;
}

Opened open_or_recover(const fs::path& store_folder) {
  const fs::path path = store_folder / store_file_name;
  const auto version = peek_version(path);
  if (version && *version > current_version) return {memory_or_die(), OpenOutcome::TooNew};
  if (version && *version >= 1 && *version < current_version) backup_before_update(store_folder, path, *version);

  std::error_code ec;
  KeptCompanions kept(path);
  // A readable file's journal is folded into it by the peek; only an unreadable one needs this.
  if (!version && fs::exists(fs::symlink_status(path, ec))) kept.take_copies();

  if (auto conn = open(path)) return {std::move(*conn), OpenOutcome::Ok};

  const fs::path aside = set_aside_path(store_folder, backup::file_stamp());
  fs::rename(path, aside, ec);
  if (ec) {
    kept.restore();
  } else {
    kept.move_beside(aside);
  }
  if (auto fresh = open(path)) return {std::move(*fresh), OpenOutcome::Broken};
  return {memory_or_die(), OpenOutcome::ReadOnly};
}

}  // namespace db
