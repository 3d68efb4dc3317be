/*
 * Works out what the program can say about updates without asking the server. state() joins the
 * stored settings with the running version and the answer of blocked(), which tests the program's
 * place and the free space afresh on each call. Settings are only read here, and the "/" that
 * stands for an unknown path ends as a blocked installation.
 */
#include "lib/update/state.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

#include "db/backup.hpp"
#include "db/setting.hpp"
#include "lib/update/version_compare.hpp"

namespace lib::update {

namespace fs = std::filesystem;

std::string today() {
  std::string stamp = db::backup::file_stamp();
  // Without a '_' find() gives npos, and substr() then keeps the whole stamp.
  return stamp.substr(0, stamp.find('_'));
}

fs::path exe_path(const lib::Services& services) {
  auto path = services.exe_path();
  // program_folder() turns "/" into "/" again, and ours_to_replace() refuses the root, so an
  // unknown program path leads to "not_installed".
  if (!path || path->empty()) return "/";
  return *path;
}

fs::path program_folder(const fs::path& program) {
  fs::path parent = program.parent_path();
  if (parent.empty()) return "/";
  return parent;
}

namespace {

// AT_EACCESS asks for the effective user, whose rights also decide the later writes and renames.
bool writable(const fs::path& folder) { return faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0; }

bool ours_to_replace(const fs::path& folder) {
  // The root folder has no folder around it to unpack beside.
  if (folder == folder.root_path()) return false;
  std::error_code ec;
  if (!fs::is_regular_file(folder / install_marker, ec)) return false;
  // The folder is named through its parent when it is swapped; "foo/." or "foo/.." would not do.
  const fs::path name = folder.filename();
  if (name.empty() || name == "." || name == "..") return false;
  // The parent needs to be writable for unpacking and renaming, the folder itself for deleting its
  // content once it has been set aside.
  return writable(folder) && writable(folder.parent_path());
}

}  // namespace

std::optional<std::string> blocked(const lib::Services& services, const fs::path& program, const fs::path& folder) {
  // The prefixes are plain ASCII, so bytes that are not valid UTF-8 cannot change the answer.
  const std::string& text = program.native();
  if (text.starts_with("/Volumes/") || text.starts_with("/private/var/folders/")) {
    return std::string(blocked_not_installed);
  }
  const std::string& native = folder.native();
  // c_str() would end at a NUL and name a different folder, so such a path must leave before the
  // file system is asked.
  if (native.find('\0') != std::string::npos) return std::string(blocked_no_space);
  if (!ours_to_replace(folder)) return std::string(blocked_not_installed);
  const auto free = services.free_space(folder);
  // Whole units are counted: 524,288,000 bytes give 125 and pass, one byte less gives 124 and
  // blocks.
  if (!free || *free / space_unit < space_units_needed) return std::string(blocked_no_space);
  return std::nullopt;
}

UpdateState state(db::Connection& conn, std::string_view current, std::string_view today,
                  const lib::Services& services, const fs::path& program, const fs::path& folder) {
  UpdateState out;
  const auto block = blocked(services, program, folder);
  out.current = std::string(current);
  out.check_on = db::setting::get(conn, setting_check, "on") != "off";
  out.last_checked = db::setting::get(conn, setting_last_checked, "");
  const std::string stored = db::setting::get(conn, setting_found, "");
  // Any date other than today's calls for a check, including a later one left from before the
  // clock was set back.
  out.should_check = out.check_on && out.last_checked != today;
  // The stored version is compared again each time, so it disappears from the reply once the
  // program runs that version.
  out.found = !stored.empty() && newer(stored, current) ? stored : std::string();
  out.can_install = !block;
  out.blocked = block.value_or("");
  return out;
}

}  // namespace lib::update
