#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "db/plan.hpp"
#include "engine/engine.hpp"

namespace engine_limits_test {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// A one-day month whose whole need sits in one cell, with `staff` people.
db::plan::PlanInput problem(std::int64_t need, std::size_t staff) {
  db::plan::PlanInput plan;
  plan.year = 2026;
  plan.month = 3;
  plan.days.push_back(
      db::plan::PlanDay{.index = 0, .date = "2026-03-01", .weekday = 0, .open = true, .kind = "normal", .note = ""});
  if (need > 0) plan.needs.push_back(db::plan::PlanNeed{.day = 0, .role_id = 1, .pattern_id = 1, .count = need});
  for (std::size_t i = 0; i < staff; ++i) {
    db::plan::PlanStaff member;
    member.staff.id = static_cast<std::int64_t>(i) + 1;
    plan.staff.push_back(member);
  }
  return plan;
}

struct Case {
  std::string name;
  std::int64_t need;
  std::size_t staff;
  std::uint64_t budget_ms;
  std::uint64_t stall_limit;
};

TEST(Limits, SizedFromNeedTimesStaff) {
  const std::vector<Case> cases = {
      // No staff counts as one; x = 0 lands on both floors.
      {.name = "nothing", .need = 0, .staff = 0, .budget_ms = 500, .stall_limit = 20000},
      {.name = "x truncates to 0", .need = 9, .staff = 1, .budget_ms = 500, .stall_limit = 20000},
      // x = 100: the budget is above its floor, the stall limit too.
      {.name = "100 by 10", .need = 100, .staff = 10, .budget_ms = 1000, .stall_limit = 50000},
      // x = 167: 6 × 167 = 1002 ms plus 400; 500 × 167 = 83500.
      {.name = "167 by 10", .need = 167, .staff = 10, .budget_ms = 1402, .stall_limit = 83500},
      // x = 600 reaches the stall ceiling exactly, x = 1600 the budget's.
      {.name = "stall ceiling", .need = 600, .staff = 10, .budget_ms = 4000, .stall_limit = 300000},
      {.name = "budget ceiling", .need = 1600, .staff = 10, .budget_ms = 10000, .stall_limit = 300000},
      {.name = "1000 by 20", .need = 1000, .staff = 20, .budget_ms = 10000, .stall_limit = 300000},
      // Beyond what any store asks, the arithmetic saturates onto the ceilings instead of
      // wrapping round to small limits.
      {.name = "500 x overflows",
       .need = 200'000'000'000'000'000,
       .staff = 1,
       .budget_ms = 10000,
       .stall_limit = 300000},
      // 2^62 × 4 = 2^64, which plain unsigned arithmetic would wrap to x = 0 and the floors.
      {.name = "need x staff overflows",
       .need = std::int64_t{1} << 62,
       .staff = 4,
       .budget_ms = 10000,
       .stall_limit = 300000},
      {.name = "largest need", .need = kMax, .staff = 20, .budget_ms = 10000, .stall_limit = 300000},
  };
  for (const Case& c : cases) {
    const auto limits = engine::Limits::for_problem(problem(c.need, c.staff));
    EXPECT_EQ(limits.budget_ms, c.budget_ms) << c.name;
    EXPECT_EQ(limits.stall_limit, c.stall_limit) << c.name;
  }
}

TEST(Limits, ClosedDaysAndSeveralCellsCountAsTheMonthsNeed) {
  auto plan = problem(60, 10);
  plan.needs.push_back(db::plan::PlanNeed{.day = 0, .role_id = 2, .pattern_id = 1, .count = 40});
  // 100 on the open day: x = 100.
  EXPECT_EQ(engine::Limits::for_problem(plan), (engine::Limits{.budget_ms = 1000, .stall_limit = 50000}));
  plan.days[0].open = false;
  EXPECT_EQ(engine::Limits::for_problem(plan), (engine::Limits{.budget_ms = 500, .stall_limit = 20000}));
}

}  // namespace engine_limits_test
