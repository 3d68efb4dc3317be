/*
 * Checks how jinjer::fill writes one store's duties for a month into a code page 932 CSV template,
 * with one cell per person and day. The tests build a template in UTF-8, turn it into bytes with
 * sjis and pass it to fill with the small document from company(). Output to be read goes through
 * filled, which decodes it and has cells split it into rows. In those rows the ID is column 0, the
 * name column 1 and day d column 1 + d. Refusals are compared by their exact message, and the last
 * test covers the two conversions alone.
 */
#include "company/records/jinjer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_support/company_fixture.hpp"
#include "test_support/duty_fixture.hpp"

namespace company_records_jinjer_test {

namespace jinjer = company::jinjer;
using company::Company;
using company::Duty;

// A header row for April 2025 whose date cells are made by `cell(day)`.
template <class Cell>
std::string april_header(Cell cell, std::string lead = "従業員ID,氏名") {
  // With the default lead's two columns, the thirty day cells make 32 columns, the width every
  // filled row is expected to reach.
  for (int day = 1; day <= 30; ++day) lead += "," + cell(day);
  return lead + "\r\n";
}

// Each cell carries the same weekday mark whatever its day, and the tests still expect this header
// to be found, so the mark must not be checked against the calendar.
std::string long_header() {
  return april_header([](int d) { return "2025年4月" + std::to_string(d) + "日(火)"; });
}

// A failed conversion is reported here but yields empty bytes, so the calling test runs on and may
// fail again further down.
std::string sjis(const std::string& utf8) {
  auto bytes = jinjer::encode_cp932(utf8);
  EXPECT_TRUE(bytes.has_value()) << utf8;
  return bytes.value_or("");
}

// Times are minutes from midnight of `date`: 540 is 9:00, 1440 is 24:00, and 1500 is 1:00 on the
// next day. `pause` is a length in minutes, while `pause_start` is a time of day like `from` and
// `to`.
Duty duty(std::int64_t id, std::int64_t person, std::int64_t store, std::string date, std::int64_t from, std::int64_t to,
          std::int64_t pause, std::int64_t pause_start) {
  return test_support::company_duty({.id = id,
                                     .person = person,
                                     .store = store,
                                     .date = std::move(date),
                                     .label = "日勤",
                                     .from = from,
                                     .to = to,
                                     .pause = pause,
                                     .pause_start = pause_start});
}

// Stores 1 and 2. Person 1 "髙橋" (jinjer "A01") belongs to store 1, person 2 (jinjer "B01")
// to store 2 only, person 3 (no jinjer id) to store 1 without duties.
Company company() {
  Company doc = test_support::small_company(3, 0);
  doc.stores.push_back({2, "駅前店", {}});
  doc.people[0].staff.name = "髙橋";
  doc.people[1].home_store_id = 2;
  doc.people[1].memberships = {{2, {}}};
  doc.planning_policy.people = {{.person_id = 1, .grade = "unspecified", .jinjer_id = "A01"},
                                {.person_id = 2, .grade = "unspecified", .jinjer_id = "B01"}};
  doc.duties = {duty(10, 1, 1, "2025-04-03", 540, 1080, 60, 720),  // 9:00-18:00, break 12:00-13:00
                duty(11, 1, 2, "2025-04-04", 600, 900, 0, 600),    // at the other store
                duty(12, 1, 1, "2025-04-05", 1320, 1440, 0, 1320),  // 22:00-24:00
                duty(13, 2, 2, "2025-04-03", 540, 1080, 60, 720)};
  doc.next_id = 20;
  return doc;
}

// Splits CSV text into rows and unquoted cells. Rows are cut at CR LF before quotes are looked at,
// so this reader suits only files whose quoted cells hold no line break.
std::vector<std::vector<std::string>> cells(const std::string& utf8) {
  std::vector<std::vector<std::string>> rows;
  std::size_t start = 0;
  while (start < utf8.size()) {
    const std::size_t end = utf8.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every row ends in CR LF";
    // Without this break, end + 2 would wrap around from npos to 1 and the loop would never
    // finish.
    if (end == std::string::npos) break;
    std::vector<std::string> row;
    std::string line = utf8.substr(start, end - start);
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') {
        // Inside quotes, a doubled quote stands for one literal quote, and the extra increment
        // skips its second half: "a""b" reads as a"b.
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          cell += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
      } else if (line[i] == ',' && !quoted) {
        // Only a comma outside quotes ends a cell. A filled day such as "9:00,18:00" therefore
        // stays one cell and the day columns keep their positions.
        row.push_back(cell);
        cell.clear();
      } else {
        cell += line[i];
      }
    }
    // No comma follows the last cell, so it is added here, even when empty: a row "A01," gives two
    // cells.
    row.push_back(cell);
    rows.push_back(row);
    start = end + 2;
  }
  return rows;
}

