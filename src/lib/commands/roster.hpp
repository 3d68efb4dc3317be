#pragma once

// The roster as the manager edits it cell by cell, the look at it once it exists, and the
// month backups that making a roster leaves behind.

#include <cstdint>
#include <string>
#include <vector>

#include "db/shift.hpp"
#include "diagnose/finding.hpp"
#include "lib/state.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace lib::commands {

// The month's entries, by date, then staff. Only reads, so it answers in company mode too.
[[nodiscard]] Result<std::vector<db::Assignment>> list_assignments(Db& db, std::int32_t year, std::uint32_t month);

// Writes one cell as sent, replacing what was there (the dispatcher reads the entry as an
// object or an array of six to eight values). Only the kind and the fields it needs are
// checked, and that before the lock, so a wrong entry is refused even in company mode.
[[nodiscard]] Result<void> set_assignment(Db& db, const db::Assignment& entry);

// Empties one cell; an empty cell stays empty without complaint.
[[nodiscard]] Result<void> clear_assignment(Db& db, std::int64_t staff_id, const std::string& date);

// What the month's roster breaks or should be looked at. A month without any entry has nothing
// to look at, whatever it needs.
[[nodiscard]] Result<std::vector<diagnose::Finding>> diagnose_current(Db& db, std::int32_t year, std::uint32_t month);

// The month's backups, newest first, each with the number of entries it keeps.
[[nodiscard]] Result<std::vector<db::shift::Backup>> list_shift_backups(Db& db, std::int32_t year, std::uint32_t month);

// Puts a backup's entries back in place of its month's and consumes the backup; what it
// replaces is not kept.
[[nodiscard]] Result<void> restore_shift_backup(Db& db, std::int64_t backup_id);

}  // namespace lib::commands
