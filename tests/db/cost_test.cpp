/*
 * Checks how duties become work records and how those records become money. The builder functions
 * at the top make staff, a small month, roster entries, actual rows and finished records, so the
 * tests compare plain values without a database. The record tests send entries and actual rows
 * through build_records. The pricing tests feed hand-made records to summarize_staff or summarize,
 * so a fault in building records cannot hide one in pricing. The last test opens an in-memory
 * store to read the rates, then hands them to summarize. Times are minutes from the midnight that
 * starts the entry's date, and may pass 1440 when a duty runs into a later day.
 */
#include "db/cost.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/legal_settings.hpp"
#include "test_support/store_fixture.hpp"

namespace db_cost_test {

using db::ActualWork;
using db::Assignment;
using db::Staff;
using db::cost::Basis;
using db::cost::MonthOvertime;
using db::cost::Rates;
using db::cost::StaffCost;
using db::cost::WorkRecord;
using db::plan::PlanInput;

// The two ends of the 64-bit range, fed in as times, breaks and wages to show that sums stop at
// the limit. Signed overflow would be undefined behaviour in C++.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// The night band in minutes: 1320 is 22:00 and 1740 is 1440 + 300, that is 05:00 the next morning.
// The end is kept above the start rather than wrapped to 300, so the band is one span of 420
// minutes.
constexpr std::int64_t kNightFrom = 1320;
constexpr std::int64_t kNightTo = 1740;
constexpr std::int64_t kDayPattern = 1;    // 09:00–18:00, 60 minutes of break
constexpr std::int64_t kNightPattern = 2;  // 22:00–05:00, 60 minutes of break

// Leaving out the wage gives a member without an hourly rate, which is not the same as a wage of 0
// in the data: the optional stays empty. Tests that need fixed pay or another status set those
// fields on the returned value.
Staff member(std::int64_t id, std::optional<std::int64_t> hourly = std::nullopt) {
  Staff s;
  s.id = id;
  s.name = "staff " + std::to_string(id);
  s.hourly_wage = hourly;
  return s;
}

// Three days of June 2026, the middle one closed, and the given active staff.
PlanInput month(const std::vector<Staff>& staff) {
  // The tests rely on this shape: index 0 and index 2 are open, index 1 is closed, and a record's
  // day field is expected to match the index here, so 2026-06-03 is day 2.
  PlanInput input;
  input.year = 2026;
  input.month = 6;
  input.days = {
      {.index = 0, .date = "2026-06-01", .weekday = 1, .open = true, .kind = "normal", .note = ""},
      {.index = 1, .date = "2026-06-02", .weekday = 2, .open = false, .kind = "normal", .note = ""},
      {.index = 2, .date = "2026-06-03", .weekday = 3, .open = true, .kind = "normal", .note = ""},
  };
  // The day pattern spans 540 minutes and pays 480 after its break. The night pattern has the same
  // limits as the default night band, 420 minutes, and pays 360.
  input.patterns = {
      {.id = kDayPattern, .name = "day", .start_min = 540, .end_min = 1080, .break_min = 60, .sort_order = 1},
      {.id = kNightPattern, .name = "night", .start_min = 1320, .end_min = 1740, .break_min = 60, .sort_order = 2}};
  // Members enter the month in the order given, and tests that check the order of records or of
  // the summary depend on that.
  for (const Staff& s : staff) {
    db::plan::PlanStaff p;
    p.staff = s;
    input.staff.push_back(std::move(p));
  }
  return input;
}

// The general builder behind pattern, custom and rest. It does not check that the kind fits the
// other fields, so a test can build an inconsistent entry, such as an unknown kind with valid
// times.
Assignment entry(std::int64_t staff_id, std::string date, std::string kind,
                 std::optional<std::int64_t> pattern_id = std::nullopt, std::optional<std::int64_t> from = std::nullopt,
                 std::optional<std::int64_t> to = std::nullopt, std::optional<std::int64_t> brk = std::nullopt) {
  return {.staff_id = staff_id,
          .date = std::move(date),
          .kind = std::move(kind),
          .pattern_id = pattern_id,
          .from_min = from,
          .to_min = to,
          .break_min = brk,
          .over_must_rest = false};
}

// The pattern id is optional so that a pattern entry naming no pattern can be built too. The times
// stay empty, since they have to come from the month's pattern list.
Assignment pattern(std::int64_t staff_id, std::string date, std::optional<std::int64_t> pattern_id) {
  return entry(staff_id, std::move(date), "pattern", pattern_id);
}

// Start and end are separately optional so that half-filled duties can be tested. A missing break
// counts as 0 in the expected results: 1200 to 1560 gives the full 360 minutes.
Assignment custom(std::int64_t staff_id, std::string date, std::optional<std::int64_t> from,
                  std::optional<std::int64_t> to, std::optional<std::int64_t> brk = std::nullopt) {
  return entry(staff_id, std::move(date), "custom", std::nullopt, from, to, brk);
}

Assignment rest(std::int64_t staff_id, std::string date) { return entry(staff_id, std::move(date), "rest"); }

// An empty time here means that nothing was recorded for it, and under Basis::actual the planned
// value fills the gap. The worked flag is separate, so a row can say absent and still carry times.
ActualWork actual(std::int64_t staff_id, std::string date, bool worked, std::optional<std::int64_t> start,
                  std::optional<std::int64_t> end, std::optional<std::int64_t> brk = std::nullopt) {
  return {.staff_id = staff_id,
          .date = std::move(date),
          .worked = worked,
          .start_min = start,
          .end_min = end,
          .break_min = brk,
          .note = ""};
}

// A finished record for the pricing tests, which skips build_records. Start 0, end work_min and
// break 0 agree with the worked minutes, but night_min is taken as given. The date is fixed, so
// several records of one member share a day and are still counted one by one.
WorkRecord record(std::int64_t staff_id, std::int64_t work_min, std::int64_t night_min = 0, bool is_actual = false) {
  return {.staff_id = staff_id,
          .date = "2026-06-01",
          .day = 0,
          .worked = true,
          .start_min = 0,
          .end_min = work_min,
          .break_min = 0,
          .work_min = work_min,
          .night_min = night_min,
          .is_actual = is_actual};
}

// The overtime and holiday values are whole factors that include the hour itself, so 1.25 adds
// 0.25 on top of the base. The night value is already the addition: 0.25 adds 0.25.
Rates default_rates() { return {{"overtime", 1.25}, {"overtime_over", 1.5}, {"night", 0.25}, {"holiday", 1.35}}; }

// Calls build_records without its optional staff list, so just the members of the month can get
// records. Tests about people outside the month call build_records directly.
std::vector<WorkRecord> build(const PlanInput& input, const std::vector<Assignment>& entries,
                              const std::vector<ActualWork>& rows = {}, Basis basis = Basis::plan,
                              std::int64_t night_from = kNightFrom, std::int64_t night_to = kNightTo) {
  return db::cost::build_records(input, entries, rows, night_from, night_to, basis);
}

// ---------------------------------------------------------------------------------------------
// Work records

TEST(CostRecords, PlannedWorkAndNightMinutes) {
  struct Case {
    const char* what;
    Assignment entry;
    std::optional<std::pair<std::int64_t, std::int64_t>> expected;  // (work, night); none: no record
  };
  // Night minutes are the overlap with the band of the duty's own day and with the same band one
  // day earlier and later. The duty from 180 to 540 meets the previous band, -120 to 300, for 120
  // minutes. The one from 1380 to 2940 takes 360 minutes up to 1740 and 180 more from 2760, 540 in
  // all. For the night pattern the overlap is 420, cut to the 360 worked.
  const std::vector<Case> cases = {
      {"day pattern: 9 hours less the break", pattern(1, "2026-06-01", kDayPattern), {{480, 0}}},
      {"night pattern: the whole band, capped at the worked minutes",
       pattern(1, "2026-06-01", kNightPattern),
       {{360, 360}}},
      {"custom across midnight, 22:00 to 02:00 in the band", custom(1, "2026-06-01", 1200, 1560), {{360, 240}}},
      {"early morning meets the previous night's band", custom(1, "2026-06-01", 180, 540), {{360, 120}}},
      {"a duty into the day after next meets the next day's band too",
       custom(1, "2026-06-01", 1380, 2940, 0),
       {{1560, 540}}},
      {"custom break is subtracted", custom(1, "2026-06-01", 600, 900, 30), {{270, 0}}},
      {"break longer than the duty leaves 0", custom(1, "2026-06-01", 600, 630, 45), {{0, 0}}},
      {"end before start gives an empty record", custom(1, "2026-06-01", 1200, 1100), {{0, 0}}},
      {"rest entry", rest(1, "2026-06-01"), std::nullopt},
      {"custom without an end", custom(1, "2026-06-01", 600, std::nullopt), std::nullopt},
      {"custom without a start", custom(1, "2026-06-01", std::nullopt, 900), std::nullopt},
      {"pattern not in the month", pattern(1, "2026-06-01", 99), std::nullopt},
      {"pattern entry without a pattern", pattern(1, "2026-06-01", std::nullopt), std::nullopt},
      {"unknown kind", entry(1, "2026-06-01", "holiday", std::nullopt, 600, 900), std::nullopt},
  };
  const PlanInput input = month({member(1)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto records = build(input, {c.entry});
    // An empty expectation means no record at all, which differs from the {0, 0} cases: a duty
    // with both times known but no length still leaves a record.
    if (!c.expected) {
      EXPECT_TRUE(records.empty());
      continue;
    }
    // ASSERT rather than EXPECT, because reading records[0] from an empty vector would be
    // undefined behaviour.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].work_min, c.expected->first);
    EXPECT_EQ(records[0].night_min, c.expected->second);
    EXPECT_FALSE(records[0].is_actual);
    EXPECT_TRUE(records[0].worked);
  }
}

TEST(CostRecords, OneRecordPerMemberAndOpenDayInTheInputsOrder) {
  // The ids are deliberately not ascending, so sorting by id would put member 3 first and fail the
  // checks below.
  const PlanInput input = month({member(7), member(3)});
  const auto records = build(
      input,
      {
          pattern(3, "2026-06-01", kDayPattern), custom(3, "2026-06-01", 0, 60),  // a second entry of the day: ignored
          pattern(7, "2026-06-03", kDayPattern), pattern(7, "2026-06-02", kDayPattern),    // closed day
          pattern(7, "2026-06-01", kNightPattern), pattern(9, "2026-06-01", kDayPattern),  // not a member of the month
      });
  // Six entries leave three records. The second entry of member 3 on the same day, the closed day
  // and the unknown member 9 drop out. The order is by member as in the input, then by day,
  // whatever the order of the entries.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], (WorkRecord{.staff_id = 7,
                                    .date = "2026-06-01",
                                    .day = 0,
                                    .worked = true,
                                    .start_min = 1320,
                                    .end_min = 1740,
                                    .break_min = 60,
                                    .work_min = 360,
                                    .night_min = 360,
                                    .is_actual = false}));
  EXPECT_EQ(records[1].staff_id, 7);
  EXPECT_EQ(records[1].date, "2026-06-03");
  EXPECT_EQ(records[1].day, 2u);
  EXPECT_EQ(records[2].staff_id, 3);
  EXPECT_EQ(records[2].start_min, 540);
  EXPECT_EQ(records[2].work_min, 480);
}

