/*
 * Checks the build_plan_input command through the app fixture: a year or month outside the guard
 * gets the refusal text, and a valid month is answered with the complete plan input even in
 * company mode.
 */
#include "lib/commands/plan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/guards.hpp"
#include "test_support/app_fixture.hpp"

namespace lib_plan_commands_test {

using test_support::AppFixture;

TEST(PlanCommands, BuildPlanInputRefusesMonthsOutsideTheGuard) {
  AppFixture f;
  const std::string refused(lib::month_refused);
  for (const char* args : {R"({"year":1999,"month":12})", R"({"year":2101,"month":1})", R"({"year":2026,"month":0})",
                           R"({"year":2026,"month":13})"}) {
    EXPECT_EQ(f.text("build_plan_input", args), refused) << args;
  }
}

TEST(PlanCommands, BuildPlanInputAnswersWithTheWholeInput) {
  AppFixture f;
  // It only reads, so company mode does not stop it.
  {
    // The lock lives only inside this block, so it is released before the command runs.
    auto lock = f.shared.db->lock();
    ASSERT_TRUE(lock.conn().exec("INSERT INTO company_state (id, revision, body) VALUES (1, 1, '{}')").has_value());
  }
  const auto answer = f.call("build_plan_input", R"({"year":2024,"month":2})");
  ASSERT_TRUE(answer.ok) << answer.value;
  std::vector<std::string> keys;
  for (const auto& [key, value] : answer.value.items()) keys.push_back(key);
  // Comparing vectors fixes the order of the keys as well as their presence.
  EXPECT_EQ(keys, (std::vector<std::string>{"rules", "allWishes", "year", "month", "days", "roles", "patterns",
                                            "staff", "needs", "coverage", "adjacentAssignments"}));
  // February of a leap year has 29 days, so index 28 must be the 29th.
  EXPECT_EQ(answer.value["days"].size(), 29u);
  EXPECT_EQ(answer.value["days"][28]["date"], "2024-02-29");
  EXPECT_EQ(answer.value["month"], 2);
}

}  // namespace lib_plan_commands_test
