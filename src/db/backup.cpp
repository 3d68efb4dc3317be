#include "db/backup.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include "db/schema.hpp"
#include "util/files.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"

namespace db::backup {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view auto_prefix = "auto-";

// Appended to a name it gives the name of one of SQLite's journal files. A journal left beside
// a database is replayed into whatever file bears the database's name next time it is opened.
constexpr std::array<std::string_view, 3> journal_suffixes = {"-wal", "-shm", "-journal"};

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
  fs::path out = path;
  out += std::string(suffix);
  return out;
}

fs::path with_extension(const fs::path& path, std::string_view ext) {
  fs::path out = path;
  out.replace_extension(fs::path(std::string(ext)));
  return out;
}

bool exists_no_follow(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// The copied bytes are on the disk before the rename makes them the database.
Result<void> sync_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return util::fail(util::os_error_text(errno));
  const int rc = ::fsync(fd);
  const int saved = errno;
  ::close(fd);
  if (rc != 0) return util::fail(util::os_error_text(saved));
  return {};
}

bool is_utf8(std::string_view text) {
  bool valid = true;
  util::for_each_code_point(text, [&](char32_t code_point, std::string_view bytes) {
    if (code_point == util::replacement_character && bytes.size() == 1) valid = false;
  });
  return valid;
}

// ---- copies on their way ----

// A copy being written is "{target name}.nemorika-{process}.partial" beside its target (SQLite
// adds "-journal" to that while it writes). The name tells a user who finds one what it is,
// and the process number tells the next backup into the folder whether its writer still lives.
constexpr std::string_view partial_marker = ".nemorika-";
constexpr std::string_view partial_suffix = ".partial";
constexpr std::string_view journal_suffix = "-journal";

fs::path partial_path(const fs::path& target) {
  return target.parent_path() / (target.filename().native() + std::string(partial_marker) +
                                 std::to_string(::getpid()) + std::string(partial_suffix));
}

// The writer's process number of a copy of ours on its way (or of its journal); none for any
// other name.
std::optional<long> partial_writer(std::string_view name) {
  if (name.ends_with(journal_suffix)) name.remove_suffix(journal_suffix.size());
  if (!name.ends_with(partial_suffix)) return std::nullopt;
  name.remove_suffix(partial_suffix.size());
  const auto marker = name.rfind(partial_marker);
  if (marker == std::string_view::npos) return std::nullopt;
  const std::string_view digits = name.substr(marker + partial_marker.size());
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::stol(std::string(digits));
}

// Removes what a killed backup left in `folder`: copies of ours, and their journals, whose
// writing process is gone. Our own process writes one copy at a time, under the application
// lock, so its name is left to the copy about to be written.
void remove_stale_partials(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  const long self = ::getpid();
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const auto writer = partial_writer(it->path().filename().native());
    if (!writer || *writer == self) continue;
    if (*writer > 0 && *writer <= INT32_MAX && (::kill(static_cast<pid_t>(*writer), 0) == 0 || errno == EPERM)) continue;
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec) || type_ec) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

// ---- check ----

// The first 100 bytes of a database file are its header; bytes 18 and 19 are 2 for a file in
// write-ahead-log mode.
constexpr std::size_t header_size = 100;
constexpr std::string_view sqlite_magic{"SQLite format 3\0", 16};

// True when a read-only open of the file would make SQLite create or use files beside it:
// a database in write-ahead-log mode gets "-wal" and "-shm" even on a read-only connection, and
// journal files already there are read, replayed or, for an empty file, deleted.
bool would_touch_neighbours(const fs::path& path) {
  for (const auto suffix : journal_suffixes) {
    if (exists_no_follow(with_suffix(path, suffix))) return true;
  }
  std::ifstream in(path, std::ios::binary);
  std::array<char, header_size> header{};
  if (!in.read(header.data(), header.size())) return false;
  if (std::string_view(header.data(), sqlite_magic.size()) != sqlite_magic) return false;
  return header[18] == 2 || header[19] == 2;
}

