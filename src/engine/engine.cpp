#include "engine/engine.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "util/numeric.hpp"

namespace engine {

Limits Limits::for_problem(const db::plan::PlanInput& plan) {
  // Signed saturating arithmetic, with every intermediate kept at or above zero, gives the
  // same numbers as plain unsigned arithmetic wherever that does not overflow.
  const std::int64_t need = std::max<std::int64_t>(plan.total_need(), 0);
  const std::int64_t staff =
      static_cast<std::int64_t>(std::min<std::size_t>(plan.staff.size(), std::numeric_limits<std::int64_t>::max()));
  const std::int64_t x = util::sat_mul(need, std::max<std::int64_t>(staff, 1)) / 10;

  const std::int64_t budget = std::min<std::int64_t>(std::max<std::int64_t>(util::sat_mul(6, x), 100), 9600) + 400;
  const std::int64_t stall = std::min<std::int64_t>(std::max<std::int64_t>(util::sat_mul(500, x), 20000), 300000);
  return Limits{.budget_ms = static_cast<std::uint64_t>(budget), .stall_limit = static_cast<std::uint64_t>(stall)};
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
  const auto since = std::chrono::steady_clock::now() - start;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace engine
