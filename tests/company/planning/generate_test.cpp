#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "companies.hpp"
#include "company/model/storage.hpp"
#include "company/planning/checks.hpp"
#include "company/planning/generate.hpp"
#include "company/planning/make_duty.hpp"
#include "company/planning/plans.hpp"
#include "db/dates.hpp"
#include "test_support/store_fixture.hpp"
#include "test_support/duty_fixture.hpp"
#include "test_support/golden.hpp"

namespace company_planning_generate_test {

namespace planning = company::planning;
using company::Branch;
using company::Company;
using company::Duty;
using company::Person;

// A store with the seeded roles (3 ホール, 4 キッチン), patterns (1 早番 540–1020, 2 遅番
// 840–1320, 3 通し 540–1080) and normal-day needs (one hall and one kitchen person on each of
// 早番 and 遅番), changed by `sql`.
Branch store(std::int64_t id, const std::string& sql = "") {
  auto conn = test_support::memory_store();
  EXPECT_TRUE(conn.exec("UPDATE store SET name = '店" + std::to_string(id) + "';" + sql).has_value());
  auto branch = company::storage::capture(conn, id);
  EXPECT_TRUE(branch.has_value()) << branch.error();
  return *branch;
}

Person person(std::int64_t id, std::int64_t home, std::vector<std::int64_t> stores) {
  Person p;
  p.staff.id = id;
  p.staff.name = "職員" + std::to_string(id);
  p.home_store_id = home;
  for (std::int64_t s : stores) p.memberships.push_back({s, {3, 4}});
  p.conditions_confirmed = true;
  return p;
}

Duty duty(std::int64_t id, std::int64_t who, std::int64_t store, const char* date, std::int64_t from, std::int64_t to,
          bool locked = false) {
  return test_support::company_duty(
      {.id = id, .person = who, .store = store, .date = date, .label = "手入力", .from = from, .to = to, .locked = locked});
}

planning::Plans april(const Company& doc) {
  auto plans = planning::plans(doc, 2026, 4);
  EXPECT_TRUE(plans.has_value()) << plans.error();
  return plans.value_or(planning::Plans{});
}

// April 2026 begins on a Wednesday; stores 1 and 2 close on Wednesdays, store 3 never.
constexpr const char* closed_wednesdays = "UPDATE store SET open_weekdays = 119;";

bool wednesday(const std::string& date) {
  const int day = std::stoi(date.substr(8));
  return date.starts_with("2026-04-") && (day - 1) % 7 == 0;
}

TEST(Generate, RefusesWithoutAStoreAndChangesNothing) {
  Company doc;
  doc.stores = {store(1)};
  doc.people = {person(1, 1, {1})};
  doc.duties = {duty(2, 1, 1, "2026-04-02", 540, 1020)};
  doc.next_id = 3;
  const planning::Plans plans = april(doc);
  const Company before = doc;
  for (const auto& selected : std::vector<std::vector<std::int64_t>>{{}, {7}, {1, 7}}) {
    const auto r = planning::generate(doc, plans, selected, 30);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "自動作成する店舗を選んでください");
    EXPECT_EQ(doc, before);
  }
  const auto r = planning::generate(doc, planning::Plans{}, {1}, 30);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "自動作成する店舗を選んでください");
}