TEST(CostRecords, NightBandComesFromTheSettings) {
  const PlanInput input = month({member(1)});
  // 21:00 to 06:00: a 20:00–02:00 duty has 300 night minutes instead of 240.
  auto records = build(input, {custom(1, "2026-06-01", 1200, 1560)}, {}, Basis::plan, 1260, 1800);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].night_min, 300);
  // A band that ends where it begins has no night at all.
  records = build(input, {custom(1, "2026-06-01", 0, 2880)}, {}, Basis::plan, 1320, 1320);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].night_min, 0);
}

TEST(CostRecords, ActualBasisCorrectsThePlanDayByDay) {
  struct Case {
    const char* what;
    std::vector<Assignment> plan;
    std::vector<ActualWork> rows;
    std::optional<WorkRecord> expected;
  };
  // Fills in the parts that do not vary, so that each case can compare the whole record, including
  // the times taken from the plan and the is_actual mark.
  const auto rec = [](std::int64_t start, std::int64_t end, std::int64_t brk, std::int64_t work, std::int64_t night,
                      bool is_actual) {
    return WorkRecord{.staff_id = 1,
                      .date = "2026-06-01",
                      .day = 0,
                      .worked = true,
                      .start_min = start,
                      .end_min = end,
                      .break_min = brk,
                      .work_min = work,
                      .night_min = night,
                      .is_actual = is_actual};
  };
  // Start, end and break are merged one by one: a recorded value wins, otherwise the planned one
  // stays. With just the end recorded as 1200, the day pattern gives 1200 - 540 - 60 = 600
  // minutes. After the merge both start and end must be known, or there is no record. A day
  // without an actual row keeps its plan with is_actual false, so a row for another date changes
  // nothing here.
  const std::vector<Case> cases = {
      {"absent on a planned day: no record",
       {pattern(1, "2026-06-01", kDayPattern)},
       {actual(1, "2026-06-01", false, std::nullopt, std::nullopt)},
       std::nullopt},
      {"absent even with times: no record",
       {pattern(1, "2026-06-01", kDayPattern)},
       {actual(1, "2026-06-01", false, 540, 1080, 60)},
       std::nullopt},
      {"only the end: planned start and break stay",
       {pattern(1, "2026-06-01", kDayPattern)},
       {actual(1, "2026-06-01", true, std::nullopt, 1200)},
       rec(540, 1200, 60, 600, 0, true)},
      {"only the break",
       {pattern(1, "2026-06-01", kDayPattern)},
       {actual(1, "2026-06-01", true, std::nullopt, std::nullopt, 30)},
       rec(540, 1080, 30, 510, 0, true)},
      {"no actual row: planned times, not marked",
       {pattern(1, "2026-06-01", kDayPattern)},
       {actual(1, "2026-06-03", false, std::nullopt, std::nullopt)},
       rec(540, 1080, 60, 480, 0, false)},
      {"worked on an unplanned day",
       {},
       {actual(1, "2026-06-01", true, 1260, 1620, 0)},
       rec(1260, 1620, 0, 360, 300, true)},
      {"worked on a rest day",
       {rest(1, "2026-06-01")},
       {actual(1, "2026-06-01", true, 600, 900)},
       rec(600, 900, 0, 300, 0, true)},
      {"worked, but no end anywhere", {}, {actual(1, "2026-06-01", true, 600, std::nullopt)}, std::nullopt},
      {"worked, end known but no start anywhere", {}, {actual(1, "2026-06-01", true, std::nullopt, 900)}, std::nullopt},
      {"custom plan without an end completed by the actual end",
       {custom(1, "2026-06-01", 600, std::nullopt, 15)},
       {actual(1, "2026-06-01", true, std::nullopt, 900)},
       rec(600, 900, 15, 285, 0, true)},
      {"the first actual row of the day counts",
       {pattern(1, "2026-06-01", kDayPattern)},
       {actual(1, "2026-06-01", true, 600, 1080), actual(1, "2026-06-01", false, std::nullopt, std::nullopt)},
       rec(600, 1080, 60, 420, 0, true)},
  };
  const PlanInput input = month({member(1)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto records = build(input, c.plan, c.rows, Basis::actual);
    if (!c.expected) {
      EXPECT_TRUE(records.empty());
      continue;
    }
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], *c.expected);
  }
}

