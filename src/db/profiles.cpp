#include "db/profiles.hpp"

#include <cstdio>
#include <system_error>
#include <vector>

#include "db/backup.hpp"
#include "db/open.hpp"
#include "db/schema.hpp"
#include "db/setting.hpp"
#include "db/store.hpp"
#include "util/os_error.hpp"
#include "util/text.hpp"

namespace db::profiles {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view registry_script =
    "CREATE TABLE IF NOT EXISTS profiles(id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS selection(id INTEGER PRIMARY KEY CHECK(id=1),profile_id INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO profiles(id,name) VALUES(1,'最初の店舗');"
    "INSERT OR IGNORE INTO selection(id,profile_id) VALUES(1,1);";

constexpr std::size_t max_name_length = 80;

Result<std::int64_t> selected_in(Connection& reg) {
  return reg.one<std::int64_t>("SELECT profile_id FROM selection WHERE id=1");
}

Result<bool> exists_in(Connection& reg, std::int64_t id) {
  return reg.one<bool>("SELECT EXISTS(SELECT 1 FROM profiles WHERE id=?1)", id);
}

// Writes the new store's own rows: its name, a setup that starts past the name step, and
// the update-check choice of the first store.
Result<void> set_up_store(const fs::path& folder, Connection& first_store, std::string_view name) {
  auto conn = db::open(folder / store_file_name);
  if (!conn) return util::fail(std::move(conn.error()));
  auto tx = Transaction::begin(*conn);
  if (!tx) return util::fail(std::move(tx.error()));
  auto store = conditions::get_store(*conn);
  if (!store) return util::fail(std::move(store.error()));
  store->name = std::string(name);
  if (auto r = conditions::save_store(*conn, *store); !r) return r;
  if (auto r = conditions::set_setup_step(*conn, 1); !r) return r;
  const std::string update_check = setting::get(first_store, "update_check", "on");
  if (auto r = setting::set(*conn, "update_check", update_check); !r) return r;
  return tx->commit();
}

// A new store is built under this name beside the folder it is meant for, and moved into place
// only once the registry lists it. A program killed half way through leaves this folder, which
// no store's folder is ever called, instead of a folder that only a registry row could explain.
fs::path building_dir(const fs::path& base, std::int64_t id) {
  return base / "stores" / (std::to_string(id) + ".adding");
}

// Moves a store that the registry already lists, but whose building was cut short before the
// move, into its folder. Nothing happens when the folder is already there (never built over)
// or there is nothing to move. Also an answer when another program moved it a moment ago.
Result<void> finish_building(const fs::path& base, std::int64_t id) {
  const fs::path building = building_dir(base, id);
  const fs::path folder = dir(base, id);
  std::error_code ec;
  if (fs::symlink_status(building, ec).type() != fs::file_type::directory) return {};
  if (fs::symlink_status(folder, ec).type() != fs::file_type::not_found) return {};
  fs::rename(building, folder, ec);
  if (!ec) return {};
  std::error_code again;
  if (fs::is_directory(fs::symlink_status(folder, again)) && !fs::exists(fs::symlink_status(building, again))) return {};
  return util::fail(util::os_error_text(ec));
}

// What `create` tries before it gives up on finding a free number for a new store.
constexpr int max_skipped = 1000;

// Removes a half-built store folder when it holds nothing but a store database of ours and its
// journals, which an add killed before its registry commit leaves: nobody could ever open that
// store (the registry never listed it), so it holds nothing the manager has seen. Anything else
// in it is left as it is. True when the folder is gone.
bool clear_building(const fs::path& building) {
  std::error_code ec;
  const auto type = fs::symlink_status(building, ec).type();
  if (type == fs::file_type::not_found) return true;
  if (type != fs::file_type::directory) return false;
  std::vector<fs::path> ours;
  for (fs::directory_iterator it(building, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec) || it->is_symlink(type_ec)) return false;
    const std::string name = it->path().filename().native();
    if (!is_database_file_name(name, store_file_name)) return false;
    ours.push_back(it->path());
  }
  if (ec) return false;
  for (const fs::path& file : ours) {
    fs::remove(file, ec);
    if (ec) return false;
  }
  fs::remove(building, ec);
  return !ec;
}

