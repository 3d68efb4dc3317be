#pragma once

// Display orders of the listed tables. A new row goes one above the largest order of its
// table (1 in an empty table); orders are never renumbered, so a gap left by a deletion stays.

#include <cstdint>

#include "db/sqlite.hpp"
#include "util/result.hpp"

namespace db {

// The tables whose rows carry a `sort_order`. An enum rather than a table name, so no text
// from outside can ever reach the SQL.
enum class Ordered { role, staff, shift_pattern, coverage_group };

[[nodiscard]] Result<std::int64_t> next_sort_order(Connection& conn, Ordered table);

}  // namespace db
