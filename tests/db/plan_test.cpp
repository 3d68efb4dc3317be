#include "db/plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/needs.hpp"
#include "db/store.hpp"
#include "test_support/plan_fixture.hpp"
#include "test_support/store_fixture.hpp"

namespace db_plan_test {

using db::Assignment;
using db::plan::PlanInput;
using db::plan::PlanNeed;
using db::plan::Span;

class PlanBuild : public ::testing::Test {
 protected:
  db::Connection conn = test_support::memory_store();

  void exec(std::string_view sql) {
    auto r = conn.exec(std::string(sql));
    ASSERT_TRUE(r.has_value()) << r.error();
  }

  // Stored as raw text, so that lists shorter than a week (which saving refuses, but an older
  // or hand-edited body may hold) reach the build as they are.
  void rules(const std::string& body) {
    auto r = conn.run("INSERT OR REPLACE INTO scheduling_rules (id, body) VALUES (1, ?1)", body);
    ASSERT_TRUE(r.has_value()) << r.error();
  }

  void open_weekdays(std::int64_t mask) {
    auto store = db::conditions::get_store(conn);
    ASSERT_TRUE(store.has_value()) << store.error();
    store->open_weekdays = mask;
    ASSERT_TRUE(db::conditions::save_store(conn, *store).has_value());
  }

  void calendar(std::string_view date, std::string_view kind, std::string_view note = "") {
    ASSERT_TRUE(db::conditions::save_calendar_day(conn, date, kind, note).has_value());
  }

  std::int64_t staff(db::StaffInput input) {
    auto id = db::staff::save_staff(conn, input);
    EXPECT_TRUE(id.has_value()) << id.error();
    return id.value_or(0);
  }

  std::int64_t staff(std::string name, std::string status = "active") {
    db::StaffInput input;
    input.name = std::move(name);
    input.status = std::move(status);
    return staff(input);
  }

  void wish(std::int64_t staff_id, std::string date, std::string kind, std::optional<std::int64_t> from = std::nullopt,
            std::optional<std::int64_t> to = std::nullopt) {
    auto r = db::wishes::set_wish(conn, db::DayWish{staff_id, std::move(date), std::move(kind), from, to});
    ASSERT_TRUE(r.has_value()) << r.error();
  }

  void roster(std::int32_t year, std::uint32_t month, const std::vector<Assignment>& rows) {
    auto r = db::shift::replace_month(conn, year, month, rows, "test");
    ASSERT_TRUE(r.has_value()) << r.error();
  }

