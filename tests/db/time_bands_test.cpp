/*
 * Checks the rules for a day's time bands, for a week of such days, for date texts and for the
 * JSON form of a band. Bands are minutes counted from midnight, with 1440 as the end of the day.
 * validate_ranges judges the number of bands first and then goes through them in order of start,
 * while validate_week judges the number of days before it looks into any day. Both report just one
 * error, so many cases hold two faults and fix which of them wins.
 */
#include "db/time_bands.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace db::scheduling {
namespace db_time_bands_test {

// The messages are compared word for word, so changing a text in the validator means changing it
// here too.
const std::string kTooMany = "1日に登録できる時間帯は12個までです";
// One message covers three faults: outside 0 to 1440, off the 15-minute grid, or an end not after
// the start. It also tells the user to enter time past midnight under the next weekday.
const std::string kBadBand =
    "時間は0:00〜24:00の15分刻みで、始まりより後に終わるようにしてください。"
    "日をまたぐ場合は翌曜日にも入力してください";
const std::string kOverlap = "時間帯が重なっています";
const std::string kNotSeven = "曜日の設定を7日分そろえてください";

// The error text, or "" when the check passed.
std::string outcome(const Result<void>& r) { return r ? std::string() : r.error(); }

// Band i starts at start + i * step and lasts len minutes. A step equal to len gives touching
// bands (0-60, 60-120, ...), a smaller step gives overlapping ones. Nothing is checked, so invalid
// bands can be built on purpose.
std::vector<TimeRange> make_bands(int count, std::int64_t start, std::int64_t step, std::int64_t len) {
  std::vector<TimeRange> out;
  for (int i = 0; i < count; ++i) out.push_back({start + i * step, start + i * step + len});
  return out;
}

TEST(ValidateRanges, FirstFailureWins) {
  struct Case {
    const char* what;
    std::vector<TimeRange> bands;
    std::string error;
  };
  // Each bad-band case breaks one rule: -15 is on the grid but below 0, and 1500 is on the grid
  // but above 1440. Ends are exclusive, so 540-720 and 720-900 may touch, while 540-735 runs into
  // 720. Twelve bands of an hour pass; the thirteenth, 720-780, is fine in itself and fails only
  // on the count. Bands 1-1001, 2-1002 and so on break all the rules at once, and the count still
  // wins.
  const std::vector<Case> cases = {
      {"empty day", {}, ""},
      {"up to midnight", {{1380, 1440}}, ""},
      {"whole day", {{0, 1440}}, ""},
      {"past midnight", {{1380, 1500}}, kBadBand},
      {"before midnight", {{-15, 60}}, kBadBand},
      {"empty band", {{540, 540}}, kBadBand},
      {"reversed band", {{600, 540}}, kBadBand},
      {"off the quarter hour at the start", {{545, 600}}, kBadBand},
      {"off the quarter hour at the end", {{540, 610}}, kBadBand},
      {"touching bands", {{540, 720}, {720, 900}}, ""},
      {"touching bands, given backwards", {{720, 900}, {540, 720}}, ""},
      {"overlap", {{540, 735}, {720, 900}}, kOverlap},
      {"overlap, given backwards", {{720, 900}, {540, 735}}, kOverlap},
      {"same band twice", {{540, 720}, {540, 720}}, kOverlap},
      {"one band inside another", {{540, 900}, {600, 660}}, kOverlap},
      // Overlap with a band that is not the immediate neighbour in the input order.
      {"overlap after sorting", {{900, 960}, {0, 60}, {945, 1020}}, kOverlap},
      // In sorted order the bad band comes before the overlap, so it is the one reported.
      {"bad band ahead of an overlap", {{600, 705}, {60, 61}, {650, 720}}, kBadBand},
      // The overlap sits between the first two sorted bands; the bad one comes later.
      {"overlap ahead of a bad band", {{1380, 1500}, {60, 120}, {90, 150}}, kOverlap},
      {"twelve bands", make_bands(12, 0, 60, 60), ""},
      {"thirteen bands", make_bands(13, 0, 60, 60), kTooMany},
      {"thirteen bad, overlapping bands", make_bands(13, 1, 1, 1000), kTooMany},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(validate_ranges(c.bands)), c.error) << c.what;
  }
}

