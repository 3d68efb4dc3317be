/*
 * Checks the staffing report of a single day: how many people are needed, who fills which seat and
 * how many are missing. Each test builds a month in memory, adds staff, patterns and needs, and
 * passes it with a list of assignments and a day index to day_report; no database is opened. Days
 * without time bands are reported with a row for each needed pattern, days with bands with a row
 * for each stretch of time in which the staffing stays the same. Seats are given out by matching,
 * so a person may be moved to another seat to make room for a later one.
 */
#include "db/staffing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "db/dates.hpp"
#include "db/plan.hpp"
#include "test_support/plan_fixture.hpp"
#include "util/json.hpp"

namespace db_staffing_test {

using db::Assignment;
using db::TimeNeed;
using db::plan::PlanInput;
using db::staffing::DayStaffing;
using db::staffing::RoleCount;
using db::staffing::StaffingRow;

// March 2026: the 1st is a Sunday, so day index i falls on weekday i % 7 in the first weeks.
// The month before ends on Saturday 28 February.
constexpr std::int32_t kYear = 2026;
constexpr std::uint32_t kMonth = 3;

// Takes the day of the month, counted from 1, while day_report takes an index counted from 0. An
// assignment on march(2) therefore belongs to the report for index 1.
std::string march(std::uint32_t day) { return db::date_str(kYear, kMonth, day); }

PlanInput march_plan() { return test_support::open_month(kYear, kMonth); }

// Without roles unless a case gives them.
void add_staff(PlanInput& plan, std::int64_t id, std::vector<std::int64_t> roles = {}) {
  test_support::add_free_staff(plan, id, std::move(roles));
}

// Times are minutes from midnight of the day the duty starts. An end above 1440 runs into the next
// day.
void add_pattern(PlanInput& plan, std::int64_t id, std::int64_t start, std::int64_t end, std::int64_t break_min = 0) {
  plan.patterns.push_back(db::conditions::Pattern{id, "型" + std::to_string(id), start, end, break_min, id});
}

// A custom duty brings its own times and names no pattern. A break left out stays absent, which is
// not the same as a break of 0 in the record.
Assignment custom(std::int64_t staff, std::string date, std::int64_t from, std::int64_t to,
                  std::optional<std::int64_t> break_min = std::nullopt) {
  return Assignment{staff, std::move(date), "custom", std::nullopt, from, to, break_min, false};
}

// Carries only the pattern's id; start, end and break have to be looked up in the plan.
Assignment on_pattern(std::int64_t staff, std::string date, std::int64_t pattern_id) {
  return Assignment{staff, std::move(date), "pattern", pattern_id, std::nullopt, std::nullopt, std::nullopt, false};
}

Assignment rest(std::int64_t staff, std::string date) {
  return Assignment{staff, std::move(date), "rest", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false};
}

// Gives the date (a day of March) its own time-band needs.
void set_bands(PlanInput& plan, std::uint32_t day, std::vector<TimeNeed> bands,
               std::optional<std::string> profile = std::nullopt) {
  // Appends and does not replace, so a test that gives the same date new bands clears date_needs
  // first. An empty list of bands still counts as the date's own needs.
  plan.rules.date_needs.push_back(db::DateNeeds{march(day), std::nullopt, std::move(profile), std::move(bands)});
}

// The total covers the whole band, and the role needs claim seats within it. Seats beyond those
// roles are open to anybody.
TimeNeed band(std::int64_t start, std::int64_t end, std::int64_t total, std::vector<db::RoleNeed> roles = {}) {
  return TimeNeed{start, end, total, std::move(roles)};
}

// The part of a row that the time-band cases are about.
using Span = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>;  // start, end, have, missing

// Drops roles, needs and pattern ids, so a case can state its expected timeline as bare numbers.
std::vector<Span> spans(const DayStaffing& report) {
  std::vector<Span> out;
  for (const StaffingRow& row : report.rows) out.emplace_back(row.start_min, row.end_min, row.have, row.missing);
  return out;
}

// ---- Per pattern ----

// Pattern 1 10:00–17:00, pattern 2 08:00–17:00; the 2nd needs one of role 1 on each.
PlanInput pattern_plan() {
  PlanInput plan = march_plan();
  add_pattern(plan, 1, 600, 1020);
  add_pattern(plan, 2, 480, 1020);
  add_pattern(plan, 3, 1020, 1320);  // no need on the day: no row
  // The values are day index, role, pattern and count: on index 1, the 2nd, role 1 is needed once
  // on pattern 1.
  plan.needs.push_back(db::plan::PlanNeed{1, 1, 1, 1});
  plan.needs.push_back(db::plan::PlanNeed{1, 1, 2, 1});
  plan.needs.push_back(db::plan::PlanNeed{2, 1, 3, 1});  // another day's need
  add_staff(plan, 10, {1});
  add_staff(plan, 11, {1});
  // The only one with a second role, which no need of this plan asks for.
  add_staff(plan, 12, {1, 2});
  return plan;
}

TEST(StaffingPerPattern, CountsRestAndStrangersOnlyAsTheyShould) {
  PlanInput plan = pattern_plan();
  // A rest is nobody; a staff member the month does not know (retired, say) has no row on the
  // roster, so he is neither assigned nor in a seat; a person of another day is not counted at all.
  const std::vector<Assignment> rows{rest(10, march(2)), on_pattern(99, march(2), 1), on_pattern(11, march(2), 1),
                                     on_pattern(10, march(3), 1)};
  // Of the four assignments only that of 11 counts. He fills the seat on pattern 1, and the one on
  // pattern 2 stays empty: two needed, one missing.
  const DayStaffing report = db::staffing::day_report(plan, rows, 1);
  EXPECT_FALSE(report.timed);
  EXPECT_EQ(report.assigned, 1);
  EXPECT_EQ(report.need, 2);
  EXPECT_EQ(report.missing, 1);
  ASSERT_EQ(report.rows.size(), 2u);
  // The values are start, end, pattern, need, have and missing, then for each role its id, need,
  // have and the people seated. The row that starts at 600 comes before the one at 480, so rows
  // are not sorted by time.
  EXPECT_EQ(report.rows[0], (StaffingRow{600, 1020, 1, 1, 1, 0, {RoleCount{1, 1, 1, {11}}}}));
  EXPECT_EQ(report.rows[1], (StaffingRow{480, 1020, 2, 1, 0, 1, {RoleCount{1, 1, 0, {}}}}));
}

TEST(StaffingPerPattern, SecondPersonForOneSeatIsLeftOut) {
  PlanInput plan = pattern_plan();
  const std::vector<Assignment> rows{on_pattern(11, march(2), 1), on_pattern(10, march(2), 1)};
  const DayStaffing report = db::staffing::day_report(plan, rows, 1);
  // Have stops at the need even though two people are on the pattern. The seat stays with 11, who
  // is first in the list, although 10 has the smaller id.
  EXPECT_EQ(report.rows[0].have, 1);
  EXPECT_EQ(report.rows[0].missing, 0);
  EXPECT_EQ(report.rows[0].roles[0].staff_ids, (std::vector<std::int64_t>{11}));
  // Everybody on duty is counted here, with or without a seat.
  EXPECT_EQ(report.assigned, 2);
}

TEST(StaffingPerPattern, CustomDutyFillsOnlyPatternsItCovers) {
  // The last two values are what rows 0 and 1 should have. A duty fits a pattern only if it spans
  // all of it, so ending at 1019 instead of 1020 is a minute too short.
  struct Case {
    const char* what;
    std::int64_t from, to;
    std::int64_t have_10_to_17, have_8_to_17;
  };
  for (const Case& c : {Case{"09:00–18:00 covers 10–17 only", 540, 1080, 1, 0}, Case{"exactly 10–17", 600, 1020, 1, 0},
                        Case{"08:00–17:00 covers both; one person, one seat", 480, 1020, 1, 0},
                        Case{"10:00–16:59 covers neither", 600, 1019, 0, 0}}) {
    PlanInput plan = pattern_plan();
    // Both patterns need a person, but a duty over both fills just one seat, that of the first
    // row. The plan is built anew for each case.
    const DayStaffing report = db::staffing::day_report(plan, {custom(10, march(2), c.from, c.to)}, 1);
    EXPECT_EQ(report.rows[0].have, c.have_10_to_17) << c.what;
    EXPECT_EQ(report.rows[1].have, c.have_8_to_17) << c.what;
  }
  // A custom entry without an end fits nothing.
  PlanInput plan = pattern_plan();
  // Built with a dummy end, which is then removed. Without an end the duty covers neither pattern,
  // so both seats count as missing.
  Assignment open_ended = custom(10, march(2), 600, 0);
  open_ended.to_min.reset();
  EXPECT_EQ(db::staffing::day_report(plan, {open_ended}, 1).missing, 2);
}

TEST(StaffingPerPattern, LaterWorkerPushesEarlierOneToHisOtherRole) {
  PlanInput plan = march_plan();
  add_pattern(plan, 1, 600, 1020);
  plan.needs.push_back(db::plan::PlanNeed{1, 1, 1, 1});
  plan.needs.push_back(db::plan::PlanNeed{1, 2, 1, 1});
  // 12 is listed first on purpose. If he simply kept the role 1 seat he got first, 10, who has no
  // other role, would be left standing and a role 2 seat would stay empty.
  add_staff(plan, 12, {1, 2});
  add_staff(plan, 10, {1});
  const DayStaffing report =
      db::staffing::day_report(plan, {on_pattern(12, march(2), 1), on_pattern(10, march(2), 1)}, 1);
  ASSERT_EQ(report.rows.size(), 1u);
  EXPECT_EQ(report.rows[0].roles, (std::vector<RoleCount>{RoleCount{1, 1, 1, {10}}, RoleCount{2, 1, 1, {12}}}));
  EXPECT_EQ(report.missing, 0);
}

TEST(StaffingPerPattern, AssignRolesSeatsByAugmentingPaths) {
  PlanInput plan = march_plan();
  add_pattern(plan, 1, 600, 1020);
  add_staff(plan, 1, {1, 2});
  add_staff(plan, 2, {1});
  add_staff(plan, 3, {1});
  const Assignment duty = on_pattern(0, march(1), 1);
  // Each worker points into plan.staff and to the shared duty. The staff must all be added before
  // this line, because growing the vector could move them and leave the pointers dangling.
  const std::vector<db::staffing::Worker> workers{
      {&plan.staff[0], &duty}, {&plan.staff[1], &duty}, {&plan.staff[2], &duty}};
  // A seat is a role and a pattern. The result has one entry for each worker, holding the index of
  // his seat or nothing, so {1, 0, nullopt} puts worker 0 in the role 2 seat and worker 1 in the
  // first.
  const std::vector<db::staffing::Seat> seats{{1, 1}, {2, 1}, {1, 2}};
  // Worker 1 moves worker 0 to the role-2 seat; worker 2 finds no seat he fits (pattern 2).
  EXPECT_EQ(db::staffing::assign_roles(plan, workers, seats),
            (std::vector<std::optional<std::size_t>>{1, 0, std::nullopt}));
}

TEST(StaffingPerPattern, ClosedDayHasNoRows) {
  PlanInput plan = pattern_plan();
  // The needs stay in the plan; closing the day alone takes them out of the report. The duty is
  // still there and is counted as assigned.
  plan.days[1].open = false;
  const DayStaffing report = db::staffing::day_report(plan, {on_pattern(10, march(2), 1)}, 1);
  EXPECT_TRUE(report.rows.empty());
  EXPECT_EQ(report.need, 0);
  EXPECT_EQ(report.missing, 0);
  EXPECT_EQ(report.assigned, 1);
}

TEST(StaffingPerPattern, HugeNeedIsCountedWithoutLayingOutEverySeat) {
  PlanInput plan = pattern_plan();
  // About 10^15 seats could not be held in memory, so a need has to be handled as a number. The
  // shift starts from a 64-bit value because 2^50 does not fit in 32 bits.
  plan.needs[0].count = std::int64_t{1} << 50;
  const DayStaffing report = db::staffing::day_report(plan, {on_pattern(10, march(2), 1)}, 1);
  EXPECT_EQ(report.rows[0].have, 1);
  EXPECT_EQ(report.rows[0].missing, (std::int64_t{1} << 50) - 1);
}

// ---- Per time band ----

TEST(StaffingPerBand, BreakSplitsTheBand) {
  PlanInput plan = march_plan();
  add_staff(plan, 10);
  set_bands(plan, 2, {band(600, 840, 2)});
  // 09:00–18:00 with an hour's break and no pattern rule: the break starts at
  // 09:00 + 15 × floor(480 / 30) = 13:00.
  const DayStaffing report = db::staffing::day_report(plan, {custom(10, march(2), 540, 1080, 60)}, 1);
  EXPECT_TRUE(report.timed);
  // The break lasts from 780 to 840 and splits the band in two: one of two people is present
  // before it and nobody during it.
  EXPECT_EQ(spans(report), (std::vector<Span>{{600, 780, 1, 1}, {780, 840, 0, 2}}));
  EXPECT_EQ(report.need, 2);
  // The two rows miss 1 and 2. The day reports 2, the larger, and not the sum of 3, since the same
  // seat is open in both; the need is likewise 2 and not 4.
  EXPECT_EQ(report.missing, 2);
  // A row for a time band belongs to no pattern.
  EXPECT_EQ(report.rows[0].pattern_id, std::nullopt);
  EXPECT_EQ(report.rows[0].need, 2);
}

TEST(StaffingPerBand, WhereTheBreakFalls) {
  struct Case {
    const char* what;
    Assignment duty;
    std::optional<std::int64_t> pinned;  // break start the rules fix for pattern 1
    std::vector<Span> rows;              // over one band of the whole day needing 1
  };
  const std::string d = march(2);
  // The numbers behind some cases: 45 minutes leave 495 of 540, and floor(495 / 30) = 16 steps of
  // 15 put the break at 780. Pinned at 1060, an hour's break would end at 1120, after the duty, so
  // it starts at 1020. Pinned at 0, it moves up to the start, 540.
  const std::vector<Case> cases{
      {"automatic, 45 minutes: 09:00 + 15 × floor(495 / 30)",
       custom(10, d, 540, 1080, 45),
       std::nullopt,
       {{0, 540, 0, 1}, {540, 780, 1, 0}, {780, 825, 0, 1}, {825, 1080, 1, 0}, {1080, 1440, 0, 1}}},
      {"no break given",
       custom(10, d, 540, 1080),
       std::nullopt,
       {{0, 540, 0, 1}, {540, 1080, 1, 0}, {1080, 1440, 0, 1}}},
      {"negative break",
       custom(10, d, 540, 1080, -30),
       std::nullopt,
       {{0, 540, 0, 1}, {540, 1080, 1, 0}, {1080, 1440, 0, 1}}},
      {"break as long as the duty leaves nothing", custom(10, d, 600, 660, 120), std::nullopt, {{0, 1440, 0, 1}}},
      {"pattern's own break, rule pins it at 12:00",
       on_pattern(10, d, 1),
       720,
       {{0, 540, 0, 1}, {540, 720, 1, 0}, {720, 780, 0, 1}, {780, 1080, 1, 0}, {1080, 1440, 0, 1}}},
      {"pinned too late: held so the break ends with the duty",
       on_pattern(10, d, 1),
       1060,
       {{0, 540, 0, 1}, {540, 1020, 1, 0}, {1020, 1440, 0, 1}}},
      {"pinned too early: held at the start",
       on_pattern(10, d, 1),
       0,
       {{0, 600, 0, 1}, {600, 1080, 1, 0}, {1080, 1440, 0, 1}}},
      {"rule without a break start: automatic",
       on_pattern(10, d, 1),
       std::nullopt,
       {{0, 540, 0, 1}, {540, 780, 1, 0}, {780, 840, 0, 1}, {840, 1080, 1, 0}, {1080, 1440, 0, 1}}},
      {"pattern not in the plan gives no work", on_pattern(10, d, 7), std::nullopt, {{0, 1440, 0, 1}}},
  };
  for (const Case& c : cases) {
    PlanInput plan = march_plan();
    add_staff(plan, 10);
    add_pattern(plan, 1, 540, 1080, 60);
    // The rule is there in every case. Where pinned is empty it names the pattern without fixing a
    // start, which must lead to the same place as the automatic break.
    plan.rules.pattern_rules.push_back(db::PatternRule{1, c.pinned, "none"});
    // A band over the whole day turns every minute without work into a row with one missing, so
    // the rows show exactly where the duty and its break lie.
    set_bands(plan, 2, {band(0, 1440, 1)});
    EXPECT_EQ(spans(db::staffing::day_report(plan, {c.duty}, 1)), c.rows) << c.what;
  }
}

TEST(StaffingPerBand, NightDutyOfTheDayBeforeCoversTheSmallHours) {
  struct Case {
    const char* what;
    std::size_t day;
    bool from_previous_month;  // the duty travels in the plan's adjacent entries
  };
  for (const Case& c : {Case{"day before within the month", 1, false}, Case{"last day of February", 0, true}}) {
    PlanInput plan = march_plan();
    add_staff(plan, 10);
    // 1740 is 1440 + 300, so on the following day the duty covers minutes 0 to 300.
    add_pattern(plan, 1, 1320, 1740);  // 22:00 to 05:00 of the next day
    // The index counts from 0 and the date from 1, so march(c.day) is the day before the one
    // reported: index 1 is the 2nd and gives the 1st. Index 0 has no earlier day in March.
    const std::string before = c.day == 0 ? std::string("2026-02-28") : march(static_cast<std::uint32_t>(c.day));
    std::vector<Assignment> rows;
    (c.from_previous_month ? plan.adjacent_assignments : rows).push_back(on_pattern(10, before, 1));
    set_bands(plan, static_cast<std::uint32_t>(c.day + 1), {band(0, 360, 1)});
    const DayStaffing report = db::staffing::day_report(plan, rows, c.day);
    EXPECT_EQ(spans(report), (std::vector<Span>{{0, 300, 1, 0}, {300, 360, 0, 1}})) << c.what;
    // The night duty fills seats in the small hours but belongs to the day it started on, so it is
    // not counted as assigned here.
    EXPECT_EQ(report.assigned, 0) << c.what;
  }
}

TEST(StaffingPerBand, NeighbouringSpansMergeOnlyWhenTheyTellTheSameStory) {
  PlanInput plan = march_plan();
  add_staff(plan, 1, {5});
  add_staff(plan, 2);
  add_staff(plan, 3, {5});
  add_staff(plan, 4);
  const std::string d = march(2);

  // Two bands back to back, one open seat each, one person through both: one row.
  set_bands(plan, 2, {band(600, 900, 1), band(900, 1200, 1)});
  EXPECT_EQ(spans(db::staffing::day_report(plan, {custom(2, d, 540, 1260)}, 1)),
            (std::vector<Span>{{600, 1200, 1, 0}}));

  // Someone leaves and someone else comes at 15:00, but the seat keeps its holder and the
  // counts stay: still one row.
  EXPECT_EQ(spans(db::staffing::day_report(
                plan, {custom(2, d, 600, 1200), custom(3, d, 600, 900), custom(4, d, 900, 1200)}, 1)),
            (std::vector<Span>{{600, 1200, 2, 0}}));

  // A role seat changes hands at 15:00: two rows, though every count is the same.
  plan.rules.date_needs.clear();
  // The total of 1 is used up by the role 5 seat. Person 2 lacks the role and has no seat, but he
  // is present throughout, so have is 2 on both sides of 900.
  set_bands(plan, 2, {band(600, 1200, 1, {{5, 1}})});
  const DayStaffing report =
      db::staffing::day_report(plan, {custom(1, d, 600, 900), custom(2, d, 600, 1200), custom(3, d, 900, 1200)}, 1);
  ASSERT_EQ(report.rows.size(), 2u);
  EXPECT_EQ(spans(report), (std::vector<Span>{{600, 900, 2, 0}, {900, 1200, 2, 0}}));
  EXPECT_EQ(report.rows[0].roles, (std::vector<RoleCount>{RoleCount{5, 1, 1, {1}}}));
  EXPECT_EQ(report.rows[1].roles, (std::vector<RoleCount>{RoleCount{5, 1, 1, {3}}}));
}

TEST(StaffingPerBand, RoleSeatsThenOpenSeats) {
  PlanInput plan = march_plan();
  add_staff(plan, 1, {5});
  add_staff(plan, 2, {5});
  add_staff(plan, 3);
  const std::string d = march(2);
  // The rows list is deliberately not in id order in the first case, to show that it does not
  // decide who sits where.
  struct Case {
    const char* what;
    TimeNeed need;
    std::vector<Assignment> rows;
    std::int64_t have, missing;
    std::vector<RoleCount> roles;
  };
  // In the first case role 6 is needed zero times and still gets an entry. In the second, two role
  // seats outweigh the total of 1, so both are missing while the one person present still counts
  // in have. In the third, two duties of the same person overlap and count as one.
  const std::vector<Case> cases{
      // Seats [role 5, open, open], people taken in id order. 1 takes the role seat; 2 takes it
      // from him and moves him to the first open seat; 3 can only sit in an open seat, so 1
      // goes back to the role seat and 2 on to the last open seat.
      {"matched in id order, later people move earlier ones",
       band(600, 900, 3, {{5, 1}, {6, 0}}),
       {custom(3, d, 600, 900), custom(2, d, 600, 900), custom(1, d, 600, 900)},
       3,
       0,
       {RoleCount{5, 1, 1, {1}}, RoleCount{6, 0, 0, {}}}},
      {"role seats beyond the total add no open seats; people without the role stay standing",
       band(600, 900, 1, {{5, 2}}),
       {custom(3, d, 600, 900)},
       1,
       2,
       {RoleCount{5, 2, 0, {}}}},
      {"a person holds one seat",
       band(600, 900, 2, {{5, 1}}),
       {custom(1, d, 600, 900), custom(1, d, 540, 960)},
       1,
       1,
       {RoleCount{5, 1, 1, {1}}}},
      {"huge totals are counted without laying out every seat",
       band(600, 900, std::int64_t{1} << 50),
       {custom(3, d, 600, 900)},
       1,
       (std::int64_t{1} << 50) - 1,
       {}},
  };
  for (const Case& c : cases) {
    // The plan is shared by all cases, so the bands of the previous one have to go before new ones
    // are added.
    plan.rules.date_needs.clear();
    set_bands(plan, 2, {c.need});
    const DayStaffing report = db::staffing::day_report(plan, c.rows, 1);
    // Every duty here spans the whole band, so nothing changes within it and a single row is
    // expected.
    ASSERT_EQ(report.rows.size(), 1u) << c.what;
    EXPECT_EQ(report.rows[0].have, c.have) << c.what;
    EXPECT_EQ(report.rows[0].missing, c.missing) << c.what;
    EXPECT_EQ(report.rows[0].roles, c.roles) << c.what;
  }
}

TEST(StaffingPerBand, ClosedOrEmptyTimedDays) {
  PlanInput plan = march_plan();
  add_staff(plan, 1);
  set_bands(plan, 2, {band(600, 900, 2)});
  // The 3rd has needs of its own, but the list is empty. It remains a timed day without rows and
  // does not fall back to patterns.
  set_bands(plan, 3, {});
  plan.days[1].open = false;
  const std::vector<Assignment> rows{custom(1, march(2), 600, 900), custom(1, march(3), 600, 900)};
  // Index 1 is the closed 2nd and index 2 the open 3rd without bands. Both have to give the same
  // empty report, with the person on duty still counted.
  for (std::size_t day : {1u, 2u}) {
    const DayStaffing report = db::staffing::day_report(plan, rows, day);
    EXPECT_TRUE(report.timed) << day;
    EXPECT_TRUE(report.rows.empty()) << day;
    EXPECT_EQ(report.need, 0) << day;
    EXPECT_EQ(report.missing, 0) << day;
    EXPECT_EQ(report.assigned, 1) << day;
  }
}

TEST(StaffingReport, WeekdayBandsHoursAndProfileName) {
  PlanInput plan = march_plan();
  add_staff(plan, 1);
  // Monday's bands; the 9th (a Monday) has its own needs from a profile.
  plan.rules.weekday_needs.assign(7, std::nullopt);
  // The weekday lists start with Sunday, so entry 1 is Monday. The other days have no value.
  plan.rules.weekday_needs[1] = std::vector<TimeNeed>{band(600, 720, 1)};
  plan.rules.opening_hours.assign(7, std::nullopt);
  plan.rules.opening_hours[1] = std::vector<db::TimeRange>{{600, 1320}};
  // The date's own needs replace those of its weekday: the 9th needs 3, neither Monday's 1 nor the
  // sum of 4.
  set_bands(plan, 9, {band(600, 720, 3)}, "繁忙日");

  const DayStaffing monday = db::staffing::day_report(plan, {}, 1);
  EXPECT_TRUE(monday.timed);
  EXPECT_EQ(monday.need, 1);
  EXPECT_EQ(monday.opening_hours, (std::vector<db::TimeRange>{{600, 1320}}));
  EXPECT_EQ(monday.profile_name, std::nullopt);

  // Index 8 is the 9th, and 8 % 7 = 1 makes it a Monday.
  const DayStaffing dated = db::staffing::day_report(plan, {}, 8);
  EXPECT_EQ(dated.need, 3);
  EXPECT_EQ(dated.profile_name, "繁忙日");

  // Tuesday has neither bands nor opening hours, so the report goes back to patterns and leaves
  // the hours without a value.
  const DayStaffing tuesday = db::staffing::day_report(plan, {}, 2);
  EXPECT_FALSE(tuesday.timed);
  EXPECT_EQ(tuesday.opening_hours, std::nullopt);
}

TEST(StaffingReport, WrittenInFieldOrder) {
  PlanInput plan = march_plan();
  add_staff(plan, 1, {5});
  set_bands(plan, 2, {band(600, 720, 1, {{5, 1}})}, "平日");
  // One person in the only seat keeps the text short while filling every level, from the day down
  // to the staff ids.
  const DayStaffing report = db::staffing::day_report(plan, {custom(1, march(2), 600, 720)}, 1);
  // The day is the index from 0, so 1 stands beside the date of the 2nd. Values that do not apply,
  // such as patternId here, are written as null and their keys stay.
  EXPECT_EQ(util::json::write_text(report),
            R"({"day":1,"date":"2026-03-02","timed":true,"need":1,"assigned":1,"missing":0,)"
            R"("rows":[{"startMin":600,"endMin":720,"patternId":null,"need":1,"have":1,"missing":0,)"
            R"("roles":[{"roleId":5,"need":1,"have":1,"staffIds":[1]}]}],"openingHours":null,"profileName":"平日"})");
}

}  // namespace db_staffing_test
