/*
 * Pins how a company document becomes one plan per store, and what is then counted from plans and
 * duties: day reports, coverage group shortfalls and month totals. The plan tests share
 * two_stores(), which captures two in-memory databases and sets people, sources and wishes beside
 * them. Most report tests take pattern_plan() or an open month and pass their duties through
 * with_duties(). Days are zero-based indexes into the month, so index 4 is the 5th.
 */
#include "company/planning/plans.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "company/model/storage.hpp"
#include "db/scheduling.hpp"
#include "test_support/plan_fixture.hpp"
#include "test_support/store_fixture.hpp"
#include "test_support/duty_fixture.hpp"

namespace company_planning_plans_test {

using company::Company;
using company::Duty;
using company::Person;
namespace planning = company::planning;
namespace storage = company::storage;

// Needs at least one membership: the first one gives the home store, and it is read before the
// list is moved away.
Person person(std::int64_t id, std::vector<company::Membership> memberships) {
  Person p;
  p.staff.id = id;
  p.staff.name = "職員" + std::to_string(id);
  p.home_store_id = memberships.front().store_id;
  p.memberships = std::move(memberships);
  p.conditions_confirmed = true;
  return p;
}

// A negative break start puts the break at the start of the duty. The id is left out here because
// with_duties() numbers the duties.
Duty duty(std::int64_t person, std::int64_t store, std::string date, std::int64_t from, std::int64_t to,
          std::int64_t break_min = 0, std::int64_t break_start = -1) {
  return test_support::company_duty({.person = person,
                                     .store = store,
                                     .date = std::move(date),
                                     .from = from,
                                     .to = to,
                                     .pause = break_min,
                                     .pause_start = break_start < 0 ? from : break_start});
}

std::vector<std::int64_t> staff_ids(const db::plan::PlanInput& plan) {
  std::vector<std::int64_t> ids;
  for (const auto& s : plan.staff) ids.push_back(s.staff.id);
  return ids;
}

// Gives zero-based day indexes, so 14 in a result means the 15th.
std::vector<std::size_t> free_days(const db::plan::PlanStaff& member) {
  std::vector<std::size_t> out;
  for (std::size_t d = 0; d < member.available_days.size(); ++d) {
    if (member.available_days[d]) out.push_back(d);
  }
  return out;
}

// Store 5 with staff rows 10 to 13, avoid-together pairs among them and a roster entry of the
// month before; store 7 as a fresh store has it.
Company two_stores() {
  auto five = test_support::memory_store();
  EXPECT_TRUE(five.exec("INSERT INTO staff (id, name) VALUES (10, 'a'), (11, 'b'), (12, 'c'), (13, 'd');"
                        "INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) "
                        "VALUES (10, '2025-12-31', 'pattern', 1);")
                  .has_value());
  db::SchedulingRules rules;
  // Pairs name staff rows of the store, not people. Row 10 means person 1 here and person 9 in
  // store 7, so a row can be resolved only together with its store.
  rules.pairs = {{10, 11, false}, {10, 12, true}, {10, 13, false}, {12, 11, true}};
  // Saved before the capture below, which would otherwise not contain the pairs.
  EXPECT_TRUE(db::scheduling::save(five, rules).has_value());
  auto seven = test_support::memory_store();

  Company doc;
  doc.stores = {storage::capture(five, 5).value(), storage::capture(seven, 7).value()};
  // Staff rows 10 and 12 are one person; 13 belongs to nobody.
  doc.sources = {{5, 10, 1}, {5, 11, 2}, {5, 12, 1}, {7, 10, 9}};
  // Ids run from 1 in list order, so the changes below at index n concern person n + 1. Person 1
  // holds a different role in each of the two stores.
  doc.people = {person(1, {{5, {3}}, {7, {4}}}), person(2, {{5, {3}}}), person(3, {{5, {}}, {7, {}}}),
                person(4, {{5, {}}}),           person(5, {{5, {}}}), person(6, {{7, {}}}),
                person(7, {{5, {}}})};
  doc.people[2].conditions_confirmed = false;
  doc.people[3].staff.status = "leave";
  doc.people[4].staff.started_on = "2026-01-10";
  // Person 7: no Mondays by his weekly hours, no Sundays by his weekday mask, fixed on Fridays.
  doc.people[6].staff.weekly_hours = db::WeeklyHours(7);
  (*doc.people[6].staff.weekly_hours)[1] = std::vector<db::TimeRange>{};
  // Bit 0 is Sunday: 127 with that bit cleared is 126, which leaves Monday to Saturday.
  doc.people[6].staff.available_weekdays = 127 & ~1;
  // Bit 5 is Friday, counted from Sunday as 0.
  doc.people[6].staff.fixed_weekdays = 1 << 5;
  // One wish for a day that must be free, one that is only a preference, and one outside the month
  // being planned.
  doc.wishes = {{1, "2026-01-15", "must_rest", std::nullopt, std::nullopt},
                {1, "2026-01-16", "prefer_rest", std::nullopt, std::nullopt},
                {2, "2026-03-01", "time", 600, 700}};
  doc.actual_days.emplace();
  return doc;
}

TEST(CompanyPlans, StaffPairsAndWishesComeFromTheDocument) {
  const Company doc = two_stores();
  auto plans = planning::plans(doc, 2026, 1);
  // Stops here on failure, since the lines below dereference the result.
  ASSERT_TRUE(plans.has_value()) << plans.error();
  ASSERT_EQ(plans->size(), 2u);
  const auto& five = plans->at(5);
  const auto& seven = plans->at(7);
  EXPECT_EQ(five.days.size(), 31u);
  EXPECT_EQ(seven.days, five.days);

  // Rows 10 and 11 become people 1 and 2. Rows 10 and 12 are both person 1, and row 13 has no
  // person, so those two pairs go. Rows 12 and 11 become 1 and 2 again with the other flag, and
  // both entries stay.
  const std::vector<db::StaffPair> pairs = {{1, 2, false}, {1, 2, true}};
  EXPECT_EQ(five.rules.pairs, pairs) << "one person twice, or a row without a person: dropped";
  // The wishes are handed over whole, including the one for March.
  EXPECT_EQ(five.all_wishes, doc.wishes);
  // The roster entry stored for December 31st does not reach the plan.
  EXPECT_TRUE(five.adjacent_assignments.empty());

  // Members appear in document order, even those who cannot work at all. A position is therefore
  // not an id: index 5 is person 7 in store 5, and index 1 is person 3 in store 7.
  EXPECT_EQ(staff_ids(five), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 7}));
  EXPECT_EQ(staff_ids(seven), (std::vector<std::int64_t>{1, 3, 6}));
  // The roles come from the membership of the store in question, so the same person has role 3
  // here and role 4 in the other plan.
  EXPECT_EQ(five.staff[0].staff.role_ids, std::vector<std::int64_t>{3});
  EXPECT_EQ(seven.staff[0].staff.role_ids, std::vector<std::int64_t>{4});
}

