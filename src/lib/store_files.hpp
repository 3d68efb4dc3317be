#pragma once

// The files and folders the program keeps, where nothing the user saves may go.

#include <filesystem>

#include "db/sqlite.hpp"

namespace lib {

// Whether `target` is a place of the program's own under the base data folder `base` (the
// canonical folder start-up settled on). Those are the "stores" folder and everything below it
// (the stores, a store being added, whatever may yet be made there); the "backup" folder of
// every store, with everything in it; and, in the folder of every store (the base folder itself
// and each folder under "stores") and in the folder of the open store: the store database, the
// copies of it the start-up recovery set aside, and the journals ("-wal", "-shm", "-journal") of
// both; in the base folder also the store registry, its set-aside copies and their journals, and
// the folder's lock file. Another spelling of such a place counts too: relative, with "." or
// "..", through a symbolic link, or a hard link to such a file; so does any path holding a NUL,
// which cannot name the file it says, and any path that names a folder by its form (empty,
// ending in "/", "." or ".."). Every command that writes a file the user names asks here before
// it renders or writes anything, and answers a place found here with SAVE_HERE.
[[nodiscard]] bool is_store_file(db::Connection& conn, const std::filesystem::path& base,
                                 const std::filesystem::path& target);

}  // namespace lib