// The filled file, read back strictly as code page 932.
std::vector<std::vector<std::string>> filled(const Company& doc, const std::string& template_utf8) {
  auto bytes = jinjer::fill(doc, 2025, 4, 1, sjis(template_utf8));
  EXPECT_TRUE(bytes.has_value()) << bytes.error();
  // An EXPECT does not stop the function, so this return keeps the failed result from being
  // dereferenced below.
  if (!bytes) return {};
  auto text = jinjer::decode_cp932(*bytes);
  EXPECT_TRUE(text.has_value());
  return cells(text.value_or(""));
}

TEST(JinjerFill, FillsTheStoresPeopleAndLeavesEveryoneElseAlone) {
  const std::string header = long_header();
  // The 31 commas make the title row 32 cells wide already, so only the three short rows below the
  // header need padding.
  const std::string title = "ジンジャー勤怠 ①月次" + std::string(31, ',');
  const std::string tmpl = title + "\r\n" + header + "　A01 ,髙橋\r\n" + "B01,佐藤\r\n" + "Z99,\"他社, 誰か\"\r\n";
  const auto rows = filled(company(), tmpl);
  ASSERT_EQ(rows.size(), 5U);
  // Rows above the header and the header itself stay; the short rows are filled out to its width.
  EXPECT_EQ(rows[0][0], "ジンジャー勤怠 ①月次");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r].size(), 32U) << r;
  }
  const auto& a = rows[2];
  EXPECT_EQ(a[0], "　A01 ");  // the ID matched trimmed, and is written as it stood
  EXPECT_EQ(a[1], "髙橋");
  // A day with a break holds four times in one cell: start, end, break start, break end. Day 3 has
  // 540 to 1080 with 60 minutes from 720, hence 12:00 to 13:00.
  EXPECT_EQ(a[1 + 3], "9:00,18:00,12:00,13:00");
  EXPECT_EQ(a[1 + 4], "");  // works at the other store that day
  // Without a break only start and end are written, and an end at minute 1440 reads 24:00, not
  // 0:00.
  EXPECT_EQ(a[1 + 5], "22:00,24:00");
  // A day without a duty at any store is marked as off, unlike day 4, which stays empty because
  // there is work elsewhere.
  EXPECT_EQ(a[1 + 1], "休み");
  EXPECT_EQ(a[1 + 30], "休み");
  // Person 2 belongs to the other store only; the unknown ID is nobody's.
  std::vector<std::string> untouched(32);
  untouched[0] = "B01";
  untouched[1] = "佐藤";
  EXPECT_EQ(rows[3], untouched);
  // The comma inside the quoted name must survive the rewrite; if the quotes were lost, this row
  // would come back with one cell too many.
  EXPECT_EQ(rows[4][1], "他社, 誰か");
  EXPECT_EQ(rows[4][2], "");
}

TEST(JinjerFill, HeaderCellsNameTheirDayInSeveralForms) {
  struct Case {
    const char* what;
    std::string header;
    bool found;
  };
  // Replaces the heading of day `gap` with a remark column, leaving the other 29 dates in place.
  // One absent day is enough for the header not to be recognised.
  const auto with_missing = [](int gap) {
    return april_header([gap](int d) { return d == gap ? std::string("備考") : "2025年4月" + std::to_string(d) + "日"; });
  };
  const Case cases[] = {
      {"long dates", long_header(), true},
      {"month/day", april_header([](int d) { return "4/" + std::to_string(d); }), true},
      {"day alone", april_header([](int d) { return std::to_string(d); }), true},
      {"year/month/day", april_header([](int d) { return "2025/04/" + std::to_string(d); }), true},
      {"one date missing", with_missing(17), false},
      {"another month", april_header([](int d) { return "2025年5月" + std::to_string(d) + "日"; }), false},
      {"no ID column", april_header([](int d) { return std::to_string(d); }, "社員番号,氏名"), false},
  };
  for (const Case& c : cases) {
    // The A01 row is needed because person 1 works at store 1; a template with other rows but not
    // this worker is refused for another reason.
    const auto bytes = jinjer::fill(company(), 2025, 4, 1, sjis(c.header + "A01,髙橋\r\n"));
    if (c.found) {
      EXPECT_TRUE(bytes.has_value()) << c.what << ": " << bytes.error();
    } else {
      EXPECT_EQ(bytes.error(), jinjer::no_header) << c.what;
    }
  }
}

TEST(JinjerFill, AHeaderAloneGetsARowForEveryMemberAndWorker) {
  Company doc = company();
  // Person 2 works one day at store 1 too, without being a member there.
  doc.duties.push_back(duty(14, 2, 1, "2025-04-10", 600, 960, 0, 600));
  // The row under the header has only empty cells and counts as no row at all, so fill lists the
  // people itself. Person 3 is a member of store 1 but has neither a jinjer ID nor duties, and is
  // left out without a refusal: three rows, not four.
  const auto rows = filled(doc, long_header() + ",\r\n");
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[1][0], "A01");
  EXPECT_EQ(rows[1][1], "髙橋");
  EXPECT_EQ(rows[1][4], "9:00,18:00,12:00,13:00");
  EXPECT_EQ(rows[2][0], "B01");
  EXPECT_EQ(rows[2][4], "");  // at store 2 that day
  EXPECT_EQ(rows[2][11], "10:00,16:00");
  EXPECT_EQ(rows[2][5], "休み");
}

