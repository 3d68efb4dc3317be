/*
 * Builds monthly shift plans in memory, turns them into an xlsx file through
 * output::excel::build_with, and checks the result by parsing the bytes. The bytes pass through
 * unzip, then elements cuts the XML into tags, and Sheet joins each cell to its shared string and
 * style so that a test can ask for a reference such as B4. The input helpers make duties and
 * patterns, and build ties both halves together. Tests of failures, escapes and leftover files
 * call build_with directly, some with TMPDIR redirected, which changes the environment of the
 * whole process while the override lives.
 */
#include "output/excel.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <xlsxwriter.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_support/plan_fixture.hpp"
#include "test_support/temp_dir.hpp"

namespace output_excel_test {

using db::Assignment;
using db::conditions::Pattern;

// ---- Reading the workbook back ------------------------------------------------------------

std::uint32_t le(std::string_view bytes, std::size_t at, int width) {
  // ZIP stores its numbers with the lowest byte first, so the loop starts at the last byte and
  // shifts each earlier one in below it: the bytes 34 12 (hex) with width 2 give 0x1234. Reading
  // past the end throws through at(). A width above 4 would push the top bytes out of the 32-bit
  // value.
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

// The members of a ZIP archive by name, found through its central directory and inflated.
std::map<std::string, std::string> unzip(std::string_view zip) {
  std::map<std::string, std::string> files;
  // The end record sits after all the members, so the search runs backwards to avoid a chance
  // match in packed data. Without the record the map comes back empty.
  const std::size_t eocd = zip.rfind(std::string_view("PK\x05\x06", 4));
  if (eocd == std::string_view::npos) return files;
  const std::uint32_t entries = le(zip, eocd + 10, 2);
  // The end record gives the offset of the central directory, and from here on `at` points at the
  // fixed part of the current directory entry.
  std::size_t at = le(zip, eocd + 16, 4);
  for (std::uint32_t n = 0; n < entries; ++n) {
    const std::uint32_t method = le(zip, at + 10, 2);
    // The sizes come from the directory because a local header may hold zeros when a member was
    // streamed and its sizes written after the data.
    const std::uint32_t packed = le(zip, at + 20, 4);
    const std::uint32_t size = le(zip, at + 24, 4);
    const std::uint32_t name_len = le(zip, at + 28, 2);
    const std::uint32_t extra_len = le(zip, at + 30, 2);
    const std::uint32_t comment_len = le(zip, at + 32, 2);
    const std::uint32_t local = le(zip, at + 42, 4);
    const std::string name(zip.substr(at + 46, name_len));
    // An entry is 46 fixed bytes and three variable fields, and all three lengths are needed to
    // land on the next entry. Everything wanted from this one must be read before this step.
    at += 46 + name_len + extra_len + comment_len;

    // The local header is 30 bytes plus its own name and extra field. Its extra field can differ
    // in length from the directory's, so both lengths are read again here.
    const std::size_t data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
    const std::string_view raw = zip.substr(data, packed);
    // Method 0 means the member is stored as it is; any other is handed to inflate.
    if (method == 0) {
      files[name] = std::string(raw);
      continue;
    }
    // The buffer has the full unpacked size from the start, which lets a single inflate call with
    // Z_FINISH do the whole job.
    std::string out(size, '\0');
    // Zeroing the struct leaves the allocator hooks null, which makes zlib use its default ones.
    z_stream stream{};
    // Negative window bits select a raw deflate stream, since ZIP members carry no zlib header or
    // checksum trailer.
    inflateInit2(&stream, -MAX_WBITS);
    // The cast only satisfies zlib's non-const pointer type; inflate reads this buffer and doesn't
    // write to it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    files[name] = std::move(out);
  }
  return files;
}

// One element of an XML text: the attributes of its start tag and what it holds.
struct Element {
  // Keeps the space that follows the tag name, which attr relies on to find the first attribute.
  std::string attrs;
  std::string inner;

  // Gives the value as written in the file, with entities still escaped, or nullopt if the
  // attribute is absent.
  std::optional<std::string> attr(std::string_view name) const {
    // The leading space and the trailing equals sign force a whole-name match, so asking for "r"
    // can't hit the end of a longer name such as "attr".
    const std::string key = " " + std::string(name) + "=\"";
    const std::size_t at = attrs.find(key);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t from = at + key.size();
    return attrs.substr(from, attrs.find('"', from) - from);
  }
};

// Every `name` element of the text, in order; the writer never nests an element in its own kind.
std::vector<Element> elements(std::string_view xml, std::string_view name) {
  // The text is searched as plain characters, not parsed as a tree, so elements are found at every
  // depth. Callers narrow the scope by passing the `inner` of an outer element.
  std::vector<Element> found;
  const std::string open = "<" + std::string(name);
  const std::string close = "</" + std::string(name) + ">";
  for (std::size_t at = xml.find(open); at != std::string_view::npos; at = xml.find(open, at + 1)) {
    const char next = xml.at(at + open.size());
    if (next != ' ' && next != '>' && next != '/') continue;  // <fonts> is not a <font>
    const std::size_t tag_end = xml.find('>', at);
    // A self-closing tag has no end tag to look for, so its `inner` stays empty and the slash is
    // kept out of its attributes.
    const bool empty = xml.at(tag_end - 1) == '/';
    Element e;
    e.attrs = std::string(xml.substr(at + open.size(), tag_end - at - open.size() - (empty ? 1 : 0)));
    if (!empty) {
      const std::size_t end = xml.find(close, tag_end);
      e.inner = std::string(xml.substr(tag_end + 1, end - tag_end - 1));
    }
    found.push_back(std::move(e));
  }
  return found;
}

std::string unescape(std::string text) {
  // The ampersand has to come last. The text &amp;lt; stands for the literal &lt;, and replacing
  // &amp; first would make it turn into < on the next round.
  for (const auto& [from, to] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    // Each replacement is one byte long, so going on at `at + 1` steps over it and a fresh & isn't
    // read as the start of another entity.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
      text.replace(at, std::strlen(from), to);
    }
  }
  return text;
}

// What one cell shows and how it is dressed.
struct Cell {
  std::string text;                   // a text cell's text
  std::optional<std::string> number;  // a number cell's value as written
  bool bold = false;
  std::string font_size;
  std::string fill;  // "" for none, else the solid fill as RRGGBB
  bool centred = false;
  bool thin_border = false;
  bool number_format = false;  // anything other than General
};

// A read-only view of the first worksheet. The constructor does the splitting once, and cell()
// follows the indexes between the parts on demand.
class Sheet {
 public:
  explicit Sheet(const std::string& bytes) {
    files_ = unzip(bytes);
    // The reference stays valid while later lookups with [] add missing names, because inserting
    // into a std::map doesn't move its elements.
    const auto& sheet = files_["xl/worksheets/sheet1.xml"];
    for (const auto& si : elements(files_["xl/sharedStrings.xml"], "si")) {
      const auto t = elements(si.inner, "t");
      // Cells name a shared string by its position, so an entry without text still takes a place;
      // skipping it would shift every later string.
      strings_.push_back(t.empty() ? "" : unescape(t.front().inner));
    }
    // Each cell is filed under its reference, the `r` attribute, such as "AF4".
    for (const auto& c : elements(sheet, "c")) cells_[*c.attr("r")] = c;
    const auto& styles = files_["xl/styles.xml"];
    fonts_ = elements(styles, "font");
    fills_ = elements(styles, "fill");
    borders_ = elements(styles, "border");
    // The stylesheet has a second list of xf elements for named styles. A cell's `s` attribute
    // counts within cellXfs alone, so the search is limited to that block. Input that isn't a
    // workbook throws here at at(0).
    xfs_ = elements(elements(styles, "cellXfs").at(0).inner, "xf");
  }