  PlanInput build(std::int32_t year, std::uint32_t month) {
    auto input = db::plan::build(conn, year, month);
    EXPECT_TRUE(input.has_value()) << input.error();
    return input.value_or(PlanInput{});
  }
};

Assignment duty(std::int64_t staff_id, std::string date, std::string kind = "pattern",
                std::optional<std::int64_t> pattern = 1) {
  Assignment a;
  a.staff_id = staff_id;
  a.date = std::move(date);
  a.kind = std::move(kind);
  if (a.kind == "pattern") a.pattern_id = pattern;
  return a;
}

std::vector<std::string> keys(const util::json::Json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

// --- days ----------------------------------------------------------------------------------------

TEST_F(PlanBuild, MonthLengthFollowsTheGregorianCalendar) {
  struct Row {
    std::int32_t year;
    std::uint32_t month;
    std::size_t days;
    const char* last_date;
    std::uint32_t last_weekday;
  };
  for (const Row& row : {
           Row{2024, 2, 29, "2024-02-29", 4},  // divisible by 4
           Row{2100, 2, 28, "2100-02-28", 0},  // by 100, not by 400
           Row{2000, 2, 29, "2000-02-29", 2},  // by 400
           Row{2026, 4, 30, "2026-04-30", 4},
           Row{2026, 12, 31, "2026-12-31", 4},
       }) {
    SCOPED_TRACE(row.last_date);
    const PlanInput input = build(row.year, row.month);
    ASSERT_EQ(input.days.size(), row.days);
    EXPECT_EQ(input.days.back().date, row.last_date);
    EXPECT_EQ(input.days.back().weekday, row.last_weekday);
    EXPECT_EQ(input.days.back().index, row.days - 1);
    EXPECT_EQ(input.days.front().index, 0u);
  }
}

TEST_F(PlanBuild, AMonthOutsideTheYearHasNoDaysButIsNoError) {
  staff("花子");
  for (std::uint32_t month : {0u, 13u}) {
    const PlanInput input = build(2026, month);
    EXPECT_TRUE(input.days.empty());
    EXPECT_TRUE(input.needs.empty());
    ASSERT_EQ(input.staff.size(), 1u);
    EXPECT_TRUE(input.staff[0].available_days.empty());
    EXPECT_TRUE(input.staff[0].time_wishes.empty());
    EXPECT_EQ(input.total_need(), 0);
  }
}

TEST_F(PlanBuild, OpeningComesFromHoursThenWeekdaysThenTheCalendar) {
  // The store's weekdays are Monday to Friday. The opening hours speak for Sunday (open) and
  // Monday (no hours: closed), say nothing for Tuesday, and end there.
  open_weekdays(0b0111110);
  rules(R"({"openingHours":[[{"startMin":600,"endMin":1200}],[],null]})");
  calendar("2026-03-04", "closed");          // Wednesday
  calendar("2026-03-07", "open");            // Saturday
  calendar("2026-03-14", "busy");            // Saturday
  calendar("2026-03-11", "quiet", "棚卸し");  // Wednesday
  calendar("2026-03-18", "holiday");         // Wednesday: unknown kind
  calendar("2026-03-09", "normal", "研修");   // Monday

  struct Row {
    std::size_t day;
    bool open;
    const char* kind;
    const char* note;
  };
  const PlanInput input = build(2026, 3);
  ASSERT_EQ(input.days.size(), 31u);
  for (const Row& row : {
           Row{0, true, "normal", ""},       // Sunday: hours open a weekday the mask closes
           Row{1, false, "normal", ""},      // Monday: an empty list of hours closes it
           Row{2, true, "normal", ""},       // Tuesday: null entry, the mask decides
           Row{4, true, "normal", ""},       // Thursday: past the list's end, the mask decides
           Row{20, false, "normal", ""},     // Saturday the 21st: likewise
           Row{3, false, "normal", ""},      // "closed" on an open weekday
           Row{6, true, "normal", ""},       // "open" on a closed weekday
           Row{13, false, "busy", ""},       // "busy" keeps a closed weekday closed
           Row{10, true, "quiet", "棚卸し"},  // "quiet" on an open weekday, with its note
           Row{17, true, "normal", ""},      // an unknown kind: normal, opening as computed
           Row{8, false, "normal", "研修"},   // a note on a plain day
       }) {
    SCOPED_TRACE(row.day);
    EXPECT_EQ(input.days[row.day].open, row.open);
    EXPECT_EQ(input.days[row.day].kind, row.kind);
    EXPECT_EQ(input.days[row.day].note, row.note);
  }
}

// --- needs ---------------------------------------------------------------------------------------

// The needs of one day, in the order built.
std::vector<PlanNeed> needs_of(const PlanInput& input, std::uint32_t day) {
  std::vector<PlanNeed> out;
  for (const PlanNeed& need : input.needs) {
    if (need.day == day) out.push_back(need);
  }
  return out;
}

std::vector<PlanNeed> sorted(std::vector<PlanNeed> needs) {
  std::ranges::sort(needs, {}, [](const PlanNeed& n) { return std::pair(n.role_id, n.pattern_id); });
  return needs;
}

TEST_F(PlanBuild, NeedsOfTheDayKindWithTheDateCellsOnTop) {
  // Seeded cells: normal (3,1,1) (3,2,1) (4,1,1) (4,2,1); busy adds (3,3,1) and doubles hall.
  calendar("2026-03-05", "busy");
  calendar("2026-03-06", "closed");
  ASSERT_TRUE(db::conditions::save_need_override(conn, "2026-03-03",
                                                 {{3, 1, 0},    // nobody: removes the day kind's cell
                                                  {4, 2, 3},    // replaces its count
                                                  {3, 3, 2}})   // a cell the day kind lacks
                  .has_value());
  ASSERT_TRUE(db::conditions::save_need_override(conn, "2026-03-06", {{3, 1, 5}}).has_value());
  ASSERT_TRUE(db::conditions::save_need_override(conn, "2026-03-09", {{1, 1, 0}}).has_value());

  const PlanInput input = build(2026, 3);
  EXPECT_EQ(sorted(needs_of(input, 1)), (std::vector<PlanNeed>{{1, 3, 1, 1}, {1, 3, 2, 1}, {1, 4, 1, 1}, {1, 4, 2, 1}}));

  const auto overridden = needs_of(input, 2);
  ASSERT_EQ(overridden.size(), 4u);
  EXPECT_EQ(overridden.back(), (PlanNeed{2, 3, 3, 2}));  // after every day-kind need
  EXPECT_EQ(sorted({overridden.begin(), overridden.end() - 1}),
            (std::vector<PlanNeed>{{2, 3, 2, 1}, {2, 4, 1, 1}, {2, 4, 2, 3}}));

  EXPECT_EQ(sorted(needs_of(input, 4)),
            (std::vector<PlanNeed>{{4, 3, 1, 2}, {4, 3, 2, 2}, {4, 3, 3, 1}, {4, 4, 1, 1}, {4, 4, 2, 1}}));
  EXPECT_TRUE(needs_of(input, 5).empty());  // closed: not even its date cell
  EXPECT_EQ(needs_of(input, 8).size(), 4u); // a zero date cell the day kind lacks adds nothing

  // Needs come day by day.
  EXPECT_TRUE(std::ranges::is_sorted(input.needs, {}, &PlanNeed::day));
  EXPECT_EQ(input.need_for_day(2), 7);
  EXPECT_EQ(input.need_for_day(5), 0);
}

TEST_F(PlanBuild, TimeBandDaysTakeTheirPeakInsteadOfNeedCells) {
  // Sunday: bands present but empty; Saturday: two bands; the 10th: its own bands. The first
  // entry of a date wins over a later one.
  rules(R"({"weekdayNeeds":[[],null,null,null,null,null,
             [{"startMin":600,"endMin":900,"total":2},{"startMin":900,"endMin":1200,"total":3}]],
            "dateNeeds":[{"date":"2026-03-10","profileId":null,"profileName":null,
                          "needs":[{"startMin":540,"endMin":600,"total":4},{"startMin":600,"endMin":660,"total":1}]},
                         {"date":"2026-03-10","profileId":null,"profileName":null,"needs":[]}]})");
  calendar("2026-03-14", "closed");  // a Saturday

