#pragma once

// Plain staffing needs (people per role and pattern, per day kind and per date) and the
// calendar of marked dates.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace db::conditions {

// People needed of one role on one pattern. A day-kind cell always holds 1 or more (no cell
// means nobody); a date cell may hold 0, meaning "nobody this date" against its day kind.
struct NeedCell {
  std::int64_t role_id = 0;
  std::int64_t pattern_id = 0;
  std::int64_t count = 0;

  friend bool operator==(const NeedCell&, const NeedCell&) = default;
};

inline constexpr auto json_fields(std::type_identity<NeedCell>) {
  using util::json::field;
  return std::tuple{field("roleId", &NeedCell::role_id), field("patternId", &NeedCell::pattern_id),
                    field("count", &NeedCell::count)};
}

// One marked date. A date without a row is a normal day without a note.
struct CalendarDay {
  std::string date;  // YYYY-MM-DD
  std::string kind;  // "normal", "busy", "quiet", "closed" or "open"
  std::string note;

  friend bool operator==(const CalendarDay&, const CalendarDay&) = default;
};

inline constexpr auto json_fields(std::type_identity<CalendarDay>) {
  using util::json::field;
  return std::tuple{field("date", &CalendarDay::date), field("kind", &CalendarDay::kind),
                    field("note", &CalendarDay::note)};
}

// The most people one cell can ask for; larger counts are stored as this.
inline constexpr std::int64_t max_need_count = 99;

// The cells of a day kind ("normal", "busy", "quiet"), in no particular order.
[[nodiscard]] Result<std::vector<NeedCell>> get_needs(Connection& conn, std::string_view day_kind);

// Replaces every cell of the day kind with the given ones, in one transaction. Counts of 0 or
// less are left out, counts above 99 stored as 99, cells naming a missing role or pattern
// skipped. Two cells with the same role and pattern refuse the whole save; the old cells stay.
[[nodiscard]] Result<void> save_needs(Connection& conn, std::string_view day_kind, const std::vector<NeedCell>& cells);

// The cells of one date, in no particular order.
[[nodiscard]] Result<std::vector<NeedCell>> get_need_override(Connection& conn, std::string_view date);

// Like `save_needs` for one date, except that a count of 0 is kept (only negative counts are
// left out). An empty list hands the date back to its day kind.
[[nodiscard]] Result<void> save_need_override(Connection& conn, std::string_view date,
                                              const std::vector<NeedCell>& cells);

// The marked dates of a month (1..12; the caller checks it), by date.
[[nodiscard]] Result<std::vector<CalendarDay>> list_calendar(Connection& conn, std::int32_t year, std::uint32_t month);

// Kind "normal" with an empty note removes the date's row; anything else creates or replaces
// its kind and note. Date and kind are stored as given.
[[nodiscard]] Result<void> save_calendar_day(Connection& conn, std::string_view date, std::string_view kind,
                                             std::string_view note);

}  // namespace db::conditions
