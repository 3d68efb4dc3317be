#pragma once

// Store profiles: one folder per store, listed in the registry "stores.sqlite" of the base
// data folder, which also remembers the selected store. Every operation opens the registry
// itself and closes it when done.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace db::profiles {

inline constexpr std::string_view registry_file_name = "stores.sqlite";

inline constexpr std::string_view not_found = "その店舗は見つかりませんでした";
inline constexpr std::string_view unreadable = "店舗のデータを読み込めませんでした。現在の店舗はそのままです";
inline constexpr std::string_view too_new = "この店舗は新しい版で作られています。ソフトを更新してください";
inline constexpr std::string_view bad_name = "店舗名を1〜80文字で入力してください";
inline constexpr std::string_view folder_taken =
    "店舗の追加を完了できませんでした。データを残しているため、窓口にご連絡ください";

struct Profile {
  std::int64_t id = 0;
  std::string name;
};

inline constexpr auto json_fields(std::type_identity<Profile>) {
  return std::tuple{util::json::field("id", &Profile::id), util::json::field("name", &Profile::name)};
}

struct Profiles {
  std::int64_t active_id = 0;
  std::vector<Profile> stores;  // by id, ascending
};

inline constexpr auto json_fields(std::type_identity<Profiles>) {
  return std::tuple{util::json::field("activeId", &Profiles::active_id),
                    util::json::field("stores", &Profiles::stores)};
}

// Opens the registry, creating the file, its tables and the first store as needed.
[[nodiscard]] Result<Connection> registry(const std::filesystem::path& base);

// Start-up's look at the registry before anything else uses it: one that SQLite finds damaged
// is set aside as "stores-よめませんでした-{stamp}.sqlite" with its journals and a fresh one is
// made, holding the first store as on a first start and every store folder found under
// base/stores (named by its store), with the first store selected. A journal of the registry
// without its file (`db::has_lone_journal`) is set aside the same way, never deleted. True when
// something was set aside.
[[nodiscard]] bool recover_registry(const std::filesystem::path& base);

// Profile 1 lives in the base folder itself; profile N in base/stores/N.
std::filesystem::path dir(const std::filesystem::path& base, std::int64_t id);

// The folder of the connection's database file, or the fallback for an in-memory database.
std::filesystem::path active_dir(const Connection& conn, const std::filesystem::path& fallback);

[[nodiscard]] Result<Profiles> list(const std::filesystem::path& base);
[[nodiscard]] Result<std::int64_t> selected(const std::filesystem::path& base);
// Refuses an id that is no profile, leaving the selection as it was.
[[nodiscard]] Result<void> select(const std::filesystem::path& base, std::int64_t id);
// Keeps the selected profile's label equal to its store's name.
[[nodiscard]] Result<void> rename_current(const std::filesystem::path& base, std::string_view name);

// A store opened by `open_existing`, and whether a journal was folded into it, the store as it was
// before kept among its automatic backups (`keep_before_journal`).
struct OpenedStore {
  Connection conn;
  bool kept_before_journal = false;
};

// Opens a profile's store database for work, refusing a missing, unreadable or newer one so
// that it never takes the current store's place; first finishes the move of a store whose
// adding was cut short after its registry row was committed. Like the first store at start-up,
// a store whose journal is about to be folded in is first copied as it was
// (`keep_before_journal`): whenever a store is opened, a journal brought from another copy may lie
// beside it. The caller must not have that store open. Changes neither the selection nor `Db`.
[[nodiscard]] Result<OpenedStore> open_existing(const std::filesystem::path& base, std::int64_t id);

// Makes a new store with its folder and database. The store is built in base/stores/"N.adding"
// while the registry row waits in its transaction, and moved to its folder once the row is
// committed, so a program killed on the way leaves no folder at base/stores/N that would block
// every later add: the next add of that id clears the half-built folder, and a store already
// registered is moved into place when it is first opened (so is one whose move failed: the add
// still succeeds). Something already at a store's folder, or a half-built folder holding
// anything but a store database, is never touched: the store takes the next free number. A file
// in place of the "stores" folder is moved aside to "stores-{stamp}". The update-check choice is
// carried over from the first store.
[[nodiscard]] Result<std::int64_t> create(const std::filesystem::path& base, Connection& first_store,
                                          std::string_view name);

}  // namespace db::profiles