  bool has(const std::string& ref) const { return cells_.contains(ref); }

  // Goes from the cell to its xf by the `s` index, and from there to font, fill and border by the
  // ids in the xf. An index outside its list throws, while a missing cell is reported as a test
  // failure and returned with default values.
  Cell cell(const std::string& ref) const {
    Cell out;
    const auto found = cells_.find(ref);
    if (found == cells_.end()) {
      ADD_FAILURE() << "no cell " << ref;
      return out;
    }
    const Element& c = found->second;
    const auto values = elements(c.inner, "v");
    // Type "s" means that the value is an index into the shared strings, not the text itself. A
    // cell that has only formatting has no value and leaves both text and number unset.
    if (c.attr("t") == "s") {
      out.text = strings_.at(std::stoul(values.at(0).inner));
    } else if (!values.empty()) {
      out.number = values.at(0).inner;
    }
    // A cell without a style attribute uses style 0.
    const Element& xf = xfs_.at(std::stoul(c.attr("s").value_or("0")));
    const Element& font = fonts_.at(std::stoul(*xf.attr("fontId")));
    out.bold = font.inner.find("<b/>") != std::string::npos;
    out.font_size = *elements(font.inner, "sz").at(0).attr("val");
    const Element& fill = fills_.at(std::stoul(*xf.attr("fillId")));
    const auto pattern = elements(fill.inner, "patternFill");
    if (!pattern.empty() && pattern[0].attr("patternType") == "solid") {
      // The colour is written as ARGB, so the first two digits, the alpha, are dropped: FFF1F5F9
      // becomes F1F5F9.
      out.fill = elements(fill.inner, "fgColor").at(0).attr("rgb")->substr(2);
    }
    const Element& border = borders_.at(std::stoul(*xf.attr("borderId")));
    // Starts true and is cleared by the first side that is absent, has no style or has another
    // style, so a partly framed cell doesn't count as framed.
    out.thin_border = true;
    for (const char* side : {"left", "right", "top", "bottom"}) {
      const auto e = elements(border.inner, side);
      out.thin_border = out.thin_border && !e.empty() && e[0].attr("style") == "thin";
    }
    const auto align = elements(xf.inner, "alignment");
    out.centred = !align.empty() && align[0].attr("horizontal") == "center";
    // Format id 0 is General. An xf with no such attribute would also count as formatted, since an
    // empty optional differs from "0".
    out.number_format = xf.attr("numFmtId") != "0";
    return out;
  }

