/*
 * Pins how closing and cleaning are handed out to the late duties of the given stores and dates.
 * with_policy() builds a company whose shift classes say which patterns are late and whose
 * profiles say who can do which task. assign_late_tasks() then changes the duties in place, and
 * tasks() reads the outcome back in duty order for comparison.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "company/planning/late_tasks.hpp"
#include "test_support/duty_fixture.hpp"

namespace company_planning_late_tasks_test {

using company::Company;
using company::Duty;
using company::planning::assign_late_tasks;
using Task = std::optional<std::string>;

// The ids carry no meaning of their own: with_policy() classes 20 as late and 10 as early.
constexpr std::int64_t late_pattern = 20;
constexpr std::int64_t early_pattern = 10;

// A five-hour duty that keeps the label 遅番 whatever the pattern, so a case with the early pattern
// also shows that the label does not make a duty late.
Duty late_duty(std::int64_t id, std::int64_t person, std::int64_t from, Task task = std::nullopt,
               std::int64_t pattern = late_pattern, std::int64_t store = 1, const char* date = "2026-04-10") {
  return test_support::company_duty({.id = id,
                                     .person = person,
                                     .store = store,
                                     .date = date,
                                     .pattern = pattern,
                                     .label = "遅番",
                                     .from = from,
                                     .to = from + 300,
                                     .late_task = std::move(task)});
}

// Store 1 (and 2) with the late pattern 20 and the early pattern 10; profiles as given
// (person, can clean, can close).
Company with_policy(std::vector<Duty> duties, std::vector<std::tuple<std::int64_t, bool, bool>> profiles) {
  Company doc;
  // Both switches start on, and a test turns one off where it needs to.
  doc.planning_policy.enabled = true;
  doc.planning_policy.assign_late_tasks = true;
  // Both stores get the same classes, so a duty of store 2 that stays untouched was left out by
  // the store list and not for want of a class.
  for (std::int64_t store : {1, 2}) {
    doc.planning_policy.shift_classes.push_back({store, early_pattern, "early"});
    doc.planning_policy.shift_classes.push_back({store, late_pattern, "late"});
  }
  for (auto [person, clean, close] : profiles)
    doc.planning_policy.people.push_back({person, "unspecified", clean, close, ""});
  doc.duties = std::move(duties);
  return doc;
}

// One entry per duty in document order, empty where there is no task, so the results line up with
// the duties of a case.
std::vector<Task> tasks(const Company& doc) {
  std::vector<Task> out;
  for (const auto& d : doc.duties) out.push_back(d.late_task);
  return out;
}

const std::set<std::string> april_10 = {"2026-04-10"};

// Person 5 can only close, so person 3, who can do both, has to clean; the other way round
// cleaning would be left over. With a single duty, closing is filled before cleaning. Where one
// person has both late duties, the one starting at 1020 closes and the one at 1200 cleans.
TEST(LateTasks, QualifiedPeopleGetTheTasks) {
  const Task closing = "closing";
  const Task cleaning = "cleaning";
  // The expected tasks stand in the order of the duties, not in the order of people or start
  // times.
  struct Case {
    const char* what;
    std::vector<Duty> duties;
    std::vector<std::tuple<std::int64_t, bool, bool>> profiles;
    std::vector<Task> expected;
  };
  const std::vector<Case> cases = {
      {"one who can only close is kept for closing, whatever the start times",
       {late_duty(1, 5, 1020), late_duty(2, 3, 1080)},
       {{5, false, true}, {3, true, true}},
       {closing, cleaning}},
      {"the same with the start times the other way round",
       {late_duty(1, 5, 1080), late_duty(2, 3, 1020)},
       {{5, false, true}, {3, true, true}},
       {closing, cleaning}},
      {"both able to do both: the lower person id closes",
       {late_duty(1, 7, 1020), late_duty(2, 4, 1080)},
       {{7, true, true}, {4, true, true}},
       {cleaning, closing}},
      {"one duty carries at most one task",
       {late_duty(1, 4, 1020)},
       {{4, true, true}},
       {closing}},
      {"a closing already given stays and is not given twice; cleaning still goes out",
       {late_duty(1, 4, 1020), late_duty(2, 7, 1080, closing)},
       {{4, true, true}, {7, true, true}},
       {cleaning, closing}},
      {"a duty with a task on an early pattern is not late: its task is no obstacle",
       {late_duty(1, 4, 1020, closing, early_pattern), late_duty(2, 7, 1080)},
       {{4, true, true}, {7, true, true}},
       {closing, closing}},
      {"without a profile, no task",
       {late_duty(1, 4, 1020), late_duty(2, 7, 1080)},
       {{7, true, false}},
       {std::nullopt, cleaning}},
      {"a pattern without a class and a duty without a pattern are not late",
       {late_duty(1, 4, 1020, std::nullopt, 99), [] {
          // late_duty() takes a plain pattern number, so the pattern has to be cleared afterwards.
          Duty d = late_duty(2, 7, 1080);
          d.pattern_id.reset();
          return d;
        }()},
       {{4, true, true}, {7, true, true}},
       {std::nullopt, std::nullopt}},
      {"two duties of one person keep their start-time order",
       {late_duty(1, 4, 1200), late_duty(2, 4, 1020)},
       {{4, true, true}},
       {cleaning, closing}},
      {"stores and dates not covered keep their task or its lack",
       {late_duty(1, 4, 1020, std::nullopt, late_pattern, 2), late_duty(2, 4, 1020, std::nullopt, late_pattern, 1,
                                                                         "2026-04-11"),
        late_duty(3, 7, 1020, cleaning, late_pattern, 2)},
       {{4, true, true}, {7, true, true}},
       {std::nullopt, std::nullopt, cleaning}},
  };
  for (const auto& c : cases) {
    // A new company for each case, because the call below writes into its duties.
    Company doc = with_policy(c.duties, c.profiles);
    // Only store 1 on April 10th is covered. In the last case store 2 and the 11th are therefore
    // left alone, including a cleaning that was already there.
    assign_late_tasks(doc, {1}, april_10);
    EXPECT_EQ(tasks(doc), c.expected) << c.what;
  }
}

TEST(LateTasks, NothingWithoutTheSwitchesOrDates) {
  // Both people could do both tasks, so with the switches on and a date given something would be
  // assigned.
  const std::vector<Duty> duties = {late_duty(1, 5, 1020), late_duty(2, 3, 1080)};
  const std::vector<std::tuple<std::int64_t, bool, bool>> profiles = {{5, true, true}, {3, true, true}};
  Company off = with_policy(duties, profiles);
  off.planning_policy.enabled = false;
  Company no_tasks = with_policy(duties, profiles);
  no_tasks.planning_policy.assign_late_tasks = false;
  Company no_dates = with_policy(duties, profiles);
  for (auto* doc : {&off, &no_tasks, &no_dates}) {
    // The whole document is compared, so a change outside the tasks would show up too.
    const Company before = *doc;
    // Only no_dates gets the empty set. The other two get a real date, so nothing but their switch
    // can hold the tasks back.
    assign_late_tasks(*doc, {1}, doc == &no_dates ? std::set<std::string>{} : april_10);
    EXPECT_EQ(*doc, before);
  }
}

TEST(LateTasks, EveryListedStoreAndDateIsCovered) {
  // One person has all three duties, two of them at the same hours in different stores. Closing is
  // given per store and date, so one duty does not use it up for the others.
  Company doc = with_policy({late_duty(1, 4, 1020, std::nullopt, late_pattern, 2, "2026-04-11"),
                             late_duty(2, 4, 1020, std::nullopt, late_pattern, 1, "2026-04-10"),
                             late_duty(3, 4, 1020, std::nullopt, late_pattern, 2, "2026-04-10")},
                            {{4, false, true}});
  // The stores are passed out of order, and store 1 has no duty on the 11th; neither disturbs the
  // result.
  assign_late_tasks(doc, {2, 1}, {"2026-04-10", "2026-04-11"});
  EXPECT_EQ(tasks(doc), (std::vector<Task>{"closing", "closing", "closing"}));
}

}  // namespace company_planning_late_tasks_test
