#pragma once

// Carrying the previous month over: a store whose weeks look alike starts a new month from
// the last one. Every day of the new month takes the pattern duties of a day of the old month
// on the same weekday. The draft only proposes; whether a drafted duty can stand in the new
// month (closed days, staff no longer active, wishes, conflicts) is settled by the search.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "db/shift.hpp"

namespace db::carry {

// For each day of the target month, in date order, the pair (target date, source date): the
// n-th Monday of the target month takes the n-th Monday of the source month, and a fifth
// weekday the source month has only four of wraps round to the first. Empty when either month
// is outside 1..12. Dates are formed with their own month's year.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> day_map(std::int32_t target_year,
                                                                       std::uint32_t target_month,
                                                                       std::int32_t source_year,
                                                                       std::uint32_t source_month);

// The carried entries: for each target day in date order, a copy of every "pattern" entry of
// its source day, in the order given, moved to the target date with every other field kept.
// "custom" and "rest" entries are never carried. Never fails.
[[nodiscard]] std::vector<Assignment> draft(std::int32_t target_year, std::uint32_t target_month,
                                            std::int32_t source_year, std::uint32_t source_month,
                                            std::span<const Assignment> source);

}  // namespace db::carry