  // The width the file records for a column (1-based, as the file counts).
  std::optional<std::string> width(int column) const {
    // One col element may cover a run of columns from `min` to `max`, so the column is tested
    // against the range. An empty result means that no width was recorded for it.
    for (const auto& col : elements(sheet_xml(), "col")) {
      if (std::stoi(*col.attr("min")) <= column && column <= std::stoi(*col.attr("max"))) return col.attr("width");
    }
    return std::nullopt;
  }

  std::string sheet_name() const { return *elements(files_.at("xl/workbook.xml"), "sheet").at(0).attr("name"); }
  Element pane() const { return elements(sheet_xml(), "pane").at(0); }
  std::vector<Element> rows() const { return elements(sheet_xml(), "row"); }
  const std::string& sheet_xml() const { return files_.at("xl/worksheets/sheet1.xml"); }
  std::size_t sheet_count() const { return elements(files_.at("xl/workbook.xml"), "sheet").size(); }

 private:
  std::map<std::string, std::string> files_;
  std::vector<std::string> strings_;
  // Keyed by cell reference, and holds only cells that are present in the file, which is what
  // has() reports.
  std::map<std::string, Element> cells_;
  std::vector<Element> fonts_, fills_, borders_, xfs_;
};

// ---- Inputs -------------------------------------------------------------------------------

Assignment pattern_entry(std::int64_t staff, std::string date, std::optional<std::int64_t> pattern) {
  return {.staff_id = staff,
          .date = std::move(date),
          .kind = "pattern",
          .pattern_id = pattern,
          .from_min = {},
          .to_min = {},
          .break_min = {},
          .over_must_rest = false};
}

// Times are minutes from the start of the date and may pass 1440 for a duty that ends the next
// day: 1740 is 5:00 the following morning. Leaving out `to` makes a duty without an end.
Assignment custom_entry(std::int64_t staff, std::string date, std::optional<std::int64_t> from,
                        std::optional<std::int64_t> to, std::optional<std::int64_t> pause = {}) {
  return {.staff_id = staff,
          .date = std::move(date),
          .kind = "custom",
          .pattern_id = {},
          .from_min = from,
          .to_min = to,
          .break_min = pause,
          .over_must_rest = false};
}

Assignment kind_entry(std::int64_t staff, std::string date, std::string kind) {
  return {.staff_id = staff,
          .date = std::move(date),
          .kind = std::move(kind),
          .pattern_id = {},
          .from_min = {},
          .to_min = {},
          .break_min = {},
          .over_must_rest = false};
}

Pattern pattern(std::int64_t id, std::string name, std::int64_t start, std::int64_t end, std::int64_t pause = 0) {
  return {.id = id, .name = std::move(name), .start_min = start, .end_min = end, .break_min = pause, .sort_order = 0};
}

// A failed build is reported with its error, and the empty bytes then make the Sheet constructor
// throw, so the test ends there instead of checking an empty sheet.
Sheet build(const db::plan::PlanInput& plan, const std::vector<Assignment>& entries, std::string_view store = "") {
  auto bytes = output::excel::build_with(plan, entries, store);
  EXPECT_TRUE(bytes.has_value()) << bytes.error();
  return Sheet(bytes.value_or(""));
}

// Points the system's temporary folder elsewhere for one test.
class TmpdirOverride {
 public:
  // The old value is copied into a string because setenv may invalidate the pointer that getenv
  // returned.
  explicit TmpdirOverride(const std::string& folder) {
    if (const char* old = ::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  // A copy would restore the variable a second time, possibly while the first object is still
  // meant to be in force.
  TmpdirOverride(const TmpdirOverride&) = delete;
  TmpdirOverride& operator=(const TmpdirOverride&) = delete;
  ~TmpdirOverride() {
    // A variable that was unset before must be unset again; setting it to an empty text would be a
    // different state.
    if (old_)
      ::setenv("TMPDIR", old_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

// ---- The sheet's frame --------------------------------------------------------------------

TEST(ExcelWorkbook, OneSheetNamedForTheMonthWithTheTitle) {
  struct Case {
    std::string store;
    std::string title;
  };
  const std::vector<Case> cases = {
      {.store = "本店", .title = "2026年9月　シフト表（本店）"},
      {.store = "", .title = "2026年9月　シフト表"},
  };
  auto plan = test_support::open_month(2026, 9);
  test_support::add_free_staff(plan, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.store);
    const Sheet sheet = build(plan, {}, c.store);
    EXPECT_EQ(sheet.sheet_count(), 1u);
    EXPECT_EQ(sheet.sheet_name(), "2026年9月");
    const Cell title = sheet.cell("A1");
    EXPECT_EQ(title.text, c.title);
    EXPECT_TRUE(title.bold);
    EXPECT_EQ(title.font_size, "14");
    EXPECT_EQ(title.fill, "");
    EXPECT_FALSE(title.thin_border);
    // Row 2 stays empty: the first row after the title is the header row.
    const auto rows = sheet.rows();
    // Stops the test before rows[1] is read out of bounds.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[1].attr("r"), "3");
  }
}

TEST(ExcelWorkbook, HeaderRowNamesTheDaysAndColoursTheWeekend) {
  // September 2026 has 30 days and begins on a Tuesday: the 5th is a Saturday, the 6th a Sunday.
  auto plan = test_support::open_month(2026, 9);
  test_support::add_free_staff(plan, 1);
  const Sheet sheet = build(plan, {});

  struct Case {
    std::string ref;
    std::string text;
    std::string fill;
  };
  // Column A holds the names, so day d is in the column d places after it: the 5th is F and the
  // 30th is AE.
  const std::vector<Case> cases = {
      {.ref = "A3", .text = "名前", .fill = "F1F5F9"},
      {.ref = "B3", .text = "1(火)", .fill = "F1F5F9"},
      {.ref = "F3", .text = "5(土)", .fill = "DBEAFE"},
      {.ref = "G3", .text = "6(日)", .fill = "FEE2E2"},
      {.ref = "H3", .text = "7(月)", .fill = "F1F5F9"},
      {.ref = "AE3", .text = "30(水)", .fill = "F1F5F9"},
      // The totals of a 30-day month sit in columns 31 and 32.
      {.ref = "AF3", .text = "日数", .fill = "F1F5F9"},
      {.ref = "AG3", .text = "時間", .fill = "F1F5F9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    const Cell cell = sheet.cell(c.ref);
    EXPECT_EQ(cell.text, c.text);
    EXPECT_EQ(cell.fill, c.fill);
    EXPECT_TRUE(cell.bold);
    EXPECT_TRUE(cell.centred);
    EXPECT_TRUE(cell.thin_border);
    EXPECT_EQ(cell.font_size, "11");  // the writer's default
  }
  // Nothing is written to the right of the two totals.
  EXPECT_FALSE(sheet.has("AH3"));
}

TEST(ExcelWorkbook, FreezesTheTitleHeaderAndNameColumn) {
  auto plan = test_support::open_month(2026, 9);
  const Sheet sheet = build(plan, {});
  const Element pane = sheet.pane();
  EXPECT_EQ(pane.attr("state"), "frozen");
  EXPECT_EQ(pane.attr("ySplit"), "3");
  EXPECT_EQ(pane.attr("xSplit"), "1");
  // Three frozen rows and one frozen column make B4, the first day of the first staff row, the
  // first cell that scrolls.
  EXPECT_EQ(pane.attr("topLeftCell"), "B4");
}

// ---- Staff rows ---------------------------------------------------------------------------

TEST(ExcelWorkbook, EachDutyShowsItsTextOnItsFill) {
  auto plan = test_support::open_month(2026, 9);
  test_support::add_free_staff(plan, 1).staff.name = "佐藤";
  plan.patterns = {pattern(7, "早番", 540, 1080, 60), pattern(-1, "夜", 1200, 1500)};
  // Days are indexed from 0, so this closes the 10th, whose cell is K4.
  plan.days[9].open = false;
  // One duty of each sort on its own day, so that each cell of row 4 tests one case. The 9th is
  // left without an entry on purpose.
  const std::vector<Assignment> entries = {
      custom_entry(1, "2026-09-01", 1320, 1740),
      pattern_entry(1, "2026-09-02", 7),
      pattern_entry(1, "2026-09-03", 99),      // the pattern was deleted since
      custom_entry(1, "2026-09-04", 600, {}),  // no end time
      kind_entry(1, "2026-09-05", "rest"),
      kind_entry(1, "2026-09-06", "holiday"),  // a kind this program never writes
      pattern_entry(1, "2026-09-07", {}),      // no pattern id at all
      pattern_entry(1, "2026-09-08", -1),
      pattern_entry(1, "2026-09-10", 7),  // on a closed day
      // Another member's entry on a day of ours must not be taken for ours.
      pattern_entry(2, "2026-09-11", 7),
  };
  const Sheet sheet = build(plan, entries);

  EXPECT_EQ(sheet.cell("A4").text, "佐藤さん");
  EXPECT_TRUE(sheet.cell("A4").bold);
  EXPECT_TRUE(sheet.cell("A4").thin_border);
  EXPECT_FALSE(sheet.cell("A4").centred);
  EXPECT_EQ(sheet.cell("A4").fill, "");

  struct Case {
    std::string ref;
    std::string text;
    std::string fill;
  };
  // The expected texts follow the entries day by day. 1740 minutes is 29:00, shown as 5:00 of the
  // next day, and the closed 10th shows the dash even though it has an entry with a known pattern.
  const std::vector<Case> cases = {
      {.ref = "B4", .text = "22:00〜翌5:00", .fill = "FFE4E6"},
      {.ref = "C4", .text = "早番", .fill = "E0E7FF"},  // id 7: palette place 1
      {.ref = "D4", .text = "？", .fill = "E2E8F0"},
      {.ref = "E4", .text = "★", .fill = "FFE4E6"},
      {.ref = "F4", .text = "休", .fill = "F1F5F9"},
      {.ref = "G4", .text = "休", .fill = "F1F5F9"},
      {.ref = "H4", .text = "？", .fill = "E2E8F0"},
      {.ref = "I4", .text = "夜", .fill = "E0F2FE"},  // id -1: palette place 5
      {.ref = "J4", .text = "休", .fill = "F1F5F9"},  // no entry
      {.ref = "K4", .text = "-", .fill = "E2E8F0"},   // closed
      {.ref = "L4", .text = "休", .fill = "F1F5F9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    const Cell cell = sheet.cell(c.ref);
    EXPECT_EQ(cell.text, c.text);
    EXPECT_EQ(cell.fill, c.fill);
    EXPECT_FALSE(cell.bold);
    EXPECT_TRUE(cell.centred);
    EXPECT_TRUE(cell.thin_border);
  }

  // Days: the custom duties, the found and missing patterns; not the closed day. Hours: 7 of the
  // night duty, 8 of 早番, 5 of 夜; nothing for the missing pattern or the duty without an end.
  const Cell days = sheet.cell("AF4");
  // In minutes the sum is 420 + (540 - 60) + 300 = 1200, which is exactly 20 hours. The six days
  // include the two missing patterns and the duty without an end, which add a day but no time.
  const Cell hours = sheet.cell("AG4");
  // Compares `number`, which is set only for numeric cells, so this also proves that the totals
  // are stored as numbers, unlike the footer's counts.
  EXPECT_EQ(days.number, "6");
  EXPECT_EQ(hours.number, "20");
  for (const Cell& total : {days, hours}) {
    EXPECT_TRUE(total.centred);
    EXPECT_TRUE(total.thin_border);
    EXPECT_FALSE(total.bold);
    EXPECT_EQ(total.fill, "");
    EXPECT_FALSE(total.number_format);
  }
}

TEST(ExcelWorkbook, HoursAreRoundedToWholeHoursOnlyOnceSummed) {
  struct Case {
    std::string what;
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;  // custom from, to
    std::optional<std::int64_t> pause;
    std::string hours;
  };
  // 450 minutes is 7.5 hours and gives 8, while 149 is about 2.48 and gives 2. Two duties of 90
  // minutes make 180, or 3 hours; rounding each one first would give 2 + 2 = 4. The last two cases
  // would be negative and count as 0.
  const std::vector<Case> cases = {
      {.what = "a half rounds away from zero", .spans = {{0, 450}}, .pause = {}, .hours = "8"},
      {.what = "below a half rounds down", .spans = {{0, 149}}, .pause = {}, .hours = "2"},
      {.what = "halves add up before rounding", .spans = {{0, 90}, {0, 90}}, .pause = {}, .hours = "3"},
      {.what = "the break comes off", .spans = {{540, 1080}}, .pause = 60, .hours = "8"},
      {.what = "an end before the start is no time", .spans = {{600, 500}}, .pause = {}, .hours = "0"},
      {.what = "a break longer than the duty is no time", .spans = {{600, 660}}, .pause = 120, .hours = "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto plan = test_support::open_month(2026, 2);
    test_support::add_free_staff(plan, 1);
    std::vector<Assignment> entries;
    for (std::size_t i = 0; i < c.spans.size(); ++i) {
      // Each span goes on its own day, the first on the 1st, because the days total is compared
      // with the number of spans.
      entries.push_back(custom_entry(1, plan.days[i].date, c.spans[i].first, c.spans[i].second, c.pause));
    }
    const Sheet sheet = build(plan, entries);
    // February 2026 has 28 days: totals in columns 29 and 30.
    EXPECT_EQ(sheet.cell("AD4").number, std::to_string(c.spans.size()));
    // A duty that counts as no time still counts as a day, as the two zero-hour cases show
    // together with the check above.
    EXPECT_EQ(sheet.cell("AE4").number, c.hours);
  }
}

TEST(ExcelWorkbook, StaffRowsFollowThePlanningInputsOrder) {
  auto plan = test_support::open_month(2026, 9);
  // Member 5 is added before member 2, so sorting by id would swap the rows and fail the test.
  test_support::add_free_staff(plan, 5);
  test_support::add_free_staff(plan, 2);
  const Sheet sheet = build(plan, {pattern_entry(2, "2026-09-01", 1)});
  EXPECT_EQ(sheet.cell("A4").text, "人5さん");
  EXPECT_EQ(sheet.cell("A5").text, "人2さん");
  EXPECT_EQ(sheet.cell("B4").text, "休");
  // The plan has no pattern 1, so the question mark shows that member 2's entry went to member 2's
  // row.
  EXPECT_EQ(sheet.cell("B5").text, "？");
}

TEST(ExcelWorkbook, ControlCharactersInNamesAreWrittenAsTheirEscapes) {
  // A store from before names were refused with them; XML 1.0 cannot hold them even as
  // references, so the writer spells them the way the spreadsheet programs read back.
  auto plan = test_support::open_month(2026, 9);
  test_support::add_free_staff(plan, 1);
  plan.staff[0].staff.name = "山\x1F田";
  auto bytes = output::excel::build_with(plan, {}, "本\v店");
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  auto files = unzip(*bytes);
  // The strings are read raw, not through Sheet, because the escapes themselves are what is
  // checked.
  const std::string& strings = files["xl/sharedStrings.xml"];
  EXPECT_NE(strings.find("本_x000B_店"), std::string::npos) << strings;
  EXPECT_NE(strings.find("山_x001F_田"), std::string::npos) << strings;
  for (const auto& [name, xml] : files) {
    for (const char c : xml) {
      // Plain char may be signed, and then the bytes of Japanese text would be negative and fail
      // the comparison with 0x20.
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_TRUE(byte >= 0x20 || c == '\n' || c == '\t' || c == '\r') << name << " byte " << int(byte);
    }
  }
}

// ---- Footer rows --------------------------------------------------------------------------

TEST(ExcelWorkbook, FooterCountsTheRowsDutiesAndTheNeed) {
  auto plan = test_support::open_month(2026, 9);
  test_support::add_free_staff(plan, 1);
  plan.patterns = {pattern(1, "早番", 540, 1080)};
  plan.days[2].open = false;
  // The needs count days from 0 and are split by role. The two for the 1st add up to 2 + 1 = 3 in
  // B6, and the 4 for the closed 3rd must not appear.
  plan.needs = {{.day = 0, .role_id = 1, .pattern_id = 1, .count = 2},
                {.day = 0, .role_id = 2, .pattern_id = 1, .count = 1},
                {.day = 2, .role_id = 1, .pattern_id = 1, .count = 4}};
  const std::vector<Assignment> entries = {
      pattern_entry(1, "2026-09-01", 1), custom_entry(1, "2026-09-02", 600, 900),
      // Not in the planning input (on leave or retired since): no row shows it, so it counts
      // nowhere, as on the screen and the printed page.
      pattern_entry(9, "2026-09-01", 1), custom_entry(9, "2026-09-02", 600, 900),
      pattern_entry(1, "2026-09-03", 1),  // closed day
  };
  const Sheet sheet = build(plan, entries);

  struct Case {
    std::string ref;
    std::string text;
  };
  // Row 5 counts people and row 6 the need. B5 is 1 and not 2 because member 9 has no row, and C5
  // shows that a custom duty counts like a pattern.
  const std::vector<Case> cases = {
      {.ref = "B5", .text = "1"}, {.ref = "C5", .text = "1"}, {.ref = "D5", .text = "-"}, {.ref = "E5", .text = "0"},
      {.ref = "B6", .text = "3"}, {.ref = "C6", .text = "0"}, {.ref = "D6", .text = "-"}, {.ref = "E6", .text = "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    const Cell cell = sheet.cell(c.ref);
    EXPECT_EQ(cell.text, c.text);
    // Footer counts are written as text, which lets the dash of a closed day share the row and
    // format.
    EXPECT_FALSE(cell.number.has_value());
    EXPECT_TRUE(cell.centred);
    EXPECT_TRUE(cell.thin_border);
    EXPECT_FALSE(cell.bold);
    EXPECT_EQ(cell.fill, "");
  }
  for (const std::string label_ref : {"A5", "A6"}) {
    const Cell label = sheet.cell(label_ref);
    EXPECT_TRUE(label.bold);
    EXPECT_TRUE(label.centred);
    EXPECT_EQ(label.fill, "F1F5F9");
  }
  EXPECT_EQ(sheet.cell("A5").text, "出る人数");
  EXPECT_EQ(sheet.cell("A6").text, "必要な人数");
  // The footer has no totals.
  for (const char* ref : {"AF5", "AG5", "AF6", "AG6"}) EXPECT_FALSE(sheet.has(ref)) << ref;
  // The second footer row is the last row of the sheet.
  EXPECT_FALSE(sheet.has("A7"));
}

TEST(ExcelWorkbook, WithoutStaffTheFooterFollowsTheHeader) {
  auto plan = test_support::open_month(2026, 9);
  const Sheet sheet = build(plan, {pattern_entry(3, "2026-09-01", 1)});
  EXPECT_EQ(sheet.cell("A4").text, "出る人数");
  // The entry belongs to a member who isn't in the plan, so the count stays 0.
  EXPECT_EQ(sheet.cell("B4").text, "0");
  EXPECT_EQ(sheet.cell("A5").text, "必要な人数");
  // The name column still gets a width without any names, and a wider one than the 12 that short
  // names get.
  EXPECT_EQ(sheet.width(1), "19.28515625");  // 18.6 as the writer records it
}

// ---- Column widths ------------------------------------------------------------------------

TEST(ExcelWorkbook, ColumnsAreWideEnoughForNamesAndDuties) {
  // The file records a width w as the writer pads it: floor((round(w * 7) + 5) / 7 * 256) / 256,
  // so 14.2 reads 14.85546875 and 6 reads 6.7109375.
  struct Case {
    std::string what;
    std::vector<std::string> names;
    std::vector<std::string> patterns;
    bool custom = false;
    std::string name_width;
    std::string day_width;
  };
  // The longest name or pattern sets the width. Two characters giving 5.9 and six giving 14.7
  // differ by 2.2 for each character. The custom minimum of 13 is a floor and not an addition, so
  // 14.7 stays as it is while 5.9 is raised.
  const std::vector<Case> cases = {
      {.what = "four characters give 14.2, two-character patterns 5.9",
       .names = {"佐藤", "渡辺花子"},
       .patterns = {"早番", "遅番", "通し"},
       .custom = false,
       .name_width = "14.85546875",
       .day_width = "6.5703125"},
      {.what = "twelve characters hit the ceiling of 28",
       .names = {"あいうえおかきくけこさし"},
       .patterns = {},
       .custom = false,
       .name_width = "28.7109375",
       .day_width = "6.5703125"},  // no patterns: 5.9
      {.what = "short names keep 12, an empty pattern name keeps 5.5",
       .names = {"a"},
       .patterns = {""},
       .custom = false,
       .name_width = "12.7109375",
       .day_width = "6.28515625"},
      {.what = "a six-character pattern gives 14.7, with or without custom duties",
       .names = {"佐藤"},
       .patterns = {"早番", "ロングシフト"},
       .custom = true,
       .name_width = "12.7109375",
       .day_width = "15.42578125"},
      {.what = "a custom duty raises narrow days to 13",
       .names = {"佐藤"},
       .patterns = {"早番"},
       .custom = true,
       .name_width = "12.7109375",
       .day_width = "13.7109375"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto plan = test_support::open_month(2026, 9);
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      test_support::add_free_staff(plan, static_cast<std::int64_t>(i) + 1).staff.name = c.names[i];
    }
    for (std::size_t i = 0; i < c.patterns.size(); ++i) {
      plan.patterns.push_back(pattern(static_cast<std::int64_t>(i) + 1, c.patterns[i], 540, 1080));
    }
    std::vector<Assignment> entries;
    // Anyone's custom duty widens the days, even one of a member the sheet does not show.
    if (c.custom) entries.push_back(custom_entry(99, "2026-09-30", 600, 700));
    const Sheet sheet = build(plan, entries);
    EXPECT_EQ(sheet.width(1), c.name_width);
    // Columns are counted from 1 here: 2 is the 1st of the month, 31 is the 30th, and 32 and 33
    // are the totals. Checking both ends shows that the days share one width, though the custom
    // duty is on the 30th alone.
    EXPECT_EQ(sheet.width(2), c.day_width);
    EXPECT_EQ(sheet.width(31), c.day_width);
    EXPECT_EQ(sheet.width(32), "6.7109375");
    EXPECT_EQ(sheet.width(33), "6.7109375");
    EXPECT_EQ(sheet.width(34), std::nullopt);
  }
}

// ---- Failures and the temporary file ------------------------------------------------------

TEST(ExcelWorkbook, WriterRefusalsComeBackInItsOwnWords) {
  struct Case {
    std::string what;
    std::size_t days;
    std::size_t name_length;
    lxw_error error;
  };
  // A cell holds at most 32767 characters, so 40000 is refused. A sheet has 16384 columns: the
  // name and 16383 days fill them exactly, and the first total is the one that falls outside.
  const std::vector<Case> cases = {
      {.what = "a name longer than a cell holds",
       .days = 30,
       .name_length = 40000,
       .error = LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED},
      {.what = "totals beyond the last column",
       .days = 16383,
       .name_length = 2,
       .error = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempDir tmp;
    // Must be in place before build_with runs. Being declared after `tmp`, it is destroyed first,
    // so TMPDIR no longer points at the folder when `tmp` goes.
    TmpdirOverride redirect(tmp.path().string());
    auto plan = test_support::open_month(2026, 9);
    // The added days are copies of the last one; only their number matters for running out of
    // columns.
    plan.days.resize(c.days, plan.days.back());
    test_support::add_free_staff(plan, 1).staff.name = std::string(c.name_length, 'x');
    const auto bytes = output::excel::build_with(plan, {}, "");
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error(), lxw_strerror(c.error));
    // The folder has to be empty after a refusal too, not only after a successful build.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  }
}

TEST(ExcelWorkbook, LeavesNoTemporaryFileBehind) {
  test_support::TempDir tmp;
  TmpdirOverride redirect(tmp.path().string());
  auto plan = test_support::open_month(2026, 9);
  test_support::add_free_staff(plan, 1);
  const auto bytes = output::excel::build_with(plan, {}, "本店");
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  // A ZIP archive, and so an xlsx file, begins with these two letters.
  EXPECT_EQ(bytes->substr(0, 2), "PK");
  // An empty folder means something only if the file is really made under TMPDIR; the next test
  // shows that the variable matters, since a bad value makes the build fail.
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST(ExcelWorkbook, NoPlaceToSaveGivesTheUsersSentence) {
  test_support::TempDir tmp;
  // The subfolder is never created, so no file can be opened in it.
  TmpdirOverride redirect((tmp.path() / "missing").string());
  auto plan = test_support::open_month(2026, 9);
  const auto bytes = output::excel::build_with(plan, {}, "");
  ASSERT_FALSE(bytes.has_value());
  // A file that can't be saved gives this fixed sentence, whereas content the writer refuses gives
  // the library's own message.
  EXPECT_EQ(bytes.error(), "Excelを作れませんでした。もう一度お試しください。");
}

}  // namespace output_excel_test
