/*
 * Picks a fixed query by table; COALESCE turns the NULL that MAX gives for an empty table into 0,
 * and orders 1, 2 and 7 give 8.
 */
#include "db/sort_order.hpp"

namespace db {

Result<std::int64_t> next_sort_order(Connection& conn, Ordered table) {
  switch (table) {
    case Ordered::role: return conn.one<std::int64_t>("SELECT COALESCE(MAX(sort_order), 0) + 1 FROM role");
    case Ordered::staff: return conn.one<std::int64_t>("SELECT COALESCE(MAX(sort_order), 0) + 1 FROM staff");
    case Ordered::shift_pattern:
      return conn.one<std::int64_t>("SELECT COALESCE(MAX(sort_order), 0) + 1 FROM shift_pattern");
    case Ordered::coverage_group:
      return conn.one<std::int64_t>("SELECT COALESCE(MAX(sort_order), 0) + 1 FROM coverage_group");
  }
  // Reached only by a value cast from outside the enumerators.
  return util::fail("unknown table");
}

}  // namespace db