TEST(CompanyPlans, AvailabilityFollowsThePersonsConditions) {
  const Company doc = two_stores();
  const auto plans = planning::plans(doc, 2026, 1).value();
  const auto& five = plans.at(5);
  const auto& seven = plans.at(7);

  std::vector<std::size_t> all(31);
  for (std::size_t d = 0; d < 31; ++d) all[d] = d;
  // Takes the days by value, so the full list can be reused for the next expectation.
  auto without = [&](std::vector<std::size_t> days, std::vector<std::size_t> gone) {
    std::erase_if(days, [&](std::size_t d) { return std::ranges::find(gone, d) != gone.end(); });
    return days;
  };
  EXPECT_EQ(free_days(five.staff[0]), without(all, {14})) << "the must-rest day";
  EXPECT_EQ(free_days(seven.staff[0]), without(all, {14})) << "at every store";
  // The 16th is only marked: it is still among the free days checked above.
  EXPECT_TRUE(five.staff[0].prefer_rest_days[15]);
  EXPECT_FALSE(five.staff[0].prefer_rest_days[14]);
  EXPECT_TRUE(free_days(five.staff[2]).empty()) << "conditions not confirmed";
  EXPECT_TRUE(free_days(seven.staff[1]).empty()) << "conditions not confirmed";
  EXPECT_TRUE(free_days(five.staff[3]).empty()) << "on leave";
  EXPECT_EQ(free_days(five.staff[4]).front(), 9u) << "starts on the 10th";
  // The 10th to the 31st, both included, makes 22 days.
  EXPECT_EQ(free_days(five.staff[4]).size(), 22u);
  // January 2026 starts on a Thursday: Sundays are the 4th, 11th, …; Mondays the 5th, 12th, ….
  EXPECT_EQ(free_days(five.staff[5]), without(all, {3, 4, 10, 11, 17, 18, 24, 25}));
  EXPECT_TRUE(five.staff[5].fixed_days[1]) << "Friday the 2nd";
  EXPECT_FALSE(five.staff[5].fixed_days[2]);
  // The only wish with times lies in March, so all 31 entries are empty for each member.
  for (const auto& member : five.staff) {
    EXPECT_EQ(member.time_wishes, std::vector<std::optional<std::vector<std::int64_t>>>(31));
  }
}

