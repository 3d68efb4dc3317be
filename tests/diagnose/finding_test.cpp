/*
 * Pins down a Finding as a value: make sets severity and kind, on and on_day return placed copies,
 * and util::json::write_text turns the result into text that is compared character by character.
 * The last test turns to the kind codes, whose three lists go into one shared set so that a repeat
 * shows up between lists as well as within one.
 */
#include "diagnose/finding.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace diagnose_finding_test {

using diagnose::Finding;

TEST(Finding, AFreshFindingWritesEveryKeyInOrderWithNulls) {
  const Finding f = Finding::make(diagnose::severity::notice, diagnose::kind::no_shift_at_all);
  EXPECT_EQ(util::json::write_text(f),
            R"({"fromMin":null,"toMin":null,"otherStaffId":null,"severity":"notice","kind":"no_shift_at_all",)"
            R"("day":null,"date":null,"roleId":null,"staffId":null,"patternId":null,"groupId":null,)"
            R"("count":null,"count2":null,"months":null})");
}

TEST(Finding, EveryFieldLandsUnderItsKey) {
  // Day 0 and count 0 must come out as 0; testing the value instead of its presence would turn
  // them into null. The end of 1740 is 1440 + 300, so a span past midnight keeps counting from its
  // starting day.
  Finding f = Finding::make(diagnose::severity::blocking, diagnose::kind::staff_pair_conflict).on_day(0, "2026-03-01");
  f.from_min = 1320;
  f.to_min = 1740;
  f.other_staff_id = 8;
  f.role_id = 3;
  f.staff_id = 7;
  f.pattern_id = 2;
  f.group_id = 1;
  f.count = 0;  // a figure of 0 is a figure, not an absence
  f.count2 = 2;
  f.months = 12;
  EXPECT_EQ(util::json::write_text(f),
            R"({"fromMin":1320,"toMin":1740,"otherStaffId":8,"severity":"blocking","kind":"staff_pair_conflict",)"
            R"("day":0,"date":"2026-03-01","roleId":3,"staffId":7,"patternId":2,"groupId":1,)"
            R"("count":0,"count2":2,"months":12})");
}

TEST(Finding, PlacingOnADay) {
  const Finding fresh = Finding::make(diagnose::severity::over, diagnose::kind::legal_daily_over);

  const Finding dated = fresh.on("2026-03-05");
  EXPECT_EQ(dated.date, "2026-03-05");
  EXPECT_EQ(dated.day, std::nullopt);  // no index given: none made up

  const Finding indexed = fresh.on("2026-03-05", 4u);
  EXPECT_EQ(indexed.day, 4u);

  // A later date alone keeps the index already there.
  const Finding moved = fresh.on_day(2, "2026-03-03").on("2026-03-10");
  EXPECT_EQ(moved.day, 2u);
  EXPECT_EQ(moved.date, "2026-03-10");

  EXPECT_EQ(fresh.date, std::nullopt);  // the original is untouched
}

TEST(Finding, KindCodesFormOneVocabulary) {
  std::set<std::string_view> all;
  // The expected sizes make a code added to or dropped from a family fail here until the number is
  // changed as well.
  auto add = [&all](const auto& family, std::size_t expected) {
    EXPECT_EQ(family.size(), expected);
    for (std::string_view code : family) {
      EXPECT_TRUE(all.insert(code).second) << code << " twice";
      EXPECT_EQ(code.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string_view::npos) << code;
    }
  };
  add(diagnose::kind::pre, 11);
  add(diagnose::kind::post, 20);
  add(diagnose::kind::legal, 20);
  // The prefix alone tells a legal code from the other two families.
  for (std::string_view code : diagnose::kind::legal) EXPECT_TRUE(code.starts_with("legal_")) << code;
  for (std::string_view code : diagnose::kind::pre) EXPECT_FALSE(code.starts_with("legal_")) << code;
  for (std::string_view code : diagnose::kind::post) EXPECT_FALSE(code.starts_with("legal_")) << code;
}

}  // namespace diagnose_finding_test