  const PlanInput input = build(2026, 3);
  struct Row {
    std::size_t day;
    bool time_bands;
    std::int64_t need;
  };
  for (const Row& row : {
           Row{0, true, 0},    // Sunday: an empty band list is still bands
           Row{6, true, 3},    // Saturday: the busiest band, not 2 + 3
           Row{9, true, 4},    // the 10th (a Tuesday): its date entry
           Row{13, true, 0},   // a closed Saturday needs nobody
           Row{1, false, 4},   // Monday: the four seeded normal cells
       }) {
    SCOPED_TRACE(row.day);
    EXPECT_EQ(input.has_time_needs(row.day), row.time_bands);
    EXPECT_EQ(needs_of(input, static_cast<std::uint32_t>(row.day)).empty(), row.time_bands);
    EXPECT_EQ(input.need_for_day(row.day), row.need);
  }
  std::int64_t total = 0;
  for (std::size_t d = 0; d < input.days.size(); ++d) total += input.need_for_day(d);
  EXPECT_EQ(input.total_need(), total);
  // 5 Sundays × 0, 3 open Saturdays × 3 (the 14th is closed), the 10th × 4, 21 plain weekdays × 4.
  EXPECT_EQ(total, 3 * 3 + 4 + 21 * 4);
}

// --- staff ---------------------------------------------------------------------------------------

TEST_F(PlanBuild, OnlyActiveStaffEnterInListOrder) {
  const auto a = staff("一郎");
  staff("二郎", "leave");
  staff("三郎", "retired");
  const auto d = staff("四郎");
  const PlanInput input = build(2026, 3);
  ASSERT_EQ(input.staff.size(), 2u);
  EXPECT_EQ(input.staff[0].staff.id, a);
  EXPECT_EQ(input.staff[1].staff.id, d);
  EXPECT_EQ(input.staff[1].staff.name, "四郎");
  EXPECT_EQ(input.find_staff(d), &input.staff[1]);
  EXPECT_EQ(input.find_staff(a + 1), nullptr);  // on leave: not in the month
}