// Whether store `id` can be built: nothing at its folder, and no half-built folder under its
// building name but one of ours, which goes.
bool free_for_store(const fs::path& base, std::int64_t id) {
  std::error_code ec;
  if (fs::symlink_status(dir(base, id), ec).type() != fs::file_type::not_found) return false;
  return clear_building(building_dir(base, id));
}

// The folder of the stores. Anything else that bears its name (a file saved there) is moved
// aside to the first free "stores-{stamp}" ("-2", "-3", …) rather than deleted.
Result<void> make_stores_folder(const fs::path& base) {
  const fs::path stores = base / "stores";
  std::error_code ec;
  if (!fs::is_directory(fs::status(stores, ec)) && fs::exists(fs::symlink_status(stores, ec))) {
    const std::string stem = "stores-" + backup::file_stamp();
    fs::path aside = base / stem;
    for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n) aside = base / (stem + "-" + std::to_string(n));
    fs::rename(stores, aside, ec);
    if (ec) return util::fail(util::os_error_text(ec));
    std::fprintf(stderr, "a file in the way of the stores folder moved aside: %s\n", aside.c_str());
  }
  fs::create_directories(stores, ec);
  if (ec) return util::fail(util::os_error_text(ec));
  return {};
}

}  // namespace

Result<Connection> registry(const fs::path& base) {
  auto reg = Connection::open(base / registry_file_name, Access::read_write_create);
  if (!reg) return reg;
  if (auto r = reg->exec(registry_script); !r) return util::fail(std::move(r.error()));
  return reg;
}

