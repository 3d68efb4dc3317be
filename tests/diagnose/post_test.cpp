/*
 * Runs diagnose::post::diagnose on small hand-built months and compares the findings, flattened to
 * one line of text apiece, with expected lists in exact order. A test starts from march or
 * month_of, adds staff, rules and needs to the plan, builds a roster with on_pattern, custom, rest
 * or early, and hands both to run, which can filter by kind. The plan has to be complete before
 * run reads it, and the tables of cases build a fresh plan per case so that nothing carries over.
 * In the findings about unfilled bands, seats and coverage groups, count is the number missing and
 * count2 the number asked for.
 */
#include "diagnose/post.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/dates.hpp"
#include "db/plan.hpp"
#include "db/scheduling.hpp"
#include "db/shift.hpp"
#include "db/staff.hpp"
#include "db/wishes.hpp"
#include "test_support/plan_fixture.hpp"

namespace diagnose_post_test {

using db::Assignment;
using db::plan::PlanInput;
using db::plan::PlanStaff;
using diagnose::Finding;
using Lines = std::vector<std::string>;
using test_support::add_free_staff;

// A month with every day open and "normal". Roles 1 and 2; patterns 10 (9:00–17:00, an hour's
// break), 11 (17:00–22:00) and 12 (22:00–05:00 of the next day). No staff, needs or groups.
// March 2026 begins on a Sunday.
PlanInput month_of(std::int32_t year, std::uint32_t month) {
  PlanInput plan = test_support::open_month(year, month);
  plan.roles = {db::Role{1, "レジ", 1, true}, db::Role{2, "調理", 2, true}};
  // Times are minutes from midnight of the duty's own date, so the night pattern's end of 1740 is
  // 1440 + 300, 05:00 on the next day. Pattern 10 pays 1020 - 540 - 60 = 420 minutes; the test of
  // hours relies on those seven hours, so changing its times or break shifts the expected sums
  // there.
  plan.patterns = {db::conditions::Pattern{10, "早番", 540, 1020, 60, 1},
                   db::conditions::Pattern{11, "遅番", 1020, 1320, 0, 2},
                   db::conditions::Pattern{12, "夜勤", 1320, 1740, 0, 3}};
  return plan;
}

PlanInput march() { return month_of(2026, 3); }

Assignment on_pattern(std::int64_t staff, std::string date, std::int64_t pattern) {
  return Assignment{staff, std::move(date), "pattern", pattern, std::nullopt, std::nullopt, std::nullopt, false};
}

// The break stays absent unless a test passes one, so the paid time of such a duty is simply its
// end minus its start.
Assignment custom(std::int64_t staff, std::string date, std::int64_t from, std::int64_t to,
                  std::optional<std::int64_t> rest = std::nullopt) {
  return Assignment{staff, std::move(date), "custom", std::nullopt, from, to, rest, false};
}

Assignment rest(std::int64_t staff, std::string date) {
  return Assignment{staff, std::move(date), "rest", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false};
}

// Indexes start at 0, so day(plan, 2) is the 3rd. An index past the month's end throws from at()
// instead of yielding a wrong date.
std::string day(const PlanInput& plan, std::size_t d) { return plan.days.at(d).date; }

// One finding on one line, with only the fields it fills.
std::string describe(const Finding& f) {
  std::string out = f.kind + "/" + f.severity;
  // The presence of the optional decides, not its value, so a figure of 0 is still printed. The
  // parameter is generic because the fields passed in need not hold the same integer type.
  const auto put = [&out](std::string_view name, const auto& v) {
    if (v) out += " " + std::string(name) + "=" + std::to_string(*v);
  };
  put("day", f.day);
  if (f.date) out += " date=" + *f.date;
  put("staff", f.staff_id);
  put("other", f.other_staff_id);
  put("role", f.role_id);
  put("pattern", f.pattern_id);
  put("group", f.group_id);
  put("from", f.from_min);
  put("to", f.to_min);
  put("count", f.count);
  put("count2", f.count2);
  // A roster finding is expected to leave months empty; should one fill it, the test fails here
  // even though the line itself would not show it.
  EXPECT_FALSE(f.months) << out;
  return out;
}

// The findings, or only those of the given kinds, one line each.
Lines run(const PlanInput& plan, const std::vector<Assignment>& roster, std::vector<std::string_view> kinds = {}) {
  // An empty list of kinds lets every finding through. Tests about one rule name their kinds,
  // because a sparse plan easily raises others, such as no_shift_at_all for a second member
  // without duties. Filtering keeps the order in which diagnose gave the findings.
  Lines out;
  for (const Finding& f : diagnose::post::diagnose(plan, roster)) {
    if (kinds.empty() || std::find(kinds.begin(), kinds.end(), f.kind) != kinds.end()) out.push_back(describe(f));
  }
  return out;
}

// Staff member 1 on the given days with pattern 10.
std::vector<Assignment> early(const PlanInput& plan, std::vector<std::size_t> days, std::int64_t staff = 1) {
  std::vector<Assignment> out;
  for (std::size_t d : days) out.push_back(on_pattern(staff, day(plan, d), 10));
  return out;
}

TEST(DiagnosePost, AFilledRosterWithinEveryRuleHasNothingToSay) {
  PlanInput plan = march();
  add_free_staff(plan, 1);
  plan.needs.push_back({0, 1, 10, 1});
  // Five days in a row stay within the limit of six that applies when a member sets none, and the
  // first of them fills the one seat needed on day 0.
  std::vector<Assignment> roster = early(plan, {0, 1, 2, 3, 4});
  roster.push_back(rest(1, day(plan, 5)));
  EXPECT_EQ(run(plan, roster), Lines{});
  EXPECT_TRUE(diagnose::post::diagnose(PlanInput{}, {}).empty());
}

TEST(DiagnosePost, PairConflictsAreReportedOnTheEarlierDutyInTheList) {
  const std::vector<std::string_view> kinds = {"overlapping_shift", "staff_pair_conflict", "rest_after_shift",
                                               "overlap_prev_day"};
  struct Case {
    std::string name;
    std::function<std::vector<Assignment>(PlanInput&)> setup;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"same day overlap (the later duty fills the grid)",
       [](PlanInput& p) {
         // 600–700 lies inside 540–1020. Although the second duty is the one kept in the day's
         // grid, the finding belongs to the first.
         return std::vector{custom(1, day(p, 2), 540, 1020), custom(1, day(p, 2), 600, 700)};
       },
       {"overlapping_shift/blocking day=2 date=2026-03-03 staff=1"}},
      {"an overlap into the next date is left to the person check",
       [](PlanInput& p) {
         // The night duty ends at 1740 - 1440 = 300 on the next date and the custom one starts
         // there at 240. overlapping_shift is among the kinds asked for, so its absence shows that
         // the clash is reported once, on the second day.
         return std::vector{on_pattern(1, day(p, 2), 12), custom(1, day(p, 3), 240, 600)};
       },
       {"overlap_prev_day/blocking day=3 date=2026-03-04 staff=1 count=300 count2=240"}},
      {"pair on the same day",
       [](PlanInput& p) {
         // The rule names the pair as 2 and 1 while the roster lists 1 first. The finding follows
         // the roster, so the order inside the rule does not matter.
         p.rules.pairs.push_back({2, 1, true});
         return std::vector{on_pattern(1, day(p, 4), 10), on_pattern(2, day(p, 4), 11)};
       },
       {"staff_pair_conflict/blocking day=4 date=2026-03-05 staff=1 other=2"}},
      {"rest after a pattern, in list order",
       [](PlanInput& p) {
         p.rules.pattern_rules.push_back({10, std::nullopt, "next_day"});
         // The duty on day 6 stands first in the list and breaks the rule because of the one on
         // day 5, listed after it. The finding therefore lands on day 6; sorting by date first
         // would move it to day 5.
         return std::vector{on_pattern(1, day(p, 6), 10), on_pattern(1, day(p, 5), 10)};
       },
       {"rest_after_shift/blocking day=6 date=2026-03-07 staff=1"}},
      {"against the previous month's entries; a rest there decides nothing",
       [](PlanInput& p) {
         p.rules.pattern_rules.push_back({10, std::nullopt, "next_day"});
         // Both members work pattern 10 on the 1st, but only member 1 also worked it the day
         // before. The finding goes to the duty inside the month, since the stored neighbour has
         // no place in this plan.
         p.adjacent_assignments = {rest(2, "2026-02-28"), on_pattern(1, "2026-02-28", 10)};
         return std::vector{on_pattern(1, day(p, 0), 10), on_pattern(2, day(p, 0), 10)};
       },
       {"rest_after_shift/blocking day=0 date=2026-03-01 staff=1"}},
      {"a rest is never the first of a pair",
       [](PlanInput& p) {
         p.rules.pairs.push_back({1, 2, true});
         return std::vector{rest(1, day(p, 3)), on_pattern(2, day(p, 3), 10)};
       },
       {}},
      {"a retired member's duties still stored this month raise nothing, on himself or his partner",
       [](PlanInput& p) {
         // Member 3 is not in the plan's staff, which is how a retired person looks to the
         // diagnosis. His two duties would break the rest rule, and the one on day 6 would meet
         // his partner's, if he were looked at.
         p.rules.pattern_rules.push_back({10, std::nullopt, "next_day"});
         p.rules.pairs.push_back({1, 3, true});
         return std::vector{on_pattern(3, day(p, 6), 10), on_pattern(3, day(p, 5), 10), on_pattern(1, day(p, 6), 11)};
       },
       {}},
      {"a duty dated outside the month is never the first of a pair",
       [](PlanInput&) {
         // These two would overlap on any day of the month, yet 5 April has no index in March's
         // plan.
         return std::vector{custom(1, "2026-04-05", 540, 1020), custom(1, "2026-04-05", 600, 700)};
       },
       {}},
  };
  for (const Case& c : cases) {
    PlanInput plan = march();
    add_free_staff(plan, 1);
    add_free_staff(plan, 2);
    // The setup changes the plan as well as building the roster, so it has to run before the plan
    // is diagnosed.
    const auto roster = c.setup(plan);
    EXPECT_EQ(run(plan, roster, kinds), c.expected) << c.name;
  }
}

