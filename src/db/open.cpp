#include "db/open.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <algorithm>
#include <system_error>
#include <vector>

#include "db/backup.hpp"
#include "db/schema.hpp"
#include "util/os_error.hpp"

namespace db {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view set_aside_infix = "-よめませんでした-";
constexpr std::string_view wal_suffix = "-wal";
constexpr std::string_view shm_suffix = "-shm";
constexpr std::string_view journal_suffix = "-journal";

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

// The journal companions of a database file: "-wal" can hold committed changes that never
// reached the main file, and a "-journal" left by a crash is rolled back into whatever file
// bears the name next. "-shm" holds nothing that is not in the other two.
constexpr std::string_view companions[] = {wal_suffix, journal_suffix, shm_suffix};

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
  // taken before SQLite could touch them. A journal that cannot be moved is never deleted: it
  // stays where it is, reported on the standard error stream, and the answer is false, since a
  // fresh database made beside it would replay it.
  [[nodiscard]] bool move_beside(const fs::path& aside) {
    bool clear = true;
    std::error_code ec;
    for (auto suffix : companions) {
      const fs::path live = with_suffix(db_path_, suffix);
      const fs::path target = with_suffix(aside, suffix);
      const bool holds_data = suffix != shm_suffix;
      if (std::find(copies_.begin(), copies_.end(), suffix) != copies_.end()) {
        std::erase(copies_, suffix);  // from here on the copy is never deleted
        fs::rename(kept_name(suffix), target, ec);
        if (!ec) {
          // The copy beside the set-aside file is the journal as it was; this one SQLite had.
          fs::remove(live, ec);
          continue;
        }
        report_kept(kept_name(suffix), ec);
      }
      if (!fs::exists(fs::symlink_status(live, ec))) continue;
      fs::rename(live, target, ec);
      if (!ec) continue;
      if (holds_data) {
        report_kept(live, ec);
        clear = false;
      } else {
        fs::remove(live, ec);
      }
    }
    return clear;
  }

  // The file stays where it is: give it its journal back as it was.
  void restore() {
    std::error_code ec;
    for (auto suffix : copies_) fs::rename(kept_name(suffix), with_suffix(db_path_, suffix), ec);
    copies_.clear();
  }

 private:
  fs::path kept_name(std::string_view suffix) const { return with_suffix(db_path_, std::string(suffix) + ".kept"); }

  static void report_kept(const fs::path& where, const std::error_code& why) {
    std::fprintf(stderr, "journal left in place: %s: %s\n", where.c_str(), util::os_error_text(why).c_str());
  }

  fs::path db_path_;
  std::vector<std::string_view> copies_;
};

// A write-ahead journal holds a 32-byte header before its first change; one no longer than that
// has nothing to fold in.
constexpr std::uintmax_t wal_header_bytes = 32;

// SQLite (unix) holds a shared lock on this byte of a database's "-shm" file for as long as a
// connection of any program has the database open; the first connection to come finds it free
// and rebuilds its index from the journal, which is when a journal is folded in.
constexpr off_t shm_open_mark = 128;

// Whether another program has the database open: its journal is then live, not left behind, and
// its main file may be written at any moment. Our own locks never show here, and the probe opens
// the "-shm" only for a moment, so this is never asked about a database this program has open
// (closing any descriptor of a file drops the process's locks on it).
bool open_elsewhere(const fs::path& db_path) {
  const fs::path shm = with_suffix(db_path, shm_suffix);
  const int fd = ::open(shm.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct flock probe{};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = shm_open_mark;
  probe.l_len = 1;
  const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

// Sets the damaged file at `path` aside under `aside` with its companions. False when the
// file or one of its journals had to stay where it is.
bool set_aside(const fs::path& path, const fs::path& aside, KeptCompanions& kept) {
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) {
    kept.restore();
    return false;
  }
  return kept.move_beside(aside);
}

}  // namespace

