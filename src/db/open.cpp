#include "db/open.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <algorithm>
#include <system_error>
#include <vector>

#include "db/backup.hpp"
#include "db/profiles.hpp"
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
      if (fs::copy_file(live, copy, fs::copy_options::overwrite_existing, ec)) {
        copies_.push_back(suffix);
      } else {
        // A copy cut short (a full disk) is no copy; the journal itself is still in its place.
        std::error_code ignored;
        fs::remove(copy, ignored);
      }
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

// A write-ahead journal as SQLite writes it: a 32-byte header (magic, format, page size,
// checkpoint count, two salts, a checksum of the first 24 bytes), then frames of a 24-byte header
// (page number, the database's size in pages on a commit frame and 0 otherwise, the two salts,
// a running checksum) and one page each. SQLite folds in only the frames up to the last commit
// frame of an unbroken run whose salts match the header and whose checksums hold.
constexpr std::size_t wal_header_bytes = 32;
constexpr std::size_t wal_frame_header_bytes = 24;
constexpr std::uint32_t wal_magic = 0x377f0682;  // the low bit tells the checksums' byte order
constexpr std::uint32_t wal_format = 3007000;

std::uint32_t big_endian(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

struct WalChecksum {
  bool big_endian_words = true;
  std::uint32_t s1 = 0;
  std::uint32_t s2 = 0;

  void add(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
      s1 += word(p + i) + s2;
      s2 += word(p + i + 4) + s1;
    }
  }
  bool matches(const unsigned char* p) const { return s1 == big_endian(p) && s2 == big_endian(p + 4); }

 private:
  std::uint32_t word(const unsigned char* p) const {
    if (big_endian_words) return big_endian(p);
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  }
};

// Whether the journal at `wal` holds a committed change that opening the store would fold in.
bool journal_holds_commit(const fs::path& wal) {
  std::ifstream in(wal, std::ios::binary);
  unsigned char header[wal_header_bytes];
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  const std::uint32_t magic = big_endian(header);
  if ((magic & ~1u) != wal_magic || big_endian(header + 4) != wal_format) return false;
  const std::uint32_t page_size = big_endian(header + 8);
  if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0) return false;
  WalChecksum sum{(magic & 1u) != 0};
  sum.add(header, 24);
  if (!sum.matches(header + 24)) return false;
  std::vector<unsigned char> frame(wal_frame_header_bytes + page_size);
  while (in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()))) {
    if (big_endian(frame.data()) == 0 || !std::equal(frame.begin() + 8, frame.begin() + 16, header + 16)) return false;
    sum.add(frame.data(), 8);
    sum.add(frame.data() + wal_frame_header_bytes, page_size);
    if (!sum.matches(frame.data() + 16)) return false;
    if (big_endian(frame.data() + 4) != 0) return true;
  }
  return false;
}

// SQLite (unix) holds a shared lock on this byte of a database's "-shm" file for as long as a
// connection of any program has the database open; the first connection to come finds it free
// and rebuilds its index from the journal, which is when a journal is folded in.
constexpr off_t shm_open_mark = 128;

// Whether another program has the database open: its journal is then live, not left behind, and
// its main file may be written at any moment. Our own locks never show here, and the probe opens
// the "-shm" only for a moment, so it is asked only once `open_here` has found that this program
// does not have the database open (closing any descriptor of a file drops the process's locks on it).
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

// Whether this process has the database open itself (a store opened again while it is the
// current one): its journal is then its own and live, and the probe of `open_elsewhere` would
// drop the locks SQLite holds on the "-shm" for it.
bool open_here(const fs::path& db_path) {
  std::error_code ec;
  const fs::path target = fs::canonical(db_path, ec);
  if (ec) return false;
  for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code link_ec;
    if (fs::read_symlink(it->path(), link_ec) == target) return true;
  }
  return false;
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
  if (auto conn = Connection::open(path, Access::read_only)) {
    look.version = version_of(*conn);
    look.damaged = fs::is_regular_file(path, ec) && is_damaged(*conn);
  }
  if (look.version || look.damaged) return look;
  // A connection to the file needs room beside it for the journal's index; without that (a full
  // disk, a folder that takes no writes) the file's bytes alone still tell what it is.
  if (auto image = Connection::open_image(path, backup::largest_store_bytes); image && !is_damaged(*image)) {
    look.version = version_of(*image);
  }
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
  if (!journal_holds_commit(wal) || open_here(path) || open_elsewhere(path)) return false;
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
  const fs::path target = backup::next_auto_path(store_folder, stem);
  // Nobody has the store open, so its file stays as it was looked at while it is copied.
  if (auto made = backup::copy_file(path, target); !made) {
    std::fprintf(stderr, "before-journal backup skipped: %s\n", made.error().c_str());
    return false;
  }
  std::fprintf(stderr, "journal folded in; the store as it was before: %s\n", target.c_str());
  backup::trim_auto(store_folder, 10, target);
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