TEST(CostRecords, PlanBasisIgnoresActualRecords) {
  const PlanInput input = month({member(1)});
  const std::vector<Assignment> plan = {pattern(1, "2026-06-01", kDayPattern), pattern(1, "2026-06-03", kDayPattern)};
  // One row would remove the first duty and the other would change the second, so both kinds of
  // correction would be noticed if they leaked into the plan basis.
  const std::vector<ActualWork> rows = {actual(1, "2026-06-01", false, std::nullopt, std::nullopt),
                                        actual(1, "2026-06-03", true, 600, 1300, 0)};
  EXPECT_EQ(build(input, plan, rows, Basis::plan), build(input, plan));
  EXPECT_EQ(build(input, plan).size(), 2u);
  // The match is exact and case-sensitive. Other text, the empty string included, falls back to
  // the plan and is not an error.
  EXPECT_EQ(db::cost::basis_of("actual"), Basis::actual);
  EXPECT_EQ(db::cost::basis_of("plan"), Basis::plan);
  EXPECT_EQ(db::cost::basis_of("Actual"), Basis::plan);
  EXPECT_EQ(db::cost::basis_of(""), Basis::plan);
}

TEST(CostRecords, ClosedDaysGetNoRecordWhateverWasWorked) {
  const PlanInput input = month({member(1)});
  // The closed day has both a planned duty and a worked row, so neither source can bring it back,
  // even under the actual basis.
  const auto records =
      build(input, {pattern(1, "2026-06-02", kDayPattern)}, {actual(1, "2026-06-02", true, 540, 1080)}, Basis::actual);
  EXPECT_TRUE(records.empty());
}

