#pragma once

// Backup files of a store: complete SQLite copies of its database with the extension "nmrbk",
// the automatic ones in the store folder's "backup" folder, and the swap of a store's database
// file for such a copy. A copy is written by SQLite itself (VACUUM INTO), so it is compact,
// consistent and opens as a store database of its own version.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace db::backup {

inline constexpr std::string_view extension = "nmrbk";

// Stands in for the clock when the database cannot tell the time; still a valid file name.
inline constexpr std::string_view unknown_stamp = "unknown";

// The database's local time as "%Y-%m-%d_%H%M" (2025-06-01_0930), or "unknown". Names of
// backups sort by time because of this form. Never fails.
[[nodiscard]] std::string stamp(Connection& conn);

// The same on a private in-memory database, for moments when no store database is open or
// the open one is being replaced. Never fails.
[[nodiscard]] std::string file_stamp();

// Where the day's automatic backup of `store_folder` is to be written: named after the whole
// `stamp`, so that the list of backups shows the time it was taken ("auto-2025-06-01_2110.nmrbk";
// a stamp without a time part gets "_0000"). Nothing when the folder already holds a copy of that
// day: any "auto-{date}_{four digits}.nmrbk", the "_0000" names of earlier versions included.
[[nodiscard]] std::optional<std::filesystem::path> daily_path(const std::filesystem::path& store_folder,
                                                              std::string_view stamp);

// Writes a complete copy of the connection's main database to `target` (made absolute first).
// The target's folder is created when missing. The copy goes to a temporary file beside the
// target ("{target name}.nemorika-{process id}.partial") and is renamed into place only when
// complete, so an existing target is never left half-written and no temporary file survives a
// failure. Such files that a killed program left in the target's folder, and their journals,
// are removed first when the process that wrote them is gone.
// The path's bytes reach the file system unchanged. Returns SQLite's error of the copy or the
// file-system error of the rename. The live database is only read; the caller must not hold an
// open transaction on the connection.
[[nodiscard]] Result<void> make(Connection& conn, const std::filesystem::path& target);

// Copies the file at `source` byte for byte to `target` the way `make` writes its copy: through
// a temporary file beside the target, on the disk before it is renamed into place, and leftovers
// of killed writers cleared first. For a database file that nothing has open, taken as it lies
// (without its journals); the caller vouches for its content.
[[nodiscard]] Result<void> copy_file(const std::filesystem::path& source, const std::filesystem::path& target);

// Removes what killed writers of `make` and `copy_file` left in `folder`: copies on their way,
// and their journals, whose writing process is gone. Our own process writes one copy at a time,
// under the application lock, so its name is left to the copy about to be written. Never fails.
void clear_stale_partials(const std::filesystem::path& folder);

// store_folder/"backup"/"auto-{stem}.nmrbk".
[[nodiscard]] std::filesystem::path auto_path(const std::filesystem::path& store_folder, std::string_view stem);

// The path for one more automatic copy under `stem` (a stamp and a mark such as
// "-before-restore"): `auto_path` of the stem when no copy of it is in the folder yet, else the
// stem with "-{N}" added, N one above the highest number there (the unnumbered first copy counts
// as 1). Copies of one minute are then numbered in the order they were made, and a copy trimmed
// away never frees a name for the next one to take out of turn.
[[nodiscard]] std::filesystem::path next_auto_path(const std::filesystem::path& store_folder, std::string_view stem);

// Whether the automatic copy named by stem `a` (the name without "auto-" and the extension) was
// made before the one named by `b`: by the stem without its copy number, whose stamp orders it by
// time, then by that number ("-2", "-3", … after the text of a mark; none counts as 1).
[[nodiscard]] bool made_before(std::string_view a, std::string_view b);

