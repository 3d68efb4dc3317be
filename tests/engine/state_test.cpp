#include "engine/state.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/constraints.hpp"
#include "db/plan.hpp"
#include "engine/random.hpp"
#include "test_support/plan_fixture.hpp"

namespace engine_state_test {

using db::Placement;
using db::plan::PlanInput;
using db::plan::PlanStaff;
using engine::heuristic::ScoreBook;
using engine::heuristic::Slot;
using engine::heuristic::Work;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// March 2026 begins on a Sunday, so day index i has weekday i % 7: Sundays are 0, 7, 14, 21
// and 28, Saturdays 6, 13, 20 and 27.
PlanInput march() {
  PlanInput plan = test_support::open_month(2026, 3);
  // 9:00–17:00 with half an hour's break: 7.5 hours. 8:00–12:00: 4 hours.
  plan.patterns.push_back(db::conditions::Pattern{
      .id = 1, .name = "日勤", .start_min = 540, .end_min = 1020, .break_min = 30, .sort_order = 1});
  plan.patterns.push_back(db::conditions::Pattern{
      .id = 2, .name = "朝", .start_min = 480, .end_min = 720, .break_min = 0, .sort_order = 2});
  return plan;
}

// A staff member free every day of the month, with the given roles; staff are numbered 1, 2, …
// in the order they are added.
PlanStaff& add_staff(PlanInput& plan, std::vector<std::int64_t> roles = {1}) {
  return test_support::add_free_staff(plan, static_cast<std::int64_t>(plan.staff.size()) + 1, std::move(roles));
}

// A state without slots, shaped for the plan as it stands.
Work empty_work(const PlanInput& plan) {
  Work work;
  for (const auto& p : plan.patterns) {
    work.pattern_hours.push_back(static_cast<double>(std::max<std::int64_t>(p.end_min - p.start_min - p.break_min, 0)) /
                                 60.0);
  }
  work.staff_days.assign(plan.staff.size(), std::vector<std::optional<std::size_t>>(plan.days.size()));
  work.kept.assign(plan.staff.size(), std::vector<std::optional<std::int64_t>>(plan.days.size()));
  work.boundary.assign(plan.staff.size(), {0, 0});
  work.default_target = 1;
  return work;
}

std::size_t add_slot(Work& work, std::uint32_t day, std::int64_t pattern = 1, std::int64_t role = 1) {
  work.slots.push_back(Slot{.day = day, .role_id = role, .pattern_id = pattern});
  work.candidates.emplace_back();
  work.slot_staff.emplace_back();
  return work.slots.size() - 1;
}

// Gives the staff member a filled slot on each of the days.
void works(Work& work, std::size_t staff, std::initializer_list<std::uint32_t> days, std::int64_t pattern = 1) {
  for (const std::uint32_t day : days) work.place(add_slot(work, day, pattern), staff);
}

// Both directions of the invariant, and nothing pointing outside the lists.
::testing::AssertionResult consistent(const Work& work) {
  for (std::size_t t = 0; t < work.slots.size(); ++t) {
    if (const auto s = work.slot_staff[t]) {
      if (work.staff_days[*s][work.slots[t].day] != t) {
        return ::testing::AssertionFailure() << "slot " << t << " held by " << *s << " who does not hold it";
      }
    }
  }
  for (std::size_t s = 0; s < work.staff_days.size(); ++s) {
    for (std::size_t day = 0; day < work.staff_days[s].size(); ++day) {
      const auto t = work.staff_days[s][day];
      if (!t) continue;
      if (*t >= work.slots.size() || work.slots[*t].day != day || work.slot_staff[*t] != s) {
        return ::testing::AssertionFailure()
               << "staff " << s << " on day " << day << " points at slot " << *t << " which he does not hold";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------------
// place, remove, can_place

TEST(Work, PlaceAndRemoveKeepTheInvariant) {
  PlanInput plan = march();
  for (int i = 0; i < 4; ++i) add_staff(plan);
  Work work = empty_work(plan);
  for (std::uint32_t day = 0; day < 10; ++day) {
    for (int k = 0; k < 3; ++k) add_slot(work, day);
  }

  work.place(4, 2);
  EXPECT_EQ(work.slot_staff[4], 2U);
  EXPECT_EQ(work.staff_days[2][1], 4U);
  EXPECT_TRUE(consistent(work));

  work.remove(4);
  EXPECT_FALSE(work.slot_staff[4]);
  EXPECT_FALSE(work.staff_days[2][1]);

  // Removing an empty slot changes nothing.
  work.place(5, 0);
  const Work before = work;
  work.remove(4);
  EXPECT_EQ(work, before);

  // A long random walk of legal places and removes never breaks it either.
  engine::Random random(7);
  for (int step = 0; step < 5000; ++step) {
    const std::size_t t = random.below(work.slots.size());
    const std::size_t s = random.below(plan.staff.size());
    if (!work.slot_staff[t] && !work.staff_days[s][work.slots[t].day]) {
      work.place(t, s);
    } else {
      work.remove(t);
    }
    ASSERT_TRUE(consistent(work)) << "after step " << step;
  }
}

// Two staff in a same-day pair; a night pattern after which the next day must be free, and one
// whose rest lasts through the day after its end, so that it reaches two days ahead.
struct RulesFixture : ::testing::Test {
  void SetUp() override {
    plan = march();
    plan.patterns.push_back(db::conditions::Pattern{
        .id = 3, .name = "夜", .start_min = 1320, .end_min = 1800, .break_min = 60, .sort_order = 3});
    plan.patterns.push_back(db::conditions::Pattern{
        .id = 4, .name = "長夜", .start_min = 1320, .end_min = 1800, .break_min = 60, .sort_order = 4});
    plan.rules.pattern_rules.push_back(db::PatternRule{3, std::nullopt, "next_day"});
    plan.rules.pattern_rules.push_back(db::PatternRule{4, std::nullopt, "after_end"});
    plan.rules.pairs.push_back(db::StaffPair{.staff_a = 1, .staff_b = 2, .same_day = true});
    for (int i = 0; i < 3; ++i) add_staff(plan);
    work = empty_work(plan);
  }

  bool can_place(std::size_t slot, std::size_t staff) const {
    const bool built = work.can_place(plan, slot, staff);
    const bool indexed = work.can_place(db::constraints::Constraints(plan), slot, staff);
    EXPECT_EQ(built, indexed);
    return built;
  }

  PlanInput plan;
  Work work;
};

TEST_F(RulesFixture, CanPlaceWeighsTheFilledSlots) {
  const std::size_t day3 = add_slot(work, 3);
  const std::size_t day3_other = add_slot(work, 3, 2);
  const std::size_t night4 = add_slot(work, 4, 3);
  const std::size_t day5 = add_slot(work, 5);
  const std::size_t day6 = add_slot(work, 6);

  // Nothing placed yet: everybody may take anything.
  for (std::size_t s = 0; s < 3; ++s) EXPECT_TRUE(can_place(day3, s));

  work.place(day3, 0);
  EXPECT_FALSE(can_place(day3_other, 0)) << "a second duty on the same day";
  EXPECT_FALSE(can_place(day3_other, 1)) << "his pair partner on the same day";
  EXPECT_TRUE(can_place(day3_other, 2));

  work.place(night4, 2);
  EXPECT_FALSE(can_place(day5, 2)) << "the day after the night must stay free";
  EXPECT_TRUE(can_place(day6, 2));
  EXPECT_TRUE(can_place(day5, 1));

  // Two days after a night with the longer rest is still too soon; the third is free.
  const std::size_t long_night = add_slot(work, 10, 4);
  const std::size_t day12 = add_slot(work, 12);
  const std::size_t day13 = add_slot(work, 13);
  work.place(long_night, 1);
  EXPECT_FALSE(can_place(day12, 1));
  EXPECT_TRUE(can_place(day13, 1));

  // The filled slot the question is about counts as filled too: its holder stands.
  EXPECT_FALSE(can_place(day3, 1));
}

// Work::can_place looks only at the filled slots near the day; the hard rules say that is the
// same as weighing every filled slot of the month. Checked on a random, densely filled month.
TEST_F(RulesFixture, CanPlaceAgreesWithTheWholeMonth) {
  for (std::uint32_t day = 0; day < plan.days.size(); ++day) {
    for (const std::int64_t pattern : {1, 3, 4}) add_slot(work, day, pattern);
  }
  engine::Random random(20260901);
  const db::constraints::Constraints rules(plan);
  for (int step = 0; step < 300; ++step) {
    const std::size_t t = random.below(work.slots.size());
    const std::size_t s = random.below(plan.staff.size());
    if (!work.slot_staff[t] && !work.staff_days[s][work.slots[t].day] && work.can_place(rules, t, s)) {
      work.place(t, s);
    }
  }

  std::vector<Placement> filled;
  for (std::size_t t = 0; t < work.slots.size(); ++t) {
    if (const auto s = work.slot_staff[t]) {
      filled.push_back(Placement{plan.staff[*s].staff.id, work.slots[t].day, work.slots[t].pattern_id, 1});
    }
  }
  ASSERT_GT(filled.size(), 20U);
  for (std::size_t t = 0; t < work.slots.size(); ++t) {
    for (std::size_t s = 0; s < plan.staff.size(); ++s) {
      const Placement p{plan.staff[s].staff.id, work.slots[t].day, work.slots[t].pattern_id, 1};
      ASSERT_EQ(work.can_place(rules, t, s), db::constraints::can_place(plan, p, filled))
          << "slot " << t << " staff " << s;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The score, term by term

// The score of the work, which the book made from scratch for it must give too: every case
// below, the absurd ones included, is a case of the book as well.
std::int64_t scored(const PlanInput& plan, const Work& work) {
  const std::int64_t full = engine::heuristic::score(plan, work);
  EXPECT_EQ(ScoreBook(plan, work).total(), full);
  return full;
}

TEST(Score, EmptyMonthAndEmptySlots) {
  PlanInput plan = march();
  Work work = empty_work(plan);
  EXPECT_EQ(scored(plan, work), 0);

  add_slot(work, 4);
  EXPECT_EQ(scored(plan, work), 10000);
  add_slot(work, 4);
  add_slot(work, 9);
  EXPECT_EQ(scored(plan, work), 30000);

  // A month with staff who work nothing and wish nothing costs nothing either.
  PlanInput staffed = march();
  add_staff(staffed);
  add_staff(staffed);
  EXPECT_EQ(scored(staffed, empty_work(staffed)), 0);
}

// One staff member alone: the fairness passes see nobody to compare him with, so each case
// isolates one of his own terms.
struct SoloCase {
  std::string name;
  std::vector<std::uint32_t> days = {};  // worked, with pattern 1 (7.5 hours)
  std::optional<std::int64_t> desired_days = std::nullopt;
  std::optional<std::int64_t> desired_hours = std::nullopt;
  std::optional<std::int64_t> max_consecutive = std::nullopt;
  std::pair<std::int64_t, std::int64_t> boundary{0, 0};
  std::int64_t want;
};

std::vector<std::uint32_t> span(std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t d = first; d <= last; ++d) out.push_back(d);
  return out;
}

TEST(Score, OwnTermsOfOneStaffMember) {
  const std::vector<SoloCase> cases = {
      {.name = "six days in a row are allowed", .days = span(0, 5), .want = 0},
      {.name = "seven in a row: 300 x 1 x 2", .days = span(0, 6), .want = 600},
      {.name = "run before lengthens a run from the 1st: 9 → 300 x 3 x 4",
       .days = span(0, 6),
       .boundary = {2, 0},
       .want = 3600},
      {.name = "run before ignored when the 1st is free", .days = span(1, 7), .boundary = {2, 0}, .want = 600},
      {.name = "run after lengthens a run to the 31st: 4 + 3", .days = span(27, 30), .boundary = {0, 3}, .want = 600},
      {.name = "run after ignored when the 31st is free", .days = span(26, 29), .boundary = {0, 3}, .want = 0},
      {.name = "own limit 3, run of 5: 300 x 2 x 3", .days = span(10, 14), .max_consecutive = 3, .want = 1800},
      {.name = "limit 0 makes every working day a run excess", .days = {3}, .max_consecutive = 0, .want = 600},
      // 31 + 1 + 1 = 33 days: 300 × 27 × 28, and never two days off in a row: 40.
      {.name = "whole month counts both edges", .days = span(0, 30), .boundary = {1, 1}, .want = 226800 + 40},
      {.name = "desired days 8, works 5: 25 x 3", .days = {0, 2, 4, 8, 10}, .desired_days = 8, .want = 75},
      {.name = "desired days 2, works 5: 25 x 3", .days = {0, 2, 4, 8, 10}, .desired_days = 2, .want = 75},
      {.name = "desired days 0 aims at 1", .days = {0, 2, 4}, .desired_days = 0, .want = 50},
      {.name = "desired hours 40, 5 x 7.5 = 37.5: 2 x 2.5", .days = {0, 2, 4, 8, 10}, .desired_hours = 40, .want = 5},
      {.name = "desired hours 30, 37.5: 2 x 7.5", .days = {0, 2, 4, 8, 10}, .desired_hours = 30, .want = 15},
      {.name = "desired hours 1, one day: 2 x 6.5", .days = {9}, .desired_hours = 1, .want = 13},
      {.name = "desired hours without work", .days = {}, .desired_hours = 4, .want = 8},
      {.name = "every other day leaves no two days off in a row",
       .days = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30},
       .want = 40},
      {.name = "two days off only at the month's end still count",
       .days = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28},
       .want = 0},
  };
  for (const SoloCase& c : cases) {
    PlanInput plan = march();
    PlanStaff& member = add_staff(plan);
    member.staff.desired_days = c.desired_days;
    member.staff.desired_hours = c.desired_hours;
    member.staff.max_consecutive = c.max_consecutive;
    Work work = empty_work(plan);
    work.boundary[0] = c.boundary;
    for (const std::uint32_t day : c.days) work.place(add_slot(work, day), 0);
    EXPECT_EQ(scored(plan, work), c.want) << c.name;
  }
}

TEST(Score, HoursOfEachPatternAndOfUnknownOnes) {
  PlanInput plan = march();
  add_staff(plan).staff.desired_hours = 20;
  Work work = empty_work(plan);
  works(work, 0, {0, 2}, 1);  // 15 hours
  works(work, 0, {4}, 2);     // 4 hours
  EXPECT_EQ(scored(plan, work), 2);
  works(work, 0, {6}, 99);  // a pattern the month does not know adds no hours
  EXPECT_EQ(scored(plan, work), 2);
}

TEST(Score, RestWishesFixedDaysAndKeptDuties) {
  PlanInput plan = march();
  PlanStaff& member = add_staff(plan);
  member.prefer_rest_days[2] = true;
  member.prefer_rest_days[4] = true;
  member.prefer_rest_days[9] = true;  // not worked: no cost
  member.fixed_days[2] = true;        // worked
  member.fixed_days[11] = true;       // missed
  member.fixed_days[12] = true;       // missed
  Work work = empty_work(plan);
  works(work, 0, {2, 4}, 1);
  works(work, 0, {16}, 2);
  works(work, 0, {18}, 1);
  // 2 rest wishes broken: 120; 2 fixed days missed: 240.
  EXPECT_EQ(scored(plan, work), 360);

  work.kept[0][16] = 2;  // worked with that pattern: 0
  work.kept[0][18] = 2;  // worked with another: 30
  work.kept[0][20] = 1;  // not worked: 45
  EXPECT_EQ(scored(plan, work), 360 + 30 + 45);
}

TEST(Score, CoverageGroupsCountOpenDaysOnly) {
  PlanInput plan = march();
  plan.days.resize(3);
  plan.days[0].kind = "busy";
  plan.days[1].open = false;  // would ask for 1
  plan.days[2].kind = "quiet";
  plan.coverage.push_back(db::CoverageGroup{
      .id = 1, .name = "責任者", .sort_order = 1, .role_ids = {1, 3}, .normal = 1, .busy = 2, .quiet = 0});
  add_staff(plan, {1, 3});  // in the group once, not twice
  add_staff(plan, {2});     // not in the group
  for (auto& member : plan.staff) {
    for (auto* days : {&member.available_days, &member.fixed_days, &member.prefer_rest_days}) days->resize(3);
    member.time_wishes.resize(3);
  }
  Work work = empty_work(plan);
  works(work, 0, {0});
  works(work, 1, {0});
  // Busy day 0 needs 2 of the group and has 1: 3000.
  EXPECT_EQ(scored(plan, work), 3000);

  // A normal open day asks for 1 and gets nobody: another 3000.
  plan.days[2].kind = "normal";
  EXPECT_EQ(scored(plan, work), 6000);

  // Without staff every such need counts in full: 2 + 0 (closed) + 1.
  PlanInput nobody = plan;
  nobody.staff.clear();
  EXPECT_EQ(scored(nobody, empty_work(nobody)), 9000);
}

TEST(Score, WeekendFairnessAmongThoseWhoCanWorkWeekends) {
  PlanInput plan = march();
  add_staff(plan);
  add_staff(plan);
  PlanStaff& weekdays_only = add_staff(plan);
  for (std::size_t day = 0; day < plan.days.size(); ++day) {
    if (plan.days[day].weekday == 0 || plan.days[day].weekday == 6) weekdays_only.available_days[day] = false;
  }
  Work work = empty_work(plan);
  work.default_target = 4;
  works(work, 0, {0, 6, 14, 20});  // 4 weekend days
  works(work, 1, {0, 2, 4, 6});    // 2 weekend days
  works(work, 2, {1, 3, 8, 10});   // none, and not available on weekends: left out
  // Mean 3: 1 × 12 + 1 × 12. Everybody works 4 days, so workload is even.
  EXPECT_EQ(scored(plan, work), 24);
}

TEST(Score, WorkloadFairnessTruncatesMemberByMember) {
  PlanInput plan = march();
  for (int i = 0; i < 4; ++i) add_staff(plan);
  Work work = empty_work(plan);
  work.default_target = 3;
  works(work, 0, {1, 3, 8, 10});  // diff 1
  works(work, 1, {1, 3, 8});      // diff 0
  works(work, 2, {2, 4, 9});      // diff 0
  // Staff 3 works nothing and stays out of both passes. Mean 1/3: (2/3)² × 12 = 5.33 → 5 and
  // (1/3)² × 12 = 1.33 → 1 twice; 7, not the 8 a truncation of the sum would give. Nobody
  // works a weekend day, so the weekend pass sees three zeros.
  EXPECT_EQ(scored(plan, work), 7);

  // Desired days move a member's target: staff 0 wants 2, so his diff is 2 and he pays 25 × 2.
  // Diffs 2, 0, 0: mean 2/3; (4/3)² × 12 = 21.33 → 21, (2/3)² × 12 = 5.33 → 5 twice.
  plan.staff[0].staff.desired_days = 2;
  EXPECT_EQ(scored(plan, work), 50 + 21 + 5 + 5);
}

// Desired days and hours are only checked to be at least 0 when saved, and the target comes
// from the month's size: none of them may overflow the score's arithmetic, whatever their size.
TEST(Score, AbsurdWishesSaturateInsteadOfOverflowing) {
  PlanInput plan = march();
  add_staff(plan);
  add_staff(plan);
  Work work = empty_work(plan);
  works(work, 0, {1, 3});
  works(work, 1, {2});

  {
    PlanInput days = plan;
    days.staff[0].staff.desired_days = kMax;  // 25 × (kMax − 2)
    EXPECT_EQ(scored(days, work), kMax);
  }
  {
    PlanInput hours = plan;
    hours.staff[1].staff.desired_hours = kMax;  // 2 × 9.2e18 hours does not fit an int64
    EXPECT_EQ(scored(hours, work), kMax);
    hours.staff[1].staff.desired_hours = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(scored(hours, work), kMax);
  }
  {
    // No desired days, but a huge default target: the diffs are near −kMax, their sum leaves
    // the int64 range and the squared deviations leave it too.
    Work huge = work;
    huge.default_target = kMax;
    EXPECT_EQ(scored(plan, huge), kMax);
  }
  {
    // A huge run before the month and a negative limit.
    PlanInput runs = plan;
    runs.staff[0].staff.max_consecutive = std::numeric_limits<std::int64_t>::min();
    Work edge = empty_work(runs);
    edge.boundary[0] = {kMax, kMax};
    works(edge, 0, {0});
    EXPECT_EQ(scored(runs, edge), kMax);
  }
  {
    // Absurd coverage needs, including one that 3000 × need overflows.
    PlanInput cover = plan;
    cover.coverage.push_back(db::CoverageGroup{
        .id = 1, .name = "g", .sort_order = 1, .role_ids = {1}, .normal = kMax / 1000, .busy = 0, .quiet = 0});
    EXPECT_EQ(scored(cover, work), kMax);
  }
  // Normal values beside them are untouched: the same month scores as the hand count says.
  // Diffs 1 and 0 with target 1: mean 0.5, 0.25 × 12 = 3 each.
  EXPECT_EQ(scored(plan, work), 6);
}

}  // namespace engine_state_test
