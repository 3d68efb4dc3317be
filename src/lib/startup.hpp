#pragma once

// Everything that happens before the first command is answered: the first store is opened
// whatever state its file is in, the day's automatic backups are taken, the store to work on
// is chosen, and the shared state is published.

#include <filesystem>
#include <memory>

#include "lib/state.hpp"
#include "util/result.hpp"

namespace lib {

struct Shared {
  std::unique_ptr<Db> db;
  DataRoot root;
  Startup startup;
};

// Runs start-up on the base data folder (created when missing). Fails only when the folder
// cannot be made or, after an unavailable store, the selection cannot be reset; every other
// trouble becomes a trouble code or a line on the standard error stream.
[[nodiscard]] Result<Shared> setup_app(const std::filesystem::path& base);

// The per-user data folder: $XDG_DATA_HOME/nemorika, else ~/.local/share/nemorika.
[[nodiscard]] Result<std::filesystem::path> default_data_dir();

}  // namespace lib
