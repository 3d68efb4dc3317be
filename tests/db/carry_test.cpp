#include "db/carry.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace db_carry_test {

using db::Assignment;

std::string source_of(std::int32_t ty, std::uint32_t tm, std::int32_t sy, std::uint32_t sm, std::uint32_t day) {
  const auto map = db::carry::day_map(ty, tm, sy, sm);
  if (day == 0 || day > map.size()) return "(none)";
  return map[day - 1].second;
}

TEST(CarryDayMap, SameWeekdayAndItsPlace) {
  struct Case {
    const char* what;
    std::int32_t ty;
    std::uint32_t tm;
    std::int32_t sy;
    std::uint32_t sm;
    std::uint32_t day;
    const char* source;
  };
  const Case cases[] = {
      // January 2026 begins on a Thursday; the first Thursday of December 2025 is the 4th, and
      // the source dates carry the source year.
      {"first Thursday", 2026, 1, 2025, 12, 1, "2025-12-04"},
      {"second Thursday", 2026, 1, 2025, 12, 8, "2025-12-11"},
      // December 2025 has five Wednesdays (3 … 31); the 7th of January is the first.
      {"first Wednesday", 2026, 1, 2025, 12, 7, "2025-12-03"},
      // June 2026 has five Mondays (1 … 29); May 2026 only four (4 … 25): the fifth wraps round.
      {"first Monday", 2026, 6, 2026, 5, 1, "2026-05-04"},
      {"fourth Monday", 2026, 6, 2026, 5, 22, "2026-05-25"},
      {"fifth Monday wraps to the first", 2026, 6, 2026, 5, 29, "2026-05-04"},
      // May 2026 has five Fridays (1 … 29); June only four (5 … 26): the 29th of May is never used.
      {"fourth Friday", 2026, 6, 2026, 5, 26, "2026-05-22"},
      // Both months with five Mondays: the fifth takes the fifth (any source month will do).
      {"fifth Monday from a fifth Monday", 2026, 3, 2025, 12, 30, "2025-12-29"},
      // Sunday 29 February 2032 is the fifth Sunday; January 2032 has four (4 … 25).
      {"leap day", 2032, 2, 2032, 1, 29, "2032-01-04"},
  };
  for (const Case& c : cases) EXPECT_EQ(source_of(c.ty, c.tm, c.sy, c.sm, c.day), c.source) << c.what;

  const auto june = db::carry::day_map(2026, 6, 2026, 5);
  ASSERT_EQ(june.size(), 30u);
  EXPECT_EQ(june.front().first, "2026-06-01");
  EXPECT_EQ(june.back().first, "2026-06-30");
  for (const auto& [target, source] : june) EXPECT_NE(source, "2026-05-29") << target;
}

TEST(CarryDayMap, MonthsOutOfRangeGiveNothing) {
  EXPECT_TRUE(db::carry::day_map(2026, 0, 2025, 12).empty());
  EXPECT_TRUE(db::carry::day_map(2026, 13, 2026, 12).empty());
  EXPECT_TRUE(db::carry::day_map(2026, 1, 2025, 0).empty());
  EXPECT_TRUE(db::carry::day_map(2026, 1, 2025, 13).empty());
  const std::vector<Assignment> source = {{1, "2025-12-04", "pattern", 1, std::nullopt, std::nullopt, std::nullopt, false}};
  EXPECT_TRUE(db::carry::draft(2026, 13, 2026, 12, source).empty());
  EXPECT_TRUE(db::carry::draft(2026, 1, 2025, 0, source).empty());
}

Assignment entry(std::int64_t staff, std::string date, std::string kind, std::optional<std::int64_t> pattern = 1) {
  return Assignment{staff, std::move(date), std::move(kind), pattern, std::nullopt, std::nullopt, std::nullopt, false};
}

TEST(CarryDraft, CopiesPatternDutiesOntoTheMappedDays) {
  // May 2026 into June 2026. Mondays: 4 May feeds 1 and 29 June; Fridays: 29 May feeds nothing.
  Assignment kept = entry(2, "2026-05-04", "pattern", 3);
  kept.from_min = 540;
  kept.to_min = 1020;
  kept.break_min = 45;
  kept.over_must_rest = true;
  const std::vector<Assignment> source = {
      entry(1, "2026-05-04", "pattern"),
      kept,
      entry(3, "2026-05-04", "custom", std::nullopt),
      entry(4, "2026-05-04", "rest", std::nullopt),
      entry(1, "2026-05-05", "rest", std::nullopt),  // a Tuesday with nothing to carry
      entry(5, "2026-05-29", "pattern"),
      entry(1, "2026-05-11", "pattern", 2),
  };
  const auto draft = db::carry::draft(2026, 6, 2026, 5, source);

  auto moved = [](Assignment a, std::string date) {
    a.date = std::move(date);
    return a;
  };
  const std::vector<Assignment> expected = {
      moved(source[0], "2026-06-01"),
      moved(kept, "2026-06-01"),  // every other field, overMustRest included, kept as it was
      moved(source[6], "2026-06-08"),
      moved(source[0], "2026-06-29"),
      moved(kept, "2026-06-29"),
  };
  EXPECT_EQ(draft, expected);
}

TEST(CarryDraft, NothingToCarry) {
  const std::vector<Assignment> rests = {entry(1, "2026-05-04", "rest", std::nullopt),
                                         entry(2, "2026-05-11", "rest", std::nullopt)};
  EXPECT_TRUE(db::carry::draft(2026, 6, 2026, 5, rests).empty());
  const std::vector<Assignment> customs = {entry(1, "2026-05-04", "custom", std::nullopt)};
  EXPECT_TRUE(db::carry::draft(2026, 6, 2026, 5, customs).empty());
  // An entry dated outside the source month matches no source day.
  const std::vector<Assignment> stray = {entry(1, "2026-06-01", "pattern")};
  EXPECT_TRUE(db::carry::draft(2026, 6, 2026, 5, stray).empty());
}

}  // namespace db_carry_test