TEST(JinjerFill, RefusalsNameWhatToMend) {
  const std::string header = long_header();
  const std::string good = sjis(header + "A01\r\n");
  struct Case {
    const char* what;
    std::function<void(Company&)> change;
    std::string bytes;
    std::string expected;
  };
  // Makes a change that appends one duty to a fresh document. The duty is captured by value, since
  // the change runs later, in the loop.
  const auto add = [](Duty d) { return [d](Company& c) { c.duties.push_back(d); }; };
  const Case cases[] = {
      {"store not in the document", [](Company&) {}, good, std::string(jinjer::no_store)},
      {"not code page 932", [](Company&) {}, sjis(header) + "A01,\x81\r\n", std::string(jinjer::not_shift_jis)},
      {"quote left open", [](Company&) {}, sjis(header + "A01,\"open\r\n"), std::string(jinjer::unreadable_csv)},
      {"two duties a day", add(duty(20, 1, 1, "2025-04-03", 1200, 1300, 0, 1200)), good,
       "2025-04-03に同じ職員の勤務が複数あります。ジンジャーの1日1セルに表せません"},
      {"past midnight", add(duty(20, 1, 1, "2025-04-20", 1320, 1500, 0, 1320)), good,
       "2025-04-20の夜間勤務はジンジャーの時刻表記を確認してから出力してください"},
      {"break past midnight", add(duty(20, 1, 1, "2025-04-20", 1200, 1440, 30, 1420)), good,
       "2025-04-20の夜間勤務はジンジャーの時刻表記を確認してから出力してください"},
      {"jinjer id twice", [](Company& c) { c.planning_policy.people[1].jinjer_id = "A01"; }, good,
       std::string(jinjer::id_twice_in_document)},
      {"worker without id", add(duty(20, 3, 1, "2025-04-20", 600, 900, 0, 600)), good,
       std::string(jinjer::worker_without_id)},
      {"worker not in the template", [](Company&) {}, sjis(header + "B01\r\n"), std::string(jinjer::worker_missing)},
      {"id twice in the template", [](Company&) {}, sjis(header + "A01\r\n A01\r\n"),
       std::string(jinjer::id_twice_in_template)},
      {"rows without ids", [](Company&) {}, sjis(header + ",山田\r\n"), std::string(jinjer::rows_without_id)},
      {"a name jinjer cannot hold", [](Company& c) { c.people[0].staff.name = "髙橋😀"; }, sjis(header),
       std::string(jinjer::unusable_character)},
  };
  for (const Case& c : cases) {
    Company doc = company();
    c.change(doc);
    // The first case is picked out by its `what` text, so renaming it there would silently send
    // store 1 instead of the unknown store 9.
    const std::int64_t store = std::string(c.what) == "store not in the document" ? 9 : 1;
    const auto bytes = jinjer::fill(doc, 2025, 4, store, c.bytes);
    ASSERT_FALSE(bytes.has_value()) << c.what;
    EXPECT_EQ(bytes.error(), c.expected) << c.what;
  }
  EXPECT_EQ(jinjer::fill(company(), 2025, 13, 1, good).error(),
            "その年月は開けません。「前の月」「次の月」で移動してください。");
}

TEST(JinjerFill, AtMostFiveThousandRowsFollowTheHeader) {
  // The limit is tested on both sides. A01 plus X1 to X4999 makes exactly 5000 rows, the header
  // not counted; one more is refused. The X IDs belong to nobody in the document and are no
  // obstacle.
  for (const std::size_t count : {std::size_t{5000}, std::size_t{5001}}) {
    std::string tmpl = long_header() + "A01\r\n";
    for (std::size_t i = 1; i < count; ++i) tmpl += "X" + std::to_string(i) + "\r\n";
    const auto bytes = jinjer::fill(company(), 2025, 4, 1, sjis(tmpl));
    if (count == 5000) {
      EXPECT_TRUE(bytes.has_value()) << bytes.error();
    } else {
      EXPECT_EQ(bytes.error(), jinjer::too_many_rows);
    }
  }
}

TEST(JinjerCp932, ConvertsStrictlyBothWays) {
  // The characters glibc's plain Shift_JIS refuses, and the backslash kept as itself.
  const auto bytes = jinjer::encode_cp932("髙橋①\\");
  ASSERT_TRUE(bytes.has_value());
  // Three characters of two bytes each, then the backslash as a single byte.
  EXPECT_EQ(*bytes, "\xFB\xFC\x8B\xB4\x87\x40\\");
  EXPECT_EQ(jinjer::decode_cp932(*bytes).value(), "髙橋①\\");
  EXPECT_FALSE(jinjer::encode_cp932("😀").has_value());
  EXPECT_FALSE(jinjer::decode_cp932("\x82").has_value());  // a lead byte without its trail
}

}  // namespace company_records_jinjer_test