Result<Connection> open(const fs::path& path) {
  auto conn = Connection::open(path, Access::read_write_create);
  if (!conn) return conn;
  if (auto r = conn->exec("PRAGMA journal_mode = WAL;"); !r) return util::fail(std::move(r.error()));
  if (auto r = migrate(*conn); !r) return util::fail(std::move(r.error()));
  return conn;
}

namespace {

std::optional<std::int64_t> version_of(Connection& conn) {
  auto version = conn.one<std::int64_t>("SELECT COALESCE(MAX(version), 0) FROM schema_version");
  if (!version) return std::nullopt;
  return *version;
}

bool is_damaged(Connection& conn) {
  auto sound = conn.quick_check();
  return sound && !*sound;
}

}  // namespace

std::optional<std::int64_t> peek_version(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(fs::status(path, ec)) || ec) return std::nullopt;
  // Read-only: a writable connection to a damaged file would delete its -wal on closing.
  auto conn = Connection::open(path, Access::read_only);
  if (!conn) return std::nullopt;
  return version_of(*conn);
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

fs::path set_aside_path(const fs::path& folder, std::string_view stamp) {
  return set_aside_path(folder, store_file_name, stamp);
}

fs::path set_aside_path(const fs::path& folder, std::string_view file_name, std::string_view stamp) {
  const fs::path name(file_name);
  const std::string base = name.stem().native() + std::string(set_aside_infix) + std::string(stamp);
  const std::string ext = name.extension().native();
  // A name is free only when its journals' names are free too: a journal set aside on its own
  // has no database file beside it, and the next file set aside that minute must not take its
  // name and move its own journal over it.
  const auto taken = [](const fs::path& candidate) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(candidate, ec))) return true;
    for (auto suffix : companions) {
      if (fs::exists(fs::symlink_status(with_suffix(candidate, suffix), ec))) return true;
    }
    return false;
  };
  fs::path candidate = folder / (base + ext);
  for (int n = 2; taken(candidate); ++n) candidate = folder / (base + "-" + std::to_string(n) + ext);
  return candidate;
}

bool is_database_file_name(std::string_view name, std::string_view file_name) {
  constexpr std::string_view kept = ".kept";
  if (name.ends_with(kept)) name.remove_suffix(kept.size());
  for (auto suffix : companions) {
    if (name.ends_with(suffix)) {
      name.remove_suffix(suffix.size());
      break;
    }
  }
  if (name == file_name) return true;
  const fs::path file(file_name);
  const std::string stem = file.stem().native() + std::string(set_aside_infix);
  const std::string ext = file.extension().native();
  return name.size() > stem.size() + ext.size() && name.starts_with(stem) && name.ends_with(ext);
}

bool found_damaged(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  // Read-only: a writable connection would fold a foreign journal into the file for good on
  // closing, or delete the journal of a file it cannot read.
  auto conn = Connection::open(path, Access::read_only);
  if (!conn) return false;
  return is_damaged(*conn);
}

StoreLook look_at(const fs::path& path) {
  StoreLook look;
  std::error_code ec;
  if (!fs::exists(fs::status(path, ec)) || ec) return look;
  auto conn = Connection::open(path, Access::read_only);
  if (!conn) return look;
  look.version = version_of(*conn);
  look.damaged = fs::is_regular_file(path, ec) && is_damaged(*conn);
  return look;
}

bool set_aside_damaged(const fs::path& path, const fs::path& aside) {
  KeptCompanions kept(path);
  return set_aside(path, aside, kept);
}