TEST(DiagnosePost, ShortTimeBandsNameTheBandAndTheMissingRoles) {
  PlanInput plan = march();
  add_free_staff(plan, 1, {1});
  // The first band asks for two people, one with each role, and the only person on duty has role
  // 1. The band is thus one person short in number and also lacks role 2. The second band names no
  // roles, so it can only be short in number: nobody is there, and count=1 is the one missing.
  plan.rules.date_needs.push_back(db::DateNeeds{
      day(plan, 2), std::nullopt, std::nullopt,
      {db::TimeNeed{540, 1020, 2, {{1, 1}, {2, 1}}}, db::TimeNeed{1020, 1320, 1, {}}}});
  // A custom duty without a break, so that the band is not cut around one.
  const Lines got = run(plan, {custom(1, day(plan, 2), 540, 1020)}, {"time_staff_short", "time_role_short"});
  EXPECT_EQ(got, (Lines{"time_staff_short/notice day=2 date=2026-03-03 from=540 to=1020 count=1 count2=2",
                        "time_role_short/notice day=2 date=2026-03-03 role=2 from=540 to=1020 count=1 count2=1",
                        "time_staff_short/notice day=2 date=2026-03-03 from=1020 to=1320 count=1 count2=1"}));
}

TEST(DiagnosePost, DutiesOnClosedDaysComeInPlanOrder) {
  PlanInput plan = march();
  add_free_staff(plan, 1);
  add_free_staff(plan, 2);
  add_free_staff(plan, 3);
  plan.days[3].open = false;
  // Member 2 is listed first and member 1 second, but the findings follow the order of the plan's
  // staff. Member 3's rest on the closed day raises nothing.
  const std::vector<Assignment> roster = {on_pattern(2, day(plan, 3), 10), on_pattern(1, day(plan, 3), 11),
                                          rest(3, day(plan, 3))};
  EXPECT_EQ(run(plan, roster, {"closed_day_shift"}),
            (Lines{"closed_day_shift/blocking day=3 date=2026-03-04 staff=1",
                   "closed_day_shift/blocking day=3 date=2026-03-04 staff=2"}));
}

