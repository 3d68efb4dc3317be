/*
 * Reads and saves the settings a schedule is built from, along with day wishes, labour-law values
 * and the cost lock. Checks that need only the arguments run first, without the lock. The database
 * work then goes as a lambda to one of two helpers, which hold the Db lock while it runs and pass
 * its result through the error mapping. Saves and deletions use the helper that refuses in company
 * mode, while most reads work in either mode. Saving the scheduling rules does its own locking and
 * mode check, so that it can answer with its own sentence.
 */
#include "lib/commands/conditions.hpp"

#include <charconv>
#include <system_error>
#include <utility>

#include "company/model/storage.hpp"
#include "db/store.hpp"
#include "lib/error_mapper.hpp"
#include "lib/guards.hpp"
#include "util/text.hpp"

namespace lib::commands {

namespace {

// Compared with the count of code points after trimming, not with bytes.
constexpr std::size_t pin_min_chars = 4;

// Locks, refuses in company mode, runs `work` on the connection.
template <class F>
auto guarded(Db& db, F&& work) -> decltype(work(std::declval<db::Connection&>())) {
  // The lock lives until the function returns, so the mode check and the work see the same state
  // and no other command can turn company mode on between them.
  auto lock = db.lock();
  if (auto guard = company_guard(lock.conn()); !guard) return util::fail(std::move(guard.error()));
  return mapped(work(lock.conn()));
}

// Locks and runs `work` in either mode.
template <class F>
auto unguarded(Db& db, F&& work) -> decltype(work(std::declval<db::Connection&>())) {
  auto lock = db.lock();
  return mapped(work(lock.conn()));
}

// Keys whose values count things or minutes, where a negative number never makes sense.
bool counts_or_minutes(std::string_view key) {
  // Only these keys are held to zero or more; a negative value under another key passes this
  // check.
  return key.ends_with("_min") || key.ends_with("_limit") || key.starts_with("holiday_per");
}

// Whether the text is a decimal number (as the settings' reader takes one: no blanks, an
// optional fraction and exponent; infinity included) below 0. A number too large or too close
// to zero for a double still reads as one, and with a minus sign it lies below 0.
bool reads_below_zero(std::string_view text) {
  // "-5" and "-inf" give true. "-0" gives false, as negative zero is not less than 0. "-1e-999" is
  // out of range for a double and is judged by its sign, so it gives true.
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Anything left over after the number, as in "-5x", means the text is not a number, so it is not
  // counted as below zero. Empty text gets past this line but fails the error test at the end.
  if (ptr != end) return false;
  if (ec == std::errc::result_out_of_range) return text.starts_with('-');
  return ec == std::errc{} && value < 0;
}

}  // namespace

// --- Shift patterns -------------------------------------------------------------------------

Result<std::vector<db::conditions::Pattern>> list_patterns(Db& db) {
  return unguarded(db, [](db::Connection& conn) { return db::conditions::list_patterns(conn); });
}

Result<std::int64_t> save_pattern(Db& db, const db::conditions::PatternInput& pattern) {
  if (!util::usable_name(pattern.name)) return util::fail(std::string(name_missing));
  // Equal times are refused too, so a pattern lasts at least one minute and cannot run past
  // midnight by having an end smaller than its start. The unsigned subtraction below relies on
  // this order.
  if (pattern.end_min <= pattern.start_min) return util::fail(std::string(end_not_after_start));
  db::conditions::PatternInput changed = pattern;
  // The difference of two int64 values, one above the other, always fits an unsigned one.
  const std::uint64_t length =
      static_cast<std::uint64_t>(changed.end_min) - static_cast<std::uint64_t>(changed.start_min);
  // A break outside the shift is corrected silently, not refused. With start 540 and end 1020 the
  // length is 480, so a break of 500 becomes 480 and one of -5 becomes 0.
  if (changed.break_min < 0) {
    changed.break_min = 0;
  } else if (static_cast<std::uint64_t>(changed.break_min) > length) {
    // The cast cannot overflow: this branch runs only when length is smaller than a non-negative
    // int64 value.
    changed.break_min = static_cast<std::int64_t>(length);
  }
  return guarded(db, [&](db::Connection& conn) -> Result<std::int64_t> {
    // The check gets the corrected copy, the same one that is saved, and both run under one lock
    // so the stored data cannot change between them.
    if (auto fits = db::scheduling::check_pattern_edit(conn, changed); !fits) return util::fail(std::move(fits.error()));
    return db::conditions::save_pattern(conn, changed);
  });
}

Result<void> delete_pattern(Db& db, std::int64_t id) {
  return guarded(db, [&](db::Connection& conn) -> Result<void> {
    // Checking and deleting share one lock, so no other command can start using the pattern after
    // the check has passed.
    if (auto free = db::scheduling::check_pattern_delete(conn, id); !free) return free;
    return db::conditions::delete_pattern(conn, id);
  });
}

Result<std::int64_t> pattern_in_use(Db& db, std::int64_t id) {
  return unguarded(db, [&](db::Connection& conn) { return db::conditions::pattern_in_use(conn, id); });
}

// --- Staffing needs and calendar --------------------------------------------------------------

Result<std::vector<db::conditions::NeedCell>> get_needs(Db& db, const std::string& day_kind) {
  return unguarded(db, [&](db::Connection& conn) { return db::conditions::get_needs(conn, day_kind); });
}

Result<void> save_needs(Db& db, const std::string& day_kind, const std::vector<db::conditions::NeedCell>& cells) {
  return guarded(db, [&](db::Connection& conn) { return db::conditions::save_needs(conn, day_kind, cells); });
}

Result<std::vector<db::conditions::NeedCell>> get_need_override(Db& db, const std::string& date) {
  return unguarded(db, [&](db::Connection& conn) { return db::conditions::get_need_override(conn, date); });
}

Result<void> save_need_override(Db& db, const std::string& date, const std::vector<db::conditions::NeedCell>& cells) {
  return guarded(db, [&](db::Connection& conn) { return db::conditions::save_need_override(conn, date, cells); });
}

Result<std::vector<db::conditions::CalendarDay>> list_calendar(Db& db, std::int32_t year, std::uint32_t month) {
  // The month is checked before the lock is taken, so a bad one is refused without waiting for
  // other commands.
  if (auto ok = month_guard(year, month); !ok) return util::fail(std::move(ok.error()));
  return unguarded(db, [&](db::Connection& conn) { return db::conditions::list_calendar(conn, year, month); });
}

Result<void> save_calendar_day(Db& db, const std::string& date, const std::string& kind, const std::string& note) {
  // The day's note is one line on the calendar.
  if (util::holds_control(note)) return refuse(note_refused);
  return guarded(db, [&](db::Connection& conn) { return db::conditions::save_calendar_day(conn, date, kind, note); });
}

// --- Day wishes -------------------------------------------------------------------------------

Result<std::vector<db::DayWish>> list_wishes(Db& db, std::int32_t year, std::uint32_t month) {
  if (auto ok = month_guard(year, month); !ok) return util::fail(std::move(ok.error()));
  return unguarded(db, [&](db::Connection& conn) { return db::wishes::list_wishes(conn, year, month); });
}

Result<void> set_wish(Db& db, const db::DayWish& wish) {
  // Only wishes of kind "time" need both ends; for other kinds the two times are passed on
  // unchecked.
  if (wish.kind == "time") {
    // This has to come before the comparison, which reads both optionals.
    if (!wish.from_min || !wish.to_min) return refuse(time_wish_missing);
    if (*wish.to_min <= *wish.from_min) return refuse(end_not_after_start);
  }
  return guarded(db, [&](db::Connection& conn) { return db::wishes::set_wish(conn, wish); });
}

Result<void> clear_wish(Db& db, std::int64_t staff_id, const std::string& date) {
  return guarded(db, [&](db::Connection& conn) { return db::wishes::clear_wish(conn, staff_id, date); });
}

// --- Coverage groups --------------------------------------------------------------------------

Result<std::vector<db::CoverageGroup>> list_coverage_groups(Db& db) {
  return unguarded(db, [](db::Connection& conn) { return db::coverage::list_groups(conn); });
}

Result<std::int64_t> save_coverage_group(Db& db, const db::CoverageGroupInput& group) {
  if (!util::usable_name(group.name)) return util::fail(std::string(name_missing));
  return guarded(db, [&](db::Connection& conn) { return db::coverage::save_group(conn, group); });
}

Result<void> delete_coverage_group(Db& db, std::int64_t id) {
  return guarded(db, [&](db::Connection& conn) { return db::coverage::delete_group(conn, id); });
}

// --- Scheduling rules -------------------------------------------------------------------------

Result<db::SchedulingRules> get_scheduling_rules(Db& db) {
  return unguarded(db, [](db::Connection& conn) { return db::scheduling::load(conn); });
}

Result<void> save_scheduling_rules(Db& db, const db::SchedulingRules& rules) {
  auto lock = db.lock();
  // The company screen keeps each store's rules in its own document; a save here would be
  // overwritten by the next rebuild of the store's tables from that document.
  auto on = company::storage::enabled(lock.conn());
  if (!on) return util::fail(err(on.error()));
  if (*on) return refuse(rules_in_company_mode);
  return mapped(db::scheduling::save(lock.conn(), rules));
}

// --- Labour-law settings ----------------------------------------------------------------------

Result<db::legal::LegalSettings> get_legal_settings(Db& db) {
  // Unlike the other reads of settings here, this one is refused in company mode.
  return guarded(db, [](db::Connection& conn) { return db::legal::get(conn); });
}

Result<void> save_legal_settings(Db& db, const std::vector<db::legal::Pair>& pairs) {
  // The whole list is checked before anything is written, so one negative value refuses the entire
  // save. Pairs without a value, and texts that are not numbers, go on to the database layer.
  for (const db::legal::Pair& pair : pairs) {
    if (pair.value && counts_or_minutes(pair.key) && reads_below_zero(*pair.value)) return refuse(below_zero);
  }
  return guarded(db, [&](db::Connection& conn) { return db::legal::set_many(conn, pairs); });
}

// --- Cost lock --------------------------------------------------------------------------------

Result<void> set_cost_lock(Db& db, bool on, const std::optional<std::string>& pin) {
  // Turning the lock off asks for no PIN at this level; whatever was given is passed on.
  if (on) {
    if (!pin) return refuse(pin_missing);
    // Blanks at the ends do not count towards the length: " 123 " has three characters and is
    // refused. Four full-width digits count as four, although they take twelve bytes in UTF-8.
    // Trimming serves the count only, and the PIN is handed on as it was given.
    if (util::code_points(util::trim(*pin)) < pin_min_chars) return refuse(pin_too_short);
  }
  return guarded(db, [&](db::Connection& conn) { return db::conditions::set_cost_lock(conn, on, pin); });
}

Result<bool> check_pin(Db& db, const std::string& pin) {
  // A wrong PIN is for the bool to tell; an error means that the check could not be made, as in
  // company mode.
  return guarded(db, [&](db::Connection& conn) { return db::conditions::check_pin(conn, pin); });
}

}  // namespace lib::commands