// The bands are judged in sorted order, but the caller's list must keep its own; the input here is
// in descending order, so a sort in place would show.
TEST(ValidateRanges, LeavesTheCallersOrder) {
  const std::vector<TimeRange> given = {{720, 900}, {540, 720}, {0, 60}};
  const auto copy = given;
  ASSERT_TRUE(validate_ranges(given));
  EXPECT_EQ(given, copy);
}

TEST(ValidateWeek, SizeThenEachDaySundayFirst) {
  using Day = std::optional<std::vector<TimeRange>>;
  const Day fine = std::vector<TimeRange>{{540, 1020}};
  // This day and the next fail with different messages, which lets the cases below tell which day
  // was reported.
  const Day overlap = std::vector<TimeRange>{{540, 735}, {720, 900}};
  const Day bad = std::vector<TimeRange>{{545, 600}};
  struct Case {
    const char* what;
    std::vector<Day> week;
    std::string error;
  };
  // A week has either no entries or exactly seven. Index 0 is Sunday, so a bad day at index 6
  // proves that the loop reaches Saturday. A null day and a day with an empty list are different
  // values, and both pass.
  const std::vector<Case> cases = {
      {"no weekly setting", {}, ""},
      {"seven days", {fine, fine, fine, fine, fine, fine, fine}, ""},
      {"five days", {fine, fine, fine, fine, fine}, kNotSeven},
      // The size is judged before any day, even a broken one.
      {"eight days with a broken one", {bad, fine, fine, fine, fine, fine, fine, fine}, kNotSeven},
      {"null days are skipped", {std::nullopt, fine, std::nullopt, fine, fine, fine, fine}, ""},
      {"a closed day with no bands", {fine, Day{std::vector<TimeRange>{}}, fine, fine, fine, fine,
                                      fine},
       ""},
      {"the first broken day is reported", {fine, overlap, fine, bad, fine, fine, fine}, kOverlap},
      {"the first broken day is reported, other way",
       {fine, bad, fine, overlap, fine, fine, fine},
       kBadBand},
      {"Saturday is checked too", {fine, fine, fine, fine, fine, fine, bad}, kBadBand},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(validate_week(c.week)), c.error) << c.what;
  }
}

TEST(ValidDate, OnlyRealDaysInTheCanonicalForm) {
  // Both ends of the accepted span, 1900-01-01 and 2200-12-31, are themselves valid.
  for (const char* text : {"2024-02-29", "2200-12-31", "1900-01-01", "2026-12-16"}) {
    EXPECT_TRUE(valid_date(text)) << text;
  }
  // First a day that 2023 does not have, then the days just outside the span, then texts a lenient
  // parser might take: no zero padding, a leading space or sign, trailing characters.
  for (const char* text : {"2023-02-29", "1899-12-31", "2201-01-01", "2024-2-29", " 2024-02-29",
                           "+2024-02-29", "2024-02-29x", ""}) {
    EXPECT_FALSE(valid_date(text)) << '"' << text << '"';
  }
}

}  // namespace db_time_bands_test
}  // namespace db::scheduling

namespace db_time_bands_test {

TEST(TimeRangeJson, BothKeysAreWrittenAndRequired) {
  EXPECT_EQ(util::json::write_text(db::TimeRange{540, 720}), R"({"startMin":540,"endMin":720})");
  // Keys may come in any order and unknown ones are skipped, but neither minute has a default, so
  // the object without endMin below is refused.
  auto back = util::json::read_text<db::TimeRange>(R"({"endMin":720,"note":"x","startMin":540})");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, (db::TimeRange{540, 720}));
  EXPECT_FALSE(util::json::read_text<db::TimeRange>(R"({"startMin":540})").has_value());
}

}  // namespace db_time_bands_test