TEST(CostRecords, MembersNoLongerActiveGetRecordsForTheDaysTheyWorked) {
  // The month holds just member 1. The retired member and the one on leave reach build_records
  // through the separate staff list.
  const PlanInput input = month({member(1)});
  Staff retired = member(5, 1000);
  retired.status = "retired";
  Staff on_leave = member(6, 1000);
  on_leave.status = "leave";
  // The store's whole staff list, the active member included: it must not be counted twice.
  const std::vector<Staff> everyone = {retired, member(1), on_leave};
  const std::vector<Assignment> plan = {pattern(1, "2026-06-01", kDayPattern), pattern(5, "2026-06-01", kDayPattern),
                                        rest(6, "2026-06-01")};
  const std::vector<ActualWork> rows = {actual(6, "2026-06-03", true, 600, 720)};

  // Members of the month come first, then the others from the staff list that have a duty. The
  // rest entry gives member 6 no record on the plan.
  const auto planned = db::cost::build_records(input, plan, rows, kNightFrom, kNightTo, Basis::plan, everyone);
  ASSERT_EQ(planned.size(), 2u);
  EXPECT_EQ(planned[0].staff_id, 1);
  EXPECT_EQ(planned[1].staff_id, 5);

  const auto worked = db::cost::build_records(input, plan, rows, kNightFrom, kNightTo, Basis::actual, everyone);
  // Member 6 appears through the worked row on 2026-06-03, a day without any planned entry. Member
  // 5 still has a record here, taken from the plan and not marked as actual; it is summarize that
  // later leaves it out of the cost.
  ASSERT_EQ(worked.size(), 3u);
  EXPECT_EQ(worked[2].staff_id, 6);
  EXPECT_TRUE(worked[2].is_actual);

  // On the plan, the duty still planned for the retired member is no cost: the roster no longer
  // shows him.
  const auto summary = db::cost::summarize(input, planned, default_rates(), "plan", {}, everyone);
  ASSERT_EQ(summary.staff.size(), 1u);
  EXPECT_EQ(summary.staff[0].staff_id, 1);
  EXPECT_EQ(summary.total, summary.staff[0].total);
  // On the hours worked they follow the active staff, paid only for the days recorded as worked:
  // the retired member's duty was planned, never recorded, and is no cost.
  const auto actual = db::cost::summarize(input, worked, default_rates(), "actual", {}, everyone);
  ASSERT_EQ(actual.staff.size(), 2u);
  EXPECT_EQ(actual.staff[1].staff_id, 6);
  EXPECT_EQ(actual.staff[1].days, 1);
  // 120 minutes at 1000 yen an hour. The record from 600 to 720 has no break.
  EXPECT_EQ(actual.staff[1].base, 2000);
  EXPECT_EQ(actual.total, actual.staff[0].total + 2000);
  // Without records the active member still gets a line, while the people outside the month get
  // none.
  EXPECT_EQ(db::cost::summarize(input, {}, default_rates(), "actual", {}, everyone).staff.size(), 1u);
}

