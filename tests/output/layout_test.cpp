/*
 * Checks the SVG roster page that build makes from a month's plan, its assignments, a subtitle and
 * a flag for natural height. Small builders make the plan and the entries, each test renders them,
 * and the result is searched for exact fragments, so attribute order, quote style and line breaks
 * count as much as the numbers. Most expected coordinates follow from one February page with one
 * staff member, where a day column is 871 / 28 wide. The helpers for numbers, escaping, clock text
 * and name fitting are tested first, then geometry, cells, totals and footer. At the end whole
 * pages are compared byte for byte with stored ones.
 */
#include "output/layout.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "db/plan.hpp"
#include "db/shift.hpp"
#include "roster_months.hpp"
#include "test_support/golden.hpp"
#include "test_support/plan_fixture.hpp"

namespace output_layout_test {

using db::Assignment;
using db::plan::PlanInput;
using output::layout::build;
using output::layout::esc;
using output::layout::fit_name;
using output::layout::min_text;
using output::layout::num;
using ::testing::HasSubstr;
using ::testing::Not;

db::conditions::Pattern pattern(std::int64_t id, std::string name, std::int64_t start, std::int64_t end,
                                std::int64_t rest = 0) {
  // Times are minutes from midnight, and an end past 1440 falls on the next day. The sort order
  // follows the id, so patterns added with rising ids also have rising sort orders.
  return {.id = id, .name = std::move(name), .start_min = start, .end_min = end, .break_min = rest, .sort_order = id};
}

// Sets only the staff id, date and kind. The other fields keep their defaults, and the two
// builders below fill in what their kind needs. The kind is free text, so tests can also pass one
// the page does not know.
Assignment of_kind(std::int64_t staff, std::string date, std::string kind) {
  Assignment entry;
  entry.staff_id = staff;
  entry.date = std::move(date);
  entry.kind = std::move(kind);
  return entry;
}

// The pattern id is optional so that a test can build a pattern entry that points at no pattern at
// all, which is a different case from an id absent from the plan.
Assignment on_pattern(std::int64_t staff, std::string date, std::optional<std::int64_t> pattern_id) {
  Assignment entry = of_kind(staff, std::move(date), "pattern");
  entry.pattern_id = pattern_id;
  return entry;
}

// Each time may be left out on its own: a custom entry without an end has no length, yet its start
// can still be drawn.
Assignment custom(std::int64_t staff, std::string date, std::optional<std::int64_t> from,
                  std::optional<std::int64_t> to, std::optional<std::int64_t> rest = std::nullopt) {
  Assignment entry = of_kind(staff, std::move(date), "custom");
  entry.from_min = from;
  entry.to_min = to;
  entry.break_min = rest;
  return entry;
}

// A month with `staff` members (ids 1, 2, …) and `patterns` patterns (ids 1, 2, …).
PlanInput month_of(std::int32_t year, std::uint32_t month, int staff, int patterns) {
  PlanInput plan = test_support::open_month(year, month);
  for (int id = 1; id <= staff; ++id) test_support::add_free_staff(plan, id);
  // Each pattern runs from 9:00 to 17:00 with a 60 minute break, so one such entry adds 7 hours to
  // a month total. The names share their first character, so these patterns all get the same mark,
  // 番.
  for (int id = 1; id <= patterns; ++id) plan.patterns.push_back(pattern(id, "番" + std::to_string(id), 540, 1020, 60));
  return plan;
}

// February 2026 (the 1st a Sunday) with one staff member and one pattern: the page whose
// numbers are worked out by hand below.
PlanInput february() { return month_of(2026, 2, 1, 1); }

// The text of the month cell of the first staff row.
std::string month_total(const std::string& svg) {
  // Finds the first text that ends in 時間 and walks back to the end of its opening tag, so "1日 7時間"
  // gives "1日 7". The legend's 時間 does not match because more text follows it. An empty result
  // means no total was found, and it fails any comparison with a real total.
  const std::size_t end = svg.find("時間</text>");
  if (end == std::string::npos) return "";
  const std::size_t start = svg.rfind('>', end) + 1;
  return svg.substr(start, end - start);
}

// ---------------------------------------------------------------------------------------------
// Helpers

TEST(LayoutNumbers, FloatsAreWrittenInTheirShortestPlainForm) {
  volatile float days28 = 28.0f;  // kept from being folded, as the page's own arithmetic is
  volatile float days31 = 31.0f;
  volatile float rows = 27.0f;
  // 871 is the width left for the days, from the right edge of the name column at 126 to the month
  // column at 997. The number of days in the month divides it.
  const float d28 = 871.0f / days28;
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {d28, "31.107143"},
      {126.0f + d28 * 0.5f, "141.55357"},  // the centre of February's first day
      {rows * 0.44f, "11.88"},
      {871.0f / days31, "28.096775"},
      {594.0f / 14.0f, "42.42857"},
      {794.0f, "794"},
      {1123.0f, "1123"},
      {0.5f, "0.5"},
      {0.0f, "0"},
      {-2.5f, "-2.5"},
      {1e-7f, "0.0000001"},  // never an exponent
      {3e9f, "3000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(num(c.value), c.text) << c.text;
}

// Quotes pass through unchanged. That is enough only while data text is written between tags and
// not inside attributes, which the LayoutText tests below also rely on.
TEST(LayoutNumbers, EscapesOnlyAmpersandAndAngleBrackets) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"", ""},
      {"a&b<c>d", "a&amp;b&lt;c&gt;d"},
      {"&lt;", "&amp;lt;"},  // "&" first, so an entity in the data stays visible as typed
      {"\"'", "\"'"},
      {"山田 & 鈴木", "山田 &amp; 鈴木"},
  };
  for (const auto& c : cases) EXPECT_EQ(esc(c.in), c.out) << c.in;
}