TEST(DiagnosePost, EmptyPatternSeatsByRoleThenPattern) {
  struct Case {
    std::string name;
    std::vector<Assignment> roster;
    Lines expected;
  };
  const PlanInput base = march();
  const std::string d1 = day(base, 1);
  // The needs set in the loop are, in their order: role 2 on pattern 10 for one, role 1 on pattern
  // 11 for one, role 1 on pattern 10 for two. That is nearly the reverse of the expected output,
  // so the order by role and then pattern cannot come from the input.
  const std::vector<Case> cases = {
      {"one of two early seats filled; the needs' own order does not count",
       {on_pattern(1, d1, 10)},
       {"short_staff/notice day=1 date=2026-03-02 role=1 pattern=10 count=1 count2=2",
        "short_staff/notice day=1 date=2026-03-02 role=1 pattern=11 count=1 count2=1",
        "short_staff/notice day=1 date=2026-03-02 role=2 pattern=10 count=1 count2=1"}},
      {"a custom duty covering the pattern takes its seat; a rest takes none",
       {on_pattern(1, d1, 10), custom(2, d1, 480, 1080), custom(3, d1, 1020, 1300), rest(1, day(base, 2))},
       {"short_staff/notice day=1 date=2026-03-02 role=1 pattern=10 count=1 count2=2",
        "short_staff/notice day=1 date=2026-03-02 role=1 pattern=11 count=1 count2=1"}},
      {"someone with both roles takes the seat only he can fill",
       {on_pattern(3, d1, 10), on_pattern(1, d1, 10), on_pattern(4, d1, 11)},
       {"short_staff/notice day=1 date=2026-03-02 role=1 pattern=10 count=1 count2=2"}},
  };
  // Members 1 and 4 have role 1, member 2 has role 2 and member 3 has both. In the second case
  // 480–1080 contains the early pattern's 540–1020, while 1020–1300 stops twenty minutes before
  // the late one ends and fills nothing. In the third, member 3 comes first in the list; giving
  // him a role 1 seat straight away would leave role 2 empty, so seats have to be matched across
  // people and not handed out one by one.
  for (const Case& c : cases) {
    PlanInput plan = march();
    add_free_staff(plan, 1, {1});
    add_free_staff(plan, 2, {2});
    add_free_staff(plan, 3, {1, 2});
    add_free_staff(plan, 4, {1});
    plan.needs = {{1, 2, 10, 1}, {1, 1, 11, 1}, {1, 1, 10, 2}};
    EXPECT_EQ(run(plan, c.roster, {"short_staff"}), c.expected) << c.name;
  }

  // Far more seats than people: the empty ones are still all counted.
  PlanInput plan = march();
  add_free_staff(plan, 1);
  // One person fills one seat and 1,000,000 - 1 remain, so the number missing must not be limited
  // by the number of people.
  plan.needs = {{0, 1, 10, 1'000'000}};
  EXPECT_EQ(run(plan, early(plan, {0}), {"short_staff"}),
            Lines{"short_staff/notice day=0 date=2026-03-01 role=1 pattern=10 count=999999 count2=1000000"});
}

