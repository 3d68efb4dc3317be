/*
 * Exercises the records of work actually done: building them from older store rows, checking new
 * ones, and turning them into minutes. The upgrade tests capture SQL rows into a format 1 document
 * and compare the resulting day list, or the untouched document after a refusal. The later tests
 * work on the current format, where set_actual stores one day per person and date, effective picks
 * plan or record, records counts the minutes from that choice, and merge joins two people's days.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "company/model/storage.hpp"
#include "company/model/work.hpp"
#include "company/report_fixture.hpp"
#include "test_support/company_fixture.hpp"
#include "test_support/store_fixture.hpp"

namespace company_model_work_test {

namespace work = company::work;
using company::ActualDay;
using company::Company;
using company::Duty;
using company::WorkBlock;

using report_fixture::duty;

// Two stores (ids 1 and 2) with staff 11 and 12 in store 1 and staff 21 in store 2; persons
// 1 (staff 11 and 21, the same person in both stores) and 2 (staff 12). Each store's actual
// work rows are given as SQL; the document is of format 1.
Company legacy(const std::string& rows1, const std::string& rows2) {
  Company doc = test_support::small_company(2, 0, 1);
  doc.stores.clear();
  auto one = test_support::memory_store();
  auto two = test_support::memory_store();
  // The caller's rows are appended after the staff insert in the same script, so they may refer to
  // staff 11, 12 and 21.
  EXPECT_TRUE(one.exec("INSERT INTO staff (id, name) VALUES (11, 'a'), (12, 'b');" + rows1).has_value());
  EXPECT_TRUE(two.exec("INSERT INTO staff (id, name) VALUES (21, 'a');" + rows2).has_value());
  doc.stores.push_back(company::storage::capture(one, 1).value());
  doc.stores.push_back(company::storage::capture(two, 2).value());
  doc.people[0].memberships.push_back({2, {}});
  // Each link reads store, staff id, person. Staff 11 and 21 both lead to person 1, so rows of two
  // stores can meet in one day record.
  doc.sources = {{1, 11, 1}, {1, 12, 2}, {2, 21, 1}};
  return doc;
}

TEST(FormatUpgrade, RecordsStartFromThePlanAndTakeEachStoresRows) {
  // With no rows and no duties the upgrade still creates the list, empty but present; a missing
  // list is an error in the current format.
  Company empty = legacy("", "");
  ASSERT_TRUE(work::upgrade(empty).has_value());
  EXPECT_EQ(empty.format, 2);
  EXPECT_EQ(empty.actual_days, std::vector<ActualDay>{});

  Company doc = legacy(
      "INSERT INTO actual_work (staff_id, date, worked, start_min, end_min, note) VALUES"
      " (11, '2026-01-05', 1, 540, 1080, ' 　遅刻 '),"
      " (12, '2026-01-06', 0, NULL, NULL, '　 ');",
      "INSERT INTO actual_work (staff_id, date, worked, start_min, end_min, break_min, note) VALUES"
      " (21, '2026-01-05', 1, 1140, 1260, NULL, '応援'),"
      " (21, '2026-01-07', 0, NULL, NULL, NULL, '');");
  doc.duties = {duty(3, 1, 1, "2026-01-05", 540, 1020, 60), duty(4, 2, 2, "2026-01-06", 600, 900, 0),
                duty(5, 1, 1, "2026-01-07", 540, 1020, 60)};
  // The next id must lie above every id in use, and the highest duty id is 5.
  doc.next_id = 6;
  ASSERT_TRUE(work::upgrade(doc).has_value());
  EXPECT_EQ(doc.format, 2);
  // The break is centred in the block: 540 to 1080 less 60 leaves 480 of work, half of it is 240,
  // and 540 + 240 gives 780. Store 2 has neither a recorded break nor a duty that day, so its
  // break is 0 and the start is the middle, 1200. Blocks from the plan keep their label and break
  // start. The list runs by person first, then by date, which is why person 2's 6th comes after
  // person 1's 7th.
  const std::vector<ActualDay> expected = {
      // Store 1's row keeps the planned break (60) and gets the middle break start; store 2 adds
      // its own block; the notes join in store order, the first kept with its spaces.
      {1, "2026-01-05", {{1, "実績", 540, 1080, 60, 780}, {2, "実績", 1140, 1260, 0, 1200}}, " 　遅刻 \n応援"},
      // Absent at store 2 that day: the store-1 duty stays.
      {1, "2026-01-07", {{1, "日勤", 540, 1020, 60, 540}}, ""},
      // Absent at store 1; the duty at store 2 stays; a note of spaces only is not copied.
      {2, "2026-01-06", {{2, "日勤", 600, 900, 0, 600}}, ""},
  };
  EXPECT_EQ(*doc.actual_days, expected);
}

TEST(FormatUpgrade, RefusesLegacyRowsItCannotConvert) {
  struct Case {
    const char* what;
    std::string rows1;
    std::string_view error;
  };
  // The date 2026-01-09 has no duty, so a missing start or end cannot be taken from the plan.
  // Staff 13 exists in the store but has no link to a person. The last two cases keep apart a
  // well-formed date in a refused month and a date whose form cannot be read.
  const Case cases[] = {
      {"no start and no duty",
       "INSERT INTO actual_work (staff_id, date, worked, end_min) VALUES (11, '2026-01-09', 1, 600);",
       work::legacy_start_missing},
      {"a start but no end",
       "INSERT INTO actual_work (staff_id, date, worked, start_min) VALUES (11, '2026-01-09', 1, 540);",
       work::legacy_end_missing},
      {"a staff member without a person",
       "INSERT INTO staff (id, name) VALUES (13, 'c');"
       "INSERT INTO actual_work (staff_id, date, worked) VALUES (13, '2026-01-09', 0);",
       work::legacy_person_missing},
      {"December 1999", "INSERT INTO actual_work (staff_id, date, worked) VALUES (11, '1999-12-31', 0);",
       work::month_refused},
      {"a date without a hyphen", "INSERT INTO actual_work (staff_id, date, worked) VALUES (11, '20260105', 0);",
       work::legacy_month_refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Company doc = legacy(c.rows1, "");
    const Company before = doc;
    auto r = work::upgrade(doc);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(doc, before) << "nothing of a refused upgrade is kept";
  }

  Company no_days = test_support::small_company(1, 0);
  // A missing list gives actuals_unreadable. With the format then set to 3 and the list still
  // missing, the answer is newer_format, so the format is judged first.
  no_days.actual_days.reset();
  EXPECT_EQ(work::upgrade(no_days).error(), work::actuals_unreadable);
  no_days.format = 3;
  EXPECT_EQ(work::upgrade(no_days).error(), work::newer_format);
}

TEST(ActualDays, SetActualChecksTheRecordItsSizeAndItsOverlaps) {
  Company doc = test_support::small_company(2, 0);
  const auto day = [](const char* date, std::vector<WorkBlock> blocks) { return ActualDay{1, date, blocks, ""}; };
  const WorkBlock nine_to_five{1, "x", 540, 1020, 60, 720};

  std::vector<WorkBlock> hundred(100, WorkBlock{1, "x", 0, 1, 0, 0});
  // Five-minute blocks ten minutes apart never touch; the last one ends at 995. The extra block at
  // 1200 is clear of them too, so its refusal can come from the count of 101 alone.
  for (int i = 0; i < 100; ++i) hundred[i] = {1, "x", i * 10, i * 10 + 5, 0, i * 10};
  ASSERT_TRUE(work::set_actual(doc, day("2026-01-01", hundred)).has_value());
  hundred.push_back({1, "x", 1200, 1205, 0, 1200});
  EXPECT_EQ(work::set_actual(doc, day("2026-01-02", hundred)).error(), work::too_much);
  std::string note;
  // The character takes three bytes in UTF-8, so a note of 2000 being accepted shows that the
  // limit counts characters, not bytes.
  for (int i = 0; i < 2000; ++i) note += "あ";
  EXPECT_TRUE(work::set_actual(doc, {1, "2026-01-02", {}, note}).has_value());
  EXPECT_EQ(work::set_actual(doc, {1, "2026-01-02", {}, note + "あ"}).error(), work::too_much);
  std::string label;
  for (int i = 0; i < 81; ++i) label += "あ";
  EXPECT_EQ(work::set_actual(doc, day("2026-01-03", {{1, label, 540, 600, 0, 540}})).error(), work::too_much);

  struct Case {
    const char* what;
    WorkBlock block;
    bool ok;
  };
  // Unlike a planned duty, a recorded block may be all break. The two extreme values would
  // overflow if the check simply added the break to its start or took the start from the end, so
  // they must be refused without such a sum.
  const Case blocks[] = {
      {"1439 to 2880", {1, "x", 1439, 2880, 0, 1439}, true},
      {"break as long as the block", {1, "x", 540, 600, 60, 540}, true},
      {"from 1440", {1, "x", 1440, 1500, 0, 1440}, false},
      {"to 2881", {1, "x", 540, 2881, 0, 540}, false},
      {"break starts a minute early", {1, "x", 540, 600, 0, 539}, false},
      {"unknown store", {2, "x", 540, 600, 0, 540}, false},
      {"a break start at the end of the numbers", {1, "x", 540, 600, 1, std::numeric_limits<std::int64_t>::max()}, false},
      {"an end at the bottom of the numbers", {1, "x", 540, std::numeric_limits<std::int64_t>::min(), 0, 540}, false},
  };
  for (const auto& c : blocks) {
    SCOPED_TRACE(c.what);
    // The accepted cases share one date; each replaces the record before it, so they cannot
    // overlap one another.
    auto r = work::set_actual(doc, day("2026-02-01", {c.block}));
    if (c.ok) {
      EXPECT_TRUE(r.has_value()) << r.error();
    } else {
      EXPECT_EQ(r.error(), work::block_refused);
    }
  }
  EXPECT_EQ(work::set_actual(doc, {9, "2026-02-01", {}, ""}).error(), work::day_person_refused);
  EXPECT_EQ(work::set_actual(doc, day("2026-02-30", {})).error(), work::day_person_refused);

  // 22:00 to 02:00 on one date and 01:00 to 05:00 on the next overlap across midnight.
  ASSERT_TRUE(work::set_actual(doc, day("2026-03-01", {{1, "x", 1320, 1560, 0, 1320}})).has_value());
  // Seen from 1 March, 60 to 300 on the next day is 1500 to 1740, which cuts into a block ending
  // at 1560. Starting at 120 moves it to exactly 1560.
  EXPECT_EQ(work::set_actual(doc, day("2026-03-02", {{1, "x", 60, 300, 0, 60}})).error(),
            "職員1さんの2026-03-01と2026-03-02の勤務時刻が重なっています。勤務の記録を確認してください。");
  EXPECT_TRUE(work::set_actual(doc, day("2026-03-02", {{1, "x", 120, 300, 0, 120}})).has_value())
      << "touching at 02:00 is no overlap";
  // Storing again replaces the person's record of that date, at the end of the list.
  ASSERT_TRUE(work::set_actual(doc, day("2026-01-01", {nine_to_five})).has_value());
  EXPECT_EQ(doc.actual_days->back(), day("2026-01-01", {nine_to_five}));
  // One entry left for the date shows that the hundred blocks stored at the start are gone and
  // were not kept beside the new record.
  EXPECT_EQ(std::count_if(doc.actual_days->begin(), doc.actual_days->end(),
                          [](const ActualDay& d) { return d.date == "2026-01-01"; }),
            1);
  doc.actual_days.reset();
  EXPECT_EQ(work::set_actual(doc, day("2026-04-01", {})).error(), work::reload_actuals);
  EXPECT_EQ(work::validate_actuals(doc).error(), work::actuals_missing);
}

TEST(ActualDays, EffectiveBlocksRecordsAndNightMinutes) {
  Company doc = test_support::small_company(2, 0);
  doc.duties = {duty(3, 1, 1, "2026-01-05", 1200, 1560, 60), duty(4, 2, 1, "2026-01-05", 540, 600, 60)};
  // The break is moved to 23:00 on purpose. Left in the evening before 22:00 it would not shorten
  // the night part, which would then be 240 minutes.
  doc.duties[0].break_start_min = 1380;
  doc.next_id = 5;
  doc.actual_days->push_back({2, "2026-01-05", {}, ""});
  const std::map<std::int64_t, db::legal::LegalSettings> settings{{1, db::legal::LegalSettings{}}};

  // The same plan-or-actual choice goes in twice: effective uses it to pick the blocks, records to
  // mark its results.
  auto plan = work::records(doc, work::effective(doc, false), settings, false);
  ASSERT_EQ(plan.size(), 1u) << "a day whose only block is all break has no work";
  EXPECT_EQ(plan[0].staff_id, 1);
  // Days are counted from 0, so the 5th is 4.
  EXPECT_EQ(plan[0].day, 4u);
  // 1200 to 1560 is 360 minutes, less the 60 minute break. The night part runs from 1320 to 1560,
  // 240 minutes, and the whole break lies inside it, which leaves 180.
  EXPECT_EQ(plan[0].work_min, 300);
  EXPECT_EQ(plan[0].night_min, 180) << "20:00 to 02:00 with an hour's break from 23:00";
  EXPECT_FALSE(plan[0].is_actual);

  // The record replaces the planned duty of that person and date instead of adding to it: 60
  // minutes, not 360. Person 2's empty record gives no entry.
  doc.actual_days->push_back({1, "2026-01-05", {{1, "x", 600, 660, 0, 600}}, ""});
  auto actual = work::records(doc, work::effective(doc, true), settings, true);
  ASSERT_EQ(actual.size(), 1u);
  EXPECT_EQ(actual[0].work_min, 60);
  EXPECT_TRUE(actual[0].is_actual);
  EXPECT_EQ(work::basis(util::json::Json{{"basis", "actual"}}).value(), "actual");
  EXPECT_EQ(work::basis(util::json::Json{{"basis", "both"}}).error(), work::basis_refused);
}

TEST(ActualDays, MergeJoinsBothPeoplesDaysUnderTheKeptPerson) {
  Company doc = test_support::small_company(2, 0);
  doc.actual_days = std::vector<ActualDay>{{1, "2026-01-05", {{1, "a", 540, 780, 0, 540}}, "一"},
                                           {2, "2026-01-05", {{1, "b", 540, 780, 0, 540}}, "二"},
                                           {2, "2026-01-06", {}, ""}};
  // Person 1 is kept and person 2's days move over. On a shared date the blocks are put one after
  // the other even though both run from 540 to 780, so merging itself does not refuse an overlap.
  // A date that person 2 alone has just changes its person.
  work::merge(doc, 1, 2);
  const std::vector<ActualDay> expected = {
      {1, "2026-01-05", {{1, "a", 540, 780, 0, 540}, {1, "b", 540, 780, 0, 540}}, "一\n二"}, {1, "2026-01-06", {}, ""}};
  EXPECT_EQ(*doc.actual_days, expected);
}

}  // namespace company_model_work_test