TEST(CompanyPlans, AStoreThatCannotBeRebuiltEndsTheCall) {
  Company doc = two_stores();
  // A store without any captured tables.
  doc.stores.push_back({8, "空", {}});
  const auto plans = planning::plans(doc, 2026, 1);
  // One bad store fails the whole call, although the other two could be built.
  ASSERT_FALSE(plans.has_value());
  EXPECT_EQ(plans.error(), storage::tables_missing);

  // A company without stores is no error and gives an empty map.
  EXPECT_TRUE(planning::plans(Company{}, 2026, 1).value().empty());
}

// ---- Day reports ----

// A plan of January 2026 staffed by patterns: on the 5th two people of role 1 on the day
// pattern and one on the evening pattern; staff 1 and 2 hold role 1, staff 3 role 2.
db::plan::PlanInput pattern_plan() {
  auto plan = test_support::open_month(2026, 1);
  plan.patterns = {{1, "日勤", 540, 1020, 60, 1}, {2, "夜", 1020, 1320, 0, 2}};
  // A need is day index, role, pattern, count: two of role 1 on pattern 1 and one of role 1 on
  // pattern 2.
  plan.needs = {{4, 1, 1, 2}, {4, 1, 2, 1}};
  test_support::add_free_staff(plan, 1, {1});
  test_support::add_free_staff(plan, 2, {1});
  test_support::add_free_staff(plan, 3, {2});
  return plan;
}

Company with_duties(std::vector<Duty> duties) {
  Company doc;
  // Numbers the duties from 1 in list order and overwrites whatever ids they had.
  for (std::size_t i = 0; i < duties.size(); ++i) duties[i].id = static_cast<std::int64_t>(i + 1);
  doc.duties = std::move(duties);
  return doc;
}

TEST(CompanyDayReport, PatternDayCountsPeopleAndCoveringDuties) {
  auto plan = pattern_plan();
  // The group wants three people of role 2 on a normal day.
  plan.coverage = {{1, "キッチン", 1, {2}, 3, 0, 0}};
  const Company doc = with_duties({
      duty(1, 1, "2026-01-05", 540, 1020, 60, 750),
      duty(1, 1, "2026-01-05", 1100, 1200),        // the same person again
      duty(2, 1, "2026-01-05", 500, 1100),         // covers the day pattern, not the evening
      duty(9, 1, "2026-01-05", 1020, 1320),        // not a member: no seat, but present
      duty(3, 1, "2026-01-05", 540, 1020),         // role 2: no seat of role 1
      duty(2, 1, "2026-01-04", 1020, 1320),        // the day before
      duty(3, 2, "2026-01-05", 1020, 1320),        // another store
  });
  const auto report = planning::day_report(doc, plan, 1, 4);
  // People 1, 2, 3 and 9 are present; the second duty of person 1 adds nothing, and 9 counts
  // without being a member.
  EXPECT_EQ(report.assigned, 4) << "people, not duties";
  ASSERT_EQ(report.rows.size(), 2u);
  EXPECT_EQ(report.rows[0].pattern_id, 1);
  EXPECT_EQ(report.rows[0].have, 2);
  auto seated = report.rows[0].roles[0].staff_ids;
  // Sorted first, so the test does not depend on the order in which seats are filled.
  std::ranges::sort(seated);
  EXPECT_EQ(seated, (std::vector<std::int64_t>{1, 2}));
  // The evening runs from 1020 to 1320. Person 9 covers it but is not on the staff, and the duty
  // from 1100 to 1200 is too short, so the seat stays empty.
  EXPECT_EQ(report.rows[1].missing, 1);
  EXPECT_EQ(report.need, 3);
  // The rows lack one and the group lacks 3 - 1 = 2. The report takes the larger number, not the
  // sum of 3.
  EXPECT_EQ(report.missing, 2) << "the coverage group lacks two of role 2";

  // Person 3 alone now fills the group, which leaves the empty evening seat.
  plan.coverage[0].normal = 1;
  EXPECT_EQ(planning::day_report(doc, plan, 1, 4).missing, 1) << "the rows' shortage is the larger";
}

