#pragma once

// Opening a store database for work, and recovering at start-up from whatever state the
// first store's file is in.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "db/sqlite.hpp"
#include "util/result.hpp"

namespace db {

inline constexpr std::string_view store_file_name = "shift.db";

// The one way to open a store database for work: write-ahead journal, foreign keys, and
// migrated to the current schema. Creates the file when it does not exist.
[[nodiscard]] Result<Connection> open(const std::filesystem::path& path);

// The schema version of an existing file, without changing it; none when there is no file
// or it is not a store database that tells its version.
std::optional<std::int64_t> peek_version(const std::filesystem::path& path);

// Copies an older store database into its folder's "backup" before it is migrated. Never
// fails: a copy that cannot be written is reported on the standard error stream.
void backup_before_update(const std::filesystem::path& store_folder, const std::filesystem::path& db_path,
                          std::int64_t version);

// Every outcome but Ok and Broken gives a connection that refuses every change with the reason
// the error mapper turns into the user's sentence: a change is never answered as done and then
// lost with the program's memory.
enum class OpenOutcome {
  Ok,        // opened (or made) and at the current version
  Broken,    // the file's own bytes are damaged; it was set aside and a fresh store begun
  ReadOnly,  // nothing can be written in the folder: the store, left in place, is shown as it is
             // (an empty one when there is no sound file to show)
  DiskFull,  // the same for a disk without room for the store's journals
  TooNew,    // written by a newer version; left untouched, an empty store is shown
};

struct Opened {
  Connection conn;
  OpenOutcome outcome;
  // Ok only: a journal was folded in, and the store as it was before is an automatic backup
  // (`keep_before_journal`).
  bool kept_before_journal = false;
};

// Marks the name of the automatic backup that `keep_before_journal` takes.
inline constexpr std::string_view before_journal_mark = "-before-journal";

// Called before anything opens the store in `store_folder`: when "shift.db" has a write-ahead
// journal holding a change that SQLite would fold in (frames that match the journal's header and
// checksums, up to a commit; a torn or foreign-salted tail holds none), and no other program has
// the store open (nor this one), copies the file as it is
// without that journal into the automatic backups ("auto-{file stamp}-before-journal.nmrbk",
// "-2", "-3", … within one minute). SQLite folds any journal it finds into the file, also one
// that came from another copy of the same store and replaces this copy's own rows: the copy
// lets the manager take them back with an ordinary restore. Only a store file that a restore
// would take is copied. True when the copy was written; a copy that cannot be written is
// reported on the standard error stream.
bool keep_before_journal(const std::filesystem::path& store_folder);

// The name a damaged database is set aside under: "shift-よめませんでした-{stamp}.db", with
// "-2", "-3", … before the extension when an earlier file of that minute, or a journal set
// aside under that name, is already there.
std::filesystem::path set_aside_path(const std::filesystem::path& store_folder, std::string_view stamp);
// The same for another database file of the folder: "{stem}-よめませんでした-{stamp}{extension}".
std::filesystem::path set_aside_path(const std::filesystem::path& folder, std::string_view file_name,
                                     std::string_view stamp);

// Whether a file called `name` belongs to the database file `file_name` of its folder: the file
// itself, a copy of it set aside by the recovery, or a journal of either, also a journal copy
// the recovery keeps while it works.
[[nodiscard]] bool is_database_file_name(std::string_view name, std::string_view file_name);

// Whether SQLite, asked read-only, finds the file damaged: not a database at all, or pages
// that its quick check rejects (as a journal of another database replayed into it leaves them).
// A missing file, or one that cannot be asked (unreadable, busy), is not called damaged.
[[nodiscard]] bool found_damaged(const std::filesystem::path& path);

// Both of the above for a store file, through one read-only connection: start-up and store
// switching need the two answers and should not open the file twice for them.
struct StoreLook {
  std::optional<std::int64_t> version;
  bool damaged = false;
};
[[nodiscard]] StoreLook look_at(const std::filesystem::path& path);

// Moves a damaged database file to `aside` and its journals beside it under that name. A
// journal that cannot be moved is never deleted: it stays, reported on the standard error
// stream. False when the file or a journal stayed, so that no fresh database may be made there.
[[nodiscard]] bool set_aside_damaged(const std::filesystem::path& path, const std::filesystem::path& aside);

// Whether a journal ("-wal" or "-journal") lies beside a database file that is missing or
// empty. It cannot be that file's own (a database in write-ahead mode always has its first page
// in the file itself), and SQLite deletes it as soon as a database is made or opened under that
// name. An earlier set-aside that could move the file but not its journal leaves this.
[[nodiscard]] bool has_lone_journal(const std::filesystem::path& path);

// Moves such journals (and "-shm") to the set-aside name of the file, with `stamp`, in its
// folder; never deletes one. False when a journal had to stay, reported on the standard error
// stream: then nothing may be made or opened under the file's name.
[[nodiscard]] bool set_aside_lone_journal(const std::filesystem::path& path, std::string_view stamp);

// The reason a sound store in `folder` could not be opened for work, `failure` being the opening's
// error: the folder's own trouble when it has one (a system error text for a full disk or a folder
// that takes no writes, found by writing a nameless file there), else `failure` itself.
[[nodiscard]] std::string unwritable_reason(const std::filesystem::path& folder, std::string failure);

// Opens the first store's database whatever state it is in. Always gives a usable
// connection; when not even an in-memory database can be made the process ends. A store file is
// set aside only when its own bytes are damaged (a file that opens but is found damaged counts):
// a failure to write beside it (no room for its journals, a folder that takes no writes, a file
// that cannot be read) leaves it where it is, and no fresh store is made over it. A journal is
// kept from before it is folded in (`keep_before_journal`).
Opened open_or_recover(const std::filesystem::path& store_folder);

}  // namespace db
