#pragma once

// The files the program keeps, which nothing the user saves may overwrite.

#include <filesystem>

#include "db/sqlite.hpp"

namespace lib {

// Whether `target` is one of the program's own files under the base data folder `base`. Those
// are, in the folder of every store (the base folder itself and each folder under "stores")
// and in the folder of the open store: the store database, the copies of it the start-up
// recovery set aside, and the journals ("-wal", "-shm", "-journal") of both; in the base
// folder also the store registry, its set-aside copies and their journals, and the folder's lock
// file. Another spelling of
// such a file counts too: relative, with "." or "..", through a symbolic link, or a hard link
// to it; so does any path holding a NUL, which cannot name the file it says. Every command
// that writes a file the user names asks here before it renders or writes anything.
[[nodiscard]] bool is_store_file(db::Connection& conn, const std::filesystem::path& base,
                                 const std::filesystem::path& target);

}  // namespace lib
