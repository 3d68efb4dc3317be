#pragma once

// The roster: one entry per staff member and date in `shift_assignment`. Making a roster
// replaces a whole month at once and keeps what it replaced as a month backup, so the manager
// can go back; a month keeps its newest few backups only. Single cells are written and cleared
// one at a time as the manager edits the roster.
//
// Every operation works on whichever store connection it is given; the caller holds the
// database lock for the whole call.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "db/dates.hpp"
#include "db/sqlite.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace db {

// One roster entry. The record carries no checks: whether the kind fits the times is the
// business of the command that edits a cell.
struct Assignment {
  std::int64_t staff_id = 0;
  std::string date;                        // "YYYY-MM-DD"
  std::string kind;                        // "pattern", "custom" or "rest"
  std::optional<std::int64_t> pattern_id;  // the pattern of a "pattern" entry
  std::optional<std::int64_t> from_min;    // minutes from midnight
  std::optional<std::int64_t> to_min;      // past 1440 when the duty ends after midnight
  std::optional<std::int64_t> break_min;   // absent: not decided, counted as 0
  bool over_must_rest = false;             // confirmed against a "must_rest" wish

  friend bool operator==(const Assignment&, const Assignment&) = default;
};

// The written form and the strict reading: all eight keys. Use `shift::read_assignment` for
// an entry sent by the interface, which may leave the trailing keys off.
inline constexpr auto json_fields(std::type_identity<Assignment>) {
  using util::json::field;
  return std::tuple{field("staffId", &Assignment::staff_id),   field("date", &Assignment::date),
                    field("kind", &Assignment::kind),          field("patternId", &Assignment::pattern_id),
                    field("fromMin", &Assignment::from_min),   field("toMin", &Assignment::to_min),
                    field("breakMin", &Assignment::break_min), util::json::field_or_empty("overMustRest", &Assignment::over_must_rest)};
}

}  // namespace db

namespace db::shift {

// The one month-range function of the store: (first, last) date text of the month, both
// inclusive, for selecting a month's rows by text comparison.
using db::month_range;

// How many month backups one month keeps; older ones are dropped when a new one is taken.
inline constexpr std::int64_t backups_kept_per_month = 5;

// One month backup as listed.
struct Backup {
  std::int64_t id = 0;  // grows with every backup: larger is newer
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::string created_at;  // the database's UTC "YYYY-MM-DD HH:MM:SS" at the time it was taken
  std::string note;        // the label the caller of replace_month gave
  std::int64_t rows = 0;   // entries kept in it

  friend bool operator==(const Backup&, const Backup&) = default;
};

inline constexpr auto json_fields(std::type_identity<Backup>) {
  using util::json::field;
  return std::tuple{field("id", &Backup::id),       field("year", &Backup::year),
                    field("month", &Backup::month), field("createdAt", &Backup::created_at),
                    field("note", &Backup::note),   field("rows", &Backup::rows)};
}

// Reads an entry as the interface sends it: like the strict reading, except that a missing
// `overMustRest` means false, and that the array form may stop after six values (`breakMin`
// absent, `overMustRest` false) or seven. A present `overMustRest` must still be a boolean.
[[nodiscard]] Result<Assignment> read_assignment(const util::json::Json& value);

}  // namespace db::shift

namespace db {

// Command arguments carrying an entry are read the interface's way.
inline Result<Assignment> read_argument(std::type_identity<Assignment>, const util::json::Json& value) {
  return shift::read_assignment(value);
}

}  // namespace db

namespace db::shift {

// The month's entries, ordered by date, then staff id.
[[nodiscard]] Result<std::vector<Assignment>> list_assignments(Connection& conn, std::int32_t year,
                                                               std::uint32_t month);

// Writes one entry as given, replacing the one of the same staff member and date if there is
// one, in a single statement. An unknown staff member or pattern fails on the foreign key.
[[nodiscard]] Result<void> set_assignment(Connection& conn, const Assignment& entry);

// Deletes the entry of that staff member and date; an empty cell is no error.
[[nodiscard]] Result<void> clear_assignment(Connection& conn, std::int64_t staff_id, std::string_view date);

// Replaces the month's entries with `rows`, in one transaction. When the month had entries,
// they are kept first as a month backup labelled `note`, and the month's backups are trimmed
// to the newest `backups_kept_per_month` (other months' backups are not touched). The rows
// are inserted as given, in order; one dated outside the month goes in too. Any failure (two
// rows with one key, an unknown staff member, …) returns the database's error and leaves the
// month and its backups as they were.
[[nodiscard]] Result<void> replace_month(Connection& conn, std::int32_t year, std::uint32_t month,
                                         const std::vector<Assignment>& rows, std::string_view note);

// The month's backups, newest first, each with the number of entries it keeps.
[[nodiscard]] Result<std::vector<Backup>> list_backups(Connection& conn, std::int32_t year, std::uint32_t month);

// Puts the backup's entries back in place of its month's entries and deletes the backup, in
// one transaction; what it replaces is not backed up. An unknown id fails with `db::no_rows`
// before anything changes; a backup holding entries of staff members deleted since fails on
// the foreign key and changes nothing.
[[nodiscard]] Result<void> restore_backup(Connection& conn, std::int64_t backup_id);

}  // namespace db::shift