// Read-only by absolute path (never a URI, whatever the name looks like), unless SQLite would
// then write beside the user's file.
Result<Connection> open_for_check(const fs::path& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return util::fail(util::os_error_text(ec));
  if (!fs::is_regular_file(absolute, ec)) return util::fail("not a regular file");
  // Whatever file the user picks, the check never holds more than a store could weigh.
  if (const auto size = fs::file_size(absolute, ec); ec || size > largest_store_bytes) {
    return util::fail("too large to be a store");
  }
  if (would_touch_neighbours(absolute)) return Connection::open_image(absolute, largest_store_bytes);
  return Connection::open(absolute, Access::read_only);
}

BackupCheck not_ours() { return BackupCheck{std::string(check_not_ours), std::nullopt, std::nullopt, std::nullopt}; }

std::optional<std::int64_t> count(Connection& conn, std::string_view sql) {
  auto n = conn.one<std::int64_t>(sql);
  if (!n) return std::nullopt;
  return *n;
}

}  // namespace

void clear_stale_partials(const fs::path& folder) { remove_stale_partials(folder); }

fs::path incoming_path(const fs::path& db_path) { return with_extension(db_path, "db.incoming"); }

void clear_replace_leftovers(const fs::path& db_path) {
  std::error_code ec;
  const fs::path incoming = incoming_path(db_path);
  if (fs::is_regular_file(fs::symlink_status(incoming, ec))) fs::remove(incoming, ec);
}

std::string stamp(Connection& conn) {
  auto text = conn.one<std::optional<std::string>>("SELECT strftime('%Y-%m-%d_%H%M', 'now', 'localtime')");
  if (!text || !*text || (*text)->empty()) return std::string(unknown_stamp);
  return std::move(**text);
}

std::string file_stamp() {
  auto conn = Connection::open_memory();
  if (!conn) return std::string(unknown_stamp);
  return stamp(*conn);
}

