#pragma once

// The conditions a roster is made from (patterns, needs, the calendar, coverage groups, the
// scheduling rules), the staff's day wishes, the labour-law settings and the cost lock.
//
// Every function checks its own arguments before it takes the application lock, so a bad
// argument gets its own sentence even in company mode; the writing ones then refuse in company
// mode, where the same conditions are edited per store from the company screen.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/coverage.hpp"
#include "db/legal_settings.hpp"
#include "db/needs.hpp"
#include "db/patterns.hpp"
#include "db/scheduling.hpp"
#include "db/wishes.hpp"
#include "lib/state.hpp"
#include "util/result.hpp"

namespace lib::commands {

inline constexpr std::string_view name_missing = "名前を入れてください";
inline constexpr std::string_view end_not_after_start = "終わりの時間が、始まりの時間より前になっています";
inline constexpr std::string_view time_wish_missing = "出られる時間を入れてください";
inline constexpr std::string_view below_zero = "0より小さい数は入れられません";
inline constexpr std::string_view pin_missing = "暗証番号を決めてください";
inline constexpr std::string_view pin_too_short = "暗証番号は4文字以上にしてください";
inline constexpr std::string_view rules_in_company_mode = "条件は複数店舗の管理画面から変更してください";

// --- Shift patterns -------------------------------------------------------------------------

[[nodiscard]] Result<std::vector<db::conditions::Pattern>> list_patterns(Db& db);

// Refuses a blank name and an end not after the start, pulls the break into 0..length, then
// (in normal mode only) refuses hours that a fixed break start of the scheduling rules would
// no longer fit. The name is stored as received. Returns the pattern's id.
[[nodiscard]] Result<std::int64_t> save_pattern(Db& db, const db::conditions::PatternInput& pattern);

// Refused while the scheduling rules hold a rule for the pattern, and for the last pattern;
// roster and month-backup entries of the pattern keep its hours as their own.
[[nodiscard]] Result<void> delete_pattern(Db& db, std::int64_t id);

// Roster entries naming the pattern; answers in company mode too.
[[nodiscard]] Result<std::int64_t> pattern_in_use(Db& db, std::int64_t id);

// --- Staffing needs and calendar --------------------------------------------------------------
// Day kinds, dates, calendar kinds and notes are handed on as received.

[[nodiscard]] Result<std::vector<db::conditions::NeedCell>> get_needs(Db& db, const std::string& day_kind);
[[nodiscard]] Result<void> save_needs(Db& db, const std::string& day_kind,
                                      const std::vector<db::conditions::NeedCell>& cells);
[[nodiscard]] Result<std::vector<db::conditions::NeedCell>> get_need_override(Db& db, const std::string& date);
[[nodiscard]] Result<void> save_need_override(Db& db, const std::string& date,
                                              const std::vector<db::conditions::NeedCell>& cells);
[[nodiscard]] Result<std::vector<db::conditions::CalendarDay>> list_calendar(Db& db, std::int32_t year,
                                                                             std::uint32_t month);
[[nodiscard]] Result<void> save_calendar_day(Db& db, const std::string& date, const std::string& kind,
                                             const std::string& note);

// --- Day wishes -------------------------------------------------------------------------------

[[nodiscard]] Result<std::vector<db::DayWish>> list_wishes(Db& db, std::int32_t year, std::uint32_t month);

// A "time" wish needs both ends, the end after the start; the other kinds are stored with
// whatever minutes they carry. Replaces the member's wish of that date.
[[nodiscard]] Result<void> set_wish(Db& db, const db::DayWish& wish);

// Whether a wish was there is not reported.
[[nodiscard]] Result<void> clear_wish(Db& db, std::int64_t staff_id, const std::string& date);

// --- Coverage groups --------------------------------------------------------------------------

[[nodiscard]] Result<std::vector<db::CoverageGroup>> list_coverage_groups(Db& db);
// Refuses a blank name; the name is stored as received. Returns the group's id.
[[nodiscard]] Result<std::int64_t> save_coverage_group(Db& db, const db::CoverageGroupInput& group);
[[nodiscard]] Result<void> delete_coverage_group(Db& db, std::int64_t id);

// --- Scheduling rules -------------------------------------------------------------------------

[[nodiscard]] Result<db::SchedulingRules> get_scheduling_rules(Db& db);
// Refuses in company mode with `rules_in_company_mode`; the document's own checks answer with
// their sentences.
[[nodiscard]] Result<void> save_scheduling_rules(Db& db, const db::SchedulingRules& rules);

// --- Labour-law settings ----------------------------------------------------------------------

[[nodiscard]] Result<db::legal::LegalSettings> get_legal_settings(Db& db);

// Refuses, before anything is written, a negative number under a key that holds minutes
// ("…_min"), a limit ("…_limit") or holidays per period ("holiday_per…"). A value that is no
// number is written all the same: reading falls back to the default. All pairs in one
// transaction.
[[nodiscard]] Result<void> save_legal_settings(Db& db, const std::vector<db::legal::Pair>& pairs);

// --- Cost lock --------------------------------------------------------------------------------

// Turning on needs a PIN of at least 4 characters once trimmed; the PIN itself is stored (as
// its salted hash) exactly as received. Turning off needs no PIN, so a forgotten one never
// keeps the manager from the costs.
[[nodiscard]] Result<void> set_cost_lock(Db& db, bool on, const std::optional<std::string>& pin);

// True when no PIN is set or the PIN matches, byte for byte. A store row that cannot be read
// is an error, never a yes.
[[nodiscard]] Result<bool> check_pin(Db& db, const std::string& pin);

}  // namespace lib::commands
