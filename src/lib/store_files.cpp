#include "lib/store_files.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "db/open.hpp"
#include "db/profiles.hpp"
#include "util/files.hpp"
#include "util/folder_lock.hpp"

namespace lib {

namespace fs = std::filesystem;

namespace {

// A store folder and whether it is the base folder, which also holds the registry.
struct Folder {
  fs::path path;
  bool base = false;
};

fs::path normal(const fs::path& path) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::absolute(path, ec).lexically_normal() : out;
}

bool is_kept_name(const Folder& folder, const std::string& name) {
  if (db::is_database_file_name(name, db::store_file_name)) return true;
  // A lock file written over would be a new file, which the processes holding the old one never
  // meet in their locks.
  return folder.base && (db::is_database_file_name(name, db::profiles::registry_file_name) ||
                         name == util::FolderLock::file_name);
}

// Every folder that holds or may come to hold a store's files, normalised.
std::vector<Folder> store_folders(db::Connection& conn, const fs::path& base) {
  const fs::path root = normal(base);
  std::vector<Folder> out{{root, true}};
  std::error_code ec;
  for (fs::directory_iterator it(root / "stores", ec), end; !ec && it != end; it.increment(ec)) {
    out.push_back({normal(it->path()), false});
  }
  // The open store lives in one of these; should it ever live elsewhere, it is kept as well.
  if (const std::string file = conn.filename(); !file.empty()) {
    const fs::path own = normal(fs::path(file).parent_path());
    if (std::none_of(out.begin(), out.end(), [&](const Folder& f) { return f.path == own; })) out.push_back({own, false});
  }
  return out;
}

// Whether `path` is `folder` or lies anywhere below it; both normal.
bool is_within(const fs::path& path, const fs::path& folder) {
  const auto [rest, end] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return rest == folder.end();
}

// A folder of the program's own that nothing of the user's belongs in: the "stores" folder with
// every store below it (a store being added included), and the automatic backups of every store,
// which are restore points the settings list by name.
bool in_kept_folder(const std::vector<Folder>& folders, const fs::path& where) {
  if (is_within(where, folders.front().path / "stores")) return true;
  return std::any_of(folders.begin(), folders.end(), [&](const Folder& f) { return is_within(where, f.path / "backup"); });
}

// A name that ends in a separator, ".", or ".." names a folder, never a file to write.
bool names_folder(const fs::path& target) {
  const std::string& text = target.native();
  if (text.empty() || text.ends_with('/')) return true;
  const fs::path last = target.filename();
  return last == "." || last == "..";
}

// Whether an existing target is the very file of one kept: a hard link or a link of any depth
// shares its device and inode whatever it is called.
bool is_kept_file(const std::vector<Folder>& folders, const fs::path& target) {
  std::error_code ec;
  if (!fs::exists(fs::status(target, ec)) || ec) return false;
  for (const Folder& folder : folders) {
    for (fs::directory_iterator it(folder.path, ec), end; !ec && it != end; it.increment(ec)) {
      if (!is_kept_name(folder, it->path().filename().native())) continue;
      std::error_code same_ec;
      if (fs::equivalent(it->path(), target, same_ec) && !same_ec) return true;
    }
  }
  return false;
}

}  // namespace

bool is_store_file(db::Connection& conn, const fs::path& base, const fs::path& target) {
  // The system reads a name only up to a NUL: "shift.db\0.pdf" would be the database.
  if (util::holds_nul(target) || names_folder(target)) return true;
  const std::vector<Folder> folders = store_folders(conn, base);
  // A target that does not exist yet is judged by its normal path, the links along it followed.
  const fs::path where = normal(target);
  if (in_kept_folder(folders, where)) return true;
  const auto folder = std::find_if(folders.begin(), folders.end(),
                                   [&](const Folder& f) { return f.path == where.parent_path(); });
  if (folder != folders.end() && is_kept_name(*folder, where.filename().native())) return true;
  return is_kept_file(folders, target);
}

}  // namespace lib
