/*
 * Pure minute arithmetic that places a duty's break.
 */
#include "company/model/breaks.hpp"

#include <algorithm>

namespace company {

std::int64_t default_break_start(std::int64_t from_min, std::int64_t to_min, std::int64_t break_min) {
  const std::int64_t working = std::max<std::int64_t>(0, to_min - from_min - break_min);
  // 540 to 1080 with a break of 60: 480 working minutes, 16 half hours, start 780.
  std::int64_t start = from_min + 15 * (working / 30);
  start = std::min(start, to_min - break_min);
  // Applied last, so the duty's start wins when the break is longer than the span.
  return std::max(start, from_min);
}

}  // namespace company
