#pragma once

// Where a duty's break goes: shared by planned duties, converted roster entries and recorded days.

#include <cstdint>

namespace company {

// Where the break of a duty goes when no pattern rule fixes it: at half of the working time,
// rounded down to a quarter hour, never before the start nor after the end less the break.
[[nodiscard]] std::int64_t default_break_start(std::int64_t from_min, std::int64_t to_min, std::int64_t break_min);

}  // namespace company