TEST(CostRecords, AbsurdTimesSaturateInsteadOfOverflowing) {
  const PlanInput input = month({member(1)});
  // The span from kMin to kMax does not fit in 64 bits, so the worked minutes stop at kMax.
  auto records = build(input, {custom(1, "2026-06-01", kMin, kMax)});
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].work_min, kMax);
  EXPECT_EQ(records[0].night_min, 3 * 420);  // the three bands, all inside the duty

  // Start after end counts as a span of 0. Taking away a break of kMin would then give a value one
  // above kMax, so it stops there.
  records = build(input, {custom(1, "2026-06-01", kMax, kMin, kMin)});
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].work_min, kMax);  // an empty span less a hugely negative break
  EXPECT_EQ(records[0].night_min, 0);

  // A band at the very top of the range: moving it a day later would overflow unless that sum also
  // stops at the limit. No copy of it reaches a duty between 0 and 600.
  records = build(input, {custom(1, "2026-06-01", 0, 600)}, {}, Basis::plan, kMax - 10, kMax);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].night_min, 0);
  records = build(input, {custom(1, "2026-06-01", 0, 600)}, {}, Basis::plan, kMin, kMax);
  ASSERT_EQ(records.size(), 1u);
  // A band this wide covers the whole duty on its own day and still does when moved by a day, so
  // adding the overlaps could give more than 600. The cap at the worked minutes keeps the result
  // at 600.
  EXPECT_EQ(records[0].night_min, 600);
}

// ---------------------------------------------------------------------------------------------
// Pricing

TEST(CostPricing, EachPremiumOnAHandComputedMonth) {
  // 1000 yen an hour, 480 worked minutes of which 30 at night, 90 minutes of overtime.
  const std::vector<WorkRecord> records = {record(1, 300, 30), record(1, 180), record(2, 999, 999)};
  const StaffCost c =
      db::cost::summarize_staff(member(1, 1000), records, default_rates(), {.staff_id = 1, .overtime_min = 90});
  // Base is 480 / 60 × 1000 = 8000, night 0.25 × 500 = 125 and overtime 0.25 × 1500 = 375,
  // together 8500. The worked minutes already contain the overtime, so just the part above 1 is
  // added. The record of member 2 must not count, although it is in the same list.
  EXPECT_EQ(c, (StaffCost{.staff_id = 1,
                          .days = 2,
                          .work_min = 480,
                          .night_min = 30,
                          .overtime_min = 90,
                          .overtime_over_min = 0,
                          .holiday_min = 0,
                          .base = 8000,
                          .night_extra = 125,
                          .overtime_extra = 375,
                          .overtime_over_extra = 0,
                          .holiday_extra = 0,
                          .monthly = 0,
                          .commute = 0,
                          .allowance = 0,
                          .total = 8500}));
}

TEST(CostPricing, OvertimeAboveTheThresholdAndHolidayWork) {
  struct Case {
    const char* what;
    MonthOvertime overtime;
    std::int64_t overtime_extra, overtime_over_extra, holiday_extra;
  };
  // The overtime is split at the threshold: minutes over are held between 0 and the overtime
  // itself, and the rest gets the lower premium. With 200 over out of 120, all 120 count as over,
  // 0.5 × 2000 = 1000, and nothing is left for the lower rate. With -5 over, all 120 take the
  // lower rate, 0.25 × 2000 = 500.
  const std::vector<Case> cases = {
      // 0.25 × 1000 × 1 h and 0.5 × 1000 × 1 h.
      {"60 of 120 minutes above the threshold",
       {.staff_id = 1, .overtime_min = 120, .overtime_over_min = 60},
       250,
       500,
       0},
      {"minutes over cannot exceed the overtime",
       {.staff_id = 1, .overtime_min = 120, .overtime_over_min = 200},
       0,
       1000,
       0},
      {"negative minutes over count as none", {.staff_id = 1, .overtime_min = 120, .overtime_over_min = -5}, 500, 0, 0},
      // 0.35 × 1000 × 1 h.
      {"an hour on the statutory holiday", {.staff_id = 1, .holiday_min = 60}, 0, 0, 350},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No records are passed, so base and fixed amounts are 0 and the total is made of the premiums
    // alone. Overtime is priced from its own input, not from the records.
    const StaffCost cost = db::cost::summarize_staff(member(1, 1000), {}, default_rates(), c.overtime);
    EXPECT_EQ(cost.overtime_extra, c.overtime_extra);
    EXPECT_EQ(cost.overtime_over_extra, c.overtime_over_extra);
    EXPECT_EQ(cost.holiday_extra, c.holiday_extra);
    EXPECT_EQ(cost.total, c.overtime_extra + c.overtime_over_extra + c.holiday_extra);
    EXPECT_EQ(cost.overtime_over_min, c.overtime.overtime_over_min);  // reported as given
  }
}