TEST_F(PlanBuild, PerDayFlagsOfOneStaffMember) {
  // March 2026: the 1st is a Sunday. Closed on Saturdays.
  open_weekdays(0b0111111);
  db::StaffInput input;
  input.name = "花子";
  input.started_on = "2026-03-03";
  input.available_weekdays = 0b1111101;  // not on Monday…
  input.fixed_weekdays = 0b1010000;      // Thursday and Saturday
  db::WeeklyHours week(7);
  week[1] = std::vector<db::TimeRange>{{600, 900}};  // …but weekly hours on Monday win
  week[2] = std::vector<db::TimeRange>{};            // and none on Tuesday
  input.weekly_hours = week;
  const auto id = staff(input);
  const auto other = staff("太郎");

  wish(id, "2026-03-05", "must_rest");                  // a fixed Thursday
  wish(id, "2026-03-06", "prefer_rest");
  wish(id, "2026-03-11", "time", 600, 900);
  wish(id, "2026-03-12", "time", 600, std::nullopt);   // a window without its end
  wish(other, "2026-03-13", "must_rest");              // someone else's
  wish(id, "2026-02-28", "must_rest");                 // the month before: not consulted
  wish(id, "2026-04-01", "time", 60, 120);

  struct Row {
    std::size_t day;
    bool available;
    bool fixed;
    bool prefer_rest;
    std::optional<Span> time_wish;
  };
  const PlanInput plan = build(2026, 3);
  ASSERT_EQ(plan.staff.size(), 2u);
  const auto& s = plan.staff[0];
  for (const auto* list : {&s.available_days, &s.fixed_days, &s.prefer_rest_days}) EXPECT_EQ(list->size(), 31u);
  EXPECT_EQ(s.time_wishes.size(), 31u);
  for (const Row& row : {
           Row{0, false, false, false, {}},  // Sunday the 1st: not started yet
           Row{2, false, false, false, {}},  // Tuesday the 3rd: started, but no hours on Tuesdays
           Row{8, true, false, false, {}},   // Monday the 9th: weekly hours beat the mask
           Row{4, false, true, false, {}},   // must rest on a fixed Thursday: still fixed
           Row{5, true, false, true, {}},    // prefer rest does not make him unavailable
           Row{10, true, false, false, Span{600, 900}},
           Row{11, true, true, false, {}},   // half a window is no window
           Row{12, true, false, false, {}},  // another person's wish
           Row{13, false, false, false, {}}, // Saturday: closed, so not fixed either
           Row{3, true, false, false, {}},   // Wednesday: the plain mask
       }) {
    SCOPED_TRACE(row.day);
    EXPECT_EQ(s.available_days[row.day], row.available);
    EXPECT_EQ(s.fixed_days[row.day], row.fixed);
    EXPECT_EQ(s.prefer_rest_days[row.day], row.prefer_rest);
    EXPECT_EQ(s.time_wish(row.day), row.time_wish);
  }
  EXPECT_EQ(s.time_wish(31), std::nullopt);
  EXPECT_FALSE(plan.staff[1].available_days[12]);
}

TEST_F(PlanBuild, StartingMidMonthCountsFromThatDate) {
  db::StaffInput input;
  input.name = "新人";
  input.started_on = "2026-03-15";
  input.fixed_weekdays = 127;
  staff(input);
  const PlanInput plan = build(2026, 3);
  ASSERT_EQ(plan.staff.size(), 1u);
  const auto& s = plan.staff[0];
  for (std::size_t d = 0; d < 31; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(s.available_days[d], d >= 14);
    EXPECT_EQ(s.fixed_days[d], d >= 14);
  }
}

// --- the months around -----------------------------------------------------------------------------

TEST_F(PlanBuild, NeighbourMonthsWrapTheYear) {
  const auto a = staff("一郎");
  const auto b = staff("二郎");
  roster(2025, 11, {duty(a, "2025-11-30")});
  roster(2025, 12, {duty(a, "2025-12-31"), duty(b, "2025-12-31", "rest"), duty(a, "2025-12-01")});
  roster(2026, 1, {duty(a, "2026-01-15")});
  roster(2026, 2, {duty(b, "2026-02-01", "custom")});
  wish(a, "2025-12-30", "must_rest");
  wish(b, "2026-01-02", "prefer_rest");
  wish(a, "2026-01-02", "prefer_rest");
  wish(a, "2026-02-10", "must_rest");
  wish(a, "2025-11-10", "must_rest");

  const PlanInput january = build(2026, 1);
  std::vector<std::pair<std::int64_t, std::string>> adjacent;
  for (const auto& e : january.adjacent_assignments) adjacent.emplace_back(e.staff_id, e.date);
  EXPECT_EQ(adjacent, (std::vector<std::pair<std::int64_t, std::string>>{
                          {a, "2025-12-01"}, {a, "2025-12-31"}, {b, "2025-12-31"}, {b, "2026-02-01"}}));
  std::vector<std::pair<std::int64_t, std::string>> wishes;
  for (const auto& w : january.all_wishes) wishes.emplace_back(w.staff_id, w.date);
  EXPECT_EQ(wishes, (std::vector<std::pair<std::int64_t, std::string>>{
                        {a, "2026-01-02"}, {b, "2026-01-02"}, {a, "2025-12-30"}, {a, "2026-02-10"}}));

  const PlanInput december = build(2025, 12);
  ASSERT_EQ(december.adjacent_assignments.size(), 2u);
  EXPECT_EQ(december.adjacent_assignments[0].date, "2025-11-30");
  EXPECT_EQ(december.adjacent_assignments[1].date, "2026-01-15");
  ASSERT_EQ(december.all_wishes.size(), 4u);
  EXPECT_EQ(december.all_wishes[0].date, "2025-12-30");
  EXPECT_EQ(december.all_wishes[1].date, "2025-11-10");
  EXPECT_EQ(december.all_wishes[3].date, "2026-01-02");
}

