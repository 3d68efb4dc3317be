#include "lib/command_table.hpp"

#include "lib/commands/backups.hpp"
#include "lib/commands/shell.hpp"

namespace lib {

using namespace handler;  // NOLINT: the table reads best with the parameter kinds unqualified

const std::vector<Command>& command_table() {
  static const std::vector<Command> table = [] {
    std::vector<Command> t;
    auto add = [&t](std::string_view name, auto fn, auto... params) {
      t.push_back({name, make(name, fn, params...)});
    };
    // Start-up, manual and storage.
    add("startup_trouble", commands::startup_trouble, UseStartup{});
    add("open_manual", commands::open_manual, UseApp{}, opt<std::string>("mode"));
    add("storage_info", commands::storage_info, UseDb{});
    // Backups and store profiles.
    add("make_backup", commands::make_backup, UseDb{}, arg<std::string>("path"));
    add("backup_file_name", commands::backup_file_name, UseDb{});
    add("list_auto_backups", commands::list_auto_backups, UseDb{}, UseRoot{});
    add("check_backup", commands::check_backup, arg<std::string>("path"));
    add("restore_backup", commands::restore_backup, UseDb{}, UseRoot{}, arg<std::string>("path"));
    add("list_store_profiles", commands::list_store_profiles, UseDb{});
    add("create_store_profile", commands::create_store_profile, UseDb{}, arg<std::string>("name"));
    add("switch_store_profile", commands::switch_store_profile, UseDb{}, arg<std::int64_t>("id"));
    return t;
  }();
  return table;
}

}  // namespace lib