// Hours have no leading zero but minutes do. From 1440 on, a day is taken off and 翌 is put in
// front: 1530 - 1440 = 90 minutes, which gives 翌1:30.
TEST(LayoutNumbers, MinutesAsClockText) {
  const struct {
    std::int64_t minutes;
    std::string_view text;
  } cases[] = {
      {0, "0:00"},     {540, "9:00"},      {1025, "17:05"},    {1439, "23:59"},
      {1440, "翌0:00"}, {1530, "翌1:30"}, {1740, "翌5:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(min_text(c.minutes), c.text) << c.minutes;
}

// The name and the two characters of さん share 93 units. A full-width character counts 1 and a
// lower-case letter 0.6. Ten full-width characters give 93 / 12 = 7.75. Below a size of 7 the name
// is cut instead: ten characters, the ellipsis and さん take 13 × 7 = 91, while an eleventh
// character would need 98.
TEST(LayoutNames, FitTheNameColumn) {
  const struct {
    std::string name;
    std::string text;
    const char* size;
  } cases[] = {
      {"あいうえ", "あいうえ", "13"},
      {"あいうえおかきくけこ", "あいうえおかきくけこ", "7.75"},
      {"あいうえおかきくけこさしすせ", "あいうえおかきくけこ…", "7"},
      {"abcdefghij klmnop", "abcdefghij klmnop", "7.8633633"},
      {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopq…", "7"},
      // 93 / 10.4 × 10.4 comes out a hair above 93 in single precision, so the name is cut
      // although it would fit in exact arithmetic.
      {"abcdefghijklmn", "abcdefghijkl…", "8.942308"},
      {"", "", "13"},
  };
  for (const auto& c : cases) {
    const auto fitted = fit_name(c.name, 13.0f);
    EXPECT_EQ(fitted.text, c.text) << c.name;
    // The size is compared as written text, since that is the form that reaches the page and it
    // also pins the last digit of the single precision result.
    EXPECT_EQ(num(fitted.size), c.size) << c.name;
  }
}

TEST(LayoutNames, DamagedTextIsCutBetweenWholeUnits) {
  // Each stray byte counts as one full-width character and is kept or dropped whole.
  const std::string damaged = std::string(14, '\xff');
  // Fourteen units plus two for さん would need a size of 93 / 16, about 5.8. The size therefore
  // stops at 7 and ten bytes stay in front of the ellipsis, as with ten full-width characters.
  const auto fitted = fit_name(damaged, 13.0f);
  EXPECT_EQ(fitted.text, std::string(10, '\xff') + "…");
}

// ---------------------------------------------------------------------------------------------
// Page geometry

TEST(LayoutPage, SizesFollowTheStaffAndLegend) {
  // Rows share 616 units, less 22 for a second legend line, among the staff and two footer rows,
  // and the result is held between 11 and 46. Twenty staff and six patterns give 594 / 22 = 27.
  // Sixty staff would give 594 / 62, about 9.6, so 11 is used and the page grows to 118 + 62 × 11
  // + 82 = 882. Natural height drops the minimum of 794: one staff member needs 118 + 3 × 46 + 60
  // = 316.
  const struct {
    std::int32_t year;
    std::uint32_t month;
    int staff;
    int patterns;
    bool natural;
    const char* height;
    const char* row;
    const char* name_font;
    const char* cell_font;
    const char* day;
  } cases[] = {
      {2026, 2, 1, 1, false, "794", "46", "13", "14", "31.107143"},
      {2026, 2, 1, 1, true, "316", "46", "13", "14", "31.107143"},
      {2026, 4, 3, 3, false, "794", "46", "13", "14", "29.033333"},
      {2026, 4, 3, 3, true, "408", "46", "13", "14", "29.033333"},
      {2026, 3, 20, 6, false, "794", "27", "11.88", "14", "28.096775"},
      {2026, 4, 12, 5, false, "794", "42.42857", "13", "14", "29.033333"},
      {2026, 4, 12, 5, true, "794", "42.42857", "13", "14", "29.033333"},
      {2026, 3, 60, 10, false, "882", "11", "8", "8", "28.096775"},  // page mode only raises
      {2026, 3, 60, 10, true, "882", "11", "8", "8", "28.096775"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.staff << " staff, " << c.patterns << " patterns, natural " << c.natural);
    const PlanInput plan = month_of(c.year, c.month, c.staff, c.patterns);
    // One pattern entry on the first day gives the page a cell mark, whose font size is checked
    // below, and a month total that starts with 1日.
    const std::vector<Assignment> rows{on_pattern(1, plan.days[0].date, 1)};
    const std::string svg = build(plan, rows, "", c.natural);
    EXPECT_THAT(svg, ::testing::StartsWith(std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1123\" height=\"") +
                                           c.height + "\" viewBox=\"0 0 1123 " + c.height + "\">"));
    EXPECT_THAT(svg, HasSubstr(std::string("<rect x=\"126\" y=\"84\" width=\"") + c.day + "\" height=\"34\""));
    EXPECT_THAT(svg, HasSubstr(std::string("<rect x=\"22\" y=\"118\" width=\"104\" height=\"") + c.row +
                               "\" fill='#ffffff'"));
    // The month total is used to read the name font size: 0.44 of the row height, held between 8
    // and 13, so a row of 27 gives 11.88.
    EXPECT_THAT(svg, HasSubstr(std::string("font-size=\"") + c.name_font + "\" fill='#334155' text-anchor=\"middle\">1日 "));
    EXPECT_THAT(svg, HasSubstr(std::string("font-size=\"") + c.cell_font + "\" fill=\"#3730a3\""));
    // The month column stays at 997 whether the month has 28, 30 or 31 days, because only the day
    // width changes.
    EXPECT_THAT(svg, HasSubstr("<rect x=\"997\" y=\"84\" width=\"104\""));
    EXPECT_THAT(svg, ::testing::EndsWith("</svg>"));
  }
}

TEST(LayoutPage, FebruaryPositions) {
  PlanInput plan = february();
  const std::vector<Assignment> rows{on_pattern(1, "2026-02-02", 1)};
  const std::string svg = build(plan, rows, "駅前店", false);

  // Day 1, a Sunday, and day 2, a Monday.
  EXPECT_THAT(svg, HasSubstr("<rect x=\"126\" y=\"84\" width=\"31.107143\" height=\"34\" fill=\"#fee2e2\" "
                             "stroke='#cbd5e1' stroke-width=\"0.5\"/>"
                             "<text x=\"141.55357\" y=\"98\" font-family=\"Noto Sans JP\" font-weight=\"700\" "
                             "font-size=\"12\" fill=\"#991b1b\" text-anchor=\"middle\">1</text>"
                             "<text x=\"141.55357\" y=\"111\" font-family=\"Noto Sans JP\" font-size=\"10\" "
                             "fill=\"#991b1b\" text-anchor=\"middle\">日</text>"));
  // The second column starts at 126 + 31.107143. In single precision the shortest text for that
  // sum is 157.10715, so working it out in double precision would give a string that does not
  // match.
  EXPECT_THAT(svg, HasSubstr("<rect x=\"157.10715\" y=\"84\" width=\"31.107143\" height=\"34\" fill=\"#f1f5f9\""));
  EXPECT_THAT(svg, HasSubstr("<text x=\"172.66072\" y=\"111\" font-family=\"Noto Sans JP\" font-size=\"10\" "
                             "fill=\"#334155\" text-anchor=\"middle\">月</text>"));
  EXPECT_THAT(svg, HasSubstr("<rect x=\"997\" y=\"84\" width=\"104\" height=\"34\" fill='#f1f5f9' stroke='#cbd5e1' "
                             "stroke-width=\"0.5\"/>\n<text x=\"1049\" y=\"105\""));
  // The staff row, its name baseline and the marks' baseline.
  EXPECT_THAT(svg, HasSubstr("<text x=\"29\" y=\"145.68\" font-family=\"Noto Sans JP\" font-weight=\"700\" "
                             "font-size=\"13\" fill='#0f172a'>人1さん</text>"));
  // Baselines lie 0.36 of the font size below the middle of the row. The first row's middle is 118
  // + 23 = 141, which gives 145.68 for the name at size 13 and 146.04 for the mark at size 14.
  EXPECT_THAT(svg, HasSubstr("<text x=\"172.66072\" y=\"146.04\" font-family=\"Noto Sans JP\" font-weight=\"700\" "
                             "font-size=\"14\" fill=\"#3730a3\" text-anchor=\"middle\">番</text>"));
  // Footer rows and legend.
  EXPECT_THAT(svg, HasSubstr("<rect x=\"22\" y=\"164\" width=\"104\" height=\"46\" fill='#f1f5f9'"));
  EXPECT_THAT(svg, HasSubstr("<rect x=\"22\" y=\"210\" width=\"104\" height=\"46\" fill='#f1f5f9'"));
  // The legend's first baseline is 28 below the two footer rows: 164 + 92 + 28 = 284. The colour
  // box starts 13 above that baseline, and the item's text starts 23 to the right of the box's
  // left edge.
  EXPECT_THAT(svg, HasSubstr("<rect x=\"22\" y=\"271\" width=\"17\" height=\"17\" fill=\"#e0e7ff\" stroke='#cbd5e1'/>\n"
                             "<text x=\"30.5\" y=\"284\""));
  EXPECT_THAT(svg, HasSubstr("<text x=\"45\" y=\"284\" font-family=\"Noto Sans JP\" font-size=\"11\" "
                             "fill='#475569'>番1 9:00〜17:00</text>"));
}

TEST(LayoutPage, NoStaffLeavesOneEmptyRowAboveTheFooter) {
  // With no staff the footer still starts at 118 + 46 = 164, exactly where it does with one
  // member, so the legend keeps its position too.
  PlanInput plan = month_of(2026, 2, 0, 0);
  const std::string svg = build(plan, {}, "", false);
  EXPECT_THAT(svg, Not(HasSubstr("さん</text>")));
  EXPECT_THAT(svg, HasSubstr("<rect x=\"22\" y=\"164\" width=\"104\" height=\"46\" fill='#f1f5f9'"));
  // The legend keeps its rest and custom items, side by side.
  EXPECT_THAT(svg, HasSubstr("<text x=\"45\" y=\"284\" font-family=\"Noto Sans JP\" font-size=\"11\" "
                             "fill='#475569'>休み</text>"));
  // Legend items are 168 apart, so the second text starts at 45 + 168 = 213. The closing tag in
  // the fragment also shows that nothing is drawn after the last item.
  EXPECT_THAT(svg, HasSubstr("<text x=\"213\" y=\"284\" font-family=\"Noto Sans JP\" font-size=\"11\" "
                             "fill='#475569'>いつもと違う時間（下は始まりの時刻）</text></svg>"));
}

TEST(LayoutPage, LegendWrapsAfterSixItems) {
  PlanInput plan = month_of(2026, 3, 20, 6);
  const std::string svg = build(plan, {}, "", false);
  // Row 27, footer top 27 × 20 + 118 = 658, first baseline 658 + 54 + 28 = 740.
  EXPECT_THAT(svg, HasSubstr("<rect x=\"862\" y=\"727\" width=\"17\""));  // sixth pattern
  EXPECT_THAT(svg, HasSubstr("<rect x=\"22\" y=\"749\" width=\"17\" height=\"17\" fill=\"#f1f5f9\""));  // rest
  EXPECT_THAT(svg, HasSubstr("<rect x=\"190\" y=\"749\" width=\"17\" height=\"17\" fill=\"#ffe4e6\""));  // custom
}

// ---------------------------------------------------------------------------------------------
// Cells and totals

TEST(LayoutCells, CustomTimesShowAStarAndTheStart) {
  PlanInput plan = february();
  const std::vector<Assignment> rows{custom(1, "2026-02-01", 1530, 1800)};
  const std::string svg = build(plan, rows, "", false);
  // With a start time to show, the star sits on the middle of the row at 141 instead of the usual
  // 146.04, and the time goes 2.5 above the cell's bottom edge at 164.
  EXPECT_THAT(svg, HasSubstr("<rect x=\"126\" y=\"118\" width=\"31.107143\" height=\"46\" fill=\"#ffe4e6\" "
                             "stroke='#cbd5e1' stroke-width=\"0.5\"/>\n"
                             "<text x=\"141.55357\" y=\"141\" font-family=\"Noto Sans JP\" font-weight=\"700\" "
                             "font-size=\"14\" fill=\"#9f1239\" text-anchor=\"middle\">★</text>"
                             "<text x=\"141.55357\" y=\"161.5\" font-family=\"Noto Sans JP\" font-size=\"5.9821434\" "
                             "fill=\"#9f1239\" text-anchor=\"middle\">翌1:30〜</text>"));
  EXPECT_EQ(month_total(svg), "1日 5");  // 4.5 hours, half up
}

TEST(LayoutCells, CustomWithoutTimesCountsADayAndNoHours) {
  PlanInput plan = february();
  // Neither entry has both a start and an end, so no length can be worked out. Both still count as
  // days at work.
  const std::vector<Assignment> rows{custom(1, "2026-02-01", std::nullopt, std::nullopt),
                                     custom(1, "2026-02-02", 600, std::nullopt)};
  const std::string svg = build(plan, rows, "", false);
  EXPECT_THAT(svg, HasSubstr("text-anchor=\"middle\">★</text><rect x=\"157.10715\""));  // nothing under it
  EXPECT_THAT(svg, HasSubstr(">10:00〜</text>"));  // a start alone is still shown
  EXPECT_EQ(month_total(svg), "2日 0");
}

TEST(LayoutCells, MarksAndColoursByEntry) {
  // The totals tell apart cells that look alike: an unknown kind is drawn as rest and adds no day,
  // while a pattern entry whose pattern cannot be found is drawn in the rest colours with ？ and
  // still adds one day.
  const struct {
    const char* what;
    Assignment entry;
    const char* fill;
    const char* ink;
    const char* mark;
    const char* total;
  } cases[] = {
      {"no entry that day", of_kind(1, "2026-01-01", "rest"), "#f1f5f9", "#94a3b8", "休", "0日 0"},
      {"rest", of_kind(1, "2026-02-01", "rest"), "#f1f5f9", "#94a3b8", "休", "0日 0"},
      {"unknown kind", of_kind(1, "2026-02-01", "holiday"), "#f1f5f9", "#94a3b8", "休", "0日 0"},
      {"pattern", on_pattern(1, "2026-02-01", 1), "#e0e7ff", "#3730a3", "早", "1日 7"},
      {"pattern id 7", on_pattern(1, "2026-02-01", 7), "#e0e7ff", "#3730a3", "夜", "1日 0"},
      {"pattern id -1", on_pattern(1, "2026-02-01", -1), "#e0f2fe", "#075985", "&amp;", "1日 2"},
      {"pattern with empty name", on_pattern(1, "2026-02-01", 6), "#fef3c7", "#78350f", "？", "1日 1"},
      {"pattern gone", on_pattern(1, "2026-02-01", 99), "#f1f5f9", "#94a3b8", "？", "1日 0"},
      {"pattern missing", on_pattern(1, "2026-02-01", std::nullopt), "#f1f5f9", "#94a3b8", "？", "1日 0"},
  };
  PlanInput plan = february();
  // Ids 1 and 7 must come out in the same colour although they hold different places in the list,
  // and a negative id must still get a colour. The 夜勤 pattern has no length and a 30 minute break,
  // so its hours stop at 0 and do not become -0.5.
  plan.patterns = {pattern(1, "早番", 540, 1020, 60), pattern(7, "夜勤", 1320, 1320, 30),
                   pattern(-1, "&勤", 600, 720, 0), pattern(6, "", 600, 660, 0)};
  for (const auto& c : cases) {
    const std::vector<Assignment> rows{c.entry};
    const std::string svg = build(plan, rows, "", false);
    EXPECT_THAT(svg, HasSubstr(std::string("<rect x=\"126\" y=\"118\" width=\"31.107143\" height=\"46\" fill=\"") +
                               c.fill + "\" stroke='#cbd5e1' stroke-width=\"0.5\"/>\n<text x=\"141.55357\" "
                               "y=\"146.04\" font-family=\"Noto Sans JP\" font-weight=\"700\" font-size=\"14\" fill=\"" +
                               c.ink + "\" text-anchor=\"middle\">" + c.mark + "</text>"))
        << c.what;
    EXPECT_EQ(month_total(svg), c.total) << c.what;
  }
}

// A duty's length is its end minus its start minus the break, and it never goes below 0. For
// example, 540 to 1020 with a 60 minute break gives 420 minutes, or 7 hours. The two duties of 45
// minutes add up to 1.5 hours, shown as 2.
TEST(LayoutCells, HoursAreRoundedHalfAwayFromZero) {
  const struct {
    std::vector<Assignment> rows;
    const char* total;
  } cases[] = {
      {{custom(1, "2026-02-02", 540, 990)}, "1日 8"},                                    // 7.5
      {{custom(1, "2026-02-02", 540, 689)}, "1日 2"},                                    // 2.48
      {{custom(1, "2026-02-02", 540, 690)}, "1日 3"},                                    // 2.5
      {{custom(1, "2026-02-02", 540, 585), custom(1, "2026-02-03", 540, 585)}, "2日 2"},  // 0.75 twice
      {{custom(1, "2026-02-02", 540, 1020, 60)}, "1日 7"},
      {{custom(1, "2026-02-02", 540, 600, 120)}, "1日 0"},  // break longer than the duty
      {{custom(1, "2026-02-02", 600, 540, 0)}, "1日 0"},    // ends before it starts
  };
  const PlanInput plan = february();
  for (const auto& c : cases) EXPECT_EQ(month_total(build(plan, c.rows, "", false)), c.total) << c.total;
}

TEST(LayoutCells, FirstEntryOfTheDayWins) {
  const PlanInput plan = february();
  // The custom entry comes first and lasts one hour, while the pattern would give 7. The order of
  // the vector therefore decides both the colour of the cell and the total.
  const std::vector<Assignment> rows{custom(1, "2026-02-01", 540, 600), on_pattern(1, "2026-02-01", 1)};
  const std::string svg = build(plan, rows, "", false);
  EXPECT_THAT(svg, HasSubstr("<rect x=\"126\" y=\"118\" width=\"31.107143\" height=\"46\" fill=\"#ffe4e6\""));
  EXPECT_EQ(month_total(svg), "1日 1");
  // The people count goes by rows, not by people.
  EXPECT_THAT(svg, HasSubstr("font-size=\"14\" fill='#334155' text-anchor=\"middle\">2</text>"));
}

TEST(LayoutFooter, CountsPeopleAtWorkAndNeeds) {
  PlanInput plan = month_of(2026, 2, 2, 1);
  plan.days[2].open = false;
  // Days are counted from 0, so day 0 is the 1st. Needs for one day are summed over roles, 2 + 1 =
  // 3, and the need of 5 falls on the closed 3rd, where a dash is expected instead.
  plan.needs = {{.day = 0, .role_id = 1, .pattern_id = 1, .count = 2},
                {.day = 0, .role_id = 2, .pattern_id = 1, .count = 1},
                {.day = 2, .role_id = 1, .pattern_id = 1, .count = 5}};
  const std::vector<Assignment> rows{
      on_pattern(1, "2026-02-01", 1),
      custom(2, "2026-02-01", 600, 900),
      on_pattern(3, "2026-02-01", 1),       // not on the page: not counted
      of_kind(1, "2026-02-02", "rest"),     // rest: not counted
      of_kind(2, "2026-02-02", "holiday"),  // drawn as rest, but counted
      on_pattern(1, "2026-02-03", 1),       // closed day
  };
  const std::string svg = build(plan, rows, "", false);
  // Two staff: R = 616 / 4, clamped to 46.
  const auto value_at = [&](std::string_view x, std::string_view y) {
    // Looks up a footer value by the corner of its cell and reads the first text after that
    // rectangle. The fill colour is part of the search, so other cells at the same place cannot
    // match, and an absent cell shows up as "(missing)" in the failure.
    const std::string head = std::string("<rect x=\"") + std::string(x) + "\" y=\"" + std::string(y) +
                             "\" width=\"31.107143\" height=\"46\" fill='#f8fafc'";
    const std::size_t at = svg.find(head);
    if (at == std::string::npos) return std::string("(missing)");
    const std::size_t end = svg.find("</text>", at);
    const std::size_t start = svg.rfind('>', end) + 1;
    return svg.substr(start, end - start);
  };
  // Footer rows at 46 × 2 + 118 = 210 and 256; days 1 to 3 at 126, 157.10715, 188.2143.
  EXPECT_EQ(value_at("126", "210"), "2");
  EXPECT_EQ(value_at("157.10715", "210"), "1");
  EXPECT_EQ(value_at("188.2143", "210"), "-");
  EXPECT_EQ(value_at("126", "256"), "3");
  EXPECT_EQ(value_at("157.10715", "256"), "0");
  EXPECT_EQ(value_at("188.2143", "256"), "-");
  // The closed day's entry is drawn as closed and left out of the month's totals.
  EXPECT_THAT(svg, HasSubstr("<rect x=\"188.2143\" y=\"118\" width=\"31.107143\" height=\"46\" fill=\"#e2e8f0\" "
                             "stroke='#cbd5e1' stroke-width=\"0.5\"/>\n<text x=\"203.76787\" y=\"146.04\" "
                             "font-family=\"Noto Sans JP\" font-weight=\"700\" font-size=\"14\" fill=\"#cbd5e1\" "
                             "text-anchor=\"middle\">-</text>"));
  // Only the 1st counts for the first staff member: the 2nd is rest and the 3rd is closed.
  // Counting the closed day would give 2日 14.
  EXPECT_EQ(month_total(svg), "1日 7");
}

TEST(LayoutText, DataTextIsEscapedAndNeverInAnAttribute) {
  PlanInput plan = february();
  plan.staff[0].staff.name = "田\"中&<b>";
  // The mark is the first character of the name and has to be taken before escaping. Cutting the
  // escaped text would leave a bare & in the cell.
  plan.patterns = {pattern(1, "<夜>", 540, 1020)};
  const std::vector<Assignment> rows{on_pattern(1, "2026-02-01", 1)};
  const std::string svg = build(plan, rows, "A&B <店>", false);
  EXPECT_THAT(svg, HasSubstr("fill='#475569'>A&amp;B &lt;店&gt;</text>"));
  EXPECT_THAT(svg, HasSubstr(">田\"中&amp;&lt;b&gt;さん</text>"));
  EXPECT_THAT(svg, HasSubstr("text-anchor=\"middle\">&lt;</text>"));  // the mark, in the cell and the legend
  EXPECT_THAT(svg, HasSubstr(">&lt;夜&gt; 9:00〜17:00</text>"));
  EXPECT_THAT(svg, Not(HasSubstr("<b>")));
  EXPECT_THAT(svg, Not(HasSubstr("<夜")));
  EXPECT_THAT(svg, Not(HasSubstr("<店")));
}

TEST(LayoutText, EmptySubtitleIsLeftOut) {
  const std::string svg = build(february(), {}, "", false);
  EXPECT_THAT(svg, Not(HasSubstr("y=\"68\"")));
  // The title is followed directly by the first day's header cell, so not even an empty text
  // element may stand in for the subtitle.
  EXPECT_THAT(svg, HasSubstr("fill='#0f172a'>2026年2月　シフト表</text><rect x=\"126\""));
}

TEST(LayoutText, LongNamesAreShortenedInTheRow) {
  PlanInput plan = february();
  // These are the fourteen full-width characters used in FitTheNameColumn, so the size stops at 7.
  // The row adds さん after the ellipsis, which is why the fitting keeps room for it.
  plan.staff[0].staff.name = "あいうえおかきくけこさしすせ";
  const std::string svg = build(plan, {}, "", false);
  // 7 × 0.36 + 141 = 143.52
  EXPECT_THAT(svg, HasSubstr("<text x=\"29\" y=\"143.52\" font-family=\"Noto Sans JP\" font-weight=\"700\" "
                             "font-size=\"7\" fill='#0f172a'>あいうえおかきくけこ…さん</text>"));
}

// ---------------------------------------------------------------------------------------------
// Whole pages, compared with pages checked by eye. NEMORIKA_UPDATE_GOLDENS=1 rewrites them.

void expect_golden(const std::string& name, const std::string& svg) {
  const auto pinned = test_support::pinned_text(std::filesystem::path(NEMORIKA_FIXTURES) / "output" / name, svg);
  // Without a pinned text there is nothing to compare, so the check ends here without adding a
  // failure of its own.
  if (!pinned) return;
  const std::string& expected = *pinned;
  if (svg == expected) return;
  // The comparison stops at the end of the shorter text, so if one page is merely the start of the
  // other, the difference is reported at the shorter length. The offset therefore stays within
  // both strings, and the substr calls below cannot throw.
  const auto [got, want] = std::ranges::mismatch(svg, expected);
  const std::size_t at = static_cast<std::size_t>(got - svg.begin());
  // Shows up to 160 bytes before the difference and 160 from it on: a difference at byte 1000
  // prints bytes 840 to 1159. The window counts bytes, so it can begin or end inside a Japanese
  // character.
  const std::size_t from = at > 160 ? at - 160 : 0;
  ADD_FAILURE() << name << " differs at byte " << at << "\n  got:      …" << svg.substr(from, 320)
                << "\n  expected: …" << expected.substr(from, 320);
  (void)want;
}

TEST(LayoutGolden, FebruaryOneStaffOnePattern) {
  PlanInput plan = february();
  plan.staff[0].staff.name = "山田 花子";
  plan.patterns = {pattern(1, "早番", 540, 1020, 60)};
  // Index 10 is the 11th. That day also has a need and a pattern entry below, so the stored page
  // covers a closed day that still carries data.
  plan.days[10].open = false;
  plan.needs = {{.day = 0, .role_id = 1, .pattern_id = 1, .count = 1},
                {.day = 1, .role_id = 1, .pattern_id = 1, .count = 1},
                {.day = 10, .role_id = 1, .pattern_id = 1, .count = 1}};
  // Puts the different cell forms on one page: a pattern, a custom duty that starts after
  // midnight, a rest, a custom duty without times, a pattern that is not in the plan, and an entry
  // on the closed day. The remaining days have no entry.
  const std::vector<Assignment> rows{
      on_pattern(1, "2026-02-01", 1),
      custom(1, "2026-02-02", 1530, 1800, 30),
      of_kind(1, "2026-02-03", "rest"),
      custom(1, "2026-02-04", std::nullopt, std::nullopt),
      on_pattern(1, "2026-02-05", 99),
      on_pattern(1, "2026-02-11", 1),
  };
  expect_golden("roster_2026_02_one_staff.svg", build(plan, rows, "駅前店", false));
}

TEST(LayoutGolden, ThirtyDaysThreeStaff) {
  PlanInput plan = month_of(2026, 4, 3, 0);
  plan.staff[0].staff.name = "佐藤";
  plan.staff[1].staff.name = "Maria Santos";
  plan.staff[2].staff.name = "長谷川美智子アレクサンドラ";
  plan.patterns = {pattern(1, "早番", 420, 900, 60), pattern(2, "遅番", 840, 1320, 60),
                   pattern(3, "夜勤", 1320, 1800, 60)};
  std::vector<Assignment> rows;
  for (std::size_t d = 0; d < plan.days.size(); ++d) {
    // Closed days still receive entries and needs in the lines below, so the page shows that both
    // are left out there.
    if (plan.days[d].weekday == 3) plan.days[d].open = false;
    for (std::int64_t s = 1; s <= 3; ++s) {
      // The turn runs from 0 to 4 and moves on by one for each day and each staff member. 0 leaves
      // the day without an entry, 1 to 3 are used directly as pattern ids, and 4 makes a custom
      // duty. On the first day the three members get patterns 1, 2 and 3.
      const std::size_t turn = (d + static_cast<std::size_t>(s)) % 5;
      if (turn == 0) continue;
      if (turn == 4) {
        // The start depends on the member: 11:00, 12:00 or 13:00, each ending at 16:00 with a 45
        // minute break. The third member's duty is therefore 180 - 45 = 135 minutes.
        rows.push_back(custom(s, plan.days[d].date, 600 + s * 60, 960, 45));
      } else {
        rows.push_back(on_pattern(s, plan.days[d].date, static_cast<std::int64_t>(turn)));
      }
    }
    plan.needs.push_back({.day = static_cast<std::uint32_t>(d), .role_id = 1, .pattern_id = 1, .count = 2});
  }
  expect_golden("roster_2026_04_three_staff.svg", build(plan, rows, "駅前店", false));
}

TEST(LayoutGolden, TwentyStaffSixPatterns) {
  // The plan and its entries come as a pair from the shared roster builder, so any change to that
  // builder also changes this page and the one for sixty staff.
  const auto [plan, rows] = roster_months::roster_month(20);
  expect_golden("roster_2026_03_20_staff.svg", build(plan, rows, "ネモリカ食堂 駅前店", false));
}

TEST(LayoutGolden, SixtyStaffTenPatterns) {
  // Sixty staff is the size at which SizesFollowTheStaffAndLegend expects the smallest row height
  // and a page taller than 794, so this page covers the crowded end of the layout.
  const auto [plan, rows] = roster_months::roster_month(60);
  expect_golden("roster_2026_03_60_staff.svg", build(plan, rows, "ネモリカ食堂 駅前店", false));
}

}  // namespace output_layout_test
