#pragma once

// Backups of the current store, the check and restore of a backup file, and store profiles.

#include <cstdint>
#include <string>
#include <vector>

#include "db/backup.hpp"
#include "db/profiles.hpp"
#include "db/store.hpp"
#include "lib/state.hpp"
#include "util/result.hpp"

namespace lib::commands {

inline constexpr std::string_view create_in_company_mode = "店舗の追加は複数店舗の管理画面から行ってください";

// Writes a copy of the current store to a path the user chose. The live database, its
// journal files and the profile registry are refused as targets: the final rename would
// replace them under their open connections.
[[nodiscard]] Result<void> make_backup(Db& db, const std::string& path);
// "ネモリカ-{stamp}.nmrbk".
[[nodiscard]] Result<std::string> backup_file_name(Db& db);
// The current store's automatic backups, newest first.
[[nodiscard]] Result<std::vector<db::backup::BackupFile>> list_auto_backups(Db& db, const DataRoot& root);
[[nodiscard]] Result<db::backup::BackupCheck> check_backup(const std::string& path);
// Puts a backup file in place of the current store's database, after a before-restore copy.
// `Db` holds a working connection at every moment, whatever fails.
[[nodiscard]] Result<void> restore_backup(Db& db, const DataRoot& root, const std::string& path);

[[nodiscard]] Result<db::profiles::Profiles> list_store_profiles(Db& db);
[[nodiscard]] Result<std::int64_t> create_store_profile(Db& db, const std::string& name);
[[nodiscard]] Result<void> switch_store_profile(Db& db, std::int64_t id);

}  // namespace lib::commands