std::optional<fs::path> daily_path(const fs::path& store_folder, std::string_view stamp) {
  const std::string_view date = stamp.substr(0, stamp.find('_'));
  const std::string stem = date.size() == stamp.size() ? std::string(stamp) + "_0000" : std::string(stamp);
  // A copy of the same day, whatever minute it was taken at: "auto-" + date + "_" + four digits.
  const std::string head = "auto-" + std::string(date) + "_";
  const std::string tail = "." + std::string(extension);
  std::error_code ec;
  for (fs::directory_iterator it(store_folder / "backup", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().native();
    if (!name.starts_with(head) || !name.ends_with(tail) || name.size() != head.size() + 4 + tail.size()) continue;
    const std::string_view time = std::string_view(name).substr(head.size(), 4);
    if (std::all_of(time.begin(), time.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  }
  return auto_path(store_folder, stem);
}

namespace {

// Writes a file at `target` (made absolute first; its folder made when missing) through a
// temporary name beside it, which `write` fills and which is renamed into place only when
// complete. What killed writers left in the folder is cleared first; the temporary file never
// outlives a failure.
template <typename Write>
Result<void> write_beside(const fs::path& target, Write&& write) {
  std::error_code ec;
  // A relative name such as "file:x.nmrbk" would otherwise be taken for a URI by SQLite.
  const fs::path absolute = fs::absolute(target, ec);
  if (ec) return util::fail(util::os_error_text(ec));
  // A folder that cannot be made shows up as the writer's own error.
  fs::create_directories(absolute.parent_path(), ec);
  remove_stale_partials(absolute.parent_path());
  const fs::path temp = partial_path(absolute);
  const auto drop_temp = [&] {
    std::error_code ignored;
    fs::remove(temp, ignored);
  };
  if (auto written = write(temp); !written) {
    drop_temp();
    return written;
  }
  fs::rename(temp, absolute, ec);
  if (ec) {
    drop_temp();
    return util::fail(util::os_error_text(ec));
  }
  return {};
}

}  // namespace

Result<void> make(Connection& conn, const fs::path& target) {
  return write_beside(target, [&](const fs::path& temp) -> Result<void> {
    std::error_code ec;
    // VACUUM INTO refuses to write over a file that is not empty: clear a leftover of a crash.
    fs::remove(temp, ec);
    fs::remove(with_suffix(temp, journal_suffix), ec);
    // Bound, not spliced into the SQL: the name's bytes reach the file system as they are.
    return conn.run("VACUUM INTO ?1", std::string_view(temp.native()));
  });
}

Result<void> copy_file(const fs::path& source, const fs::path& target) {
  return write_beside(target, [&](const fs::path& temp) -> Result<void> {
    std::error_code ec;
    fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
    if (ec) return util::fail(util::os_error_text(ec));
    return sync_file(temp);
  });
}

fs::path auto_path(const fs::path& store_folder, std::string_view stem) {
  return store_folder / "backup" / (std::string(auto_prefix) + std::string(stem) + "." + std::string(extension));
}

namespace {

// A stem split into what orders it by time and its copy number within that minute.
struct StemOrder {
  std::string_view base;
  std::uint32_t number = 1;
};

// A trailing "-{digits}" is a copy number only after the text of a mark: after a digit it is the
// day of a date ("2025-06-01").
StemOrder stem_order(std::string_view stem) {
  const auto dash = stem.rfind('-');
  if (dash == std::string_view::npos || dash == 0) return {stem};
  const std::string_view digits = stem.substr(dash + 1);
  const char before = stem[dash - 1];
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos ||
      (before >= '0' && before <= '9')) {
    return {stem};
  }
  return {stem.substr(0, dash), static_cast<std::uint32_t>(std::stoul(std::string(digits)))};
}

// The stem of an automatic copy's file name; none for any other name.
std::optional<std::string_view> auto_stem(std::string_view name) {
  const std::string tail = "." + std::string(extension);
  if (!name.starts_with(auto_prefix) || !name.ends_with(tail) || name.size() <= auto_prefix.size() + tail.size()) {
    return std::nullopt;
  }
  return name.substr(auto_prefix.size(), name.size() - auto_prefix.size() - tail.size());
}

}  // namespace

bool made_before(std::string_view a, std::string_view b) {
  const StemOrder x = stem_order(a);
  const StemOrder y = stem_order(b);
  if (x.base != y.base) return x.base < y.base;
  return x.number < y.number;
}

fs::path next_auto_path(const fs::path& store_folder, std::string_view stem) {
  std::uint32_t highest = 0;
  std::error_code ec;
  for (fs::directory_iterator it(store_folder / "backup", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().native();
    const auto other = auto_stem(name);
    if (!other) continue;
    const StemOrder order = stem_order(*other);
    if (*other == stem) {
      highest = std::max<std::uint32_t>(highest, 1);
    } else if (order.base == stem) {
      highest = std::max(highest, order.number);
    }
  }
  if (highest == 0) return auto_path(store_folder, stem);
  return auto_path(store_folder, std::string(stem) + "-" + std::to_string(highest + 1));
}

void trim_auto(const fs::path& store_folder, unsigned keep, const fs::path& just_made) {
  std::error_code ec;
  fs::directory_iterator it(store_folder / "backup", ec);
  if (ec) return;
  std::vector<fs::path> ordinary;
  std::vector<fs::path> before_update;
  std::vector<fs::path> before_restore;
  std::vector<fs::path> before_journal;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec) || type_ec) continue;
    const std::string name = it->path().filename().native();
    // A name that is not UTF-8 was never made by us.
    if (!auto_stem(name) || !is_utf8(name)) continue;
    if (name.find("-before-update") != std::string::npos) {
      before_update.push_back(it->path());
    } else if (name.find("-before-restore") != std::string::npos) {
      before_restore.push_back(it->path());
    } else if (name.find("-before-journal") != std::string::npos) {
      before_journal.push_back(it->path());
    } else {
      ordinary.push_back(it->path());
    }
  }
  const auto trim = [&](std::vector<fs::path>& group, std::size_t limit) {
    std::sort(group.begin(), group.end(), [](const fs::path& a, const fs::path& b) {
      return made_before(*auto_stem(a.filename().native()), *auto_stem(b.filename().native()));
    });
    for (std::size_t i = 0; i + limit < group.size(); ++i) {
      if (!just_made.empty() && group[i].filename() == just_made.filename()) continue;
      std::error_code ignored;
      fs::remove(group[i], ignored);
    }
  };
  trim(ordinary, keep);
  trim(before_update, 5);
  trim(before_restore, 3);
  trim(before_journal, 5);
}

