/*
 * Checks the rules that say whether a staff member can work a window of minutes, whether two
 * duties clash, and whether a placement may go on a day. Small builders fill a March 2026 planning
 * input with staff, patterns, rules and wishes, and tables of cases then ask questions of it. The
 * helpers put each question both to the free function and to an index built from the same input,
 * and expect equal answers. One test fills a database store first and builds the input from that,
 * and another compares the two ways of answering on random inputs. Input must be complete before
 * an index is built from it.
 */
#include "db/constraints.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "db/dates.hpp"
#include "db/plan.hpp"
#include "db/staff.hpp"
#include "db/wishes.hpp"
#include "test_support/plan_fixture.hpp"
#include "test_support/store_fixture.hpp"

namespace db_constraints_test {

using db::Assignment;
using db::DayWish;
using db::Placement;
using db::Staff;
using db::TimeRange;
using db::constraints::Constraints;
using db::plan::PlanInput;
using db::plan::PlanStaff;

// March 2026 begins on a Sunday, so day index i has weekday i % 7 for the first weeks: day 1
// is Monday the 2nd, day 5 Friday the 6th, day 6 Saturday the 7th. February ends on Saturday
// the 28th, April begins on Wednesday the 1st.
constexpr std::int32_t kYear = 2026;
constexpr std::uint32_t kMonth = 3;

// Takes the day of the month, counted from 1, while placements and time windows take a day index
// counted from 0. So march(4) is the date of index 3.
std::string march(std::uint32_t day) { return db::date_str(kYear, kMonth, day); }

PlanInput march_plan() { return test_support::open_month(kYear, kMonth); }

// A staff member free every day of the month, as the planning input would list him: the
// record is taken whole, roles included.
PlanStaff& add_staff(PlanInput& plan, Staff staff) {
  PlanStaff& member = test_support::add_free_staff(plan, staff.id);
  // The id was read for the call above, so it is safe to move the record away here. The swap keeps
  // the free days already set up in the member.
  member.staff = std::move(staff);
  return member;
}

// Sets no hours, weekdays or start date, so the tests that use it as it stands rely on the
// defaults of Staff not limiting anything.
Staff person(std::int64_t id) {
  Staff s;
  s.id = id;
  s.name = "人" + std::to_string(id);
  return s;
}

// Minutes count from midnight of the day the shift starts, and an end past 1440 lies on a later
// day: 1320 to 1740 is 22:00 to 05:00 the next morning.
void add_pattern(PlanInput& plan, std::int64_t id, std::int64_t start, std::int64_t end) {
  db::conditions::Pattern p;
  p.id = id;
  p.name = "型" + std::to_string(id);
  p.start_min = start;
  p.end_min = end;
  plan.patterns.push_back(p);
}

// Appends without looking for an earlier rule, so a test can give one pattern two rules. The order
// of the calls then matters, because the first rule is the one that counts.
void add_rule(PlanInput& plan, std::int64_t pattern_id, std::string rest) {
  plan.rules.pattern_rules.push_back(db::PatternRule{pattern_id, std::nullopt, std::move(rest)});
}

// A custom entry carries its own minutes and no pattern id, so it has a span whatever patterns the
// plan holds, but no rest rule can be found for it.
Assignment custom(std::int64_t staff, std::string date, std::int64_t from, std::int64_t to) {
  return Assignment{staff, std::move(date), "custom", std::nullopt, from, to, std::nullopt, false};
}

// A pattern entry leaves both minutes empty. Its span comes from the plan's patterns by id, so the
// pattern must be added to the plan for the entry to overlap anything.
Assignment pattern(std::int64_t staff, std::string date, std::int64_t pattern_id) {
  return Assignment{staff, std::move(date), "pattern", pattern_id, std::nullopt, std::nullopt, std::nullopt, false};
}

// Every question is asked of the free function and of a `Constraints` built from the same
// input; the two must never disagree.
bool time_ok(const PlanInput& plan, const Staff& staff, std::size_t day, std::int64_t start, std::int64_t end,
             bool override_must_rest = false) {
  const bool plain = db::constraints::time_ok_with_override(plan, staff, day, start, end, override_must_rest);
  // The index is built anew for each question, so a test may change the plan between two calls and
  // still compare like with like.
  const bool indexed = Constraints(plan).time_ok_with_override(staff, day, start, end, override_must_rest);
  EXPECT_EQ(plain, indexed);
  return plain;
}

std::string conflict(const PlanInput& plan, const Assignment& a, const Assignment& b) {
  const auto plain = db::constraints::conflict(plan, a, b);
  const auto indexed = Constraints(plan).conflict(a, b);
  EXPECT_EQ(plain, indexed);
  // A dash stands for no conflict, which lets the case table hold a plain string for every
  // outcome.
  return plain ? std::string(*plain) : std::string("-");
}

// An empty list of others tests the placement on its own, against the staff member, the pattern
// and the entries of the months around.
bool can_place(const PlanInput& plan, const Placement& p, const std::vector<Placement>& others = {}) {
  const bool plain = db::constraints::can_place(plan, p, others);
  const bool indexed = Constraints(plan).can_place(p, others);
  EXPECT_EQ(plain, indexed);
  return plain;
}

db::WeeklyHours week(std::vector<std::pair<int, std::vector<TimeRange>>> days) {
  // Weekdays not named keep no value, which is not the same as an empty list: without a value the
  // available hours and weekday bit are used, while an empty list means the day is never covered.
  db::WeeklyHours out(7);
  for (auto& [w, ranges] : days) out[static_cast<std::size_t>(w)] = std::move(ranges);
  return out;
}

// Sunday is 0. The same number is the place in the weekly hours and the bit in the weekday mask,
// so Friday is bit 5, worth 32.
constexpr int kSun = 0, kMon = 1, kTue = 2, kFri = 5, kSat = 6;

// Two tests are in play. If no weekday the window touches has weekly hours, the whole window is
// compared with the available hours. If one has, the window is cut at midnight and each piece is
// judged by its own day's hours, or by the weekday bit and available hours where that day has
// none.
TEST(ConstraintsTimeOk, AvailabilityWindows) {
  struct Case {
    const char* what;
    std::optional<db::WeeklyHours> hours;
    std::int64_t weekdays;
    std::optional<std::int64_t> from, to;
    std::size_t day;
    std::int64_t start, end;
    bool ok;
  };
  const std::int64_t all = 127;
  // Clears bit 5 from the full mask: 127 less 32 leaves 95.
  const std::int64_t no_fri = 127 & ~(1 << kFri);
  // Friday is left without hours on purpose. 1320 to 1740 splits into Friday 1320 to 1440 and
  // Saturday 0 to 300, so a Saturday range up to 360 covers its piece and one up to 240 does not.
  const auto fri_sat = [](std::vector<TimeRange> sat) { return week({{kMon, {{540, 1080}}}, {kSat, std::move(sat)}}); };
  const Case cases[] = {
      // Without weekly hours only the available hours count.
      {"simple fits", std::nullopt, all, 600, 1320, 1, 600, 1320, true},
      {"simple starts early", std::nullopt, all, 600, 1320, 1, 540, 1200, false},
      {"simple ends late", std::nullopt, all, 600, 1320, 1, 600, 1380, false},
      {"simple ignores the weekday mask", std::nullopt, 0, std::nullopt, std::nullopt, 1, 600, 900, true},
      // Weekly hours: ranges chained in order of start must cover the window.
      {"chained ranges", week({{kMon, {{540, 720}, {720, 1080}}}}), all, {}, {}, 1, 600, 1020, true},
      {"gap between ranges", week({{kMon, {{540, 700}, {720, 1080}}}}), all, {}, {}, 1, 600, 1020, false},
      {"ranges saved out of order", week({{kMon, {{720, 1080}, {540, 720}}}}), all, {}, {}, 1, 600, 1020, true},
      {"empty list never covers", week({{kMon, {}}}), all, {}, {}, 1, 600, 1020, false},
      {"weekday without hours uses the simple test", week({{kTue, {{0, 60}}}}), 0, 600, 1320, 1, 600, 1320, true},
      // Friday 1320–1740 touches Saturday, which has hours: the window is judged piece by piece.
      {"overnight, Saturday covered", fri_sat({{0, 360}}), all, 1080, 1740, 5, 1320, 1740, true},
      {"overnight, Saturday short", fri_sat({{0, 240}}), all, 1080, 1740, 5, 1320, 1740, false},
      {"overnight, Friday bit clear", fri_sat({{0, 360}}), no_fri, 1080, 1740, 5, 1320, 1740, false},
      {"overnight, Friday piece starts early", fri_sat({{0, 360}}), all, 1380, 1740, 5, 1320, 1740, false},
      // availableTo within the day compares the piece's end of day (1440) itself.
      {"overnight, hours end before midnight", fri_sat({{0, 360}}), all, 1080, 1380, 5, 1320, 1740, false},
      // Neither Friday nor Saturday has hours: the simple test, which ignores the Friday bit.
      {"overnight, simple test", week({{kMon, {{540, 1080}}}}), no_fri, 1080, 1740, 5, 1320, 1740, true},
      {"overnight, simple test ends late", week({{kMon, {{540, 1080}}}}), all, 1080, 1700, 5, 1320, 1740, false},
  };
  for (const Case& c : cases) {
    // A new plan and person for each case, so nothing set for one case can decide the next.
    PlanInput plan = march_plan();
    Staff s = person(1);
    s.weekly_hours = c.hours;
    s.available_weekdays = c.weekdays;
    s.available_from = c.from;
    s.available_to = c.to;
    EXPECT_EQ(time_ok(plan, s, c.day, c.start, c.end), c.ok) << c.what;
  }
}

// Minute −120 of the 1st is 1320 of Saturday, so the window −120 to 300 splits into Saturday 1320
// to 1440 and Sunday 0 to 300. Saturday hours from 1320 just cover their piece, and hours from
// 1380 start an hour too late.
TEST(ConstraintsTimeOk, WindowBeforeMidnightReadsThePreviousWeekday) {
  // Sunday the 1st from −120: the first piece lies on Saturday. Taking its weekday with a
  // truncating remainder would look up weekday −1.
  struct Case {
    const char* what;
    // May hold fewer than seven days. The last two cases have Sunday's entry alone, so place 6 is
    // past the end and has to count as a day without hours.
    db::WeeklyHours hours;
    std::int64_t weekdays;
    bool ok;
  };
  const Case cases[] = {
      {"Saturday evening covers", week({{kSat, {{1320, 1440}}}, {kSun, {{0, 600}}}}), 127, true},
      {"Saturday evening too short", week({{kSat, {{1380, 1440}}}, {kSun, {{0, 600}}}}), 127, false},
      // A week list shorter than seven days has no Saturday entry: the weekday bit decides.
      {"short list, Saturday bit set", db::WeeklyHours{std::vector<TimeRange>{{0, 600}}}, 127, true},
      {"short list, Saturday bit clear", db::WeeklyHours{std::vector<TimeRange>{{0, 600}}}, 127 & ~(1 << kSat), false},
  };
  for (const Case& c : cases) {
    PlanInput plan = march_plan();
    Staff s = person(1);
    s.weekly_hours = c.hours;
    s.available_weekdays = c.weekdays;
    EXPECT_EQ(time_ok(plan, s, 0, -120, 300), c.ok) << c.what;
  }
}

TEST(ConstraintsTimeOk, LongWindowsEndAndJudgeEveryWeekday) {
  PlanInput plan = march_plan();
  Staff s = person(1);
  // Every weekday but Sunday is covered from midnight to midnight, so the Sundays in the window
  // decide each answer below.
  s.weekly_hours = week({{kMon, {{0, 1440}}}, {kTue, {{0, 1440}}}, {3, {{0, 1440}}}, {4, {{0, 1440}}},
                         {kFri, {{0, 1440}}}, {kSat, {{0, 1440}}}});
  // Sunday has no hours; with availableTo past 1440 its pieces compare their ends on the
  // window's own scale, so the Sundays that end later than 11521 do not fit.
  s.available_to = 8 * 1440 + 1;
  // Eight days from Sunday hold the offsets 0 to 7. The second Sunday ends at 8 × 1440 = 11520,
  // one minute inside the limit of 11521.
  EXPECT_TRUE(time_ok(plan, s, 0, 0, 8 * 1440)) << "Sundays at offsets 0 and 7 end by 11520";
  // Counted from Monday, the first Sunday is at offset 6 and ends at 10080, which still fits. It
  // is the second one that goes past 11521.
  EXPECT_FALSE(time_ok(plan, s, 1, 0, 20 * 1440)) << "Monday's window: the Sunday at offset 13 ends at 20160";
  EXPECT_FALSE(time_ok(plan, s, 0, 0, 15 * 1440)) << "the Sunday at offset 14 ends at 21600";
  // Offsets 8 to 31 are whole days judged by their weekday alone, except for these ends: the
  // Sunday at offset 35 must still be judged.
  EXPECT_FALSE(time_ok(plan, s, 0, 0, 40 * 1440));
  // The limit is now 57600. The last Sunday of the 40 days, at offset 35, ends at 36 × 1440 =
  // 51840, so it fits as well.
  s.available_to = 40 * 1440;
  EXPECT_TRUE(time_ok(plan, s, 0, 0, 40 * 1440));
  // With no upper limit there is no end to compare, and each Sunday is judged by its weekday bit
  // alone. The next window spans about 3 × 10^15 days, so a loop over every day would not finish.
  s.available_to.reset();
  // A window of absurd length must still come back at once.
  EXPECT_TRUE(time_ok(plan, s, 0, 0, std::numeric_limits<std::int64_t>::max() / 2));
  EXPECT_TRUE(time_ok(plan, s, 0, 600, 600)) << "an empty window is covered";
}

// A wish binds the part of the window that falls on its own date, with minutes counted from that
// date's midnight. The window's end is exclusive, so a shift ending at 1440 does not touch the
// next day's wish.
TEST(ConstraintsTimeOk, Wishes) {
  struct Case {
    const char* what;
    DayWish wish;
    std::size_t day;
    std::int64_t start, end;
    // Lifts a must-rest wish on the day the question is about, and no other: with the override
    // set, a must-rest wish on the day before or after still refuses a window that reaches into
    // it.
    bool override_must_rest;
    bool ok;
  };
  // For 1320 to 1740 a time wish sees the piece up to 1440, so a wish until 1500 allows it
  // although the shift ends later. The next day's wish of 0 to 200 sees the piece 0 to 300 and
  // refuses. A missing end sets no limit, which is why 600 to 2000 passes.
  const Case cases[] = {
      {"must rest", {1, march(4), "must_rest", {}, {}}, 3, 540, 1020, false, false},
      {"must rest, overridden", {1, march(4), "must_rest", {}, {}}, 3, 540, 1020, true, true},
      {"must rest next day, overnight", {1, march(5), "must_rest", {}, {}}, 3, 1320, 1740, true, false},
      {"must rest next day, ending at midnight", {1, march(5), "must_rest", {}, {}}, 3, 900, 1440, false, true},
      {"must rest of someone else", {2, march(4), "must_rest", {}, {}}, 3, 540, 1020, false, true},
      {"prefer rest never refuses", {1, march(4), "prefer_rest", {}, {}}, 3, 540, 1020, false, true},
      {"time wish fits", {1, march(4), "time", 540, 1020}, 3, 600, 1020, false, true},
      {"time wish, ends late", {1, march(4), "time", 540, 1020}, 3, 600, 1080, false, false},
      {"time wish, starts early", {1, march(4), "time", 540, 1020}, 3, 480, 900, false, false},
      {"time wish, overnight", {1, march(4), "time", 540, 1020}, 3, 1320, 1740, false, false},
      {"time wish past midnight, overnight", {1, march(4), "time", 540, 1500}, 3, 1320, 1740, false, true},
      {"time wish with a start only", {1, march(4), "time", 600, {}}, 3, 600, 2000, false, true},
      {"time wish of the next day, overnight", {1, march(5), "time", 0, 200}, 3, 1320, 1740, false, false},
      // The previous month's wishes are in the input too: a window reaching back into 28 February.
      {"must rest on the previous month's last day", {1, "2026-02-28", "must_rest", {}, {}}, 0, -60, 300, true, false},
      {"time wish on the previous month's last day", {1, "2026-02-28", "time", 1380, 1440}, 0, -60, 300, false, true},
  };
  for (const Case& c : cases) {
    PlanInput plan = march_plan();
    // The wish goes in by date, not by day index, which is what lets a case name 28 February, a
    // day with no index in March.
    plan.all_wishes.push_back(c.wish);
    EXPECT_EQ(time_ok(plan, person(1), c.day, c.start, c.end, c.override_must_rest), c.ok) << c.what;
  }
}

// Two entries of one person are tested for overlap and for the rest rule of the earlier one.
// Entries of two people are tested against the pairs, and rest rules play no part.
TEST(ConstraintsConflict, SameStaffAndPairs) {
  // Patterns: 1 day 540–1080 ("next_day"), 2 night 1320–1740 ("after_end"), 3 late 900–1440
  // ("after_end"), 4 early 540–1080 ("none"), 5 early 540–1080 (an unknown rule text), 6 without
  // any rule.
  PlanInput plan = march_plan();
  add_pattern(plan, 1, 540, 1080);
  add_pattern(plan, 2, 1320, 1740);
  add_pattern(plan, 3, 900, 1440);
  add_pattern(plan, 4, 540, 1080);
  add_pattern(plan, 5, 540, 1080);
  add_pattern(plan, 6, 540, 1080);
  // Blocks the whole date after the one the shift starts on, whatever the hours: a shift on the
  // 3rd rules out one at 20:00 on the 4th, and the 5th is free again.
  add_rule(plan, 1, "next_day");
  // Counts from the date the shift ends. Pattern 2 on the 3rd ends at 05:00 on the 4th, so the 5th
  // is blocked and the 6th is free.
  add_rule(plan, 2, "after_end");
  // An end at exactly 1440 still belongs to the starting date. Pattern 3 on the 3rd therefore
  // blocks the 4th and leaves the 5th free.
  add_rule(plan, 3, "after_end");
  add_rule(plan, 4, "none");
  // An unknown text asks for no rest, the same as "none".
  add_rule(plan, 5, "weekly");
  add_rule(plan, 1, "none");  // a second rule for the same pattern is never read
  // Staff 1 and 2 must not overlap; 1 and 3 must not share a date. The later entry for 1 and 2
  // would ask for more, but the first entry naming a pair decides it.
  plan.rules.pairs = {{1, 2, false}, {3, 1, true}, {2, 1, true}};

  struct Case {
    const char* what;
    // Either entry may be the earlier one. The order of the arguments must not change the answer,
    // and some cases are asked both ways round.
    Assignment a, b;
    const char* code;
  };
  // Spans are half-open: 540 to 900 and 900 to 1260 touch without overlapping, while a start at
  // 899 shares one minute. The night pattern reaches 1740 − 1440 = 300 on the 4th, so a start at
  // 240 overlaps it. In the "custom earlier entry" case the rule belongs to the later shift, and a
  // rule does not look backwards.
  const Case cases[] = {
      {"overlap", custom(1, march(3), 540, 1080), custom(1, march(3), 600, 900), "overlapping_shift"},
      {"touching", custom(1, march(3), 540, 900), custom(1, march(3), 900, 1260), "-"},
      {"overnight reaches the next day", pattern(1, march(3), 2), custom(1, march(4), 240, 600), "overlapping_shift"},
      {"next_day: the day after", pattern(1, march(3), 1), custom(1, march(4), 1200, 1500), "rest_after_shift"},
      {"next_day: earlier given second", custom(1, march(4), 1200, 1500), pattern(1, march(3), 1), "rest_after_shift"},
      {"next_day: two days after", pattern(1, march(3), 1), custom(1, march(5), 1200, 1500), "-"},
      {"after_end: ends on the 4th", pattern(1, march(3), 2), custom(1, march(5), 1380, 1500), "rest_after_shift"},
      {"after_end: the 6th is free", pattern(1, march(3), 2), custom(1, march(6), 0, 300), "-"},
      {"after_end: ends at midnight", pattern(1, march(3), 3), custom(1, march(4), 1380, 1430), "rest_after_shift"},
      {"after_end: midnight end frees the 5th", pattern(1, march(3), 3), custom(1, march(5), 0, 300), "-"},
      {"rule none", pattern(1, march(3), 4), custom(1, march(4), 600, 900), "-"},
      {"unknown rule text", pattern(1, march(3), 5), custom(1, march(4), 600, 900), "-"},
      {"pattern without a rule", pattern(1, march(3), 6), custom(1, march(4), 600, 900), "-"},
      {"custom earlier entry", custom(1, march(3), 540, 1080), pattern(1, march(4), 1), "-"},
      {"unknown pattern has no span", pattern(1, march(3), 99), custom(1, march(3), 600, 900), "-"},
      {"rest entry has no span",
       Assignment{1, march(3), "rest", std::nullopt, 540, 1080, std::nullopt, false}, custom(1, march(3), 600, 900),
       "-"},
      {"custom lacking a minute", Assignment{1, march(3), "custom", std::nullopt, 540, std::nullopt, std::nullopt, false},
       custom(1, march(3), 600, 900), "-"},
      {"pair touching", custom(1, march(3), 540, 900), custom(2, march(3), 900, 1260), "-"},
      {"pair touching, asked the other way", custom(2, march(3), 900, 1260), custom(1, march(3), 540, 900), "-"},
      {"pair overlapping", custom(1, march(3), 540, 900), custom(2, march(3), 899, 1260), "staff_pair_conflict"},
      {"pair overlapping across midnight", pattern(2, march(3), 2), custom(1, march(4), 240, 600),
       "staff_pair_conflict"},
      {"pair rest rules do not apply", pattern(1, march(3), 1), custom(2, march(4), 600, 900), "-"},
      {"same-day pair, apart in time", custom(1, march(3), 540, 900), custom(3, march(3), 1000, 1260),
       "staff_pair_conflict"},
      {"same-day pair, different dates", custom(3, march(3), 540, 900), custom(1, march(4), 540, 900), "-"},
      {"no pair", custom(1, march(3), 540, 900), custom(4, march(3), 600, 900), "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(conflict(plan, c.a, c.b), c.code) << c.what;
}

class ConstraintsCanPlace : public ::testing::Test {
 protected:
  // The order of adding fixes the positions used later: staff 1, 2 and 3 are at places 0, 1 and 2
  // of the plan.
  void SetUp() override {
    add_staff(plan, person(1));
    add_staff(plan, person(2));
    add_staff(plan, person(3));
    add_pattern(plan, 1, 540, 1020);   // early
    add_pattern(plan, 2, 240, 600);    // dawn
    add_pattern(plan, 3, 300, 600);    // dawn, a little later
    add_pattern(plan, 4, 0, 5000);     // into the fourth day
    add_pattern(plan, 5, 1080, 1320);  // evening
  }

  // The test framework makes a new fixture object for every test, so rules, pairs and patterns
  // added in one test are gone in the next.
  PlanInput plan = march_plan();
};

TEST_F(ConstraintsCanPlace, WhoWhatAndWhen) {
  // Place 1 is staff 2, and day index 4 is 5 March.
  plan.staff[1].available_days[4] = false;
  // A pair of start and end for staff 3 on 5 March. Pattern 1 starts at 540, before the 600 wished
  // for, and pattern 5 ends at 1320, after the 1020.
  plan.staff[2].time_wishes[4] = std::vector<std::int64_t>{600, 1020};
  // Matches the wish minute for minute, to show that both limits are inclusive.
  add_pattern(plan, 6, 600, 1020);
  struct Case {
    const char* what;
    Placement p;
    bool ok;
  };
  // March has the indexes 0 to 30, so 31 is the first one outside the month.
  const Case cases[] = {
      {"plain", {1, 4, 1, 0}, true},
      {"unknown staff", {9, 4, 1, 0}, false},
      {"unknown pattern", {1, 4, 99, 0}, false},
      {"day after the month", {1, 31, 1, 0}, false},
      {"not available that day", {2, 4, 1, 0}, false},
      {"starts before the time wish", {3, 4, 1, 0}, false},
      {"ends after the time wish", {3, 4, 5, 0}, false},
      {"exactly the time wish", {3, 4, 6, 0}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(can_place(plan, c.p), c.ok) << c.what;
  EXPECT_TRUE(can_place(plan, {3, 5, 1, 0})) << "the wish is of one day only";
}

// The others are placements in the same draft month, compared when they lie at most two days away.
// One person gets one placement a day, even where the two spans would not overlap.
TEST_F(ConstraintsCanPlace, OtherPlacementsWithinTwoDays) {
  add_rule(plan, 5, "next_day");
  plan.rules.pairs = {{1, 2, false}, {1, 3, true}};
  struct Case {
    const char* what;
    Placement p;
    std::vector<Placement> others;
    bool ok;
  };
  // Against pattern 4 placed two days earlier, pattern 1 starts at 2 × 1440 + 540 = 3420, well
  // before 5000, so they overlap. Three days earlier the start would be 4860, still before 5000,
  // yet the distance alone settles it.
  const Case cases[] = {
      {"the same staff member twice on a day, even apart in time", {1, 10, 1, 0}, {{1, 10, 5, 0}}, false},
      {"rest after yesterday's evening shift", {1, 10, 1, 0}, {{1, 9, 5, 0}}, false},
      {"rest rule ends before the day after tomorrow", {1, 10, 1, 0}, {{1, 8, 5, 0}}, true},
      {"long pattern two days before", {1, 10, 1, 0}, {{1, 8, 4, 0}}, false},
      // Would overlap (it runs to 11:20 of the 11th), but three days apart are never compared.
      {"long pattern three days before is not compared", {1, 10, 1, 0}, {{1, 7, 4, 0}}, true},
      {"pair overlapping", {1, 10, 1, 0}, {{2, 10, 1, 0}}, false},
      {"pair apart in time", {1, 10, 1, 0}, {{2, 10, 5, 0}}, true},
      {"same-day pair", {1, 10, 1, 0}, {{3, 10, 5, 0}}, false},
      {"same-day pair on the next day", {1, 10, 1, 0}, {{3, 11, 1, 0}}, true},
      {"no pair", {2, 10, 1, 0}, {{3, 10, 1, 0}}, true},
      {"others with unknown patterns are skipped", {1, 10, 1, 0}, {{1, 11, 99, 0}}, true},
      {"others after the month's end are skipped", {1, 30, 1, 0}, {{2, 31, 1, 0}, {1, 32, 1, 0}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(can_place(plan, c.p, c.others), c.ok) << c.what;
}

// Entries of February and April cannot be moved, but a placement on the first or last days of
// March must still respect them, for the person and for any partner in a pair.
TEST_F(ConstraintsCanPlace, EntriesOfTheMonthsAround) {
  add_staff(plan, person(4));
  add_rule(plan, 1, "next_day");
  add_rule(plan, 5, "next_day");
  // Overlap alone is forbidden between 4 and 3, so sharing a date is allowed. Staff 4 may begin at
  // 300 on the 1st, just as the partner's night ends, but not at 240.
  plan.rules.pairs = {{4, 3, false}};
  plan.adjacent_assignments = {
      custom(1, "2026-02-28", 1320, 1740),  // into the 1st until 05:00
      custom(3, "2026-02-28", 1320, 1740),
      pattern(2, "2026-02-28", 5),  // evening, with the next day free
      custom(1, "2026-04-01", 600, 900),
      Assignment{2, "2026-04-01", "rest", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
  };
  struct Case {
    const char* what;
    Placement p;
    bool ok;
  };
  // Index 30 is the 31st. There pattern 1 asks for a free 1 April, where staff 1 has a duty.
  // Pattern 3 has no rule and passes, and staff 2 passes even with pattern 1, because the entry on
  // 1 April is a rest.
  const Case cases[] = {
      {"overlap across the month's start", {1, 0, 2, 0}, false},
      {"starts as the previous duty ends", {1, 0, 3, 0}, true},
      {"rest after the previous month's last shift", {2, 0, 1, 0}, false},
      {"the rest ends with the 1st", {2, 1, 1, 0}, true},
      {"pair partner's night runs into the 1st", {4, 0, 2, 0}, false},
      {"pair partner's night has ended", {4, 0, 3, 0}, true},
      {"rest rule runs into the next month", {1, 30, 1, 0}, false},
      {"no rest rule on the last day", {1, 30, 3, 0}, true},
      {"a rest entry conflicts with nothing", {2, 30, 1, 0}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(can_place(plan, c.p), c.ok) << c.what;
}

// The store decides who may work when: status, start date, weekly hours and wishes travel
// through the planning input into the placement test.
TEST(ConstraintsFromStore, StaffEligibility) {
  db::Connection conn = test_support::memory_store();
  // Inserts one staff row and returns its id. Empty optionals are stored as NULL, meaning no start
  // date or no weekly hours.
  const auto staff = [&](std::string name, std::string status, std::optional<std::string> started,
                         std::int64_t weekdays, std::int64_t fixed, std::optional<std::string> hours) {
    auto r = conn.run(
        "INSERT INTO staff (name, status, started_on, available_weekdays, fixed_weekdays, weekly_hours) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        name, status, started, weekdays, fixed, hours);
    // The message after the check is evaluated when the check fails, so the error is read only if
    // there is one.
    EXPECT_TRUE(r.has_value()) << r.error();
    return conn.last_insert_rowid();
  };
  const std::int64_t no_tue = 127 & ~(1 << kTue);
  const std::int64_t plain = staff("一", "active", std::nullopt, 127, 0, std::nullopt);
  const std::int64_t on_leave = staff("二", "leave", std::nullopt, 127, 0, std::nullopt);
  const std::int64_t retired = staff("三", "retired", std::nullopt, 127, 0, std::nullopt);
  const std::int64_t from_15th = staff("四", "active", "2026-03-15", 127, 0, std::nullopt);
  // The list starts at Sunday: Monday is an empty list, Wednesday has 540 to 1080, and the nulls
  // leave the other days to the weekday mask, in which Tuesday's bit is cleared.
  const std::int64_t weekly = staff("五", "active", std::nullopt, no_tue, 0,
                                    R"([null,[],null,[{"startMin":540,"endMin":1080}],null,null,null])");
  const std::int64_t fixed_monday = staff("六", "active", std::nullopt, 127, 1 << kMon, std::nullopt);
  ASSERT_TRUE(conn.run("INSERT INTO day_wish (staff_id, date, kind) VALUES (?1, '2026-03-02', 'must_rest')",
                       fixed_monday)
                  .has_value());
  // The test inserts no pattern itself. It finds one the new store already has by its times, so it
  // does not depend on the id.
  const auto early = conn.one<std::int64_t>("SELECT id FROM shift_pattern WHERE start_min = 540 AND end_min = 1020");
  ASSERT_TRUE(early.has_value()) << early.error();

  // Has to follow all the inserts, since the plan is a reading of the store at this moment.
  auto plan = db::plan::build(conn, kYear, kMonth);
  ASSERT_TRUE(plan.has_value()) << plan.error();
  const Constraints constraints(*plan);

  struct Case {
    const char* what;
    std::int64_t staff;
    std::uint32_t day;
    bool ok;
  };
  // Days are indexes: 13 is the 14th, the day before the start date, and 14 is the 15th. Index 1
  // is Monday the 2nd, which has the wish, and 8 is the Monday after.
  const Case cases[] = {
      {"active", plain, 0, true},
      {"on leave", on_leave, 0, false},
      {"retired", retired, 0, false},
      {"before the start date", from_15th, 13, false},
      {"on the start date", from_15th, 14, true},
      {"weekly hours: empty Monday", weekly, 1, false},
      {"weekly hours: Tuesday falls back to the cleared bit", weekly, 2, false},
      {"weekly hours: Wednesday covers the pattern", weekly, 3, true},
      {"weekly hours: Thursday falls back to the set bit", weekly, 4, true},
      {"must rest on a fixed weekday", fixed_monday, 1, false},
      {"the next Monday is free", fixed_monday, 8, true},
  };
  for (const Case& c : cases) {
    const Placement p{c.staff, c.day, *early, 0};
    EXPECT_EQ(db::constraints::can_place(*plan, p, {}), c.ok) << c.what;
    EXPECT_EQ(constraints.can_place(p, {}), c.ok) << c.what;
  }
  const PlanStaff* six = plan->find_staff(fixed_monday);
  ASSERT_NE(six, nullptr);
  EXPECT_TRUE(six->fixed_days[1]) << "the fixed day stays fixed; the wish only makes it unavailable";
}

// The indexed answers against the plain ones on inputs full of the awkward cases: duplicate
// and reversed pairs, a pair of one person, duplicate rules and staff ids, dates that cannot
// be read, wishes and entries on either side of the month.
TEST(ConstraintsIndexed, AgreesWithThePlainReading) {
  // The seed is fixed, so the same build draws the same inputs on every run and a failing round
  // can be repeated.
  std::mt19937_64 rng(20260901);
  // Gives 0 to n − 1. n must be above zero, as the remainder by zero is undefined.
  const auto pick = [&](std::int64_t n) { return static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(n)); };
  const auto date = [&]() -> std::string {
    switch (pick(8)) {
      // 26 to 28 February. The next case gives 1 to 3 April, one draw in eight cannot be read as a
      // date, and the other five fall in March.
      case 0: return db::date_str(2026, 2, static_cast<std::uint32_t>(26 + pick(3)));
      case 1: return db::date_str(2026, 4, static_cast<std::uint32_t>(1 + pick(3)));
      case 2: return "2026-3-x";
      default: return march(static_cast<std::uint32_t>(1 + pick(31)));
    }
  };
  const char* rests[] = {"none", "next_day", "after_end", "odd"};
  const char* kinds[] = {"pattern", "custom", "rest"};
  const char* wish_kinds[] = {"must_rest", "prefer_rest", "time"};

  for (int round = 0; round < 40; ++round) {
    PlanInput plan = march_plan();
    for (std::int64_t id = 1; id <= 5; ++id) {
      Staff s = person(id);
      if (pick(2) == 0) {
        // The list has 0 to 7 days, so weekdays past its end turn up as well as days without a
        // value.
        s.weekly_hours = db::WeeklyHours(static_cast<std::size_t>(pick(8)));
        for (auto& day : *s.weekly_hours) {
          if (pick(3) == 0) continue;
          day = std::vector<TimeRange>{};
          for (std::int64_t r = pick(3); r > 0; --r) {
            const std::int64_t start = pick(24) * 60;
            // Ranges come in no order, may overlap each other, and may end as late as 1380 + 60 +
            // 660 = 2100, past midnight.
            day->push_back({start, start + 60 + pick(12) * 60});
          }
        }
      }
      s.available_weekdays = pick(128);
      if (pick(2) == 0) s.available_from = pick(12) * 60;
      if (pick(2) == 0) s.available_to = 900 + pick(24) * 60;
      PlanStaff& member = add_staff(plan, s);
      for (std::size_t d = 0; d < plan.days.size(); ++d) {
        member.available_days[d] = pick(5) != 0;
        if (pick(6) == 0) member.time_wishes[d] = std::vector<std::int64_t>{pick(12) * 60, 900 + pick(12) * 60};
      }
    }
    add_staff(plan, person(3));  // a second record with a known id: the first one counts
    for (std::int64_t id = 1; id <= 5; ++id) {
      // A start up to 1740 and a length up to 1860 put the end at 3600 at the latest, so a shift
      // can begin after midnight and run over two more.
      const std::int64_t start = pick(30) * 60;
      add_pattern(plan, id, start, start + 120 + pick(30) * 60);
      // Rules name the ids 0 to 5. Id 0 belongs to no pattern, and one pattern may get several
      // rules while another gets none.
      add_rule(plan, pick(6), rests[pick(4)]);
    }
    add_rule(plan, pick(6), rests[pick(4)]);
    for (int i = 0; i < 5; ++i) plan.rules.pairs.push_back({1 + pick(5), 1 + pick(5), pick(2) == 0});
    for (int i = 0; i < 40; ++i) {
      DayWish w{1 + pick(5), date(), wish_kinds[pick(3)], std::nullopt, std::nullopt};
      // Minutes are drawn whatever the kind of wish, so a time wish may lack either end, or end
      // before it starts.
      if (pick(3) != 0) w.from_min = pick(24) * 60;
      if (pick(3) != 0) w.to_min = 600 + pick(24) * 60;
      plan.all_wishes.push_back(w);
    }
    for (int i = 0; i < 20; ++i) {
      // The kind is drawn apart from the other fields, so there are pattern entries without an id
      // and custom ones without minutes. Both ways of reading must treat these alike.
      Assignment a{1 + pick(5), date(), kinds[pick(3)], std::nullopt, std::nullopt, std::nullopt, std::nullopt, false};
      if (pick(2) == 0) a.pattern_id = 1 + pick(6);
      if (pick(4) != 0) a.from_min = pick(24) * 60;
      if (pick(4) != 0) a.to_min = 600 + pick(24) * 60;
      plan.adjacent_assignments.push_back(a);
    }

    // Built once a round, after the last change to the plan, and then asked all 300 sets of
    // questions, unlike the helpers above.
    const Constraints constraints(plan);
    const auto placement = [&] {
      // Staff 6 and pattern 6 do not exist, and the day indexes 31 and 32 lie past the month, so
      // unknown and outside placements are drawn too.
      return Placement{1 + pick(6), static_cast<std::uint32_t>(pick(33)), 1 + pick(6), 0};
    };
    for (int q = 0; q < 300; ++q) {
      const Placement p = placement();
      std::vector<Placement> others;
      for (std::int64_t n = pick(12); n > 0; --n) others.push_back(placement());
      // Stops at the first disagreement, and the round and query numbers show where it arose.
      ASSERT_EQ(constraints.can_place(p, others), db::constraints::can_place(plan, p, others))
          << "round " << round << " query " << q;

      // The plan has six records, the last being the second one with id 3, so the question can be
      // asked with a record that a lookup by id would not return.
      const Staff& s = plan.staff[static_cast<std::size_t>(pick(6))].staff;
      const auto day = static_cast<std::size_t>(pick(31));
      const std::int64_t start = -1440 + pick(96) * 60;
      // The length runs from −120 to 2700 minutes, so empty and reversed windows are included.
      // Starts range from a whole day before midnight to 4260, almost three days after.
      const std::int64_t end = start + pick(48) * 60 - 120;
      const bool override_must_rest = pick(2) == 0;
      ASSERT_EQ(constraints.time_ok_with_override(s, day, start, end, override_must_rest),
                db::constraints::time_ok_with_override(plan, s, day, start, end, override_must_rest))
          << "round " << round << " query " << q;

      const Assignment& a = plan.adjacent_assignments[static_cast<std::size_t>(pick(20))];
      const Assignment b = db::constraints::assignment(plan, placement());
      ASSERT_EQ(constraints.conflict(a, b), db::constraints::conflict(plan, a, b));
      ASSERT_EQ(constraints.conflict(b, a), db::constraints::conflict(plan, b, a));
    }
  }
}

// The day index 4 becomes the date of the 5th. The placement's last number has no place in the
// entry, and the minutes stay empty because the pattern id gives them.
TEST(ConstraintsAssignment, PlacementBecomesAPatternEntry) {
  const PlanInput plan = march_plan();
  const Assignment a = db::constraints::assignment(plan, {7, 4, 2, 3});
  EXPECT_EQ(a, (Assignment{7, march(5), "pattern", 2, std::nullopt, std::nullopt, std::nullopt, false}));
}

}  // namespace db_constraints_test