// Deletes the oldest automatic backups (regular files "auto-…nmrbk", ordered by `made_before`) until
// store_folder/"backup" holds at most `keep` ordinary ones (daily, before-company, …), 5 whose
// name contains "-before-update", 3 whose name contains "-before-restore" and 5 whose name
// contains "-before-journal" (so that a run of restarts never pushes the daily ones out). The copy
// at `just_made`, when given, is never deleted, whatever its name says of its age (a clock set
// back). Other files, temporary files and folders are left alone. Never fails: a missing folder,
// unreadable entries and failed deletions are passed over.
void trim_auto(const std::filesystem::path& store_folder, unsigned keep, const std::filesystem::path& just_made = {});

// Puts the backup file in place of the store database at `db_path`. Every connection to the
// database must be closed. The backup is first copied to a temporary file in the database's
// folder; the old database's journal files ("-wal", "-shm", "-journal") are moved aside so that
// SQLite can never replay them into the new file; the copy is then renamed over the database,
// which therefore exists under its name at every moment. On success the moved-aside journals
// are deleted; on any failure the old database and its journal files are back under their own
// names, unchanged, and the error is a file-system error text ("… (os error N)").
[[nodiscard]] Result<void> replace_file(const std::filesystem::path& db_path,
                                        const std::filesystem::path& backup_path);

// Where `replace_file` puts the new content before it takes the database's name.
[[nodiscard]] std::filesystem::path incoming_path(const std::filesystem::path& db_path);

// Removes the new content that a `replace_file` killed before its rename left beside the
// database at `db_path`. Only for a moment when no replacement can be under way. Never fails.
void clear_replace_leftovers(const std::filesystem::path& db_path);

// One automatic backup in a listing.
struct BackupFile {
  std::string path;       // full path of the file
  std::string made_at;    // the stem: the name without "auto-" and without ".nmrbk"
  std::uint64_t bytes = 0;
  bool auto_ = true;      // every listed file is an automatic one
};

inline constexpr auto json_fields(std::type_identity<BackupFile>) {
  using util::json::field;
  return std::tuple{field("path", &BackupFile::path), field("madeAt", &BackupFile::made_at),
                    field("bytes", &BackupFile::bytes), field("auto", &BackupFile::auto_)};
}

// No store comes near this size (a large shop's years of rosters weigh tens of megabytes):
// `check` refuses a bigger file as not ours without reading it.
inline constexpr std::uint64_t largest_store_bytes = std::uint64_t{256} << 20;

// The verdicts of `check`.
inline constexpr std::string_view check_ok = "ok";
inline constexpr std::string_view check_too_new = "too_new";
inline constexpr std::string_view check_not_ours = "not_ours";

// The verdict on a file offered for a restore.
struct BackupCheck {
  std::string kind;                     // "ok", "too_new" or "not_ours"
  std::optional<std::int64_t> version;  // the file's schema version; none for "not_ours"
  std::optional<std::int64_t> staff;    // staff members (people of a company document)
  std::optional<std::int64_t> shifts;   // roster rows (duties of a company document)
  bool operator==(const BackupCheck&) const = default;
};

inline constexpr auto json_fields(std::type_identity<BackupCheck>) {
  using util::json::field;
  return std::tuple{field("kind", &BackupCheck::kind), field("version", &BackupCheck::version),
                    field("staff", &BackupCheck::staff), field("shifts", &BackupCheck::shifts)};
}

// What a layer above keeps in a store database and counts in place of the store's own staff and
// roster rows.
struct Counts {
  std::int64_t staff = 0;
  std::int64_t shifts = 0;
};

// Reads that content from a file of the current version: none when the file holds none of it,
// an error when what it holds cannot be restored.
using ContentReader = std::function<Result<std::optional<Counts>>(Connection&)>;

// Inspects the file at `path` without changing it and without creating anything beside it:
// whether it is a store database this program can restore ("ok", with its version and counts),
// one written by a newer program ("too_new", with its version) or anything else ("not_ours").
// A file of the current version is first shown to `above` (when given), whose counts, or
// refusal, then decide. Never fails.
[[nodiscard]] BackupCheck check(const std::filesystem::path& path, const ContentReader& above = {});

}  // namespace db::backup