TEST(CompanyDayReport, ClosedDayKeepsItsZeros) {
  auto plan = pattern_plan();
  plan.days[4].open = false;
  // Wants two of role 1 while one is present, so a shortfall exists that the report of a closed
  // day leaves out.
  plan.coverage = {{1, "全員", 1, {1}, 2, 0, 0}};
  const Company doc = with_duties({duty(1, 1, "2026-01-05", 540, 1020)});
  const auto report = planning::day_report(doc, plan, 1, 4);
  EXPECT_EQ(report.missing, 0);
  EXPECT_EQ(report.need, 0);
  EXPECT_TRUE(report.rows.empty());
  EXPECT_EQ(report.assigned, 1);
  EXPECT_EQ(planning::coverage_group_missing(doc.duties, plan, 1, 4), 1) << "the count itself still counts";
}

TEST(CompanyDayReport, TimeBandsTakeTheNightBeforeAndEachDutysOwnBreak) {
  auto plan = test_support::open_month(2026, 1);
  test_support::add_free_staff(plan, 1);
  test_support::add_free_staff(plan, 2);
  plan.patterns = {{1, "日勤", 540, 1080, 60, 1}};
  plan.rules.pattern_rules = {{1, 900, "none"}};
  // One person from 0:00 to 6:00 and two from 9:00 to 18:00, with no role asked for.
  const std::vector<db::TimeNeed> bands = {{0, 360, 1, {}}, {540, 1080, 2, {}}};
  // The same bands for all seven weekdays, so the weekday of the day asked about does not matter.
  plan.rules.weekday_needs.assign(7, bands);
  const Company doc = with_duties({
      duty(1, 1, "2026-01-04", 1320, 1560),          // till 02:00 on the 5th
      duty(2, 1, "2026-01-05", 540, 1080, 60, 600),  // break 10:00 to 11:00
  });
  const auto report = planning::day_report(doc, plan, 1, 4);
  ASSERT_TRUE(report.timed);
  EXPECT_EQ(report.assigned, 1) << "the night before does not count";
  std::vector<std::vector<std::int64_t>> rows;
  for (const auto& r : report.rows) rows.push_back({r.start_min, r.end_min, r.have, r.missing});
  // Rows are start, end, have, missing. A band is cut wherever the number present changes. 1560 -
  // 1440 = 120, so the night duty covers the first two hours. Person 2 is away from 600 to 660 by
  // the duty's own break, and nothing is cut at the 900 in the pattern rule.
  const std::vector<std::vector<std::int64_t>> expected = {
      {0, 120, 1, 0}, {120, 360, 0, 1}, {540, 600, 1, 1}, {600, 660, 0, 2}, {660, 1080, 1, 1}};
  EXPECT_EQ(rows, expected);
  // The largest need of a band, not the sum of 1 and 2.
  EXPECT_EQ(report.need, 2);
  // The worst row decides, here the break with nobody present; adding the rows up would give 5.
  EXPECT_EQ(report.missing, 2);
  for (const auto& r : report.rows) EXPECT_FALSE(r.pattern_id.has_value());

  // The prepared reporter answers alike, question after question, and gives its patterns back.
  planning::DayReporter reporter(plan, 1);
  // Pointers into doc.duties, which must stay unchanged while they are used. The reporter takes
  // such a selection as well as the full list.
  std::vector<const Duty*> picked = {&doc.duties[0], &doc.duties[1]};
  EXPECT_EQ(reporter.report(picked, 4), report);
  EXPECT_EQ(reporter.report(doc.duties, 4), report);
  EXPECT_EQ(reporter.plan().patterns, plan.patterns);
  EXPECT_EQ(reporter.plan().rules.pattern_rules, plan.rules.pattern_rules);
  // Another day after several questions must match a fresh report, so nothing may be left over
  // from the earlier answers.
  EXPECT_EQ(reporter.report(picked, 3), planning::day_report(doc, plan, 1, 3));
}