TEST(Generate, FillsOpenDaysAndKeepsWhatIsNotItsOwn) {
  Company doc;
  doc.stores = {store(1, closed_wednesdays), store(2, closed_wednesdays), store(3)};
  for (std::int64_t id = 1; id <= 4; ++id) doc.people.push_back(person(id, 1, {1}));
  doc.people.push_back(person(5, 1, {1, 3}));
  for (std::int64_t id = 6; id <= 9; ++id) doc.people.push_back(person(id, 2, {2}));
  doc.people.push_back(person(10, 3, {3}));
  // The late shift of store 1 is a late duty; person 3 may close the register.
  doc.planning_policy.enabled = true;
  doc.planning_policy.assign_late_tasks = true;
  doc.planning_policy.shift_classes = {{1, 2, "late"}};
  doc.planning_policy.people = {{3, "unspecified", false, true, ""}};

  Duty locked = duty(20, 1, 1, "2026-04-02", 540, 1020, true);
  locked.pattern_id = 1;
  const Duty replaced = duty(21, 2, 1, "2026-04-03", 600, 700);
  const Duty march = duty(22, 2, 1, "2026-03-31", 540, 1020);
  const Duty other_store = duty(23, 5, 3, "2026-04-06", 600, 1200);  // store 3 is not selected
  doc.duties = {locked, replaced, march, other_store};
  doc.next_id = 30;
  const planning::Plans plans = april(doc);

  ASSERT_TRUE(planning::generate(doc, plans, {2, 1}, 30).has_value());

  std::set<std::int64_t> ids;
  std::map<std::pair<std::int64_t, std::string>, int> per_store_day;
  int closings = 0;
  for (const Duty& d : doc.duties) {
    EXPECT_TRUE(ids.insert(d.id).second) << d.id;
    if (d.id < 30) continue;
    EXPECT_TRUE(d.store_id == 1 || d.store_id == 2);
    EXPECT_TRUE(d.date.starts_with("2026-04-"));
    EXPECT_FALSE(wednesday(d.date)) << d.date;
    EXPECT_FALSE(d.locked);
    // Every new duty stands up to the full check against the finished document.
    const auto checked = planning::validate_duty(doc, plans, d, d.id);
    EXPECT_TRUE(checked.has_value()) << d.date << " " << d.person_id << ": " << checked.error();
    // Person 5 works 10:00–20:00 at store 3 on the 6th, which overlaps every pattern of store 1.
    EXPECT_FALSE(d.person_id == 5 && d.date == "2026-04-06");
    ++per_store_day[{d.store_id, d.date}];
    if (d.late_task) {
      EXPECT_EQ(*d.late_task, "closing");
      EXPECT_EQ(d.person_id, 3);
      EXPECT_EQ(d.pattern_id, 2);
      EXPECT_EQ(d.store_id, 1);
      ++closings;
    }
  }
  EXPECT_GT(closings, 0);
  EXPECT_EQ(doc.next_id, 30 + static_cast<std::int64_t>(doc.duties.size()) - 3);  // three kept

  // The locked duty, the other month's and the unselected store's stay as they were; the
  // unlocked duty of a selected store in the month is gone.
  for (const Duty& kept : {locked, march, other_store})
    EXPECT_NE(std::find(doc.duties.begin(), doc.duties.end(), kept), doc.duties.end()) << kept.id;
  EXPECT_EQ(std::count_if(doc.duties.begin(), doc.duties.end(), [](const Duty& d) { return d.id == 21; }), 0);

  // Every open day of the selected stores is staffed; the locked duty counts as one of the four.
  for (const std::int64_t s : {1, 2}) {
    const auto& plan = plans.at(s);
    for (std::size_t day = 0; day < plan.days.size(); ++day) {
      const auto report = planning::day_report(doc, plan, s, day);
      EXPECT_EQ(report.missing, 0) << s << " " << plan.days[day].date;
      const int added = per_store_day[{s, plan.days[day].date}];
      const int expected = !plan.days[day].open ? 0 : (s == 1 && day == 1) ? 3 : 4;
      EXPECT_EQ(added, expected) << s << " " << plan.days[day].date;
    }
  }
}

TEST(Generate, EqualCandidatesGoToTheEarlierPerson) {
  // One hall person on the early shift a day and two people alike: the first of the staff list
  // takes the 1st; after that the one with fewer minutes so far wins, so the two alternate.
  Company doc;
  doc.stores = {store(1, "DELETE FROM need_default;"
                         "INSERT INTO need_default (day_kind, role_id, pattern_id, count) VALUES ('normal', 3, 1, 1);")};
  doc.people = {person(8, 1, {1}), person(4, 1, {1})};
  doc.next_id = 10;
  const planning::Plans plans = april(doc);
  ASSERT_TRUE(planning::generate(doc, plans, {1}, 30).has_value());
  ASSERT_EQ(doc.duties.size(), 30u);
  for (const Duty& d : doc.duties) {
    const int day = std::stoi(d.date.substr(8));
    EXPECT_EQ(d.person_id, day % 2 == 1 ? 8 : 4) << d.date;
    EXPECT_EQ(d.pattern_id, 1) << d.date;  // 通し covers the seat too, but is longer
  }
}

