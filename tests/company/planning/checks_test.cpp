/*
 * Pins down when a duty may be placed, and which sentence is given when it may not. The tests
 * build a World of one document and one plan per store, bend a single rule, and ask verdict, which
 * puts each question both to validate_duty and to a new Checker and requires the same answer.
 * Limits are tried on both sides of their edge, across stores and across month ends. The last test
 * keeps one Checker alive while duties come and go, and compares it with a check from scratch
 * after each change.
 */
#include "company/planning/checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "test_support/plan_fixture.hpp"
#include "test_support/duty_fixture.hpp"

namespace company_planning_checks_test {

using company::Company;
using company::Duty;
using company::Person;
namespace planning = company::planning;

// Two stores (1 and 2) and four people, each a confirmed member of both with role 1, and the
// stores' plans of one month: every day open, everybody available.
struct World {
  Company doc;
  planning::Plans plans;
};

World world(std::int32_t year = 2026, std::uint32_t month = 1) {
  World w;
  // The stores carry no copied tables: the checks work from the people, the duties and the plans.
  w.doc.stores = {{1, "本店", {}}, {2, "駅前店", {}}};
  for (std::int64_t id = 1; id <= 4; ++id) {
    Person p;
    p.staff.id = id;
    p.staff.name = "職員" + std::to_string(id);
    p.home_store_id = 1;
    p.memberships = {{1, {1}}, {2, {1}}};
    // Without this mark the basic check turns the person away before any later rule is reached.
    p.conditions_confirmed = true;
    w.doc.people.push_back(p);
  }
  for (const std::int64_t store : {1, 2}) {
    auto plan = test_support::open_month(year, month);
    // People are added in id order, so staff[0] in a plan is person 1 and staff[3] is person 4;
    // later tests rely on these positions.
    for (std::int64_t id = 1; id <= 4; ++id) test_support::add_free_staff(plan, id);
    w.plans.emplace(store, std::move(plan));
  }
  w.doc.actual_days.emplace();
  return w;
}

Duty duty(std::int64_t person, std::int64_t store, std::string date, std::int64_t from, std::int64_t to,
          std::string rest = "none") {
  return test_support::company_duty(
      {.person = person, .store = store, .date = std::move(date), .from = from, .to = to, .rest_after = std::move(rest)});
}

// Puts duties into the document with fresh ids.
void add(World& w, std::vector<Duty> duties) {
  for (Duty& d : duties) {
    // Ids follow the length of the list: the first duty gets 100, the second 101. Some tests use
    // these numbers to leave a duty out.
    d.id = 100 + static_cast<std::int64_t>(w.doc.duties.size());
    w.doc.duties.push_back(std::move(d));
  }
}

// The answer of the check as text, "" for a pass; the reusable checker must agree with it.
std::string verdict(const World& w, const Duty& d, std::optional<std::int64_t> leave_out = std::nullopt) {
  // The Checker is built anew for every question, so it reads the document as it stands at that
  // moment. The duty with the id in leave_out takes no part in the comparison.
  const auto once = planning::validate_duty(w.doc, w.plans, d, leave_out);
  const auto kept = planning::Checker(w.doc, w.plans).check(d, leave_out);
  EXPECT_EQ(once, kept) << d.date << " " << d.from_min;
  return once ? std::string() : once.error();
}

TEST(DutyBasic, EachRuleRefusesWithItsSentence) {
  // Each change below touches a different person or day, so a case meets the one obstacle it is
  // named for.
  World w = world();
  w.plans.at(1).days[3].open = false;              // 2026-01-04
  w.doc.people[1].conditions_confirmed = false;     // person 2
  w.doc.people[2].staff.status = "leave";           // person 3
  // The person's membership of store 2 stays in the document. That not_member_refused still comes
  // shows that the store's plan decides.
  w.plans.at(2).staff.pop_back();                   // person 4 may not work at store 2
  w.plans.at(1).staff[0].available_days[5] = false;  // person 1 on 2026-01-06
  w.plans.at(1).all_wishes.push_back({1, "2026-01-07", "must_rest", std::nullopt, std::nullopt});
  w.plans.at(1).all_wishes.push_back({1, "2026-01-08", "time", 600, 900});
  // Person 4 starts on the 10th and has no other limit; the plan closes the days before to him.
  w.plans.at(1).staff[3].staff.started_on = "2026-01-10";
  // Indexes 0 to 8 are the 1st to the 9th. The 9th is thus both before the start date and not
  // available; the expected sentence is the one about the start date, so that question is asked
  // first.
  for (std::size_t d = 0; d < 9; ++d) w.plans.at(1).staff[3].available_days[d] = false;

  struct Case {
    const char* what;
    Duty duty;
    std::string_view sentence;  // empty: passes
  };
  // Takes the duty by value, so each variation starts from an unchanged plain duty.
  auto with = [](Duty d, auto change) {
    change(d);
    return d;
  };
  const Duty plain = duty(1, 1, "2026-01-05", 540, 1020);
  // Times are minutes from midnight of the duty's date: 1320 to 1800 is 22:00 to 06:00 the next
  // morning. A start must stay below 1440 and an end may reach 2880. The largest break start would
  // overflow when the break is added to it, so it must be refused without forming that sum. The
  // time wish from 600 to 900 accepts a duty that fills it exactly.
  const Case cases[] = {
      {"a day duty", plain, ""},
      {"a night duty into the next morning", duty(1, 1, "2026-01-05", 1320, 1800), ""},
      {"a start at midnight of the next day", duty(1, 1, "2026-01-05", 1440, 1500), planning::times_refused},
      {"an end past the second midnight", duty(1, 1, "2026-01-05", 600, 2881), planning::times_refused},
      {"a break as long as the duty", with(plain, [](Duty& d) { d.break_min = 480; }), planning::times_refused},
      {"no break, but its start outside the duty",
       with(plain, [](Duty& d) { d.break_start_min = 1030; }), planning::times_refused},
      {"a break start before the duty", with(plain, [](Duty& d) { d.break_start_min = 500; }),
       planning::times_refused},
      {"a break start at the end of the numbers",
       with(plain, [](Duty& d) { d.break_start_min = std::numeric_limits<std::int64_t>::max(), d.break_min = 1; }),
       planning::times_refused},
      {"an unknown rest rule", with(plain, [](Duty& d) { d.rest_after = "later"; }), planning::times_refused},
      {"a date that does not exist", duty(1, 1, "2026-02-30", 540, 1020), planning::times_refused},
      {"a store without a plan", duty(1, 9, "2026-01-05", 540, 1020), planning::store_refused},
      {"a day outside the month", duty(1, 1, "2026-02-02", 540, 1020), planning::date_refused},
      {"a closed day", duty(1, 1, "2026-01-04", 540, 1020), planning::closed_refused},
      {"an unknown person", duty(9, 1, "2026-01-05", 540, 1020), planning::person_refused},
      {"conditions not confirmed", duty(2, 1, "2026-01-05", 540, 1020), planning::unconfirmed_refused},
      {"inactive, still in the plan", duty(3, 1, "2026-01-05", 540, 1020), planning::inactive_refused},
      {"not a member of the store", duty(4, 2, "2026-01-05", 540, 1020), planning::not_member_refused},
      {"not available that day", duty(1, 1, "2026-01-06", 540, 1020), planning::unavailable_refused},
      {"a must-rest wish", duty(1, 1, "2026-01-07", 540, 1020), planning::unavailable_refused},
      {"outside a time wish", duty(1, 1, "2026-01-08", 540, 1020), planning::unavailable_refused},
      {"inside a time wish", duty(1, 1, "2026-01-08", 600, 900), ""},
      {"the day before the start date", duty(4, 1, "2026-01-09", 540, 1020), planning::not_started_refused},
      {"the start date itself", duty(4, 1, "2026-01-10", 540, 1020), ""},
  };
  const planning::Checker checker(w.doc, w.plans);
  for (const Case& c : cases) {
    // This form is given people and plans but no duties, so it answers whether the person could
    // work then at all, apart from other duties.
    const auto free = planning::basic(w.doc.people, w.plans, c.duty);
    EXPECT_EQ(free ? std::string() : free.error(), c.sentence) << c.what;
    EXPECT_EQ(checker.basic(c.duty), free) << c.what;
    // The full check starts with the same question.
    EXPECT_EQ(verdict(w, c.duty), c.sentence) << c.what;
  }
}

TEST(DutyCheck, TravelBetweenStoresIsNotWorkButMustFit) {
  World w = world();
  add(w, {duty(1, 1, "2026-01-05", 540, 1080)});
  EXPECT_EQ(verdict(w, duty(1, 1, "2026-01-05", 1080, 1320)), "") << "touching ends at one store";
  EXPECT_EQ(verdict(w, duty(1, 2, "2026-01-05", 1080, 1320)), planning::travel_refused);
  // The first duty ends at 1080, so 1109 leaves 29 minutes and 1110 leaves 30. The same gap is
  // needed on the other side: 510 to 540 is enough, 511 is not.
  EXPECT_EQ(verdict(w, duty(1, 2, "2026-01-05", 1109, 1320)), planning::travel_refused);
  EXPECT_EQ(verdict(w, duty(1, 2, "2026-01-05", 1110, 1320)), "") << "the default 30 minutes";
  EXPECT_EQ(verdict(w, duty(1, 2, "2026-01-05", 420, 510)), "") << "before the other duty, 30 minutes apart";
  EXPECT_EQ(verdict(w, duty(1, 2, "2026-01-05", 420, 511)), planning::travel_refused);

  // The first travel entry of the pair, in either order, replaces the default.
  w.doc.travel = {{2, 1, 60}, {1, 2, 5}};
  EXPECT_EQ(verdict(w, duty(1, 2, "2026-01-05", 1110, 1320)), planning::travel_refused);
  EXPECT_EQ(verdict(w, duty(1, 2, "2026-01-05", 1140, 1320)), "");

  // A month limit counts the duties, not the way between them.
  w.doc.people[0].max_month_minutes = 540 + 180;
  EXPECT_EQ(verdict(w, duty(1, 2, "2026-01-05", 1140, 1320)), "");
}

TEST(DutyCheck, OneDutyAtATimeAndItselfOnlyWhenNotLeftOut) {
  World w = world();
  add(w, {duty(1, 1, "2026-01-05", 540, 1080), duty(2, 1, "2026-01-05", 540, 1080)});
  EXPECT_EQ(verdict(w, duty(1, 2, "2026-01-05", 1000, 1200)), planning::overlap_refused) << "across stores";
  // The duty of the 4th ends at 2000, which is 560 on the 5th and so 20 minutes into the duty that
  // starts at 540.
  EXPECT_EQ(verdict(w, duty(1, 1, "2026-01-04", 1320, 2000)), planning::overlap_refused)
      << "a night duty of the evening before";
  EXPECT_EQ(verdict(w, duty(3, 1, "2026-01-05", 540, 1080)), "") << "another person";

  const Duty& stored = w.doc.duties[0];
  EXPECT_EQ(verdict(w, stored), planning::overlap_refused) << "compared with itself";
  EXPECT_EQ(verdict(w, stored, stored.id), "");
  Duty moved = stored;
  moved.from_min = 600;
  // The break start moves along with the duty's start, since a break start before the duty is
  // refused even when there is no break.
  moved.break_start_min = 600;
  EXPECT_EQ(verdict(w, moved, stored.id), "") << "the duty it replaces takes no part";
  // Duty 101 belongs to person 2, so leaving it out does not remove person 1's own duty from the
  // comparison.
  EXPECT_EQ(verdict(w, moved, w.doc.duties[1].id), planning::overlap_refused) << "another id left out";
}

TEST(DutyCheck, RestAfterADuty) {
  struct Case {
    const char* what;
    Duty first;
    Duty second;
    std::string_view sentence;
  };
  // With after_end the free day follows the day on which the duty ends. An end at 1440 still
  // counts as the 5th and keeps the 6th free, while 1441 is already in the 6th and keeps the 7th
  // free. With next_day the free day follows the start date, however far the night reaches. The
  // last case stores the later duty first, so the rule must also look forward from the duty being
  // checked.
  const Case cases[] = {
      {"after_end ending 23:00 on the 5th, a duty on the 6th", duty(1, 1, "2026-01-05", 900, 1380, "after_end"),
       duty(1, 1, "2026-01-06", 1200, 1300), planning::rest_refused},
      {"after_end ending 23:00 on the 5th, a duty on the 7th", duty(1, 1, "2026-01-05", 900, 1380, "after_end"),
       duty(1, 1, "2026-01-07", 0, 300), ""},
      {"after_end ending at midnight keeps the 6th", duty(1, 1, "2026-01-05", 900, 1440, "after_end"),
       duty(1, 1, "2026-01-06", 1380, 1439), planning::rest_refused},
      {"after_end into the 6th keeps the 7th", duty(1, 1, "2026-01-05", 1320, 1441, "after_end"),
       duty(1, 1, "2026-01-07", 1380, 1439), planning::rest_refused},
      {"next_day night duty, the 6th", duty(1, 1, "2026-01-05", 1320, 1800, "next_day"),
       duty(1, 1, "2026-01-06", 1200, 1300), planning::rest_refused},
      {"next_day night duty, the 7th", duty(1, 1, "2026-01-05", 1320, 1800, "next_day"),
       duty(1, 1, "2026-01-07", 0, 300), ""},
      {"none: free at its end", duty(1, 1, "2026-01-05", 900, 1380), duty(1, 1, "2026-01-06", 0, 300), ""},
      {"the checked duty is the earlier one", duty(1, 1, "2026-01-06", 600, 900),
       duty(1, 1, "2026-01-05", 900, 1380, "after_end"), planning::rest_refused},
  };
  for (const Case& c : cases) {
    World w = world();
    add(w, {c.first});
    EXPECT_EQ(verdict(w, c.second), c.sentence) << c.what;
  }
}

TEST(DutyCheck, AvoidTogetherPairsAtOneStore) {
  World w = world();
  // The flag sets how strict a pair is. For 1 and 2 it is false, and the duties are refused when
  // their times overlap: 840 is after 780, 600 is not. For 3 and 1 it is true, and one shared day
  // is enough. The pairs stand in store 1's plan alone.
  w.plans.at(1).rules.pairs = {{1, 2, false}, {3, 1, true}};
  add(w, {duty(2, 1, "2026-01-05", 540, 780), duty(3, 1, "2026-01-06", 540, 780), duty(2, 2, "2026-01-07", 540, 780)});
  EXPECT_EQ(verdict(w, duty(1, 1, "2026-01-05", 840, 1200)), "") << "morning and evening";
  EXPECT_EQ(verdict(w, duty(1, 1, "2026-01-05", 600, 1200)), planning::pair_refused);
  EXPECT_EQ(verdict(w, duty(1, 1, "2026-01-06", 840, 1200)), planning::pair_refused) << "same day, either order";
  EXPECT_EQ(verdict(w, duty(1, 2, "2026-01-06", 600, 700)), "") << "at the other store";
  EXPECT_EQ(verdict(w, duty(1, 1, "2026-01-07", 540, 780)), "") << "the partner works at the other store";
  EXPECT_EQ(verdict(w, duty(4, 1, "2026-01-05", 540, 780)), "") << "not a pair";

  // The first duty in document order decides: the partner's comes before the person's own.
  add(w, {duty(1, 2, "2026-01-05", 600, 700)});
  EXPECT_EQ(verdict(w, duty(1, 1, "2026-01-05", 600, 1200)), planning::pair_refused);
  // The same two duties stand in the way before and after the swap; what changes is which one is
  // met first, and with it the sentence.
  std::swap(w.doc.duties[0], w.doc.duties[3]);
  EXPECT_EQ(verdict(w, duty(1, 1, "2026-01-05", 600, 1200)), planning::overlap_refused);
}

TEST(DutyCheck, MonthLimitsOverEveryStore) {
  World w = world();
  w.doc.people[0].max_month_minutes = 4800;
  w.doc.people[0].max_early_count = 1;
  Duty early = duty(1, 2, "2026-01-03", 540, 1020);
  early.early = true;
  // The break is not work: 1020 - 540 - 60 gives the 420 used in the sums below.
  early.break_min = 60;
  add(w, {early, duty(1, 1, "2026-01-04", 0, 1420), duty(1, 1, "2025-12-30", 0, 1420)});
  // 420 + 1420 so far this month; December's duty is another month's.
  EXPECT_EQ(verdict(w, duty(1, 1, "2026-01-10", 0, 1439)), "");
  // Two duties of 1439 bring the month from 1840 to 4718 minutes. That leaves room for 82 more; 83
  // would make 4801.
  add(w, {duty(1, 2, "2026-01-20", 0, 1439), duty(1, 1, "2026-01-21", 0, 1439)});
  EXPECT_EQ(verdict(w, duty(1, 1, "2026-01-10", 0, 82)), "") << "exactly 4800";
  EXPECT_EQ(verdict(w, duty(1, 1, "2026-01-10", 0, 83)), planning::month_minutes_refused);
  // Index 3 is the duty of the 20th. Without its 1439 minutes the month stands at 3279, so 300
  // more fit easily.
  EXPECT_EQ(verdict(w, duty(1, 1, "2026-01-10", 0, 300), w.doc.duties[3].id), "") << "the long one left out";

  // At 60 minutes the duty would bring the month to 4778, below the limit, so a refusal can come
  // from the count of early duties alone.
  Duty again = duty(1, 1, "2026-01-12", 540, 600);
  again.early = true;
  EXPECT_EQ(verdict(w, again), planning::month_early_refused);
  EXPECT_EQ(verdict(w, again, w.doc.duties[0].id), "");
  again.early = false;
  EXPECT_EQ(verdict(w, again), "");
}

TEST(DutyCheck, ConsecutiveDaysAcrossStoresAndMonths) {
  // A run of 3 days up to 31 December at store 2, then 2 days from 2 January at store 1: a duty
  // on 1 January makes a run of 6.
  auto filled = [](std::optional<std::int64_t> own, bool enabled, std::uint8_t company) {
    World w = world();
    w.doc.people[0].staff.max_consecutive = own;
    w.doc.planning_policy.enabled = enabled;
    w.doc.planning_policy.max_consecutive = company;
    // 2 January has two duties but counts as one day, so a duty on the 1st joins three days before
    // it and two after it into six.
    add(w, {duty(1, 2, "2025-12-29", 540, 600), duty(1, 2, "2025-12-30", 540, 600), duty(1, 2, "2025-12-31", 540, 600),
            duty(1, 1, "2026-01-02", 540, 600), duty(1, 1, "2026-01-02", 700, 800), duty(1, 1, "2026-01-03", 540, 600)});
    return w;
  };
  const Duty gap = duty(1, 1, "2026-01-01", 540, 600);
  EXPECT_EQ(verdict(filled(6, false, 0), gap), "");
  EXPECT_EQ(verdict(filled(5, false, 0), gap), planning::consecutive_refused);
  // The smaller of the person's limit and the company's cap applies. The cap takes part when the
  // policy is on and the cap is not 0.
  EXPECT_EQ(verdict(filled(7, true, 5), gap), planning::consecutive_refused) << "the company's cap is smaller";
  EXPECT_EQ(verdict(filled(5, true, 6), gap), planning::consecutive_refused) << "the person's limit is smaller";
  EXPECT_EQ(verdict(filled(6, true, 0), gap), "") << "company cap 0: the person's own";
  EXPECT_EQ(verdict(filled(std::nullopt, false, 5), gap), "") << "policy off, no limit of his own";
  EXPECT_EQ(verdict(filled(std::nullopt, true, 5), gap), planning::consecutive_refused);
  World w = filled(5, false, 0);
  // Without 29 December the run is five days, 30 December to 3 January, which the limit of 5
  // allows.
  EXPECT_EQ(verdict(w, gap, w.doc.duties[0].id), "") << "a left-out duty does not extend the run";
  EXPECT_EQ(verdict(w, gap, w.doc.duties[3].id), planning::consecutive_refused)
      << "the day keeps its other duty";
}

TEST(DutyCheck, RestDaysInBlocksFromTheFirstOfJanuary) {
  World w = world();
  w.doc.planning_policy.enabled = true;
  w.doc.planning_policy.rest_days_per_block = 2;
  // The blocks are seven days long: 1 to 7, 8 to 14, 15 to 21 January. Two rest days leave five to
  // work. The 8th to the 11th are four worked days despite the second duty on the 11th, so the
  // 12th still fits; after that the 14th would be the sixth.
  add(w, {duty(1, 1, "2026-01-08", 540, 600), duty(1, 2, "2026-01-09", 540, 600), duty(1, 1, "2026-01-10", 540, 600),
          duty(1, 1, "2026-01-11", 540, 600), duty(1, 1, "2026-01-11", 700, 800)});
  EXPECT_EQ(verdict(w, duty(1, 1, "2026-01-12", 540, 600)), "") << "five worked days";
  add(w, {duty(1, 1, "2026-01-12", 540, 600)});
  EXPECT_EQ(verdict(w, duty(1, 1, "2026-01-14", 540, 600)), planning::block_rest_refused);
  EXPECT_EQ(verdict(w, duty(1, 1, "2026-01-12", 700, 800)), "") << "a day already worked";
  EXPECT_EQ(verdict(w, duty(1, 1, "2026-01-15", 540, 600)), "") << "the next block";
  w.doc.planning_policy.enabled = false;
  EXPECT_EQ(verdict(w, duty(1, 1, "2026-01-14", 540, 600)), "");

  // The last block of 2025 starts on 31 December and takes in 1 to 6 January; a block of
  // January starts afresh on the 1st.
  World turn = world(2025, 12);
  turn.doc.planning_policy.enabled = true;
  turn.doc.planning_policy.rest_days_per_block = 2;
  // 2025 has 365 days, 52 full blocks and one day over, so a new block begins on 31 December.
  // These five days lie in it, and a duty on the 31st would make six.
  for (const std::string day : {"01", "02", "03", "04", "05"}) add(turn, {duty(1, 1, "2026-01-" + day, 540, 600)});
  add(turn, {duty(1, 1, "2025-12-25", 540, 600), duty(1, 1, "2025-12-26", 540, 600)});
  EXPECT_EQ(verdict(turn, duty(1, 1, "2025-12-31", 540, 600)), planning::block_rest_refused);
  EXPECT_EQ(verdict(turn, duty(1, 1, "2025-12-27", 540, 600)), "") << "24 to 30 December";
  World january = world();
  // The duties are copied but the plans stay those of January 2026, so the same dates are now
  // judged from the new year's count.
  january.doc = turn.doc;
  january.doc.duties.erase(january.doc.duties.begin() + 4);  // 2026-01-05
  add(january, {duty(1, 1, "2025-12-31", 540, 600)});
  // The 1st to the 4th and the 5th make five worked days between 1 and 7 January. Counting 31
  // December with them would make six and refuse the duty.
  EXPECT_EQ(verdict(january, duty(1, 1, "2026-01-05", 540, 600)), "") << "31 December not in January's block";
}

TEST(DutyCheck, LateTasksNeedALateClassAndAQualifiedPerson) {
  World w = world();
  auto& rules = w.doc.planning_policy;
  rules.enabled = true;
  rules.assign_late_tasks = true;
  // Pattern 3 at store 1 is listed as late and, further down, as early. A cleaning task on it
  // passes, so the later entry does not take the late class away.
  rules.shift_classes = {{1, 3, "late"}, {1, 1, "early"}, {1, 3, "early"}};
  // The profile lets person 1 clean but not close, which is why the same pattern passes with one
  // task and fails with the other.
  rules.people = {{1, "senior", true, false, ""}};
  auto task = [](std::optional<std::int64_t> pattern, std::string what) {
    Duty d = duty(1, 1, "2026-01-05", 1020, 1380);
    d.pattern_id = pattern;
    d.late_task = std::move(what);
    return d;
  };
  EXPECT_EQ(verdict(w, task(3, "cleaning")), "");
  EXPECT_EQ(verdict(w, task(3, "closing")), planning::late_task_refused) << "may not close";
  EXPECT_EQ(verdict(w, task(1, "cleaning")), planning::late_task_refused) << "an early pattern";
  EXPECT_EQ(verdict(w, task(2, "cleaning")), planning::late_task_refused) << "a pattern without a class";
  EXPECT_EQ(verdict(w, task(std::nullopt, "cleaning")), planning::late_task_refused) << "no pattern";
  Duty other = task(3, "cleaning");
  other.person_id = 2;
  EXPECT_EQ(verdict(w, other), planning::late_task_refused) << "no profile";
  rules.assign_late_tasks = false;
  // With assignment of late tasks switched off neither the pattern's class nor the profile is
  // asked: both would refuse this duty.
  EXPECT_EQ(verdict(w, task(2, "closing")), "");
}

// Generation adds a candidate, measures and takes it out again; a checker told of each change
// answers as a fresh check of the document as it stands.
TEST(DutyChecker, FollowsDutiesAddedAndTakenOffTheEnd) {
  World w = world();
  w.plans.at(1).rules.pairs = {{1, 2, true}};
  w.doc.people[0].max_month_minutes = 1500;
  w.doc.planning_policy.enabled = true;
  // Five rest days leave two worked days per block, and the month limit is 1500, so one added
  // candidate is enough to change several answers.
  w.doc.planning_policy.rest_days_per_block = 5;
  add(w, {duty(1, 1, "2026-01-05", 540, 1080), duty(2, 1, "2026-01-07", 540, 600)});
  planning::Checker checker(w.doc, w.plans);

  // The probes reach different rules: overlap, travel, the pair of persons 1 and 2, rest days and
  // month minutes. With the candidate on the 6th kept, person 1 has 1080 minutes, and the probe on
  // the 20th would bring 1620.
  const std::vector<Duty> probes = {duty(1, 1, "2026-01-05", 540, 1080), duty(1, 2, "2026-01-05", 1090, 1200),
                                    duty(1, 1, "2026-01-06", 540, 1080), duty(1, 1, "2026-01-07", 540, 600),
                                    duty(2, 1, "2026-01-06", 540, 1080), duty(1, 1, "2026-01-20", 540, 1080)};
  auto agree = [&](const char* when) {
    for (const Duty& p : probes) {
      // Each probe is also asked with duty 100 left out, so the checker's kept state has to allow
      // for a missing duty as well.
      for (const auto leave : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{100}}) {
        EXPECT_EQ(checker.check(p, leave), planning::validate_duty(w.doc, w.plans, p, leave))
            << when << ": " << p.person_id << " " << p.date << " " << p.from_min;
      }
    }
  };
  agree("at first");
  for (const Duty& p : probes) {
    Duty added = p;
    added.id = 500;
    w.doc.duties.push_back(added);
    // The document changes first and the checker is told afterwards, one call per duty. These
    // calls take no argument, so they concern the end of the list: a duty added or removed
    // elsewhere would not be covered by them.
    checker.appended();
    agree("with a candidate");
    w.doc.duties.pop_back();
    checker.removed_last();
    agree("after it went");
  }
  // Two additions without a removal in between show that the checker's state also builds up, and
  // does not just return to where it began.
  w.doc.duties.push_back(duty(1, 1, "2026-01-06", 0, 60));
  checker.appended();
  w.doc.duties.push_back(duty(1, 1, "2026-01-08", 0, 60));
  checker.appended();
  agree("two kept");
}

}  // namespace company_planning_checks_test