bool keep_before_journal(const fs::path& store_folder) {
  const fs::path path = store_folder / store_file_name;
  const fs::path wal = with_suffix(path, wal_suffix);
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec)) || !fs::is_regular_file(fs::symlink_status(wal, ec))) {
    return false;
  }
  const auto wal_bytes = fs::file_size(wal, ec);
  if (ec || wal_bytes <= wal_header_bytes || open_elsewhere(path)) return false;
  // The file's bytes alone, looked at in memory: a connection to the file itself would find the
  // journal and read through it.
  {
    auto image = Connection::open_image(path, backup::largest_store_bytes);
    if (!image) return false;
    const auto version = version_of(*image);
    // Only what a restore takes back: a file that is no store of ours, a damaged one or a newer
    // one is dealt with by the opening, journal and all.
    if (!version || *version < 1 || *version > current_version || is_damaged(*image)) return false;
  }
  const std::string stem = backup::file_stamp() + std::string(before_journal_mark);
  fs::path target = backup::auto_path(store_folder, stem);
  for (int n = 2; n <= 50 && fs::exists(fs::symlink_status(target, ec)); ++n) {
    target = backup::auto_path(store_folder, stem + "-" + std::to_string(n));
  }
  // Nobody has the store open, so its file stays as it was looked at while it is copied.
  if (auto made = backup::copy_file(path, target); !made) {
    std::fprintf(stderr, "before-journal backup skipped: %s\n", made.error().c_str());
    return false;
  }
  std::fprintf(stderr, "journal folded in; the store as it was before: %s\n", target.c_str());
  backup::trim_auto(store_folder, 10);
  return true;
}

bool has_lone_journal(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (fs::exists(status)) {
    // Only a regular file can be empty; anything else at the name is left to the opening.
    if (!fs::is_regular_file(status)) return false;
    const auto size = fs::file_size(path, ec);
    if (ec || size > 0) return false;
  }
  for (auto suffix : {wal_suffix, journal_suffix}) {
    if (fs::exists(fs::symlink_status(with_suffix(path, suffix), ec))) return true;
  }
  return false;
}

bool set_aside_lone_journal(const fs::path& path, std::string_view stamp) {
  KeptCompanions kept(path);
  const fs::path aside = set_aside_path(path.parent_path(), path.filename().native(), stamp);
  if (!kept.move_beside(aside)) return false;
  std::fprintf(stderr, "journal without its database set aside: %s\n", aside.c_str());
  return true;
}

Opened open_or_recover(const fs::path& store_folder) {
  const fs::path path = store_folder / store_file_name;
  // A journal with no store file of its own (left behind when an earlier start could set the
  // file aside but not its journal): the fresh store made here would swallow it, and so would
  // even a read-only look at an empty file. It goes aside first, under a name of its own; while
  // it cannot, nothing is made beside it and the trouble stays reported.
  if (has_lone_journal(path)) {
    if (!set_aside_lone_journal(path, backup::file_stamp())) return {memory_or_die(), OpenOutcome::ReadOnly};
    if (auto fresh = open(path)) return {std::move(*fresh), OpenOutcome::Broken};
    return {memory_or_die(), OpenOutcome::ReadOnly};
  }
  // Looked at before anything opens the file for writing: a journal of another database
  // replays into this one as pages out of place, and a writable connection would make that
  // permanent. Such a file is damaged even though it opens.
  const auto [version, damaged] = look_at(path);
  if (version && *version > current_version) return {memory_or_die(), OpenOutcome::TooNew};

  KeptCompanions kept(path);
  if (!damaged) {
    // Before anything opens the file for writing, which folds its journal in for good.
    const bool before_journal = keep_before_journal(store_folder);
    if (version && *version >= 1 && *version < current_version) backup_before_update(store_folder, path, *version);
    std::error_code ec;
    // A readable file's journal is folded into it by the before-update copy or the opening; only
    // an unreadable one needs this.
    if (!version && fs::exists(fs::symlink_status(path, ec))) kept.take_copies();
    if (auto conn = open(path)) return {std::move(*conn), OpenOutcome::Ok, before_journal};
  }

  // A fresh database is made only where nothing of the old one is left to be replayed into it.
  if (!set_aside(path, set_aside_path(store_folder, backup::file_stamp()), kept)) {
    return {memory_or_die(), OpenOutcome::ReadOnly};
  }
  if (auto fresh = open(path)) return {std::move(*fresh), OpenOutcome::Broken};
  return {memory_or_die(), OpenOutcome::ReadOnly};
}

}  // namespace db