TEST_F(PlanBuild, AStoreReadThatFailsEndsTheBuildWithItsError) {
  rules("{not json");
  const auto expected = db::scheduling::load(conn);
  ASSERT_FALSE(expected.has_value());
  const auto input = db::plan::build(conn, 2026, 3);
  ASSERT_FALSE(input.has_value());
  EXPECT_EQ(input.error(), expected.error());
}

// --- JSON ----------------------------------------------------------------------------------------

TEST_F(PlanBuild, JsonFormKeepsTheKeysInOrder) {
  const auto id = staff("花子");
  wish(id, "2026-02-03", "time", 600, 900);
  const PlanInput input = build(2026, 2);
  const auto json = util::json::write(input);

  EXPECT_EQ(keys(json), (std::vector<std::string>{"rules", "allWishes", "year", "month", "days", "roles", "patterns",
                                                  "staff", "needs", "coverage", "adjacentAssignments"}));
  EXPECT_EQ(util::json::dump(json["days"][2]),
            R"({"index":2,"date":"2026-02-03","weekday":2,"open":true,"kind":"normal","note":""})");
  EXPECT_EQ(util::json::dump(json["needs"][0]).substr(0, 8), R"({"day":0)");
  EXPECT_EQ(keys(json["needs"][0]), (std::vector<std::string>{"day", "roleId", "patternId", "count"}));
  const auto& staff_json = json["staff"][0];
  EXPECT_EQ(keys(staff_json),
            (std::vector<std::string>{"staff", "availableDays", "fixedDays", "preferRestDays", "timeWishes"}));
  EXPECT_EQ(staff_json["staff"]["name"], "花子");
  EXPECT_EQ(util::json::dump(staff_json["timeWishes"][2]), "[600,900]");
  EXPECT_TRUE(staff_json["timeWishes"][1].is_null());
  EXPECT_EQ(staff_json["availableDays"].size(), 28u);
  EXPECT_EQ(json["year"], 2026);
  EXPECT_EQ(json["rules"], util::json::write(db::SchedulingRules{}));
  EXPECT_EQ(json["roles"].size(), 4u);
  EXPECT_EQ(json["coverage"][0]["id"], 1);
}

// --- questions on a built month -----------------------------------------------------------------

// March 2026 with one pattern, 9:00–17:00, and nothing else but what a case adds.
PlanInput march() {
  PlanInput input = test_support::open_month(2026, 3);
  input.patterns.push_back({1, "早番", 540, 1020, 45, 1});
  return input;
}