TEST(Generate, FillsTimeBandsThroughTheDayReport) {
  // Two people wanted from 10:00 to 15:00 every day; the early shift's break is pinned after
  // the band. The day report hands every duty to the staffing report under a pattern id of its
  // own below zero, which must find its way through.
  Company doc;
  doc.stores = {store(1,
                      "DELETE FROM need_default;"
                      "INSERT OR REPLACE INTO scheduling_rules (id, body) VALUES (1, '{\"weekdayNeeds\":["
                      "[{\"startMin\":600,\"endMin\":900,\"total\":2}],[{\"startMin\":600,\"endMin\":900,\"total\":2}],"
                      "[{\"startMin\":600,\"endMin\":900,\"total\":2}],[{\"startMin\":600,\"endMin\":900,\"total\":2}],"
                      "[{\"startMin\":600,\"endMin\":900,\"total\":2}],[{\"startMin\":600,\"endMin\":900,\"total\":2}],"
                      "[{\"startMin\":600,\"endMin\":900,\"total\":2}]],"
                      "\"patternRules\":[{\"patternId\":1,\"breakStartMin\":960,\"restAfter\":\"none\"}]}');")};
  doc.people = {person(1, 1, {1}), person(2, 1, {1}), person(3, 1, {1})};
  doc.next_id = 10;
  const planning::Plans plans = april(doc);
  ASSERT_TRUE(plans.at(1).has_time_needs(0));
  ASSERT_TRUE(planning::generate(doc, plans, {1}, 30).has_value());
  std::map<std::string, int> per_day;
  for (const Duty& d : doc.duties) {
    EXPECT_EQ(d.pattern_id, 1) << d.date;
    EXPECT_EQ(d.break_start_min, 960);
    ++per_day[d.date];
  }
  EXPECT_EQ(per_day.size(), 30u);
  for (const auto& [date, count] : per_day) EXPECT_EQ(count, 2) << date;
  for (std::size_t day = 0; day < 30; ++day) EXPECT_EQ(planning::day_report(doc, plans.at(1), 1, day).missing, 0);
}

// Whole months of generated companies, pinned as files: a change meant only to make generation
// quicker must leave every duty where it was. The benchmark's company of three 15-staff shops,
// and one whose shops staff by time bands.
struct CompanyGolden {
  const char* name;
  shops::CompanyOptions options;
};

void PrintTo(const CompanyGolden& golden, std::ostream* out) { *out << golden.name; }

class GenerateGolden : public testing::TestWithParam<CompanyGolden> {};

TEST_P(GenerateGolden, MakesTheDutiesItAlwaysMade) {
  auto made = shops::make_company(GetParam().options);
  ASSERT_TRUE(made.has_value()) << made.error();
  const auto plans = planning::plans(made->company, made->year, made->month);
  ASSERT_TRUE(plans.has_value()) << plans.error();
  ASSERT_TRUE(
      planning::generate(made->company, *plans, made->stores, db::days_in_month(made->year, made->month)).has_value());

  std::int64_t need = 0;
  std::int64_t missing = 0;
  for (const auto& [store, plan] : *plans) {
    for (std::size_t day = 0; day < plan.days.size(); ++day) {
      need += plan.need_for_day(day);
      missing += planning::day_report(made->company, plan, store, day).missing;
    }
  }
  std::ostringstream out;
  out << "duties " << made->company.duties.size() << "\nneed " << need << "\nmissing " << missing << '\n';
  for (const Duty& d : made->company.duties) {
    out << d.id << ' ' << d.person_id << ' ' << d.store_id << ' ' << d.date << ' '
        << (d.pattern_id ? std::to_string(*d.pattern_id) : "-") << ' ' << d.from_min << ' ' << d.to_min << ' '
        << d.break_min << ' ' << d.break_start_min << ' ' << d.early << ' ' << d.late_task.value_or("-") << '\n';
  }
  test_support::expect_golden_lines(
      std::filesystem::path("company") / (std::string("generate_") + GetParam().name + ".txt"), out.str());
}

const CompanyGolden kCompanyGoldens[] = {
    {"slots_3x15", {.stores = 3, .staff = 15, .needs = shops::Needs::slots}},
    {"time_bands_3x10", {.stores = 3, .staff = 10, .needs = shops::Needs::time_bands}},
};

INSTANTIATE_TEST_SUITE_P(Companies, GenerateGolden, testing::ValuesIn(kCompanyGoldens),
                         [](const testing::TestParamInfo<CompanyGolden>& info) {
                           return std::string(info.param.name);
                         });