TEST(CompanyCoverageGroups, CountWhoIsThereWithAFittingRole) {
  auto plan = pattern_plan();
  // Makes the second of a group's counts apply instead of the first.
  plan.days[4].kind = "busy";
  // On a busy day the groups want 2 and 1, together 3. The normal counts of 9 and 0 would give a
  // clearly different total.
  plan.coverage = {{1, "ホール", 1, {1, 5}, 9, 2, 0}, {2, "キッチン", 2, {2}, 0, 1, 0}};
  struct Case {
    const char* what;
    std::vector<Duty> duties;
    std::int64_t missing;
  };
  // With person 1 alone the first group lacks one and the second lacks one, which makes 2. Person
  // 3 alone fills the second group and leaves the first lacking two, again 2. Being there for any
  // part of the day is enough.
  const Case cases[] = {
      {"nobody", {}, 3},
      {"one of two, by the busy count", {duty(1, 1, "2026-01-05", 540, 600)}, 2},
      {"one person with two duties", {duty(1, 1, "2026-01-05", 540, 600), duty(1, 1, "2026-01-05", 700, 800)}, 2},
      {"a role outside the group adds nothing", {duty(3, 1, "2026-01-05", 540, 600)}, 2},
      {"everybody", {duty(1, 1, "2026-01-05", 0, 60), duty(2, 1, "2026-01-05", 0, 60), duty(3, 1, "2026-01-05", 0, 60)},
       0},
      {"another day or store", {duty(1, 1, "2026-01-04", 540, 600), duty(2, 2, "2026-01-05", 540, 600)}, 3},
      {"not a member", {duty(8, 1, "2026-01-05", 540, 600)}, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(planning::coverage_group_missing(c.duties, plan, 1, 4), c.missing) << c.what;
  plan.staff.clear();
  // The duties are those of the case where everybody is present, but without staff records nobody
  // has a role to count.
  EXPECT_EQ(planning::coverage_group_missing(cases[4].duties, plan, 1, 4), 3) << "no staff: every need";
}

TEST(CompanySummary, MonthTotalsPerPersonInDocumentOrder) {
  // The night duty of December 31st ends at 1800, or 6:00 on January 1st, yet belongs to December
  // by its date. February 1st is outside as well.
  Company doc = with_duties({
      duty(1, 2, "2026-01-31", 540, 600), duty(1, 2, "2026-01-31", 700, 800, 30, 710),
      duty(1, 1, "2026-01-05", 540, 1020, 60, 750), duty(1, 1, "2025-12-31", 1320, 1800),
      duty(1, 1, "2026-02-01", 540, 600), duty(2, 1, "2026-01-02", 540, 600),
  });
  // Index 2 is the duty of person 1 on January 5th.
  doc.duties[2].early = true;
  // The first membership is the home store: 1 for person 1 and 2 for person 2. Duties in the other
  // store count as help.
  doc.people = {person(3, {{1, {}}}), person(1, {{1, {}}, {2, {}}}), person(2, {{2, {}}, {1, {}}})};
  const auto lines = planning::summary(doc, 2026, 1);
  // Fields are person, minutes, early, days, help. Person 1 has 60, then 100 - 30 = 70, then 480 -
  // 60 = 420, in total 550. The two duties on the 31st are one day but two helps. Person 3 has no
  // duties and still gets a line of zeros.
  const std::vector<planning::PersonSummary> expected = {
      {3, 0, 0, 0, 0}, {1, 60 + 70 + 420, 1, 2, 2}, {2, 60, 0, 1, 1}};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(util::json::write_text(lines[1]),
            R"({"personId":1,"minutes":550,"earlyCount":1,"days":2,"helpCount":2})");
}

TEST(CompanyCoverage, EveryStoreEveryDayAscending) {
  auto plan = pattern_plan();
  planning::Plans plans;
  // Store 2 goes in first, while the result is expected by ascending store id.
  plans.emplace(2, plan);
  plans.emplace(1, plan);
  // One duty per store on the same day, by different people, so a mix-up between the stores would
  // show in the seats.
  const Company doc = with_duties({duty(1, 1, "2026-01-05", 540, 1020), duty(2, 2, "2026-01-05", 540, 1020)});
  const auto all = planning::coverage(doc, plans);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].store_id, 1);
  EXPECT_EQ(all[1].store_id, 2);
  for (const auto& store : all) {
    ASSERT_EQ(store.days.size(), 31u);
    for (std::size_t d = 0; d < 31; ++d) {
      // The overview of a month must agree with the single day report for each store and day,
      // including days without needs.
      EXPECT_EQ(store.days[d], planning::day_report(doc, plans.at(store.store_id), store.store_id, d));
    }
  }
  EXPECT_EQ(all[0].days[4].assigned, 1);
  // Both plans list the same staff, so only the store of the duty decides who is seated here.
  EXPECT_EQ(all[0].days[4].rows[0].roles[0].staff_ids, std::vector<std::int64_t>{1});
  EXPECT_EQ(all[1].days[4].rows[0].roles[0].staff_ids, std::vector<std::int64_t>{2});
}

}  // namespace company_planning_plans_test