TEST(PlanQuestions, BoundaryRunsCountWorkingDaysAcrossTheEdges) {
  struct Case {
    const char* name;
    std::vector<Assignment> entries;
    std::pair<std::int64_t, std::int64_t> runs;
  };
  const std::vector<Case> cases = {
      {"three days, rest before them",
       {duty(7, "2026-02-25", "rest"), duty(7, "2026-02-26"), duty(7, "2026-02-27", "custom"), duty(7, "2026-02-28")},
       {3, 0}},
      {"rest on the last day", {duty(7, "2026-02-27"), duty(7, "2026-02-28", "rest")}, {0, 0}},
      {"a gap ends the run", {duty(7, "2026-02-26"), duty(7, "2026-02-28")}, {1, 0}},
      {"someone else's days", {duty(8, "2026-02-28"), duty(8, "2026-04-01")}, {0, 0}},
      {"after the month", {duty(7, "2026-04-01"), duty(7, "2026-04-02"), duty(7, "2026-04-04")}, {0, 2}},
      {"rows of the month itself do not count", {duty(7, "2026-03-01"), duty(7, "2026-03-31")}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanInput input = march();
    input.adjacent_assignments = c.entries;
    EXPECT_EQ(input.boundary_runs(7), c.runs);
  }

  // A whole month worked stops at its first day.
  PlanInput whole = march();
  for (std::uint32_t n = 1; n <= 28; ++n) whole.adjacent_assignments.push_back(duty(7, db::date_str(2026, 2, n)));
  EXPECT_EQ(whole.boundary_runs(7), (std::pair<std::int64_t, std::int64_t>{28, 0}));

  // January looks back into December of the year before; December ahead into January.
  PlanInput january = march();
  january.month = 1;
  january.adjacent_assignments = {duty(7, "2025-12-30"), duty(7, "2025-12-31"), duty(7, "2026-02-01")};
  EXPECT_EQ(january.boundary_runs(7), (std::pair<std::int64_t, std::int64_t>{2, 1}));
  PlanInput december = march();
  december.month = 12;
  december.adjacent_assignments = {duty(7, "2026-11-30"), duty(7, "2027-01-01"), duty(7, "2026-01-01")};
  EXPECT_EQ(december.boundary_runs(7), (std::pair<std::int64_t, std::int64_t>{1, 1}));
}

TEST(PlanQuestions, AssignmentSpan) {
  const PlanInput input = march();
  auto custom = duty(7, "2026-03-02", "custom");
  custom.from_min = 1320;
  custom.to_min = 1740;
  auto half = custom;
  half.to_min.reset();
  auto rest = duty(7, "2026-03-02", "rest");
  rest.from_min = 600;
  rest.to_min = 700;
  auto own_times = duty(7, "2026-03-02");  // a pattern duty's own times do not count
  own_times.from_min = 0;
  own_times.to_min = 60;

  EXPECT_EQ(input.assignment_span(custom), (Span{1320, 1740}));
  EXPECT_EQ(input.assignment_span(half), std::nullopt);
  EXPECT_EQ(input.assignment_span(rest), std::nullopt);
  EXPECT_EQ(input.assignment_span(own_times), (Span{540, 1020}));
  EXPECT_EQ(input.assignment_span(duty(7, "2026-03-02", "pattern", 9)), std::nullopt);
  EXPECT_EQ(input.assignment_span(duty(7, "2026-03-02", "pattern", std::nullopt)), std::nullopt);
}

TEST(PlanQuestions, BoundaryTimeOkTestsOverlapAcrossTheEdge) {
  PlanInput input = march();
  auto night = duty(7, "2026-02-28", "custom");
  night.from_min = 1320;
  night.to_min = 1740;
  auto early = [](std::int64_t start) {
    auto a = duty(7, "2026-04-01", "custom");
    a.from_min = start;
    a.to_min = start + 300;
    return a;
  };
  input.adjacent_assignments = {duty(7, "2026-02-28", "rest"), night, early(60), duty(8, "2026-04-01")};

  ASSERT_TRUE(input.boundary_assignment(7, true).has_value());
  EXPECT_EQ(input.boundary_assignment(7, true)->from_min, 1320);  // the rest entry is skipped
  EXPECT_EQ(input.boundary_assignment(7, false)->from_min, 60);
  EXPECT_EQ(input.boundary_assignment(9, true), std::nullopt);

  EXPECT_FALSE(input.boundary_time_ok(7, 0, 240, 600));  // the night duty still runs until 300
  EXPECT_TRUE(input.boundary_time_ok(7, 0, 300, 600));
  EXPECT_TRUE(input.boundary_time_ok(7, 30, 1200, 1500));  // ends at 60 of the next day, as it starts
  EXPECT_FALSE(input.boundary_time_ok(7, 30, 1200, 1501));
  EXPECT_TRUE(input.boundary_time_ok(7, 15, 0, 2880));      // no edge in the middle of the month
  EXPECT_TRUE(input.boundary_time_ok(8, 30, 1200, 1600));   // 9:00 next day: no collision

  input.adjacent_assignments[2] = early(59);
  EXPECT_FALSE(input.boundary_time_ok(7, 30, 1200, 1500));

  // An entry without a span cannot collide.
  input.adjacent_assignments = {duty(7, "2026-02-28", "pattern", 99)};
  EXPECT_TRUE(input.boundary_time_ok(7, 0, 0, 600));
}

}  // namespace db_plan_test
