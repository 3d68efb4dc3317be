/*
 * Checks the SVG pages that print::pages makes for a month: store tables, the packed overview and
 * one person's list. Most tests adjust the document from company(), render it through the local
 * pages helper and search the page text for exact fragments. Order on a page is tested by
 * comparing the positions of two fragments, and repetition by count. Because the fragments include
 * closing tags and unrounded coordinates, a change in markup or layout arithmetic shows up here
 * even when the page looks the same.
 */
#include "company/records/print.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "company/model/storage.hpp"
#include "test_support/company_fixture.hpp"
#include "test_support/store_fixture.hpp"
#include "test_support/duty_fixture.hpp"

namespace company_records_print_test {

namespace print = company::print;
using company::Company;
using company::Duty;

// Counts occurrences that do not overlap, going on after each match. `part` must not be empty, or
// the search would find the same position for ever.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// A store copied from a fresh store database, under the given id and name.
company::Branch branch(std::int64_t id, const std::string& name) {
  // Each call opens its own store database, so branches share no state and differ only in id and
  // name.
  auto conn = test_support::memory_store();
  auto captured = company::storage::capture(conn, id);
  EXPECT_TRUE(captured.has_value()) << captured.error();
  company::Branch b = captured.value_or(company::Branch{});
  b.name = name;
  return b;
}

// Each duty gets a 60-minute break starting three hours in, so worked time is the span less 60:
// 540 to 1020 counts 420 minutes, and a one-hour duty counts none.
Duty duty(std::int64_t person, std::int64_t store, std::string date, std::string label, std::int64_t from,
          std::int64_t to) {
  return test_support::company_duty({.person = person,
                                     .store = store,
                                     .date = std::move(date),
                                     .label = std::move(label),
                                     .from = from,
                                     .to = to,
                                     .pause = 60,
                                     .pause_start = from + 180});
}

// Stores 1 "本店", 2 "駅前店", 3 "A<&>B"; person 1 "山田" (home 1), person 2 "佐藤" (home 2,
// member of 1 too), person 3 "鈴木" (home 3).
Company company() {
  Company doc = test_support::small_company(3, 0);
  doc.stores = {branch(1, "本店"), branch(2, "駅前店"), branch(3, "A<&>B")};
  doc.people[0].staff.name = "山田";
  doc.people[1].staff.name = "佐藤";
  doc.people[1].home_store_id = 2;
  // Membership of store 1 gives person 2 a row in that store's table although the home store is 2;
  // the cell test below relies on this.
  doc.people[1].memberships = {{2, {}}, {1, {}}};
  doc.people[2].staff.name = "鈴木";
  doc.people[2].home_store_id = 3;
  doc.people[2].memberships = {{3, {}}};
  return doc;
}

// The year is fixed at 2026, so tests of another year or of a refusal call print::pages directly.
// On failure it returns no pages, which is why callers check the size before indexing.
std::vector<std::string> pages(const Company& doc, std::string_view kind, std::vector<std::int64_t> stores,
                               std::optional<std::int64_t> person = std::nullopt, std::uint32_t month = 4) {
  auto made = print::pages(doc, 2026, month, kind, stores, person);
  EXPECT_TRUE(made.has_value()) << made.error();
  return made.value_or(std::vector<std::string>{});
}

TEST(PrintPages, EveryPageIsAWholeA4DocumentWithItsNumber) {
  const auto made = pages(company(), "store", {1, 2, 3});
  // Each store from a fresh page, in both halves; numbers run on across them.
  ASSERT_EQ(made.size(), 6U);
  // Page numbers count from 1 over the whole print, so page index 3, the first of the second half,
  // must end with 4.
  for (std::size_t i = 0; i < made.size(); ++i) {
    const std::string& page = made[i];
    EXPECT_TRUE(page.starts_with(R"(<svg xmlns="http://www.w3.org/2000/svg" width="1123" height="794" )"
                                 R"(viewBox="0 0 1123 794"><rect width="1123" height="794" fill="white"/>)"
                                 R"(<g font-family="Noto Sans JP" fill="#202936">)"));
    EXPECT_TRUE(page.ends_with(fmt::format("{}ページ</text></g></svg>", i + 1))) << i;
    EXPECT_EQ(count(page, "配置状況"), 1U) << i;
  }
  EXPECT_NE(made[3].find("2026年4月 シフト表（16〜30日）"), std::string::npos);
  EXPECT_NE(made[4].find(">シフト表（続き）<"), std::string::npos);
  // The packed overview holds the three tables on one page per half.
  EXPECT_EQ(pages(company(), "overview", {1, 2, 3}).size(), 2U);
}

TEST(PrintPages, TextFromTheDocumentIsEscaped) {
  // Markup characters are put into the three texts a document supplies: the store name, the
  // person's name and the duty label.
  Company doc = company();
  doc.people[2].staff.name = "O'N\"<b>\"";
  doc.duties.push_back(duty(3, 3, "2026-04-02", "<x>", 540, 1020));
  const auto made = pages(doc, "store", {3});
  ASSERT_FALSE(made.empty());
  EXPECT_NE(made[0].find(">A&lt;&amp;&gt;B</text>"), std::string::npos);
  EXPECT_NE(made[0].find(">O&apos;N&quot;&lt;b&gt;&quot;</text>"), std::string::npos);
  EXPECT_NE(made[0].find(">&lt;x&gt;</text>"), std::string::npos);
  // The escaped name contains no raw tag, so finding one here would mean that some place on the
  // page prints the name unescaped.
  EXPECT_EQ(made[0].find("<b>"), std::string::npos);
  const auto person = pages(doc, "person", {}, 3);
  EXPECT_NE(person[0].find(">A&lt;&amp;&gt;B</text>"), std::string::npos);
}

TEST(PrintPages, CellsOfTheStoreTable) {
  Company doc = company();
  doc.duties.push_back(duty(1, 1, "2026-04-02", "早番です", 540, 1020));  // five characters: whole
  // The seven-character label is cut to its first four and an ellipsis. Minute 1500 lies 60 past
  // midnight, so the end is shown as 1:00 with the next-day mark.
  doc.duties.push_back(duty(1, 1, "2026-04-03", "遅番のながい名", 1020, 1500));
  // Person 2 helps at store 1 with eleven duties on one day: two blocks.
  for (int i = 0; i < 11; ++i) doc.duties.push_back(duty(2, 1, "2026-04-06", "応", 600 + 10 * (10 - i), 1200));
  const auto made = pages(doc, "store", {1});
  ASSERT_EQ(made.size(), 2U);
  const std::string& first = made[0];
  EXPECT_NE(first.find(">早番です</text>"), std::string::npos);
  EXPECT_NE(first.find(">遅番のな…</text>"), std::string::npos);
  EXPECT_NE(first.find(">翌1:00</text>"), std::string::npos);
  EXPECT_NE(first.find(">17:00〜</text>"), std::string::npos);
  // The duties are labelled 応, so the single 応援 found here is the table's own mark. It stands once
  // for the person and is not repeated on the continuation block.
  EXPECT_EQ(count(first, ">応援</text>"), 1U);
  EXPECT_EQ(count(first, ">勤務の続き</text>"), 1U);
  // Same-day duties in time order: the earliest start is the first entry of the first block.
  EXPECT_LT(first.find(">10:00〜</text>"), first.find(">10:10〜</text>"));
  // Two people, fifteen days: every empty day of the first block shows a dash (13 + 14).
  EXPECT_EQ(count(first, ">—</text>"), 27U);
  // The weekday of 1 April 2026 is a Wednesday; the second column starts at 180 + 913/15.
  EXPECT_NE(first.find(">1水</text>"), std::string::npos);
  EXPECT_NE(first.find(R"(<rect x="240.86666666666667" y="117" width="60.86666666666667" height="28")"),
            std::string::npos);
}

TEST(PrintPages, FebruaryOfALeapYearEndsOnThe29th) {
  // The second half runs from 16 to 29, fourteen days, and the same 913 units are shared among
  // them, so columns are wider than in a half of fifteen days.
  auto made = print::pages(company(), 2028, 2, "overview", std::vector<std::int64_t>{1}, std::nullopt);
  ASSERT_TRUE(made.has_value()) << made.error();
  ASSERT_EQ(made->size(), 2U);
  EXPECT_NE((*made)[1].find("2028年2月 シフト表（16〜29日）"), std::string::npos);
  EXPECT_NE((*made)[1].find(">29火</text>"), std::string::npos);
  EXPECT_NE((*made)[1].find(R"(width="65.21428571428571")"), std::string::npos);  // 913 / 14
}

TEST(PrintPages, APersonsMonthAsAList) {
  Company doc = company();
  Duty early = duty(2, 2, "2026-04-10", "早番", 420, 960);
  // The early count in the summary is expected to follow this flag.
  early.early = true;
  // The duties are deliberately out of order: the later one of 10 April comes first and the one of
  // 3 April third. Store 9 is not in the document, so its name must be replaced by a placeholder,
  // and its hour is fully used up by the break.
  doc.duties = {duty(2, 1, "2026-04-10", "遅番", 1020, 1320), early, duty(2, 9, "2026-04-03", "応援", 540, 600),
                duty(2, 1, "2026-05-01", "翌月", 540, 600)};
  const auto made = pages(doc, "person", {}, 2);
  ASSERT_EQ(made.size(), 1U);
  const std::string& page = made[0];
  EXPECT_NE(page.find(">佐藤 さんの勤務予定 ／ 2026年4月</text>"), std::string::npos);
  // 8:00 + 4:00 + 0:00 of work (breaks of 60 taken off), one early duty.
  EXPECT_NE(page.find(">全店舗合計 12時間0分 ／ 早出1回 ／ 1か月の集計</text>"), std::string::npos);
  EXPECT_NE(page.find(">未登録の店舗</text>"), std::string::npos);
  // By date, then start.
  EXPECT_LT(page.find(">3日（金）</text>"), page.find(">7:00〜16:00</text>"));
  EXPECT_LT(page.find(">7:00〜16:00</text>"), page.find(">17:00〜22:00</text>"));
  // The label of the 1 May duty must not appear, as the list ends with the month.
  EXPECT_EQ(page.find("翌月"), std::string::npos);

  // A person without duties still gets one page carrying a notice, not an empty result.
  const auto none = pages(company(), "person", {}, 1);
  ASSERT_EQ(none.size(), 1U);
  EXPECT_NE(none[0].find(">この期間の勤務は登録されていません</text>"), std::string::npos);

  // Forty duties do not fit one page.
  doc.duties.clear();
  for (int day = 1; day <= 30; ++day) {
    doc.duties.push_back(duty(2, 1, fmt::format("2026-04-{:02}", day), "日勤", 540, 1020));
  }
  const auto long_month = pages(doc, "person", {}, 2);
  ASSERT_EQ(long_month.size(), 2U);
  // The column heading is repeated on the second page, so that page can be read by itself.
  EXPECT_EQ(count(long_month[1], ">日付</text>"), 1U);
}

// Each case breaks one condition, so the expected message shows which check answered. A single
// unknown store, 7 beside the valid 1, refuses the whole overview; it is not skipped.
TEST(PrintPages, Refusals) {
  struct Case {
    std::int32_t year;
    std::uint32_t month;
    const char* kind;
    std::vector<std::int64_t> stores;
    std::optional<std::int64_t> person;
    std::string_view expected;
  };
  const std::string_view bad_month = "その年月は開けません。「前の月」「次の月」で移動してください。";
  const Case cases[] = {
      {1999, 4, "store", {1}, {}, bad_month},
      {2026, 0, "person", {}, 1, bad_month},
      {2026, 4, "person", {}, {}, print::no_person},
      {2026, 4, "person", {}, 99, print::unknown_person},
      {2026, 4, "store", {}, {}, print::no_store},
      {2026, 4, "overview", {1, 7}, {}, print::no_store},
      {2026, 4, "month", {1}, {}, print::unknown_kind},
  };
  const Company doc = company();
  for (const Case& c : cases) {
    const auto made = print::pages(doc, c.year, c.month, c.kind, c.stores, c.person);
    ASSERT_FALSE(made.has_value()) << c.kind;
    EXPECT_EQ(made.error(), c.expected) << c.kind;
  }
}

}  // namespace company_records_print_test