namespace {

// The store file's own bytes, judged without anything beside it: SQLite's verdict on them alone
// and on the schema steps run over them, and, when they are sound, a private copy of them to
// show (the steps and any change stay in memory).
struct FileBytes {
  std::optional<Connection> image;
  bool damaged = false;
};

FileBytes judge_bytes(const fs::path& path) {
  // A file that cannot be read says nothing of its bytes.
  if (!std::ifstream(path, std::ios::binary)) return {};
  auto image = Connection::open_image(path, backup::largest_store_bytes, Access::read_write);
  if (!image || is_damaged(*image) || !migrate(*image)) return {std::nullopt, true};
  return {std::move(*image), false};
}

struct FolderTrouble {
  OpenOutcome outcome;
  std::string reason;  // the system's error text
};

// Why nothing can be kept in the store's folder (a full disk, a folder that takes no writes),
// found by writing a nameless file there, which leaves nothing behind whatever happens; none when
// the folder takes it.
std::optional<FolderTrouble> folder_trouble(const fs::path& folder) {
  // More than the journal index and a first change take.
  constexpr int probe_blocks = 64;
  static const char zeros[4096] = {};
  int error = 0;
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = errno;
  } else {
    for (int i = 0; i < probe_blocks && error == 0; ++i) {
      if (::write(fd, zeros, sizeof zeros) < 0) error = errno;
    }
    ::close(fd);
  }
  if (error == ENOSPC || error == EDQUOT) return FolderTrouble{OpenOutcome::DiskFull, util::os_error_text(error)};
  // A file system without nameless files says nothing of the folder.
  if (error != 0 && error != EOPNOTSUPP && error != EISDIR) {
    return FolderTrouble{OpenOutcome::ReadOnly, util::os_error_text(error)};
  }
  return std::nullopt;
}

}  // namespace

std::string unwritable_reason(const fs::path& folder, std::string failure) {
  if (auto trouble = folder_trouble(folder)) return std::move(trouble->reason);
  return failure;
}

namespace {

// What start-up gets when nothing can be kept: `shown` (or an empty store), refusing every change.
Opened refusing(FolderTrouble trouble, std::optional<Connection> shown = std::nullopt) {
  Connection conn = shown ? std::move(*shown) : memory_or_die();
  conn.refuse_writes(std::move(trouble.reason));
  return {std::move(conn), trouble.outcome};
}

// The same with the folder's trouble, or `failure` when the folder has none to tell.
Opened unwritable(const fs::path& folder, std::string failure) {
  return refusing(folder_trouble(folder).value_or(FolderTrouble{OpenOutcome::ReadOnly, std::move(failure)}));
}

}  // namespace

Opened open_or_recover(const fs::path& store_folder) {
  const fs::path path = store_folder / store_file_name;
  // A journal with no store file of its own (left behind when an earlier start could set the
  // file aside but not its journal): the fresh store made here would swallow it, and so would
  // even a read-only look at an empty file. It goes aside first, under a name of its own; while
  // it cannot, nothing is made beside it and the trouble stays reported.
  if (has_lone_journal(path)) {
    if (!set_aside_lone_journal(path, backup::file_stamp())) return unwritable(store_folder, "journal kept in place");
    auto fresh = open(path);
    if (fresh) return {std::move(*fresh), OpenOutcome::Broken};
    return unwritable(store_folder, std::move(fresh.error()));
  }
  // Looked at before anything opens the file for writing: a journal of another database
  // replays into this one as pages out of place, and a writable connection would make that
  // permanent. Such a file is damaged even though it opens.
  const auto [version, damaged] = look_at(path);
  if (version && *version > current_version) {
    Connection empty = memory_or_die();
    empty.refuse_writes(std::string(profiles::too_new));
    return {std::move(empty), OpenOutcome::TooNew};
  }

  KeptCompanions kept(path);
  if (!damaged) {
    // Before anything opens the file for writing, which folds its journal in for good.
    const bool before_journal = keep_before_journal(store_folder);
    if (version && *version >= 1 && *version < current_version) backup_before_update(store_folder, path, *version);
    std::error_code ec;
    const bool exists = fs::exists(fs::symlink_status(path, ec));
    // A readable file's journal is folded into it by the before-update copy or the opening; only
    // an unreadable one needs this.
    if (!version && exists) kept.take_copies();
    auto conn = open(path);
    if (conn) return {std::move(*conn), OpenOutcome::Ok, before_journal};
    if (!exists) return unwritable(store_folder, std::move(conn.error()));
    // A store whose own bytes are sound (or cannot even be read) in a folder that cannot be
    // written failed for what lies around it: it stays where it is, shown as it is, for as long as
    // the trouble lasts. Only where the folder takes writes and the opening still fails is the
    // file itself at fault (its journal, say, belongs to another database).
    auto bytes = judge_bytes(path);
    if (!bytes.damaged) {
      if (auto trouble = folder_trouble(store_folder)) {
        kept.restore();
        return refusing(std::move(*trouble), std::move(bytes.image));
      }
    }
  }

  // A fresh database is made only where nothing of the old one is left to be replayed into it.
  if (!set_aside(path, set_aside_path(store_folder, backup::file_stamp()), kept)) {
    return unwritable(store_folder, "damaged store kept in place");
  }
  auto fresh = open(path);
  if (fresh) return {std::move(*fresh), OpenOutcome::Broken};
  return unwritable(store_folder, std::move(fresh.error()));
}

}  // namespace db