TEST(Generate, DayOrdersOfThePasses) {
  EXPECT_EQ(planning::day_order(0, 4), (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(planning::day_order(1, 4), (std::vector<std::size_t>{3, 2, 1, 0}));
  const auto third = planning::day_order(2, 31);
  ASSERT_EQ(third.size(), 31u);
  std::vector<std::size_t> dates;  // day numbers of the month
  for (std::size_t i = 0; i < 16; ++i) dates.push_back(third[i] + 1);
  EXPECT_EQ(dates, (std::vector<std::size_t>{1, 8, 15, 22, 29, 2, 9, 16, 23, 30, 3, 10, 17, 24, 31, 4}));
  EXPECT_EQ(third.back(), 27u);  // the 28th
}

// A hand-made month of one open day with `available` of `staff` people available and a need
// of `need` people on it.
db::plan::PlanInput one_day(int staff, int available, int need) {
  db::plan::PlanInput plan;
  plan.year = 2026;
  plan.month = 4;
  plan.days.push_back({0, "2026-04-01", 3, true, "normal", ""});
  for (int i = 0; i < staff; ++i) {
    db::plan::PlanStaff s;
    s.staff.id = i + 1;
    s.available_days = {i < available};
    s.fixed_days = {false};
    s.prefer_rest_days = {false};
    s.time_wishes = {std::nullopt};
    plan.staff.push_back(s);
  }
  if (need > 0) plan.needs.push_back({0, 3, 1, need});
  return plan;
}

TEST(Generate, StoreOrderOfThePasses) {
  planning::Plans plans;
  for (std::int64_t id : {3, 5, 9999, 10000}) plans[id] = one_day(0, 0, 0);
  plans[7] = one_day(4, 3, 1);  // slack 2
  plans[8] = one_day(2, 1, 3);  // need above the available: slack 0
  struct Case {
    std::vector<std::int64_t> request;
    int pass;
    std::vector<std::int64_t> expected;
  };
  const std::vector<Case> cases = {
      {{9999, 10000}, 0, {10000, 9999}},  // keys 9999 and 0
      {{9999, 10000}, 1, {9999, 10000}},  // keys 0 and 1
      {{9999, 10000}, 2, {9999, 10000}},  // keys 1 and 2
      {{5, 3}, 0, {3, 5}},
      {{5, 3}, 1, {3, 5}},
      {{5, 3}, 2, {3, 5}},
      {{7, 8, 3}, 0, {3, 8, 7}},  // tight stores first
  };
  for (const auto& c : cases)
    EXPECT_EQ(planning::store_order(plans, c.request, 0, c.pass), c.expected) << c.pass;
}

TEST(Generate, CandidateScoreTerms) {
  // Person 1 of home store 1 is a candidate for store 1's early shift (540–1020, break 45: 435
  // minutes) on 2026-04-10, day index 9. Each row changes one thing.
  struct Case {
    const char* what;
    std::int64_t home = 1;
    int dates_worked = 0;  // 60-minute duties on earlier dates of the month
    std::optional<std::int64_t> desired_days = std::nullopt;
    std::optional<std::int64_t> desired_hours = std::nullopt;
    bool fixed = false;
    bool prefer_rest = false;
    bool member_of_2 = false;
    std::int64_t expected = 0;
  };
  const std::int64_t base = 100000 - 43;
  const std::vector<Case> cases = {
      {.what = "reduction and length only", .expected = base},
      {.what = "help at another store", .home = 2, .expected = base - 12000},
      {.what = "four dates worked, four desired", .dates_worked = 4, .desired_days = 4, .expected = base - 24 - 3000},
      {.what = "three dates worked, four desired", .dates_worked = 3, .desired_days = 4, .expected = base - 18},
      {.what = "desired hours passed by 15 minutes", .dates_worked = 4, .desired_hours = 11,
       .expected = base - 24 - 10 * (240 + 435 - 660)},
      {.what = "a fixed weekday", .fixed = true, .expected = base + 4000},
      {.what = "would rather rest", .prefer_rest = true, .expected = base - 20000},
      {.what = "needed at another selected store open that day", .member_of_2 = true, .expected = base - 20000},
  };
  for (const auto& c : cases) {
    Company doc;
    Person p = person(1, c.home, c.member_of_2 ? std::vector<std::int64_t>{1, 2} : std::vector<std::int64_t>{1});
    p.staff.desired_days = c.desired_days;
    p.staff.desired_hours = c.desired_hours;
    doc.people = {p};
    for (int i = 0; i < c.dates_worked; ++i) {
      const std::string date = "2026-04-0" + std::to_string(i + 1);
      doc.duties.push_back(duty(100 + i, 1, 1, date.c_str(), 540, 600));
    }
    doc.duties.push_back(duty(99, 1, 1, "2026-03-31", 0, 1000));  // another month: not counted
    planning::Plans plans;
    for (std::int64_t s : {1, 2}) {
      db::plan::PlanInput plan;
      plan.year = 2026;
      plan.month = 4;
      for (std::uint32_t d = 0; d < 30; ++d) {
        plan.days.push_back({d, "2026-04-" + std::string(d < 9 ? "0" : "") + std::to_string(d + 1), 0, true, "normal", ""});
      }
      db::plan::PlanStaff member;
      member.staff = p.staff;
      member.available_days.assign(30, true);
      member.fixed_days.assign(30, s == 1 && c.fixed);
      member.prefer_rest_days.assign(30, s == 1 && c.prefer_rest);
      member.time_wishes.assign(30, std::nullopt);
      plan.staff = {member};
      plans[s] = plan;
    }
    Duty candidate = duty(0, 1, 1, "2026-04-10", 540, 1020);
    candidate.break_min = 45;
    std::vector<const Duty*> all;
    for (const Duty& d : doc.duties) all.push_back(&d);
    EXPECT_EQ(planning::candidate_score(doc, plans, {1, 2}, candidate, 9, 1, all, all), c.expected) << c.what;
  }
}

TEST(Generate, PolicyTermsOnlyWithThePolicyOn) {
  Company doc;
  doc.stores = {store(1)};
  doc.people = {person(1, 1, {1}), person(2, 1, {1})};
  auto& policy = doc.planning_policy;
  policy.balance_shifts = policy.mix_grades = policy.assign_late_tasks = true;
  policy.shift_classes = {{1, 2, "late"}, {1, 1, "early"}};
  policy.people = {{1, "senior", true, false, ""}, {2, "senior", false, false, ""}};
  // Person 1 had two late shifts: one in March, one earlier in April; one after the candidate's
  // date and one early shift do not count.
  Duty march = duty(10, 1, 1, "2026-03-20", 840, 1320);
  march.pattern_id = 2;
  Duty before = duty(11, 1, 1, "2026-04-03", 840, 1320);
  before.pattern_id = 2;
  Duty after = duty(12, 1, 1, "2026-04-20", 840, 1320);
  after.pattern_id = 2;
  Duty early = duty(13, 1, 1, "2026-04-04", 540, 1020);
  early.pattern_id = 1;
  doc.duties = {march, before, after, early};
  const planning::Plans plans = april(doc);
  const auto* late_pattern = plans.at(1).find_pattern(2);
  ASSERT_NE(late_pattern, nullptr);
  const Duty candidate = planning::make_duty({}, plans.at(1), 1, 1, 9, *late_pattern);
  std::vector<const Duty*> all;
  for (const Duty& d : doc.duties) all.push_back(&d);
  const std::int64_t minutes = (480 + 480 + 480) / 10;  // the three April duties so far … and after
  const std::int64_t plain = 100000 - minutes - 43;

  EXPECT_EQ(planning::candidate_score(doc, plans, {1}, candidate, 9, 1, all, all), plain);
  policy.enabled = true;
  // Balance: −1800 × 2; grade mix: +3500 (nobody at store 1 that day); late-task ability: +2500.
  EXPECT_EQ(planning::candidate_score(doc, plans, {1}, candidate, 9, 1, all, all), plain - 3600 + 3500 + 2500);
  // Another senior at the store that day takes the grade term away.
  Duty senior = duty(14, 2, 1, "2026-04-10", 540, 1020);
  std::vector<const Duty*> store_day = {&senior};
  EXPECT_EQ(planning::candidate_score(doc, plans, {1}, candidate, 9, 1, all, store_day), plain - 3600 + 2500);
}

}  // namespace company_planning_generate_test
