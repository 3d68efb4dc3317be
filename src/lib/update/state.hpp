#pragma once

// What the program remembers of updates (per store database, in `app_setting`) and what keeps
// it from installing one where it runs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "lib/services.hpp"
#include "util/json.hpp"

namespace lib::update {

inline constexpr std::string_view setting_check = "update_check";
inline constexpr std::string_view setting_last_checked = "update_last_checked";
inline constexpr std::string_view setting_found = "update_found";

// Why an update cannot be installed from where the program runs.
inline constexpr std::string_view blocked_not_installed = "not_installed";
inline constexpr std::string_view blocked_no_space = "no_space";

// Below this much free space on the program's volume nothing is installed: 125 × 4 MiB.
inline constexpr std::uint64_t space_unit = 4'194'304;
inline constexpr std::uint64_t space_units_needed = 125;

// The file that `cmake --install` (and so every update package) puts in the program's folder.
// Only a folder that carries it is ours to replace: a build tree, or a program copied somewhere
// by hand, is never swapped for a package's content.
inline constexpr std::string_view install_marker = ".nemorika-install";

// The reply of `update_state`.
struct UpdateState {
  std::string current;       // the running program's version
  bool check_on = true;      // the daily check is not turned off
  std::string last_checked;  // the date of the last completed check, as stored
  std::string found;         // a newer version the last check found, or ""
  bool should_check = true;  // the check is on and has not run today
  bool can_install = false;  // nothing blocks an installation
  std::string blocked;       // "not_installed", "no_space" or ""
  bool operator==(const UpdateState&) const = default;
};

inline constexpr auto json_fields(std::type_identity<UpdateState>) {
  using util::json::field;
  return std::tuple{field("current", &UpdateState::current),           field("checkOn", &UpdateState::check_on),
                    field("lastChecked", &UpdateState::last_checked), field("found", &UpdateState::found),
                    field("shouldCheck", &UpdateState::should_check), field("canInstall", &UpdateState::can_install),
                    field("blocked", &UpdateState::blocked)};
}

// Today's local date as "YYYY-MM-DD", from the database engine's clock; "unknown" when it
// cannot tell. Never fails.
[[nodiscard]] std::string today();

// The running program's file; "/" when the platform cannot tell.
[[nodiscard]] std::filesystem::path exe_path(const lib::Services& services);

// The program's folder: the parent of `program`, or "/" when it has none.
[[nodiscard]] std::filesystem::path program_folder(const std::filesystem::path& program);

// What keeps an update from being installed over the program `program` in `folder`:
// "not_installed" for a program on a mounted volume or in a copy the system moved aside, in a
// folder without the install marker, or in a folder that it, or the folder around it, cannot
// write (a system-wide install: the package is unpacked beside the folder and swapped in by
// rename); "no_space" when the volume of `folder` has less than 500 MiB free or the free space
// cannot be read. None when nothing blocks.
[[nodiscard]] std::optional<std::string> blocked(const lib::Services& services,
                                                 const std::filesystem::path& program,
                                                 const std::filesystem::path& folder);

// The state for `update_state`, from the settings on `conn` (unreadable ones count as their
// defaults), the running version `current`, `today` and what `blocked` says of the program.
[[nodiscard]] UpdateState state(db::Connection& conn, std::string_view current, std::string_view today,
                                const lib::Services& services, const std::filesystem::path& program,
                                const std::filesystem::path& folder);

}  // namespace lib::update
