#pragma once

// Actual work: the days that went differently from the roster. A date without a row counts as
// worked exactly as planned; a row with `worked` false is a day the staff member did not come.
// This family owns the record, the month's listing and the writing of single rows; the command
// that stores a row checks and tidies its times first.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "db/sqlite.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace db {

// One row of `actual_work`. The times are not checked here; a day not worked normally has none.
struct ActualWork {
  std::int64_t staff_id = 0;
  std::string date;                       // "YYYY-MM-DD"
  bool worked = true;                     // false: absent that day
  std::optional<std::int64_t> start_min;  // minutes from midnight
  std::optional<std::int64_t> end_min;    // minutes from midnight, past 1440 after midnight
  std::optional<std::int64_t> break_min;
  std::string note;  // required on the wire: an empty remark is sent as ""

  friend bool operator==(const ActualWork&, const ActualWork&) = default;
};

inline constexpr auto json_fields(std::type_identity<ActualWork>) {
  using util::json::field;
  return std::tuple{field("staffId", &ActualWork::staff_id), field("date", &ActualWork::date),
                    field("worked", &ActualWork::worked),    field("startMin", &ActualWork::start_min),
                    field("endMin", &ActualWork::end_min),   field("breakMin", &ActualWork::break_min),
                    field("note", &ActualWork::note)};
}

}  // namespace db

namespace db::actual {

// The rows dated from the month's first to its last day (text comparison, both included),
// ordered by date, then staff id. Any non-zero `worked` reads as true. A month outside 1..12
// gives an empty list; the year guard is the caller's. A database failure returns its error
// and no partial list.
[[nodiscard]] Result<std::vector<ActualWork>> list(Connection& conn, std::int32_t year, std::uint32_t month);

// Stores the record as the staff member's row of its date, replacing worked, times and note
// of a row already there. The fields are written as given. An unknown staff member is refused
// by the foreign key, with the database's own text.
[[nodiscard]] Result<void> set(Connection& conn, const ActualWork& work);

// Removes the staff member's row of the date; nothing to remove is not an error.
[[nodiscard]] Result<void> clear(Connection& conn, std::int64_t staff_id, const std::string& date);

}  // namespace db::actual
