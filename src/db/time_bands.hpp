#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "util/json.hpp"
#include "util/result.hpp"

namespace db {

// One time band of a day in whole minutes from midnight; the end is exclusive, so a band may
// start exactly where another ends.
struct TimeRange {
  std::int64_t start_min;
  std::int64_t end_min;

  friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

inline constexpr auto json_fields(std::type_identity<TimeRange>) {
  return std::tuple{util::json::field("startMin", &TimeRange::start_min),
                    util::json::field("endMin", &TimeRange::end_min)};
}

}  // namespace db

// Checks of what the user typed as time bands and dates. They read no database and return
// the first failure as the sentence the user sees.
namespace db::scheduling {

// True for a date text of the form YYYY-MM-DD, zero-padded, that names a real day of the
// years 1900 to 2200. Same rule as `db::parse_date`.
bool valid_date(std::string_view text);

// One day's bands: at most 12; each within 0..1440 on the quarter hour with its start before
// its end; none overlapping another. The bands may come in any order; the list itself is
// left as it is. An empty list passes.
[[nodiscard]] Result<void> validate_ranges(const std::vector<TimeRange>& ranges);

// A week of bands, Sunday first: either no entries at all or exactly seven, each null (no
// setting for that weekday) or one day's bands that pass `validate_ranges`.
[[nodiscard]] Result<void> validate_week(
    const std::vector<std::optional<std::vector<TimeRange>>>& week);

}  // namespace db::scheduling
