#pragma once

// The records of actual work in company mode: one person's work of one date across all
// stores, as spans per store. A record exists only where the day went differently from the
// plan; it replaces all of that person's planned duties of the date.

#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "util/json.hpp"

namespace company {

// One span of work at one store. Minutes count from midnight of the record's date; the break
// start is always present, also without a break.
struct WorkBlock {
  std::int64_t store_id = 0;
  std::string label;  // a duty's label, or "実績" for a block the format upgrade made
  std::int64_t from_min = 0;
  std::int64_t to_min = 0;
  std::int64_t break_min = 0;
  std::int64_t break_start_min = 0;

  friend bool operator==(const WorkBlock&, const WorkBlock&) = default;
};

inline constexpr auto json_fields(std::type_identity<WorkBlock>) {
  using util::json::field;
  return std::tuple{field("storeId", &WorkBlock::store_id),   field("label", &WorkBlock::label),
                    field("fromMin", &WorkBlock::from_min),   field("toMin", &WorkBlock::to_min),
                    field("breakMin", &WorkBlock::break_min), field("breakStartMin", &WorkBlock::break_start_min)};
}

// No blocks: the person worked nowhere that day.
struct ActualDay {
  std::int64_t person_id = 0;
  std::string date;
  std::vector<WorkBlock> blocks;
  std::string note;

  friend bool operator==(const ActualDay&, const ActualDay&) = default;
};

inline constexpr auto json_fields(std::type_identity<ActualDay>) {
  using util::json::field;
  return std::tuple{field("personId", &ActualDay::person_id), field("date", &ActualDay::date),
                    field("blocks", &ActualDay::blocks), field("note", &ActualDay::note)};
}

}  // namespace company