TEST(CostPricing, FixedAmountsOnlyInAMonthWithWork) {
  Staff s = member(1);
  s.monthly_wage = 250000;
  s.commute_fee = 500;
  s.allowance = 10000;
  // Twelve equal records on one date. The commute fee is paid per record, 12 × 500 = 6000, while
  // the monthly wage and the allowance are paid once.
  const std::vector<WorkRecord> twelve(12, record(1, 480, 0));
  StaffCost c = db::cost::summarize_staff(s, twelve, default_rates(), {.staff_id = 1, .overtime_min = 600});
  EXPECT_EQ(c.base, 0);  // no hourly wage: no base and no premium
  EXPECT_EQ(c.overtime_extra, 0);
  EXPECT_EQ(c.monthly, 250000);
  EXPECT_EQ(c.commute, 6000);
  EXPECT_EQ(c.allowance, 10000);
  EXPECT_EQ(c.total, 266000);

  c = db::cost::summarize_staff(s, {}, default_rates(), {.staff_id = 1});
  // Comparing the whole struct shows that a month without work pays no monthly wage, commute or
  // allowance, even though the member has them set.
  EXPECT_EQ(c, StaffCost{.staff_id = 1});
}

TEST(CostPricing, EachAmountRoundsHalvesAwayFromZeroOnItsOwn) {
  struct Case {
    std::int64_t hourly, work_min, base;
  };
  // Minutes times wage divided by 60, rounded once at the end. For 1001 yen and 30 minutes that is
  // 500.5, so 501. The negative wage shows that the half moves away from zero, to -501, and not up
  // to -500.
  const std::vector<Case> cases = {
      {1001, 1, 17},    // 16.68…
      {1001, 30, 501},  // 500.5
      {1, 30, 1},       // 0.5
      {1, 29, 0},       // 0.48…
      {-1001, 30, -501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hourly << " yen, " << c.work_min << " minutes");
    const StaffCost cost =
        db::cost::summarize_staff(member(1, c.hourly), {record(1, c.work_min)}, default_rates(), {.staff_id = 1});
    EXPECT_EQ(cost.base, c.base);
  }
  // 2 yen an hour, 15 minutes all at night, a night rate of 1: base 0.5 and night premium 0.5
  // each round up on their own, so the total is 2 where rounding the sum would give 1.
  const StaffCost night =
      db::cost::summarize_staff(member(1, 2), {record(1, 15, 15)}, {{"night", 1.0}}, {.staff_id = 1});
  EXPECT_EQ(night.base, 1);
  EXPECT_EQ(night.night_extra, 1);
  EXPECT_EQ(night.total, 2);
  // The overtime premium of half a yen rounds up too: 0.25 × (2 × 1 h).
  const StaffCost halves =
      db::cost::summarize_staff(member(1, 2), {}, {{"overtime", 1.25}}, {.staff_id = 1, .overtime_min = 60});
  EXPECT_EQ(halves.overtime_extra, 1);
}

TEST(CostPricing, AbsurdWagesSaturateInsteadOfOverflowing) {
  // Every pay field is at the top, so the single amounts and their sum must both stop at the
  // limit. Limiting just the amounts would let the total overflow.
  Staff rich = member(1, kMax);
  rich.monthly_wage = kMax;
  rich.commute_fee = kMax;
  rich.allowance = kMax;
  // The minutes of two records are added before pricing, and 480 + kMax has to stop as well.
  const std::vector<WorkRecord> records = {record(1, 480, 60), record(1, kMax, kMax)};
  StaffCost c =
      db::cost::summarize_staff(rich, records, default_rates(),
                                {.staff_id = 1, .overtime_min = kMax, .overtime_over_min = kMax, .holiday_min = kMax});
  EXPECT_EQ(c.work_min, kMax);
  EXPECT_EQ(c.night_min, kMax);
  EXPECT_EQ(c.base, kMax);
  EXPECT_EQ(c.night_extra, kMax);
  EXPECT_EQ(c.overtime_extra, 0);  // every minute is above the threshold
  EXPECT_EQ(c.overtime_over_extra, kMax);
  EXPECT_EQ(c.holiday_extra, kMax);
  EXPECT_EQ(c.commute, kMax);
  EXPECT_EQ(c.total, kMax);

  // The same at the lower end: base and monthly wage are both kMin and the allowance takes off 1
  // more. The one record matters, because without work the fixed amounts would not be added.
  Staff poor = member(2, kMin);
  poor.monthly_wage = kMin;
  poor.allowance = -1;
  c = db::cost::summarize_staff(poor, {record(2, 60)}, default_rates(), {.staff_id = 2});
  EXPECT_EQ(c.base, kMin);
  EXPECT_EQ(c.total, kMin);

  // Two members at the top end: the month's total stays at the top.
  const PlanInput input = month({rich, member(3, kMax)});
  const auto summary = db::cost::summarize(input, {record(1, 60), record(3, 60)}, default_rates(), "plan", {});
  EXPECT_EQ(summary.total, kMax);
}