TEST(DiagnosePost, UnavailableDaysHoursAndTimeWishes) {
  struct Case {
    std::string name;
    std::function<Assignment(PlanInput&)> setup;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"not available", [](PlanInput& p) {
         p.staff[0].available_days[2] = false;
         return on_pattern(1, day(p, 2), 10);
       },
       {"hard_broken/blocking day=2 date=2026-03-03 staff=1"}},
      {"against a must-rest wish, unconfirmed", [](PlanInput& p) {
         // The day is closed to him and the wish is stored as well, because setting one here does
         // not set the other. Compared with the case above, the wish is what adds the
         // outside_hours finding with the duty's own span, 540 to 1020.
         p.staff[0].available_days[2] = false;
         p.all_wishes.push_back({1, day(p, 2), "must_rest", std::nullopt, std::nullopt});
         return on_pattern(1, day(p, 2), 10);
       },
       {"hard_broken/blocking day=2 date=2026-03-03 staff=1",
        "outside_hours/blocking day=2 date=2026-03-03 staff=1 count=540 count2=1020"}},
      {"against a must-rest wish, confirmed: the time test lifts the wish too", [](PlanInput& p) {
         p.staff[0].available_days[2] = false;
         p.all_wishes.push_back({1, day(p, 2), "must_rest", std::nullopt, std::nullopt});
         Assignment a = on_pattern(1, day(p, 2), 10);
         // The confirmation replaces both findings of the previous case with a single notice.
         a.over_must_rest = true;
         return a;
       },
       {"must_rest_overridden/notice day=2 date=2026-03-03 staff=1"}},
      {"outside his hours and outside his wish", [](PlanInput& p) {
         // Both limits start at 600 and the duty at 540. The two tests are independent, so one
         // duty gives two findings, and both carry the duty's span rather than the limit it broke.
         p.staff[0].staff.available_from = 600;
         p.staff[0].time_wishes[2] = std::vector<std::int64_t>{600, 900};
         return custom(1, day(p, 2), 540, 1020);
       },
       {"outside_hours/blocking day=2 date=2026-03-03 staff=1 count=540 count2=1020",
        "outside_time_wish/blocking day=2 date=2026-03-03 staff=1 count=540 count2=1020"}},
      {"ending after the wish's end only", [](PlanInput& p) {
         p.staff[0].time_wishes[2] = std::vector<std::int64_t>{540, 900};
         // One minute past the wished end of 900 is already outside; there is no tolerance.
         return custom(1, day(p, 2), 540, 901);
       },
       {"outside_time_wish/blocking day=2 date=2026-03-03 staff=1 count=540 count2=901"}},
      {"inside the wish", [](PlanInput& p) {
         // The pattern fills the wish exactly, so both ends count as inside.
         p.staff[0].time_wishes[2] = std::vector<std::int64_t>{540, 1020};
         return on_pattern(1, day(p, 2), 10);
       },
       {}},
      {"a custom duty without an end has no span to check", [](PlanInput& p) {
         p.staff[0].staff.available_from = 600;
         p.staff[0].time_wishes[2] = std::vector<std::int64_t>{600, 900};
         Assignment a = custom(1, day(p, 2), 540, 0);
         // An end of 0 would still be a figure. Only resetting it makes the end absent, and then
         // neither the hours nor the wish can be compared.
         a.to_min.reset();
         return a;
       },
       {}},
      {"a rest on an unavailable day is no duty", [](PlanInput& p) {
         p.staff[0].available_days[2] = false;
         return rest(1, day(p, 2));
       },
       {}},
  };
  for (const Case& c : cases) {
    PlanInput plan = march();
    add_free_staff(plan, 1);
    const Assignment a = c.setup(plan);
    EXPECT_EQ(run(plan, {a}, {"hard_broken", "must_rest_overridden", "outside_hours", "outside_time_wish"}),
              c.expected)
        << c.name;
  }
}

