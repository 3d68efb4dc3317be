#pragma once

// Turning company mode on, once, from the data the stores already have.

#include <filesystem>
#include <string_view>

#include "company/model/storage.hpp"
#include "db/sqlite.hpp"
#include "util/result.hpp"

namespace company {

inline constexpr std::string_view enable_label = "複数店舗の管理を開始";
inline constexpr std::string_view duty_staff_missing = "勤務の職員を見つけられません";
inline constexpr std::string_view duty_pattern_missing = "勤務パターンを見つけられません";
inline constexpr std::string_view duty_start_missing = "勤務の開始時刻がありません";
inline constexpr std::string_view duty_end_missing = "勤務の終了時刻がありません";
inline constexpr std::string_view wish_staff_missing = "希望の職員を見つけられません";

// Builds the company document from every store profile and stores it as revision 1 in the
// first store's database (`first`, the connection of profile 1). Each store database is
// backed up first ("auto-{stamp}-before-company" in its backup folder), then copied in as a
// branch; each staff member becomes a person, each roster entry but rests a locked duty, each
// wish a company wish. The stores' own databases are only read. When company mode is already
// on, nothing happens. A failure stores no document; the safety copies made stay. Database
// errors come back as SQLite's text; a roster entry or wish that cannot be converted is named
// (store, staff member, date) on the standard error stream, as its sentence names none.
[[nodiscard]] Result<void> start(db::Connection& first, const std::filesystem::path& base);

}  // namespace company
