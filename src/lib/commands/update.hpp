#pragma once

// The update commands: what the program remembers of updates, and the installation.

#include <optional>
#include <string>

#include "lib/state.hpp"
#include "lib/update/state.hpp"
#include "lib/services.hpp"
#include "util/result.hpp"

namespace lib::commands {

// The remembered state of updates and what blocks an installation. Never fails.
[[nodiscard]] Result<update::UpdateState> update_state(Db& db, lib::Services& services);

// Records a completed check: today as the last check, and the version it found (none clears).
[[nodiscard]] Result<void> update_checked(Db& db, const std::optional<std::string>& found);

// Turns the daily check on or off.
[[nodiscard]] Result<void> set_update_check(Db& db, bool on);

// Installs the newest version and restarts; answers with a code when it stops short.
[[nodiscard]] Result<std::string> apply_update(Db& db, lib::Services& services);

}  // namespace lib::commands