TEST(DiagnosePost, RestWishesAndFixedWeekdays) {
  PlanInput plan = march();
  PlanStaff& member = add_free_staff(plan, 1);
  member.prefer_rest_days[3] = true;
  member.prefer_rest_days[5] = true;  // rests that day
  member.fixed_days[4] = true;        // works that day
  member.fixed_days[6] = true;
  // Duties lie on days 3 and 4. Day 3 goes against a rest wish and day 6 is a fixed day without a
  // duty, while day 5 and day 4 keep the wish and the fixed day respectively.
  EXPECT_EQ(run(plan, early(plan, {3, 4}), {"prefer_rest_broken", "fixed_day_missing"}),
            (Lines{"prefer_rest_broken/notice day=3 date=2026-03-04 staff=1",
                   "fixed_day_missing/notice day=6 date=2026-03-07 staff=1"}));
}

TEST(DiagnosePost, LongRunsJoinTheNeighbouringMonths) {
  struct Case {
    std::string name;
    std::int32_t year;
    std::uint32_t month;
    std::uint32_t before;  // worked days ending the previous month
    std::vector<std::size_t> days;
    std::uint32_t after;  // worked days starting the next month
    std::optional<std::int64_t> max_consecutive;
    Lines expected;
  };
  // A run is reported only when it is longer than the limit, which is six where the member sets
  // none. Inside the result, day is the index where the run starts, or 0 if it began last month,
  // while date keeps the true first day: four days before 1 March 2026 give 25 February, and in
  // leap year 2024 they give the 26th. A member gets one finding, for his longest run.
  const std::vector<Case> cases = {
      {"seven in a row", 2026, 3, 0, {0, 1, 2, 3, 4, 5, 6}, 0, std::nullopt,
       {"long_run/notice day=0 date=2026-03-01 staff=1 count=7 count2=6"}},
      {"six in a row", 2026, 3, 0, {0, 1, 2, 3, 4, 5}, 0, std::nullopt, {}},
      {"four last month and three now: dated on the first of the four", 2026, 3, 4, {0, 1, 2}, 0, std::nullopt,
       {"long_run/notice day=0 date=2026-02-25 staff=1 count=7 count2=6"}},
      {"the same in a leap year", 2024, 3, 4, {0, 1, 2}, 0, std::nullopt,
       {"long_run/notice day=0 date=2024-02-26 staff=1 count=7 count2=6"}},
      {"across the year's end", 2027, 1, 2, {0, 1, 2}, 0, 4,
       {"long_run/notice day=0 date=2026-12-30 staff=1 count=5 count2=4"}},
      {"the previous month joins only a run that touches the 1st", 2026, 3, 6, {1, 2, 3}, 0, std::nullopt, {}},
      {"the next month extends the run that touches the last day", 2026, 3, 0, {26, 27, 28, 29, 30}, 2, std::nullopt,
       {"long_run/notice day=26 date=2026-03-27 staff=1 count=7 count2=6"}},
      {"the longest run counts", 2026, 3, 0, {3, 4, 5, 10, 11, 12, 13}, 0, 2,
       {"long_run/notice day=10 date=2026-03-11 staff=1 count=4 count2=2"}},
      {"of equal runs the first", 2026, 3, 0, {3, 4, 5, 10, 11, 12}, 0, 2,
       {"long_run/notice day=3 date=2026-03-04 staff=1 count=3 count2=2"}},
      {"a limit below 1 counts as 1", 2026, 3, 0, {3, 4}, 0, 0,
       {"long_run/notice day=3 date=2026-03-04 staff=1 count=2 count2=1"}},
      {"a single day never exceeds it", 2026, 3, 0, {3}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    PlanInput plan = month_of(c.year, c.month);
    add_free_staff(plan, 1).staff.max_consecutive = c.max_consecutive;
    const db::YearMonth prev = db::prev_month({c.year, c.month});
    const db::YearMonth next = db::next_month({c.year, c.month});
    const std::uint32_t last = db::days_in_month(prev.year, prev.month);
    // Counting back from the last day makes these duties touch the month's start, and it adds them
    // latest first, so the run must be found without relying on the order of the neighbouring
    // entries.
    for (std::uint32_t k = 0; k < c.before; ++k) {
      plan.adjacent_assignments.push_back(on_pattern(1, db::date_str(prev.year, prev.month, last - k), 10));
    }
    for (std::uint32_t k = 1; k <= c.after; ++k) {
      plan.adjacent_assignments.push_back(on_pattern(1, db::date_str(next.year, next.month, k), 10));
    }
    EXPECT_EQ(run(plan, early(plan, c.days), {"long_run"}), c.expected) << c.name;
  }
}

TEST(DiagnosePost, DaysFarFromTheWishAndNoDutyAtAll) {
  struct Case {
    std::optional<std::int64_t> desired;
    std::size_t worked;
    bool available = true;
    Lines expected;
  };
  // A difference of 4 days is reported in either direction and one of 3 is not. Wishing for 0 days
  // and getting none is what was asked, so it raises neither finding; having no wish and no duty
  // is reported, unless the member was not available on a single day.
  const std::vector<Case> cases = {
      {10, 14, true, {"days_gap/notice staff=1 count=14 count2=10"}},
      {10, 13, true, {}},
      {10, 6, true, {"days_gap/notice staff=1 count=6 count2=10"}},
      {10, 7, true, {}},
      {0, 0, true, {}},
      {std::nullopt, 0, true, {"no_shift_at_all/notice staff=1"}},
      {5, 0, true, {"days_gap/notice staff=1 count=0 count2=5", "no_shift_at_all/notice staff=1"}},
      {std::nullopt, 0, false, {}},
  };
  for (const Case& c : cases) {
    PlanInput plan = march();
    PlanStaff& member = add_free_staff(plan, 1);
    member.staff.desired_days = c.desired;
    if (!c.available) member.available_days.assign(plan.days.size(), false);
    std::vector<std::size_t> days;
    // Every second day keeps the duties apart, and the largest case of 14 ends at index 26, still
    // inside March.
    for (std::size_t d = 0; d < c.worked; ++d) days.push_back(2 * d);  // no long runs
    EXPECT_EQ(run(plan, early(plan, days), {"days_gap", "no_shift_at_all"}), c.expected)
        << c.desired.value_or(-1) << " " << c.worked;
  }
}

TEST(DiagnosePost, HoursFarFromTheWish) {
  struct Case {
    std::string name;
    std::size_t early_days;  // seven paid hours each
    Assignment extra;
    Lines expected;
  };
  // The extra duty lies on the 31st, away from the early days.
  const std::string last = "2026-03-31";
  // Ten early days make 70 hours and seventeen make 119. A gap of 20 hours is reported and one of
  // 19.5 is not, and the exact sum is what gets compared: 119.5 would round to 120 and be reported
  // if rounding came first. Rounding only serves the printed count, where 120.5 becomes 121. A
  // break of 700 minutes in a duty of 600 counts as zero pay; letting it go negative would bring
  // the 70 hours down.
  const std::vector<Case> cases = {
      {"80 hours", 10, custom(1, last, 0, 600), {"hours_gap/notice staff=1 count=80 count2=100"}},
      {"80.5 hours is 19.5 short", 10, custom(1, last, 0, 630), {}},
      {"120.5 hours rounds away from zero", 17, custom(1, last, 600, 720, 30),
       {"hours_gap/notice staff=1 count=121 count2=100"}},
      {"119.5 hours", 17, custom(1, last, 600, 630), {}},
      {"a break longer than the duty pays nothing", 10, custom(1, last, 600, 1200, 700),
       {"hours_gap/notice staff=1 count=70 count2=100"}},
      {"a pattern outside the plan pays nothing", 10, on_pattern(1, last, 99),
       {"hours_gap/notice staff=1 count=70 count2=100"}},
  };
  for (const Case& c : cases) {
    PlanInput plan = march();
    add_free_staff(plan, 1).staff.desired_hours = 100;
    std::vector<std::size_t> days;
    for (std::size_t d = 0; d < c.early_days; ++d) days.push_back(d);
    std::vector<Assignment> roster = early(plan, days);
    roster.push_back(c.extra);
    EXPECT_EQ(run(plan, roster, {"hours_gap"}), c.expected) << c.name;
  }
}

TEST(DiagnosePost, OverlapWithThePreviousDayAcrossTheMonthsEdges) {
  struct Case {
    std::string name;
    std::vector<Assignment> adjacent;
    std::function<std::vector<Assignment>(const PlanInput&)> roster;
    Lines expected;
  };
  // count is the end of the earlier duty measured on the later date, and count2 the later duty's
  // start. Equal times, 300 and 300, do not overlap.
  const std::vector<Case> cases = {
      {"05:00 end, 04:00 start",
       {},
       [](const PlanInput& p) { return std::vector{on_pattern(1, day(p, 2), 12), custom(1, day(p, 3), 240, 600)}; },
       {"overlap_prev_day/blocking day=3 date=2026-03-04 staff=1 count=300 count2=240"}},
      {"05:00 end, 05:00 start",
       {},
       [](const PlanInput& p) { return std::vector{on_pattern(1, day(p, 2), 12), custom(1, day(p, 3), 300, 600)}; },
       {}},
      {"the previous month's last night",
       {rest(1, "2026-02-28"), on_pattern(1, "2026-02-28", 12)},
       [](const PlanInput& p) { return std::vector{custom(1, day(p, 0), 240, 600)}; },
       {"overlap_prev_day/blocking day=0 date=2026-03-01 staff=1 count=300 count2=240"}},
      {"into the next month's 1st: a date and no day",
       {on_pattern(2, "2026-04-01", 10), custom(1, "2026-04-01", 120, 600)},
       [](const PlanInput& p) { return std::vector{on_pattern(1, day(p, 30), 12)}; },
       {"overlap_prev_day/blocking date=2026-04-01 staff=1 count=300 count2=120"}},
      {"a day between",
       {},
       [](const PlanInput& p) { return std::vector{on_pattern(1, day(p, 2), 12), custom(1, day(p, 4), 0, 600)}; },
       {}},
  };
  for (const Case& c : cases) {
    PlanInput plan = march();
    add_free_staff(plan, 1);
    add_free_staff(plan, 2);
    plan.adjacent_assignments = c.adjacent;
    EXPECT_EQ(run(plan, c.roster(plan), {"overlap_prev_day", "overlapping_shift"}), c.expected) << c.name;
  }
}

TEST(DiagnosePost, CoverageGroupsCountPeopleByTheKindOfDay) {
  PlanInput plan = march();
  add_free_staff(plan, 1, {2});
  add_free_staff(plan, 2, {1});
  add_free_staff(plan, 3, {1, 2});
  // The last three numbers are the people asked for on normal, busy and quiet days. The group asks
  // for one, two and none, and counts people with role 2.
  plan.coverage.push_back(db::CoverageGroup{7, "キッチン", 1, {2}, 1, 2, 0});
  plan.days[1].kind = "busy";
  plan.days[2].kind = "quiet";
  plan.days[3].open = false;
  std::vector<Assignment> roster;
  // Every day but the 3rd and 4th someone of the group works; on the busy 2nd only one of them.
  for (std::size_t d = 0; d < plan.days.size(); ++d) {
    if (d != 2 && d != 3) roster.push_back(on_pattern(d % 2 == 0 ? 1 : 3, day(plan, d), 10));
  }
  // Member 2 has role 1 only, so his presence on the busy day does not make up the second person.
  roster.push_back(on_pattern(2, day(plan, 1), 11));
  EXPECT_EQ(run(plan, roster, {"coverage_short"}),
            Lines{"coverage_short/notice day=1 date=2026-03-02 group=7 count=1 count2=2"});

  // A second group, and the groups come one after the other.
  plan.coverage.push_back(db::CoverageGroup{5, "レジ", 2, {1}, 0, 0, 1});
  EXPECT_EQ(run(plan, roster, {"coverage_short"}),
            (Lines{"coverage_short/notice day=1 date=2026-03-02 group=7 count=1 count2=2",
                   "coverage_short/notice day=2 date=2026-03-03 group=5 count=1 count2=1"}));
}

TEST(DiagnosePost, WeekendBalance) {
  // March 2026's weekend days by index: Sundays 0, 7, 14, 21, 28 and Saturdays 6, 13, 20, 27.
  const std::vector<std::size_t> weekend = {0, 6, 7, 13, 14, 20, 21, 27, 28};
  struct Case {
    std::string name;
    std::vector<std::size_t> counts;  // weekend days worked, per staff member
    Lines expected;
  };
  // The finding names the person with the most weekend duties and compares him with the one who
  // has the fewest. A difference of 4 is reported and 3 is not, and with one person there is
  // nobody to compare.
  const std::vector<Case> cases = {
      {"5, 1 and 3", {5, 1, 3}, {"weekend_gap/notice staff=1 count=5 count2=1"}},
      {"the first of the largest", {1, 5, 5}, {"weekend_gap/notice staff=2 count=5 count2=1"}},
      {"a gap of 3", {4, 1}, {}},
      {"one person alone", {5}, {}},
  };
  for (const Case& c : cases) {
    PlanInput plan = march();
    std::vector<Assignment> roster;
    for (std::size_t s = 0; s < c.counts.size(); ++s) {
      const auto id = static_cast<std::int64_t>(s + 1);
      add_free_staff(plan, id);
      for (std::size_t k = 0; k < c.counts[s]; ++k) roster.push_back(on_pattern(id, day(plan, weekend[k]), 10));
    }
    EXPECT_EQ(run(plan, roster, {"weekend_gap"}), c.expected) << c.name;
  }

  // A weekend duty counts even on a day he is not free; someone never free at weekends is left out.
  PlanInput plan = march();
  PlanStaff& first = add_free_staff(plan, 1);
  first.available_days[0] = false;
  add_free_staff(plan, 2);
  PlanStaff& never = add_free_staff(plan, 3);
  // If member 3 were included, his zero weekend duties would become the smallest count and count2
  // would be 0 instead of 1.
  for (std::size_t d : weekend) never.available_days[d] = false;
  std::vector<Assignment> roster;
  for (std::size_t k = 0; k < 5; ++k) roster.push_back(on_pattern(1, day(plan, weekend[k]), 10));
  roster.push_back(on_pattern(2, day(plan, 13), 10));
  EXPECT_EQ(run(plan, roster, {"weekend_gap"}), Lines{"weekend_gap/notice staff=1 count=5 count2=1"});
}

// Each part of the setup triggers one kind of finding, and the unfiltered list then shows the
// order of the checks. Member 2 has two duties on day 5, where he is not available, yet
// hard_broken comes once. Member 3's single duty keeps him out of no_shift_at_all, and member 1's
// five weekend days are split up so that they form no long run.
TEST(DiagnosePost, FindingsComeInTheOrderOfThePasses) {
  PlanInput plan = march();
  add_free_staff(plan, 1, {1, 2});
  PlanStaff& second = add_free_staff(plan, 2, {1});
  second.staff.desired_days = 20;
  second.available_days[5] = false;
  add_free_staff(plan, 3, {1});
  plan.days[8].open = false;
  plan.needs = {{4, 1, 11, 1}};
  plan.coverage.push_back(db::CoverageGroup{7, "キッチン", 1, {2}, 0, 1, 0});
  plan.days[9].kind = "busy";
  plan.rules.date_needs.push_back(db::DateNeeds{day(plan, 10), std::nullopt, std::nullopt, {db::TimeNeed{540, 600, 1, {}}}});
  std::vector<Assignment> roster = {on_pattern(2, day(plan, 5), 10), custom(2, day(plan, 5), 600, 700),
                                    on_pattern(2, day(plan, 8), 10)};
  for (std::size_t d : {0, 6, 7, 13, 14}) roster.push_back(on_pattern(1, day(plan, d), 10));
  roster.push_back(on_pattern(3, day(plan, 20), 10));

  Lines kinds;
  for (const Finding& f : diagnose::post::diagnose(plan, roster)) {
    // Findings about a day or a group carry no staff id and show as 0 here.
    kinds.push_back(f.kind + " " + std::to_string(f.staff_id.value_or(0)));
  }
  EXPECT_EQ(kinds, (Lines{"overlapping_shift 2", "time_staff_short 0", "closed_day_shift 2", "short_staff 0",
                          "hard_broken 2", "days_gap 2", "coverage_short 0", "weekend_gap 1"}));
}

}  // namespace diagnose_post_test
