/*
 * Pins the list of planning issues for a month: refused duties, bands with too few people,
 * coverage groups that fall short and late tasks left open, plus the text of band times and the
 * JSON form of an issue. The tests that compute a list fill a Month, which holds a company
 * document and the store's plan side by side. Duties go into the document, needs into the plan,
 * and people usually into both, since the result depends on both. Whole vectors are compared, so
 * the order of the issues counts as well as their content.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "company/planning/checks.hpp"
#include "company/planning/issues.hpp"
#include "test_support/company_fixture.hpp"
#include "test_support/plan_fixture.hpp"
#include "test_support/duty_fixture.hpp"

namespace company_planning_issues_test {

namespace planning = company::planning;
using company::Company;
using company::Duty;
using planning::Issue;

// Ends a shortage message when no refusal explains it, either because there is no staff at all or
// because nobody is refused for the band in question.
constexpr std::string_view no_reason = "勤務可能な職員・役割・勤務パターンを確認してください";

// One store (id 1) in January 2026: roles ホール and キッチン, an early pattern 9:00–13:00, a late
// one 18:00–23:00, every day open and nothing needed until a test asks for it.
struct Month {
  Company doc = test_support::small_company(0, 0);
  planning::Plans plans;

  // Times are minutes from midnight, so 540 to 780 is 9:00 to 13:00. The plan goes in under key 1,
  // the store id that person() and shortage() also use.
  Month() {
    auto plan = test_support::open_month(2026, 1);
    plan.roles = {{1, "ホール", 1, true}, {2, "キッチン", 2, true}};
    plan.patterns = {{1, "早番", 540, 780, 0, 1}, {3, "遅番", 1080, 1380, 0, 2}};
    plans.emplace(1, std::move(plan));
  }

  // A live reference into the map: what a test changes here is seen by the next issues() call.
  db::plan::PlanInput& plan() { return plans.at(1); }

  // A confirmed, active person of the store, in the document and in the plan's staff list.
  company::Person& person(std::int64_t id, bool in_plan = true) {
    company::Person p;
    p.staff.id = id;
    p.staff.name = "職員" + std::to_string(id);
    p.home_store_id = 1;
    p.memberships.push_back({1, {1}});
    p.conditions_confirmed = true;
    doc.people.push_back(p);
    // The plan keeps its own staff record. Later changes through the returned reference reach the
    // document only, so a condition held in both places must be set twice.
    if (in_plan) test_support::add_free_staff(plan(), id, {1});
    // The reference points into a vector and may dangle after the next person() call, so use it at
    // once.
    return doc.people.back();
  }

  // Without a pattern the duty has only its own times. The returned reference is good until the
  // next duty() call, which may move the vector's elements.
  Duty& duty(std::int64_t id, std::int64_t person_id, std::string date, std::int64_t from, std::int64_t to,
             std::optional<std::int64_t> pattern = std::nullopt) {
    doc.duties.push_back(test_support::company_duty(
        {.id = id, .person = person_id, .date = std::move(date), .pattern = pattern, .from = from, .to = to}));
    return doc.duties.back();
  }

  // Computed afresh on each call, so a test can change the policy and ask again.
  std::vector<Issue> issues() { return planning::issues(doc, plans, 2026, 1); }
};

// A shortage belongs to a store and a day, so the person and duty ids stay empty.
Issue shortage(std::string message, std::string date) {
  return Issue{"shortage", std::move(message), std::move(date), std::nullopt, 1, std::nullopt};
}

TEST(CompanyIssues, EveryRefusedDutyOfTheMonthGivesOneIssueWithItsFirstRule) {
  Month m;
  m.person(1);
  m.person(2);
  m.person(3, false).staff.status = "retired";  // not a member here, and retired: the first rule names the store
  // Runs to 1020 while duty 11 starts at 900, so the two share 900 to 1020.
  m.duty(10, 1, "2026-01-05", 540, 1020);
  m.duty(11, 1, "2026-01-05", 900, 1200);  // overlaps 10: both are refused, each against the other
  m.duty(12, 3, "2026-01-05", 540, 600);
  m.duty(13, 2, "2025-12-31", 540, 1020);  // last month's pair overlaps too, but is not this month's business
  m.duty(14, 2, "2025-12-31", 600, 1080);
  // An acceptable duty in the month, which must add nothing to the list.
  m.duty(15, 2, "2026-01-06", 540, 1020);
  // The last three numbers are person, store and duty. Person 3 breaks two rules and still gets a
  // single entry.
  const std::vector<Issue> expected = {
      {"constraint", std::string(planning::overlap_refused), "2026-01-05", 1, 1, 10},
      {"constraint", std::string(planning::overlap_refused), "2026-01-05", 1, 1, 11},
      {"constraint", std::string(planning::not_member_refused), "2026-01-05", 3, 1, 12},
  };
  EXPECT_EQ(m.issues(), expected);
}

TEST(CompanyIssues, AShortBandNamesTheMissingRolesAndWhyNobodyCouldBePlaced) {
  {
    SCOPED_TRACE("one reason");
    Month m;
    m.person(1).staff.status = "retired";
    // A need reads day index, role, pattern, count. Day indexes start at 0, so 4 is January 5th.
    m.plan().needs.push_back({4, 1, 1, 1});
    EXPECT_EQ(m.issues(), std::vector<Issue>{shortage(
                              "9:00〜13:00：1人不足（ホール 1人）。在籍中の職員だけを配置できます", "2026-01-05")});
  }
  {
    SCOPED_TRACE("five reasons: the first three in byte order");
    Month m;
    m.person(11).conditions_confirmed = false;  // 職員の勤務できる曜日・時間を確認して保存してください
    m.person(12).staff.status = "retired";  // 在籍中の職員だけを配置できます
    m.person(13);
    // person() has just appended 13 to the plan's staff, so back() is that record. Only the plan's
    // copy is changed here.
    m.plan().staff.back().available_days[4] = false;  // 勤務できる曜日・時間、希望休の条件に合いません
    test_support::add_free_staff(m.plan(), 14);  // 職員を選んでください: no such person
    // With a limit of zero minutes, a shift of any length goes over it.
    m.person(15).max_month_minutes = 0;          // 全店舗を合計した月間勤務時間の上限を超えます
    // Three roles short; the one the store does not know counts in the total but is not named.
    m.plan().needs = {{4, 1, 1, 1}, {4, 2, 1, 2}, {4, 9, 1, 1}};
    // The total is 1 + 2 + 1 = 4, although the named roles add up to 3. In UTF-8 the reasons sort
    // by their first characters as 全, 勤, 在, 職, so the two that begin with 職員 come last and are
    // cut.
    EXPECT_EQ(m.issues(),
              std::vector<Issue>{shortage(
                  "9:00〜13:00：4人不足（ホール 1人、キッチン 2人）。"
                  "全店舗を合計した月間勤務時間の上限を超えます／勤務できる曜日・時間、希望休の条件に合いません／"
                  "在籍中の職員だけを配置できます",
                  "2026-01-05")});
  }
  {
    SCOPED_TRACE("a night band without role counts and without staff");
    Month m;
    // 1320 is 22:00, and 1560 is 1440 + 120, or 2:00 on the next day. The empty role list leaves
    // out the brackets after the count.
    m.plan().rules.date_needs.push_back({"2026-01-07", std::nullopt, std::nullopt, {{1320, 1560, 2, {}}}});
    EXPECT_EQ(m.issues(),
              std::vector<Issue>{shortage("22:00〜翌2:00：2人不足。" + std::string(no_reason), "2026-01-07")});
  }
  {
    SCOPED_TRACE("a refusal only for a pattern outside the band is no reason");
    Month m;
    m.person(1).staff.available_to = 1200;  // can do the early pattern, not the late one
    // The same limit on the plan's copy. 1200 is 20:00, after the early pattern ends at 780 and
    // before the late one ends at 1380.
    m.plan().staff.back().staff.available_to = 1200;
    m.plan().needs.push_back({4, 1, 1, 1});
    EXPECT_EQ(m.issues(), std::vector<Issue>{
                              shortage("9:00〜13:00：1人不足（ホール 1人）。" + std::string(no_reason), "2026-01-05")});
  }
}

TEST(CompanyIssues, TheCoverageGroupShortfallFollowsTheDaysBandsAndClosedDaysHaveNone) {
  Month m;
  // Closes the whole month except the 9th, so the band given for the 10th below must stay silent.
  for (auto& day : m.plan().days) day.open = day.date == "2026-01-09";
  m.plan().rules.date_needs.push_back(
      {"2026-01-09", std::nullopt, std::nullopt, {{540, 780, 1, {}}, {1080, 1320, 1, {}}}});
  m.plan().rules.date_needs.push_back({"2026-01-10", std::nullopt, std::nullopt, {{540, 780, 1, {}}}});
  // The group wants one person of role 1. Its three counts are equal, so the kind of day makes no
  // difference.
  m.plan().coverage.push_back({1, "ホール", 1, {1}, 1, 1, 1});
  // The group's line follows the bands of its day and is reported in addition to them.
  const std::vector<Issue> expected = {
      shortage("9:00〜13:00：1人不足。" + std::string(no_reason), "2026-01-09"),
      shortage("18:00〜22:00：1人不足。" + std::string(no_reason), "2026-01-09"),
      shortage("最低配置の役割グループが1人不足しています", "2026-01-09"),
  };
  EXPECT_EQ(m.issues(), expected);
}

TEST(CompanyIssues, LateShiftsWithoutCleaningOrClosingAreFlaggedOnlyUnderThePolicy) {
  Month m;
  m.person(1);
  m.person(2);
  m.doc.planning_policy.enabled = true;
  m.doc.planning_policy.assign_late_tasks = true;
  // An entry is store, pattern, class. Pattern 3 counts as late because of this table.
  m.doc.planning_policy.shift_classes = {{1, 3, "late"}, {1, 1, "early"}};
  m.doc.planning_policy.people = {{1, "unspecified", true, true, ""}, {2, "unspecified", true, true, ""}};
  m.plan().days[9].open = false;
  m.duty(20, 1, "2026-01-10", 1080, 1380, 3).late_task = "closing";  // closed day: still checked
  m.duty(21, 1, "2026-01-11", 1080, 1380, 3);
  m.duty(22, 2, "2026-01-11", 540, 780, 1).late_task = "cleaning";  // not a late duty: does not count
  m.duty(23, 2, "2026-01-12", 540, 780, 1);                         // no late duty: nothing to say

  // Drops issues tied to a duty, such as a refusal, and keeps those about the day as a whole. It
  // reads m by reference, so it follows the policy changes below.
  const auto gaps = [&] {
    std::vector<Issue> out;
    for (auto& issue : m.issues())
      if (!issue.duty_id) out.push_back(issue);
    return out;
  };
  const auto gap = [](std::string task, std::string date) {
    return Issue{"constraint", "遅番の" + task + "が未割当です", std::move(date), std::nullopt, 1, std::nullopt};
  };
  // On the 10th closing is taken, which leaves cleaning. On the 11th the late duty has no task and
  // the cleaning on the early duty does not help, so both are open, cleaning first.
  EXPECT_EQ(gaps(), (std::vector<Issue>{gap("清掃係", "2026-01-10"), gap("清掃係", "2026-01-11"),
                                        gap("レジ締め係", "2026-01-11")}));
  m.doc.planning_policy.assign_late_tasks = false;
  EXPECT_EQ(gaps(), std::vector<Issue>{});
  // Switched on again so that the last check depends on the other switch alone.
  m.doc.planning_policy.assign_late_tasks = true;
  m.doc.planning_policy.enabled = false;
  EXPECT_EQ(gaps(), std::vector<Issue>{});
}

TEST(CompanyIssues, BandTimesPastMidnightReadAsTheNextDay) {
  // The prefix starts at exactly 1440. Hours are not padded, minutes are, and 2880 reads as hour
  // 24 of the next day instead of moving on to a further day.
  const std::pair<std::int64_t, std::string_view> cases[] = {{0, "0:00"},      {540, "9:00"},    {1439, "23:59"},
                                                             {1440, "翌0:00"}, {1500, "翌1:00"}, {2880, "翌24:00"}};
  for (const auto& [minute, text] : cases) EXPECT_EQ(planning::band_time(minute), text) << minute;
}

TEST(CompanyIssues, TheJsonFormHasTheKeysInOrderWithNulls) {
  // An empty optional must be written as null, with its key kept.
  const Issue issue{"shortage",  "最低配置の役割グループが1人不足しています", "2026-01-09", std::nullopt, 1,
                    std::nullopt};
  EXPECT_EQ(util::json::write_text(issue),
            R"({"kind":"shortage","message":"最低配置の役割グループが1人不足しています","date":"2026-01-09",)"
            R"("personId":null,"storeId":1,"dutyId":null})");
}

}  // namespace company_planning_issues_test