TEST(CostPricing, RatesThatAreNotSetPriceNothing) {
  // NaN compares false with everything, so a check such as rate <= 0 would let it through. These
  // cases need a test for finite values.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    Rates rates;
    // Kinds expected in rates_unset, in the fixed order overtime, overtime_over, night, holiday,
    // whatever the order of the rates passed in.
    std::vector<std::string> unset;
    std::int64_t night_extra, overtime_extra, overtime_over_extra, holiday_extra;
  };
  // 1000 yen, 60 night minutes, 120 overtime of which 60 over, 60 holiday minutes.
  const std::vector<Case> cases = {
      {"defaults", default_rates(), {}, 250, 250, 500, 350},
      {"night rate 0",
       {{"overtime", 1.25}, {"overtime_over", 1.5}, {"night", 0.0}, {"holiday", 1.35}},
       {"night"},
       0,
       250,
       500,
       350},
      {"overtime rate exactly 1 is set but adds nothing",
       {{"overtime", 1.0}, {"overtime_over", 1.5}, {"night", 0.25}, {"holiday", 1.35}},
       {},
       250,
       0,
       500,
       350},
      {"factors below 1 add nothing",
       {{"overtime", 0.5}, {"overtime_over", 0.9}, {"night", 0.25}, {"holiday", 0.1}},
       {},
       250,
       0,
       0,
       0},
      {"not a number or infinite",
       {{"overtime", nan}, {"overtime_over", inf}, {"night", -inf}, {"holiday", 1.35}},
       {"overtime", "overtime_over", "night"},
       0,
       0,
       0,
       350},
      {"none, negative or missing",
       {{"overtime", std::nullopt}, {"night", -0.25}, {"holiday", 1.35}},
       {"overtime", "overtime_over", "night"},
       0,
       0,
       0,
       350},
      {"looked up by kind, the first entry counts",
       {{"holiday", 2.0}, {"night", 1.0}, {"holiday", 1.35}, {"bonus", 9.0}},
       {"overtime", "overtime_over"},
       1000,
       0,
       0,
       1000},
  };
  // One hour at 1000 yen makes each premium simply 1000 times the added rate: a night rate of 0.25
  // gives 250, and a holiday factor of 1.35 gives 350.
  const PlanInput input = month({member(1, 1000)});
  const std::vector<WorkRecord> records = {record(1, 60, 60)};
  const std::vector<MonthOvertime> overtime = {
      {.staff_id = 1, .overtime_min = 120, .overtime_over_min = 60, .holiday_min = 60}};
  // A rate counts as set when it is present, finite and above 0. A factor between 0 and 1 is
  // therefore set but adds nothing: the premium is the factor less 1, held at 0 so that it cannot
  // lower the pay. With two holiday entries the first, 2.0, is used, which adds 1000, and the
  // unknown kind bonus is passed over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto summary = db::cost::summarize(input, records, c.rates, "plan", overtime);
    EXPECT_EQ(summary.rates_unset, c.unset);
    ASSERT_EQ(summary.staff.size(), 1u);
    const StaffCost& cost = summary.staff[0];
    // The base does not depend on the rates, so it stays the same whichever of them are unset.
    EXPECT_EQ(cost.base, 1000);
    EXPECT_EQ(cost.night_extra, c.night_extra);
    EXPECT_EQ(cost.overtime_extra, c.overtime_extra);
    EXPECT_EQ(cost.overtime_over_extra, c.overtime_over_extra);
    EXPECT_EQ(cost.holiday_extra, c.holiday_extra);
  }
}

// ---------------------------------------------------------------------------------------------
// The summary