bool recover_registry(const fs::path& base) {
  const fs::path path = base / registry_file_name;
  if (has_lone_journal(path)) {
    // The registry file went earlier without its journal: the list went with it, and a fresh
    // registry made beside the journal would delete it.
    if (!set_aside_lone_journal(path, backup::file_stamp())) return false;
  } else {
    if (!found_damaged(path)) return false;
    const fs::path aside = set_aside_path(base, registry_file_name, backup::file_stamp());
    if (!set_aside_damaged(path, aside)) return false;
    std::fprintf(stderr, "store registry set aside: %s\n", aside.c_str());
  }
  auto reg = registry(base);
  if (!reg) return true;
  // The stores themselves are untouched: list their folders again, so that they can still be
  // chosen and no new store is given the number of one that exists.
  std::error_code ec;
  fs::directory_iterator it(base / "stores", ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string number = it->path().filename().native();
    if (number.empty() || number.size() > 18 || number.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::int64_t id = std::stoll(number);
    std::error_code type_ec;
    if (id < 2 || dir(base, id) != it->path() || !fs::is_regular_file(it->path() / store_file_name, type_ec)) continue;
    std::string name;
    if (auto store = Connection::open(it->path() / store_file_name, Access::read_only)) {
      name = store->one<std::string>("SELECT name FROM store WHERE id = 1").value_or("");
    }
    (void)reg->run("INSERT OR IGNORE INTO profiles(id,name) VALUES(?1,?2)", id, name);
  }
  return true;
}

fs::path dir(const fs::path& base, std::int64_t id) {
  if (id == 1) return base;
  return base / "stores" / std::to_string(id);
}

fs::path active_dir(const Connection& conn, const fs::path& fallback) {
  const std::string file = conn.filename();
  if (file.empty()) return fallback;
  const fs::path parent = fs::path(file).parent_path();
  return parent.empty() ? fallback : parent;
}

Result<Profiles> list(const fs::path& base) {
  auto reg = registry(base);
  if (!reg) return util::fail(std::move(reg.error()));
  Profiles out;
  auto rows = reg->query("SELECT id,name FROM profiles ORDER BY id");
  if (!rows) return util::fail(std::move(rows.error()));
  auto walked = rows->each([&](const Statement& row) {
    out.stores.push_back({row.get<std::int64_t>(0), row.get<std::string>(1)});
  });
  if (!walked) return util::fail(std::move(walked.error()));
  auto active = selected_in(*reg);
  if (!active) return util::fail(std::move(active.error()));
  out.active_id = *active;
  return out;
}

Result<std::int64_t> selected(const fs::path& base) {
  auto reg = registry(base);
  if (!reg) return util::fail(std::move(reg.error()));
  return selected_in(*reg);
}

Result<void> select(const fs::path& base, std::int64_t id) {
  auto reg = registry(base);
  if (!reg) return util::fail(std::move(reg.error()));
  auto r = reg->run("UPDATE selection SET profile_id=?1 WHERE id=1 AND EXISTS(SELECT 1 FROM profiles WHERE id=?1)", id);
  if (!r) return r;
  if (reg->changes() == 0) return util::fail(std::string(not_found));
  return {};
}

Result<void> rename_current(const fs::path& base, std::string_view name) {
  auto reg = registry(base);
  if (!reg) return util::fail(std::move(reg.error()));
  return reg->run("UPDATE profiles SET name=?1 WHERE id=(SELECT profile_id FROM selection WHERE id=1)", name);
}

Result<OpenedStore> open_existing(const fs::path& base, std::int64_t id) {
  {
    auto reg = registry(base);
    if (!reg) return util::fail(std::move(reg.error()));
    auto known = exists_in(*reg, id);
    if (!known) return util::fail(std::move(known.error()));
    if (!*known) return util::fail(std::string(not_found));
  }
  const fs::path folder = dir(base, id);
  const fs::path path = folder / store_file_name;
  // A store whose adding was cut short after the registry took it is finished here, the first
  // time anybody opens it; a move that fails leaves it missing, which is refused below.
  (void)finish_building(base, id);
  // Before anything opens the file for writing, which folds its journal in for good.
  const bool kept = keep_before_journal(folder);
  const auto [version, damaged] = look_at(path);
  // A damaged store never replaces the current one; it is left as it is, journals included.
  if (!version || damaged) return util::fail(std::string(unreadable));
  if (*version > current_version) return util::fail(std::string(too_new));
  if (*version < current_version) backup_before_update(folder, path, *version);
  auto conn = db::open(path);
  // A sound store that cannot be opened for work is refused for the folder's own trouble.
  if (!conn) return util::fail(unwritable_reason(folder, std::move(conn.error())));
  return OpenedStore{std::move(*conn), kept};
}

Result<std::int64_t> create(const fs::path& base, Connection& first_store, std::string_view name) {
  const std::string_view trimmed = util::trim(name);
  const std::size_t length = util::code_points(trimmed);
  if (length == 0 || length > max_name_length) return util::fail(std::string(bad_name));

  auto reg = registry(base);
  if (!reg) return util::fail(std::move(reg.error()));
  if (auto r = make_stores_folder(base); !r) return util::fail(std::move(r.error()));
  auto tx = Transaction::begin(*reg);
  if (!tx) return util::fail(std::move(tx.error()));
  if (auto r = reg->run("INSERT INTO profiles(name) VALUES(?1)", trimmed); !r) return util::fail(std::move(r.error()));
  std::int64_t id = reg->last_insert_rowid();

  // Something already at a new store's folder, or a half-built folder holding what is not ours,
  // may be a store whose registry row was lost, or a file the user saved there: never built
  // over, never deleted. The store takes the next number that is free. Every number above the
  // row's is free in the registry, which hands out no number below its highest.
  for (int skipped = 0; !free_for_store(base, id); ++skipped) {
    if (skipped == max_skipped) return util::fail(std::string(folder_taken));
    if (auto r = reg->run("UPDATE profiles SET id=id+1 WHERE id=?1", id); !r) return util::fail(std::move(r.error()));
    ++id;
  }
  const fs::path building = building_dir(base, id);
  std::error_code ec;
  if (!fs::create_directories(building, ec) && ec) return util::fail(util::os_error_text(ec));

  auto drop_building = [&] { (void)clear_building(building); };
  if (auto r = set_up_store(building, first_store, trimmed); !r) {
    drop_building();
    return util::fail(std::move(r.error()));
  }
  if (auto r = tx->commit(); !r) {
    drop_building();
    return util::fail(std::move(r.error()));
  }
  // From here the registry lists the store, and a move that fails is finished when the store is
  // first opened, as for an add killed at this point: the store is added either way.
  if (auto r = finish_building(base, id); !r) std::fprintf(stderr, "new store left to finish: %s\n", r.error().c_str());
  return id;
}

}  // namespace db::profiles
