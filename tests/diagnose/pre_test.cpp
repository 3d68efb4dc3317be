/*
 * Runs diagnose::pre::diagnose on months that have needs and staff but no roster yet, and compares
 * the findings as lines of text in exact order. Tests start from march, add people with
 * add_free_staff and take away what a case forbids, add needs, and let run and describe flatten
 * the result. Where a finding here compares people with a need, count is how many are available
 * and count2 how many are asked for. The last two tests go through the diagnose_before command
 * against a stored month instead of a plan built by hand.
 */
#include "diagnose/pre.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/plan.hpp"
#include "db/staff.hpp"
#include "db/wishes.hpp"
#include "lib/guards.hpp"
#include "test_support/app_fixture.hpp"
#include "test_support/plan_fixture.hpp"

namespace diagnose_pre_test {

using db::plan::PlanInput;
using db::plan::PlanStaff;
using diagnose::Finding;
using test_support::add_free_staff;

// March 2026: 31 days, the 1st a Sunday, every day open and "normal". Roles 1 and 2, patterns
// 10 (9:00–17:00) and 11 (17:00–22:00); no staff, no needs, no coverage groups.
PlanInput march() {
  PlanInput plan = test_support::open_month(2026, 3);
  plan.roles = {db::Role{1, "レジ", 1, true}, db::Role{2, "調理", 2, true}};
  plan.patterns = {db::conditions::Pattern{10, "早番", 540, 1020, 60, 1},
                   db::conditions::Pattern{11, "遅番", 1020, 1320, 0, 2}};
  return plan;
}

// The parameters follow the field order of PlanNeed. The day is an index from 0 and is not
// checked, and the pattern need not be in the plan, which several tests use.
void add_need(PlanInput& plan, std::uint32_t day, std::int64_t role, std::int64_t pattern, std::int64_t count) {
  plan.needs.push_back(db::plan::PlanNeed{day, role, pattern, count});
}

// One finding on one line, with only the fields it fills; the date must match the day.
std::string describe(const PlanInput& plan, const Finding& f) {
  std::string out = f.kind + "/" + f.severity;
  const auto put = [&out](std::string_view name, const std::optional<std::int64_t>& v) {
    if (v) out += " " + std::string(name) + "=" + std::to_string(*v);
  };
  if (f.day) {
    out += " day=" + std::to_string(*f.day);
    // Day and date have to come together and agree, so expected lines print the day alone and a
    // wrong date still fails. Without a day the date must be absent too.
    EXPECT_EQ(f.date, plan.days.at(*f.day).date) << out;
  } else {
    EXPECT_FALSE(f.date.has_value()) << out;
  }
  put("staff", f.staff_id);
  put("role", f.role_id);
  put("pattern", f.pattern_id);
  put("group", f.group_id);
  put("count", f.count);
  put("count2", f.count2);
  // These fields have no use in a finding made before the roster exists; one that is filled fails
  // here, since the line would not show it.
  EXPECT_FALSE(f.from_min || f.to_min || f.other_staff_id || f.months) << out;
  return out;
}

std::vector<std::string> run(const PlanInput& plan, std::string_view only_kind = {}) {
  std::vector<std::string> out;
  for (const Finding& f : diagnose::pre::diagnose(plan)) {
    // An empty only_kind keeps the whole list, which is how tests check that nothing else is
    // reported.
    if (only_kind.empty() || f.kind == only_kind) out.push_back(describe(plan, f));
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(DiagnosePre, AMonthWithNothingAskedAndEveryoneFreeHasNothingToSay) {
  PlanInput plan = march();
  add_free_staff(plan, 1);
  EXPECT_TRUE(diagnose::pre::diagnose(plan).empty());
  EXPECT_TRUE(diagnose::pre::diagnose(PlanInput{}).empty());
}

TEST(DiagnosePre, StaffWhoCannotWorkAtAll) {
  struct Case {
    std::optional<std::string> started_on;
    std::int64_t weekdays;
    std::string_view kind;
  };
  // The reasons are tried in a fixed order and only the first is given: starting after the month,
  // then having no weekday, then having no free day. That is why a late starter with weekdays 0 is
  // still not_started_yet, and weekdays 62, being neither empty nor full, gives no_day_at_all.
  const std::vector<Case> cases = {
      {"2026-04-01", 0, "not_started_yet"},  // after the month, whatever his weekdays
      {"2026-04-01", 127, "not_started_yet"}, {"2026-04", 127, "not_started_yet"},  // compared as text: "2026-03-31"
                                                                                    // sorts first
      {"2026-03-31", 127, "no_day_at_all"},  // starting on the last day is inside the month
      {"2026-03-15", 127, "no_day_at_all"},   {"2026-03-15", 0, "no_weekday"},       {std::nullopt, 0, "no_weekday"},
      {std::nullopt, 62, "no_day_at_all"},    {"2026-03-31 ", 0, "not_started_yet"},  // a text's prefix sorts before it
  };
  for (const Case& c : cases) {
    PlanInput plan = march();
    add_free_staff(plan, 1);  // free every day: never reported
    PlanStaff& idle = add_free_staff(plan, 7);
    // The empty list of free days is what gets him reported at all; the start date and the
    // weekdays merely decide which reason is named. They are set separately because the diagnosis
    // does not derive one from the other.
    idle.available_days.assign(plan.days.size(), false);
    idle.staff.started_on = c.started_on;
    idle.staff.available_weekdays = c.weekdays;
    EXPECT_EQ(run(plan), Lines{std::string(c.kind) + "/notice staff=7"})
        << c.started_on.value_or("-") << " " << c.weekdays;
  }

  // One day is enough to be spared.
  PlanInput plan = march();
  add_free_staff(plan, 7).available_days.assign(plan.days.size(), false);
  // Index 30 is the 31st, so a single free day at the very end is found too.
  plan.staff.back().available_days[30] = true;
  EXPECT_EQ(run(plan), Lines{});
}

TEST(DiagnosePre, AMonthWithoutAnOpenDayLooksOnlyForGroupsWithNobody) {
  PlanInput plan = march();
  for (auto& day : plan.days) day.open = false;
  // This member would be reported as no_weekday in a month with open days. He also still counts as
  // somebody for group 1, because that check asks who has the role and not who is free.
  add_free_staff(plan, 1, {1}).available_days.assign(plan.days.size(), false);
  plan.staff.back().staff.available_weekdays = 0;
  // Group 2 asks for one person on normal days and none on the others, and nobody has role 2.
  // count2 is the largest of its three figures.
  plan.coverage = {db::CoverageGroup{1, "レジ", 1, {1}, 1, 1, 1}, db::CoverageGroup{2, "調理", 2, {2}, 1, 0, 0}};
  EXPECT_EQ(run(plan), Lines{"coverage_no_one/blocking group=2 count2=1"});
}

TEST(DiagnosePre, TooFewPeopleForARoleOnADay) {
  PlanInput plan = march();
  add_free_staff(plan, 1, {1});
  add_free_staff(plan, 2, {1, 2}).available_days[2] = false;
  add_free_staff(plan, 3, {2});
  // Day 2: role 1 needs two over both patterns, and only staff member 1 is free with it.
  add_need(plan, 2, 1, 10, 1);
  // One person could fill either pattern alone. Only the sum over the day's patterns, 1 + 1, shows
  // that two are needed.
  add_need(plan, 2, 1, 11, 1);
  // Day 3: two with role 1 are free for two.
  add_need(plan, 3, 1, 10, 2);
  // Day 4: role 2 needs three over two patterns; two people have it.
  add_need(plan, 4, 2, 10, 2);
  add_need(plan, 4, 2, 11, 1);
  EXPECT_EQ(run(plan, "no_candidate_day_role"), (Lines{
                                                    "no_candidate_day_role/blocking day=2 role=1 count=1 count2=2",
                                                    "no_candidate_day_role/blocking day=4 role=2 count=2 count2=3",
                                                }));

  // A closed day is not looked at, even with needs on it.
  plan.days[2].open = false;
  // Both days that raised a finding are closed now, so the same plan must give an empty list.
  plan.days[4].open = false;
  EXPECT_EQ(run(plan, "no_candidate_day_role"), Lines{});
}

TEST(DiagnosePre, TooFewPeopleWhoCanTakeAPattern) {
  // One need of role 1 on the early pattern (540–1020) of day 4, the 5th; the one staff
  // member with role 1 is changed by each case.
  struct Case {
    std::string_view what;
    // Captureless lambdas convert to this plain function pointer. A case can change the member
    // through the reference or the whole plan, as the must-rest wishes do.
    void (*change)(PlanInput&, PlanStaff&);
    bool short_of_people;
  };
  const std::vector<Case> cases = {
      {"free", [](PlanInput&, PlanStaff&) {}, false},
      {"not available that day", [](PlanInput&, PlanStaff& s) { s.available_days[4] = false; }, true},
      {"without the role", [](PlanInput&, PlanStaff& s) { s.staff.role_ids = {2}; }, true},
      {"from 10:00 only", [](PlanInput&, PlanStaff& s) { s.staff.available_from = 600; }, true},
      {"until 16:00 only", [](PlanInput&, PlanStaff& s) { s.staff.available_to = 960; }, true},
      {"from 9:00 to 17:00",
       [](PlanInput&, PlanStaff& s) {
         // Hours equal to the pattern's own 540 to 1020 are enough: the limits are inclusive at
         // both ends.
         s.staff.available_from = 540;
         s.staff.available_to = 1020;
       },
       false},
      {"must rest that day",
       [](PlanInput& p, PlanStaff& s) {
         // The free day stays set in available_days, so the wish alone has to take him off the
         // list. The 5th is index 4, the day of the need.
         p.all_wishes.push_back(db::DayWish{s.staff.id, "2026-03-05", "must_rest", std::nullopt, std::nullopt});
       },
       true},
      {"must rest another day",
       [](PlanInput& p, PlanStaff& s) {
         p.all_wishes.push_back(db::DayWish{s.staff.id, "2026-03-06", "must_rest", std::nullopt, std::nullopt});
       },
       false},
      {"wishes 8:00–18:00",
       [](PlanInput&, PlanStaff& s) {
         // A time wish has to contain the whole pattern. 480–1080 contains 540–1020, while in the
         // cases below a wish that starts at 600 or ends at 960 cuts into it.
         s.time_wishes[4] = std::vector<std::int64_t>{480, 1080};
       },
       false},
      {"wishes exactly 9:00–17:00",
       [](PlanInput&, PlanStaff& s) {
         s.time_wishes[4] = std::vector<std::int64_t>{540, 1020};
       },
       false},
      {"wishes 10:00–17:00",
       [](PlanInput&, PlanStaff& s) {
         s.time_wishes[4] = std::vector<std::int64_t>{600, 1020};
       },
       true},
      {"wishes 9:00–16:00",
       [](PlanInput&, PlanStaff& s) {
         s.time_wishes[4] = std::vector<std::int64_t>{540, 960};
       },
       true},
      {"wishes 10:00–17:00 on another day",
       [](PlanInput&, PlanStaff& s) {
         s.time_wishes[5] = std::vector<std::int64_t>{600, 1020};
       },
       false},
  };
  for (const Case& c : cases) {
    PlanInput plan = march();
    add_need(plan, 4, 1, 10, 1);
    PlanStaff& member = add_free_staff(plan, 1, {1});
    // The change runs after the member is added because the wish cases read his id.
    c.change(plan, member);
    const Lines expected =
        c.short_of_people ? Lines{"no_candidate_pattern/blocking day=4 role=1 pattern=10 count=0 count2=1"} : Lines{};
    EXPECT_EQ(run(plan, "no_candidate_pattern"), expected) << c.what;
  }
}

TEST(DiagnosePre, PatternShortagesAreCountedPerNeedInTheNeedsOrder) {
  PlanInput plan = march();
  add_free_staff(plan, 1, {1}).staff.available_to = 1020;  // early duties only
  add_free_staff(plan, 2, {1});
  add_free_staff(plan, 3, {2});
  add_need(plan, 6, 1, 11, 2);  // only staff member 2 can stay late
  // The same two people are counted for this need as for the late one. Needs are looked at one at
  // a time here, so that four duties for two people are too many for the day is not this check's
  // concern.
  add_need(plan, 6, 1, 10, 2);  // both can come early
  add_need(plan, 1, 2, 10, 2);  // one cook for two
  EXPECT_EQ(run(plan, "no_candidate_pattern"),
            (Lines{
                "no_candidate_pattern/blocking day=6 role=1 pattern=11 count=1 count2=2",
                "no_candidate_pattern/blocking day=1 role=2 pattern=10 count=1 count2=2",
            }));
}

TEST(DiagnosePre, ANeedOnAPatternThatIsGoneCountsEverywhereButInThePatternPass) {
  PlanInput plan = march();
  add_free_staff(plan, 1, {1}).staff.desired_days = 2;
  // Pattern 99 is not among the plan's patterns, so there are no times to test anyone against. The
  // need of 3 still enters the sums for the day, the month and the role.
  add_need(plan, 0, 1, 99, 3);
  EXPECT_EQ(run(plan), (Lines{
                           "no_candidate_day_role/blocking day=0 role=1 count=1 count2=3",
                           "capacity_short/blocking count=2 count2=3",
                           "role_capacity_short/blocking role=1 count=2 count2=3",
                       }));
}

TEST(DiagnosePre, TheMonthsCapacity) {
  struct Case {
    std::int64_t total;                                // put on the 1st as one need of role 1
    std::vector<std::optional<std::int64_t>> desired;  // one staff member each
    Lines expected;
  };
  // A shortage is reported from the first missing day, 79 against 80, while an excess has a
  // margin. In these cases the margin equals the desired total divided by 8 and rounded down: 92 /
  // 8 gives 11 and 92 > 91, but 8 / 8 gives 1 and 8 > 8 fails. Members without a figure are left
  // out of the sum, and a sum of 0 is not compared, even against 80.
  const std::vector<Case> cases = {
      {80, {40, 40}, {}},
      {80, {40, 39}, {"capacity_short/blocking count=79 count2=80"}},
      {80, {50, 42, std::nullopt}, {"capacity_excess/notice count=92 count2=80"}},  // 92 > 80 + 11
      {80, {91}, {}},                                                               // 91 > 80 + 11 is false
      {0, {20}, {"capacity_excess/notice count=20 count2=0"}},                      // 20 > 0 + 2
      {80, {std::nullopt, std::nullopt}, {}},                                       // nobody says: nothing to compare
      {80, {0}, {}},
      {7, {8}, {}},  // 8 > 7 + 1 is false
      {7, {9}, {"capacity_excess/notice count=9 count2=7"}},
  };
  for (const Case& c : cases) {
    PlanInput plan = march();
    // A total of 0 is tested as a month without needs, not as a need for nobody.
    if (c.total > 0) add_need(plan, 0, 1, 99, c.total);
    std::int64_t id = 1;
    for (const auto& days : c.desired) add_free_staff(plan, id++, {1}).staff.desired_days = days;
    Lines got = run(plan, "capacity_short");
    for (auto& line : run(plan, "capacity_excess")) got.push_back(line);
    EXPECT_EQ(got, c.expected) << c.total;
  }
}

TEST(DiagnosePre, TheNeedOfAClosedDayDoesNotCountTowardsTheMonth) {
  PlanInput plan = march();
  add_free_staff(plan, 1, {1}).staff.desired_days = 3;
  add_need(plan, 0, 1, 10, 1);
  add_need(plan, 1, 1, 10, 10);
  plan.days[1].open = false;
  // Three desired days against the single open need are an excess. Adding the closed day's 10
  // would make 3 against 11, and the excess would disappear.
  EXPECT_EQ(run(plan, "capacity_excess"), Lines{"capacity_excess/notice count=3 count2=1"});
}

TEST(DiagnosePre, TimeBandsOnAnyDayLeaveOutTheCapacityComparisons) {
  // Takes the step that adds the bands as a generic parameter, since each lambda has its own type.
  // The rest of the plan is the same in each call, so a difference in the result can only come
  // from the bands.
  const auto diagnosed = [](auto with_bands) {
    PlanInput plan = march();
    add_free_staff(plan, 1, {1}).staff.desired_days = 20;
    add_free_staff(plan, 2, {1}).staff.desired_days = 0;
    add_need(plan, 0, 1, 99, 30);  // role 1: 20 desired days for 30
    add_need(plan, 0, 2, 10, 1);   // role 2: nobody has it
    with_bands(plan);
    return run(plan);
  };
  const Lines untimed = diagnosed([](PlanInput&) {});
  EXPECT_EQ(untimed, (Lines{
                         "no_candidate_day_role/blocking day=0 role=1 count=2 count2=30",
                         "no_candidate_day_role/blocking day=0 role=2 count=0 count2=1",
                         "no_candidate_pattern/blocking day=0 role=2 pattern=10 count=0 count2=1",
                         "capacity_short/blocking count=20 count2=31",
                         "role_capacity_short/blocking role=1 count=20 count2=30",
                         "no_one_for_role/blocking role=2 count2=1",
                     }));

  const db::TimeNeed band{600, 900, 1, {}};
  // The two capacity findings are gone and the other four stay: whether anyone is free for a duty,
  // or has the role at all, does not depend on how the need is counted. The bands raise no finding
  // of their own.
  const Lines timed = {
      "no_candidate_day_role/blocking day=0 role=1 count=2 count2=30",
      "no_candidate_day_role/blocking day=0 role=2 count=0 count2=1",
      "no_candidate_pattern/blocking day=0 role=2 pattern=10 count=0 count2=1",
      "no_one_for_role/blocking role=2 count2=1",
  };
  // A dated entry on a closed day is enough, and so is one without bands.
  EXPECT_EQ(diagnosed([&](PlanInput& p) {
              p.days[20].open = false;
              p.rules.date_needs.push_back(db::DateNeeds{"2026-03-21", std::nullopt, std::nullopt, {band}});
            }),
            timed);
  EXPECT_EQ(diagnosed([](PlanInput& p) {
              p.rules.date_needs.push_back(db::DateNeeds{"2026-03-09", std::nullopt, std::nullopt, {}});
            }),
            timed);
  // A weekday entry (Tuesday) is too; seven weekdays without an entry are not.
  EXPECT_EQ(diagnosed([&](PlanInput& p) {
              p.rules.weekday_needs.assign(7, std::nullopt);
              // Index 2 is Tuesday, so the week is counted from Sunday as 0. The vector has seven
              // places, and an empty optional means that the weekday has no entry.
              p.rules.weekday_needs[2] = std::vector<db::TimeNeed>{band};
            }),
            timed);
  EXPECT_EQ(diagnosed([](PlanInput& p) { p.rules.weekday_needs.assign(7, std::nullopt); }), untimed);
  // A dated entry of another month says nothing about this one.
  EXPECT_EQ(diagnosed([&](PlanInput& p) {
              p.rules.date_needs.push_back(db::DateNeeds{"2026-04-01", std::nullopt, std::nullopt, {band}});
            }),
            untimed);
}

TEST(DiagnosePre, Roles) {
  PlanInput plan = march();
  plan.roles.push_back(db::Role{3, "洗い場", 3, false});
  add_free_staff(plan, 1, {1}).staff.desired_days = 4;
  add_free_staff(plan, 2, {1, 2}).staff.desired_days = 2;
  // Counting his 30 days for role 1 would give 36 against 10 and hide that role's shortage.
  add_free_staff(plan, 3, {2}).staff.desired_days = 30;  // not counted for role 1
  add_free_staff(plan, 4, {1});                          // no desired days: not counted
  for (std::uint32_t day = 0; day < 10; ++day) add_need(plan, day, 1, 10, 1);
  // The role's needs on two days and two patterns add up to the count2=2 expected below.
  add_need(plan, 3, 3, 11, 1);
  add_need(plan, 4, 3, 10, 1);
  // Role 1: 6 desired days for 10; role 2: no need; role 3: nobody, so no comparison either.
  Lines got = run(plan, "role_capacity_short");
  for (auto& line : run(plan, "no_one_for_role")) got.push_back(line);
  EXPECT_EQ(got, (Lines{"role_capacity_short/blocking role=1 count=6 count2=10",
                        "no_one_for_role/blocking role=3 count2=2"}));

  // Without any need the roles are not looked at, though role 3 still has nobody.
  plan.needs.clear();
  // The desired days are 4 + 2 + 30 = 36, member 4 having given none. With nothing needed, the
  // comparison for the month still runs and finds an excess.
  EXPECT_EQ(run(plan), Lines{"capacity_excess/notice count=36 count2=0"});
}

TEST(DiagnosePre, CoverageGroups) {
  PlanInput plan = march();
  plan.days[0].kind = "busy";
  plan.days[1].kind = "quiet";
  plan.days[2].kind = "normal";
  plan.days[3].kind = "special";  // anything else counts as normal
  plan.days[4].kind = "busy";
  plan.days[4].open = false;
  add_free_staff(plan, 1, {1}).available_days[2] = false;
  add_free_staff(plan, 2, {2}).available_days[3] = false;
  // Member 3 is free on the first four days only. He has both roles of group 5 and must count as
  // one person in it: on day 0 the three members give count=3.
  add_free_staff(plan, 3, {1, 2}).available_days.assign(plan.days.size(), false);
  plan.staff.back().available_days[0] = true;
  plan.staff.back().available_days[1] = true;
  plan.staff.back().available_days[2] = true;
  plan.staff.back().available_days[3] = true;
  // Closing the rest of the month keeps the expected list to the four days set up above.
  for (std::size_t d = 5; d < plan.days.size(); ++d) plan.days[d].open = false;
  // Findings are grouped by coverage group and then by day, which is why day 1 comes last. On day
  // 2 member 2 and member 3 are free, two of the three asked for; on day 3 it is members 1 and 3.
  // A group with nobody gives one finding for the month instead of one per day.
  plan.coverage = {
      db::CoverageGroup{5, "全員", 1, {1, 2}, 3, 4, 2},  // normal 3, busy 4, quiet 2
      db::CoverageGroup{6, "洗い場", 2, {9}, 0, 2, 1},   // nobody: one finding with the largest count
      db::CoverageGroup{7, "空", 3, {9}, 0, 0, 0},       // nobody, but nothing asked
      db::CoverageGroup{8, "レジ", 4, {1}, 0, 0, 3},     // quiet days only
  };
  EXPECT_EQ(run(plan), (Lines{
                           "coverage_no_candidate/blocking day=0 group=5 count=3 count2=4",
                           "coverage_no_candidate/blocking day=2 group=5 count=2 count2=3",
                           "coverage_no_candidate/blocking day=3 group=5 count=2 count2=3",
                           "coverage_no_one/blocking group=6 count2=2",
                           "coverage_no_candidate/blocking day=1 group=8 count=2 count2=3",
                       }));
}

TEST(DiagnosePre, FindingsComeInTheOrderOfThePassesAndOfTheInputsLists) {
  PlanInput plan = march();
  // The roles are listed as 2, 1, 4, so findings sorted by id would differ from those in the
  // plan's own order.
  plan.roles = {db::Role{2, "調理", 1, true}, db::Role{1, "レジ", 2, true}, db::Role{4, "配達", 3, true}};
  PlanStaff& idle = add_free_staff(plan, 9, {1});
  // The idle member is changed through the reference before the next one is added, so nothing
  // depends on the list keeping its elements in place.
  idle.available_days.assign(plan.days.size(), false);
  idle.staff.available_weekdays = 0;
  add_free_staff(plan, 1, {1}).staff.desired_days = 1;
  add_free_staff(plan, 2, {2}).staff.desired_days = 1;
  // The needs of day 5 come before those of day 2. The check per day and role must put day 2
  // first, while the check per need must keep this order, so the two orders can be told apart.
  add_need(plan, 5, 1, 10, 2);
  add_need(plan, 5, 2, 10, 2);
  add_need(plan, 2, 1, 11, 2);
  add_need(plan, 2, 4, 11, 1);
  plan.coverage = {db::CoverageGroup{3, "配達", 1, {4}, 1, 1, 1}, db::CoverageGroup{1, "全員", 2, {1, 2}, 3, 3, 3}};
  plan.days[1].open = false;
  // Days 0, 2, 3 and 5 stay open. These are the four days on which group 1 has two free people for
  // three places.
  for (std::size_t d = 4; d < plan.days.size(); ++d) plan.days[d].open = d == 5;
  EXPECT_EQ(run(plan), (Lines{
                           "no_weekday/notice staff=9",
                           // days in order, and within a day the roles in the plan's order
                           "no_candidate_day_role/blocking day=2 role=1 count=1 count2=2",
                           "no_candidate_day_role/blocking day=2 role=4 count=0 count2=1",
                           "no_candidate_day_role/blocking day=5 role=2 count=1 count2=2",
                           "no_candidate_day_role/blocking day=5 role=1 count=1 count2=2",
                           // the needs in their own order
                           "no_candidate_pattern/blocking day=5 role=1 pattern=10 count=1 count2=2",
                           "no_candidate_pattern/blocking day=5 role=2 pattern=10 count=1 count2=2",
                           "no_candidate_pattern/blocking day=2 role=1 pattern=11 count=1 count2=2",
                           "no_candidate_pattern/blocking day=2 role=4 pattern=11 count=0 count2=1",
                           "capacity_short/blocking count=2 count2=7",
                           "role_capacity_short/blocking role=2 count=1 count2=2",
                           "role_capacity_short/blocking role=1 count=1 count2=4",
                           "no_one_for_role/blocking role=4 count2=1",
                           "coverage_no_one/blocking group=3 count2=1",
                           "coverage_no_candidate/blocking day=0 group=1 count=2 count2=3",
                           "coverage_no_candidate/blocking day=2 group=1 count=2 count2=3",
                           "coverage_no_candidate/blocking day=3 group=1 count=2 count2=3",
                           "coverage_no_candidate/blocking day=5 group=1 count=2 count2=3",
                       }));
}

// Through the dispatcher, as the make dialog asks.

TEST(DiagnoseBeforeCommand, RefusesMonthsOutsideTheGuard) {
  test_support::AppFixture f;
  const std::string refused(lib::month_refused);
  // The first two pairs have a year out of range, the other two a month; the same refusal text
  // answers both.
  for (const char* args : {R"({"year":1999,"month":12})", R"({"year":2101,"month":1})", R"({"year":2026,"month":0})",
                           R"({"year":2026,"month":13})"}) {
    EXPECT_EQ(f.text("diagnose_before", args), refused) << args;
  }
}

TEST(DiagnoseBeforeCommand, AnswersTheFindingsOfTheStoredMonth) {
  test_support::AppFixture f;
  // A newcomer who starts after October, with role 3 only; company mode does not stop a reading.
  ASSERT_EQ(f.text("save_staff",
                   R"({"input":{"name":"新人","employment":"part_time","status":"active","startedOn":"2026-11-01",)"
                   R"("availableWeekdays":127,"fixedWeekdays":0,"roleIds":[3]}})"),
            "1");
  {
    // The inner block gives the lock back before the command is called, as the command reads the
    // same database.
    auto lock = f.shared.db->lock();
    ASSERT_TRUE(lock.conn().exec("INSERT INTO company_state (id, revision, body) VALUES (1, 1, '{}')").has_value());
  }
  const auto answer = f.call("diagnose_before", R"({"year":2026,"month":10})");
  ASSERT_TRUE(answer.ok) << answer.value;
  ASSERT_TRUE(answer.value.is_array());
  // An empty answer would let the loop below pass without checking anything and leave front()
  // without an element.
  ASSERT_FALSE(answer.value.empty());

  const std::vector<std::string> keys = {"fromMin", "toMin",   "otherStaffId", "severity", "kind",  "day",    "date",
                                         "roleId",  "staffId", "patternId",    "groupId",  "count", "count2", "months"};
  for (const auto& finding : answer.value) {
    std::vector<std::string> got;
    // The keys are collected in the order they are met, so the comparison checks their order as
    // well as their presence, as in the tests of Finding itself.
    for (const auto& [key, value] : finding.items()) got.push_back(key);
    EXPECT_EQ(got, keys) << finding;
  }
  // The check of the staff comes first, so the newcomer leads the answer. He starts on 1 November,
  // after the month asked about.
  EXPECT_EQ(util::json::dump(answer.value.front()),
            R"({"fromMin":null,"toMin":null,"otherStaffId":null,"severity":"notice","kind":"not_started_yet",)"
            R"("day":null,"date":null,"roleId":null,"staffId":1,"patternId":null,"groupId":null,)"
            R"("count":null,"count2":null,"months":null})");

  // The answer is the diagnosis of the month's planning input, unchanged.
  auto lock = f.shared.db->lock();
  const auto plan = db::plan::build(lock.conn(), 2026, 10);
  ASSERT_TRUE(plan.has_value()) << plan.error();
  // Building the plan again from the same stored data and diagnosing it directly must give the
  // same JSON, so the command may not filter, sort or add anything.
  EXPECT_EQ(answer.value, util::json::write(diagnose::pre::diagnose(*plan)));
}

}  // namespace diagnose_pre_test