TEST(CostSummary, EveryMemberInOrderWithTheirOwnOvertime) {
  const PlanInput input = month({member(4, 1000), member(2, 1200), member(8)});
  // The records are out of member order and include id 99, who is not in the month. The lines must
  // follow the input, and neither the records nor the overtime of 99 may reach the total.
  const std::vector<WorkRecord> records = {record(2, 60, 0, true), record(4, 120), record(2, 60), record(99, 600)};
  const std::vector<MonthOvertime> overtime = {
      {.staff_id = 99, .overtime_min = 600},
      {.staff_id = 2, .overtime_min = 60},
      {.staff_id = 2, .overtime_min = 600},  // only the first entry of a member counts
  };
  const auto summary = db::cost::summarize(input, records, default_rates(), "actual", overtime);
  EXPECT_EQ(summary.basis, "actual");
  EXPECT_TRUE(summary.rates_unset.empty());
  // Counts the records marked as actual, here the first of member 2. The other three come from the
  // plan.
  EXPECT_EQ(summary.actual_days, 1);
  ASSERT_EQ(summary.staff.size(), 3u);
  EXPECT_EQ(summary.staff[0].staff_id, 4);
  EXPECT_EQ(summary.staff[0].total, 2000);
  EXPECT_EQ(summary.staff[1].staff_id, 2);
  EXPECT_EQ(summary.staff[1].overtime_min, 60);
  // Two records of 60 minutes at 1200 yen an hour. With the 300 of overtime this makes the 2700 in
  // the total.
  EXPECT_EQ(summary.staff[1].base, 2400);
  EXPECT_EQ(summary.staff[1].overtime_extra, 300);        // 0.25 × 1200 × 1 h
  EXPECT_EQ(summary.staff[2], StaffCost{.staff_id = 8});  // no record, no overtime: all zeros
  EXPECT_EQ(summary.total, 2000 + 2700);
}

TEST(CostSummary, JsonFormsKeepTheFieldOrder) {
  // The values are set by hand and not computed, since just the written form matters here.
  db::cost::CostSummary summary{.basis = "plan",
                                .staff = {StaffCost{.staff_id = 1, .days = 2, .total = 3}},
                                .total = 3,
                                .rates_unset = {"night"},
                                .actual_days = 0};
  // The text is compared exactly, so renaming or reordering a field fails here. Amounts of 0 are
  // written out and not left away.
  EXPECT_EQ(util::json::write_text(summary),
            R"({"basis":"plan","staff":[{"staffId":1,"days":2,"workMin":0,"nightMin":0,"overtimeMin":0,)"
            R"("overtimeOverMin":0,"holidayMin":0,"base":0,"nightExtra":0,"overtimeExtra":0,"overtimeOverExtra":0,)"
            R"("holidayExtra":0,"monthly":0,"commute":0,"allowance":0,"total":3}],"total":3,"ratesUnset":["night"],)"
            R"("actualDays":0})");
  EXPECT_EQ(util::json::write_text(record(5, 480, 30, true)),
            R"({"staffId":5,"date":"2026-06-01","day":0,"worked":true,"startMin":0,"endMin":480,"breakMin":0,)"
            R"("workMin":480,"nightMin":30,"isActual":true})");
  // Writing and reading back must agree on the key names and types, or the record would not return
  // unchanged.
  auto back = util::json::read_text<WorkRecord>(util::json::write_text(record(5, 480, 30, true)));
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, record(5, 480, 30, true));
  // JSON has no infinity, so a rate that is not finite is written as null, like a missing one.
  // Rates are written as a list of pairs, which keeps their order and would allow a repeated kind.
  EXPECT_EQ(util::json::dump(db::cost::rates_json(
                {{"overtime", 1.25}, {"night", std::nullopt}, {"holiday", std::numeric_limits<double>::infinity()}})),
            R"([["overtime",1.25],["night",null],["holiday",null]])");
}

TEST(CostRates, FromTheStoresSettingsAlwaysAllFourInOrder) {
  // The store starts with default settings, so the four rates can be read before anything is set.
  db::Connection conn = test_support::memory_store();
  auto rates = db::cost::get_rates(conn);
  ASSERT_TRUE(rates.has_value()) << rates.error();
  EXPECT_EQ(*rates, (Rates{{"overtime", 1.25}, {"overtime_over", 1.5}, {"night", 0.25}, {"holiday", 1.35}}));

  // The settings are stored as text and written here in another order than the result.
  // rate_overtime_over is left alone to show that it keeps its default of 1.5.
  ASSERT_TRUE(
      db::legal::set_many(conn, {{"rate_night", "0"}, {"rate_overtime", "1.3"}, {"rate_holiday", "inf"}}).has_value());
  rates = db::cost::get_rates(conn);
  ASSERT_TRUE(rates.has_value()) << rates.error();
  // An infinite text is a rate that is not set: listed as unset and priced 0, never as money.
  EXPECT_EQ(*rates, (Rates{{"overtime", 1.3}, {"overtime_over", 1.5}, {"night", 0.0}, {"holiday", std::nullopt}}));
  // A rate of 0 and a missing rate are kept apart by get_rates, but summarize lists both as unset.
  // It does so even for a month without staff or records.
  EXPECT_EQ(db::cost::summarize(month({}), {}, *rates, "plan", {}).rates_unset,
            (std::vector<std::string>{"night", "holiday"}));

  // With the table gone the read has to fail. Returning the default rates instead would hide a
  // broken store behind plausible amounts.
  ASSERT_TRUE(conn.exec("DROP TABLE legal_setting").has_value());
  EXPECT_FALSE(db::cost::get_rates(conn).has_value());
}

}  // namespace db_cost_test
