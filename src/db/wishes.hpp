#pragma once

// Day wishes: what a staff member asked for one date. The table keeps at most one wish per
// staff member and date: storing a second one replaces the first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "db/sqlite.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace db {

// One row of `day_wish`. Neither the kind nor the window is checked here: the record carries
// whatever was stored or sent, and the places that use wishes give the codes their meaning
// (only a "time" wish's window counts; the window of the other kinds is kept and ignored).
struct DayWish {
  std::int64_t staff_id = 0;
  std::string date;                      // "YYYY-MM-DD"
  std::string kind;                      // "must_rest", "prefer_rest" or "time"
  std::optional<std::int64_t> from_min;  // window start, minutes from midnight
  std::optional<std::int64_t> to_min;    // window end, minutes from midnight

  friend bool operator==(const DayWish&, const DayWish&) = default;
};

inline constexpr auto json_fields(std::type_identity<DayWish>) {
  using util::json::field;
  return std::tuple{field("staffId", &DayWish::staff_id), field("date", &DayWish::date), field("kind", &DayWish::kind),
                    field("fromMin", &DayWish::from_min), field("toMin", &DayWish::to_min)};
}

}  // namespace db

namespace db::wishes {

// The wishes dated from the month's first to its last day (date texts compared as text, both
// ends included), ordered by date, then staff id. A month outside 1..12 gives an empty range,
// hence an empty list; the year guard is the caller's. Any database failure returns its error
// and no partial list.
[[nodiscard]] Result<std::vector<DayWish>> list_wishes(Connection& conn, std::int32_t year, std::uint32_t month);

// Stores the wish under its staff member and date, replacing the kind and window of one
// already there, in one statement. Everything is stored as given (the command checks a time
// wish's window first). A staff id that names no member fails on the foreign key.
[[nodiscard]] Result<void> set_wish(Connection& conn, const DayWish& wish);

// Deletes the wish of that staff member and date; no row is no error.
[[nodiscard]] Result<void> clear_wish(Connection& conn, std::int64_t staff_id, std::string_view date);

}  // namespace db::wishes
