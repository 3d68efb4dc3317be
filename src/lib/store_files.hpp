#pragma once

// The files the program keeps open, which nothing the user saves may overwrite.

#include <filesystem>

#include "db/sqlite.hpp"

namespace lib {

// Whether `target` names the open store database, one of its journal companions ("-wal",
// "-shm", "-journal") or the store registry in `base`, also through another spelling of the
// same path or a link to it.
[[nodiscard]] bool is_store_file(db::Connection& conn, const std::filesystem::path& base,
                                 const std::filesystem::path& target);

}  // namespace lib