Result<void> replace_file(const fs::path& db_path, const fs::path& backup_path) {
  std::error_code ec;
  const fs::path incoming = incoming_path(db_path);
  const fs::path side = with_extension(db_path, "db.replacing");

  // 1. The new content, complete and on disk, under a name of its own in the same folder.
  fs::remove(incoming, ec);
  fs::copy_file(backup_path, incoming, ec);
  // copy_file takes the backup's mode along; a backup kept read-only must not make the store so.
  if (!ec) fs::permissions(incoming, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  if (!ec) {
    if (auto synced = sync_file(incoming); !synced) {
      std::error_code ignored;
      fs::remove(incoming, ignored);
      return util::fail(std::move(synced.error()));
    }
  }
  if (ec) {
    std::error_code ignored;
    fs::remove(incoming, ignored);
    return util::fail(util::os_error_text(ec));
  }

  // 2. The old journals aside, under names SQLite never pairs with the database.
  std::vector<std::pair<fs::path, fs::path>> moved;  // (own name, aside name)
  const auto put_back = [&] {
    for (auto m = moved.rbegin(); m != moved.rend(); ++m) {
      std::error_code ignored;
      fs::rename(m->second, m->first, ignored);
    }
    std::error_code ignored;
    fs::remove(incoming, ignored);
  };
  for (const auto suffix : journal_suffixes) {
    const fs::path own = with_suffix(db_path, suffix);
    if (!exists_no_follow(own)) continue;
    const fs::path aside = with_suffix(side, suffix);
    fs::rename(own, aside, ec);
    if (ec) {
      put_back();
      return util::fail(util::os_error_text(ec));
    }
    moved.emplace_back(own, aside);
  }

  // 3. One rename swaps the files: the database exists under its name at every moment.
  fs::rename(incoming, db_path, ec);
  if (ec) {
    put_back();
    return util::fail(util::os_error_text(ec));
  }

  // 4. The old journals belong to a file that is gone.
  for (const auto& m : moved) {
    std::error_code ignored;
    fs::remove(m.second, ignored);
  }
  return {};
}

BackupCheck check(const fs::path& path, const ContentReader& above) {
  // Opened, such a name would stop at the NUL and judge another file than the one named.
  if (util::holds_nul(path)) return not_ours();
  auto conn = open_for_check(path);
  if (!conn) return not_ours();
  auto version = conn->one<std::optional<std::int64_t>>("SELECT MAX(version) FROM schema_version");
  if (!version || !*version) return not_ours();
  if (!conn->one<std::int64_t>("SELECT COUNT(*) FROM store")) return not_ours();
  const std::int64_t v = **version;
  if (v > current_version) return BackupCheck{std::string(check_too_new), v, std::nullopt, std::nullopt};
  if (v == current_version && above) {
    auto counts = above(*conn);
    if (!counts) return not_ours();
    if (*counts) return BackupCheck{std::string(check_ok), v, (*counts)->staff, (*counts)->shifts};
  }
  return BackupCheck{std::string(check_ok), v, count(*conn, "SELECT COUNT(*) FROM staff"),
                     count(*conn, "SELECT COUNT(*) FROM shift_assignment")};
}

}  // namespace db::backup
