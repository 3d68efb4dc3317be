/*
 * Lays out SVG pages by appending rectangles and text at computed positions to one growing string.
 * `pages` checks the request and passes a single Book either to `person` or, once the planner has
 * answered, to `store_half` for days 1 to 15 and again for the rest, so page numbers run on across
 * both halves. Both layouts keep a y cursor: before a block is drawn its height is tested against
 * kBottom, and one that does not fit closes the page and opens another with its headings redrawn.
 * Each `begin` needs its `end` before the next `begin` or `take`, because only `end` numbers and
 * stores the page.
 */
#include "company/records/print.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "company/model/work.hpp"
#include "company/planning/plans.hpp"
#include "db/dates.hpp"
#include "util/text.hpp"

namespace company::print {

namespace {

constexpr double kBottom = 720;  // below this the footer note has the page
// Indexed directly by the result of `db::weekday`, so the order must stay Sunday first.
constexpr std::string_view kWeekdays[] = {"日", "月", "火", "水", "木", "金", "土"};

// A length as the shortest text that reads back as the same double: 180, 60.86666666666667.
std::string num(double v) { return fmt::format("{}", v); }

// Characters, not bytes: names and labels are mostly Japanese.
std::vector<std::string> split_chars(std::string_view text) {
  std::vector<std::string> chars;
  util::for_each_code_point(text, [&](char32_t, std::string_view bytes) { chars.emplace_back(bytes); });
  return chars;
}

// Pieces of at most `n` characters; an empty text is one empty piece.
std::vector<std::string> lines(std::string_view text, std::size_t n) {
  const auto chars = split_chars(text);
  std::vector<std::string> pieces;
  // `n` must be above zero or the loop would never advance. 21 characters with n = 10 give pieces
  // of 10, 10 and 1; `std::min` stops the last piece at the end of the text.
  for (std::size_t i = 0; i < chars.size(); i += n) {
    std::string piece;
    for (std::size_t k = i; k < std::min(chars.size(), i + n); ++k) piece += chars[k];
    pieces.push_back(std::move(piece));
  }
  if (pieces.empty()) pieces.emplace_back();
  return pieces;
}

// Minutes as the table shows them: 9:00, and from midnight on 翌1:00.
std::string clock(std::int64_t minute) {
  if (minute >= db::minutes_per_day) {
    // One day is taken off: 1500 becomes 60 and prints as 翌1:00, and exactly midnight prints as
    // 翌0:00.
    minute -= db::minutes_per_day;
    return fmt::format("翌{}:{:02}", minute / 60, minute % 60);
  }
  return fmt::format("{}:{:02}", minute / 60, minute % 60);
}

std::string_view weekday_of(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  return kWeekdays[db::weekday(db::days_from_civil(db::Date{year, month, day}))];
}

// The pages of one request, and the one being written.
class Book {
 public:
  void begin(std::string_view title, std::string_view subtitle) {
    page_ =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="1123" height="794" viewBox="0 0 1123 794">)"
        R"(<rect width="1123" height="794" fill="white"/><g font-family="Noto Sans JP" fill="#202936">)";
    // Estimates the title's width in units of the font size, ASCII as 0.6 and everything else as
    // 1, then picks the size that fits it into 1060. 50 Japanese characters give 1060 / 50 = 21.2,
    // so size 21; the result is held between 9 and 24. The floor of 1.0 on the count avoids
    // dividing by zero for an empty title.
    double count = 0;
    util::for_each_code_point(title, [&](char32_t c, std::string_view) { count += c < 0x80 ? 0.6 : 1.0; });
    const int size = std::clamp(static_cast<int>(std::floor(1060 / std::max(count, 1.0))), 9, 24);
    text(title, size, true, 30, 42);
    text(subtitle, 13, false, 30, 69);
  }

  void end() {
    text("勤務時間は休憩を除いて集計しています。勤務先・日付・時刻を確認してください。", 11, false, 30, 767);
    // The page is not in `pages_` yet, hence the + 1; the number has to be written before the push
    // below.
    text(fmt::format("{}ページ", pages_.size() + 1), 11, false, 1030, 767);
    page_ += "</g></svg>";
    pages_.push_back(std::move(page_));
    // A moved-from string has unspecified content, so it is emptied explicitly.
    page_.clear();
  }

  // `y` is the baseline of the text, not its top. Content is escaped here, so callers pass raw
  // text; escaping it beforehand would show the entities on the page.
  void text(std::string_view content, int size, bool bold, double x, double y) {
    page_ += fmt::format(R"(<text x="{}" y="{}" font-size="{}" font-weight="{}">{}</text>)", num(x), num(y), size,
                         bold ? 700 : 400, escape(content));
  }

  // `fill` goes into the attribute unescaped, so it must stay a literal colour and never text from
  // the document.
  void box(double x, double y, double width, double height, std::string_view fill) {
    page_ += fmt::format(R"(<rect x="{}" y="{}" width="{}" height="{}" fill="{}" stroke="#a7adb5" stroke-width="0.6"/>)",
                         num(x), num(y), num(width), num(height), fill);
  }

  // The footer label cell of a store's table.
  void rect(double y) { box(30, y, 150, 29, "#f3f5f7"); }

  // Callable only on a Book being given up, since it moves the pages out. A page begun but not
  // ended is not among them.
  std::vector<std::string> take() && { return std::move(pages_); }

 private:
  std::vector<std::string> pages_;
  std::string page_;
};

// One half of the month as a store's table shows it.
struct Half {
  std::int32_t year;
  std::uint32_t month;
  std::uint32_t first;
  std::uint32_t last;

  [[nodiscard]] std::uint32_t days() const { return last - first + 1; }
  // The day columns share the 913 units between the label column's right edge at 180 and the
  // table's edge at 1093: 15 days get about 60.87 each, 16 days 57.0625.
  [[nodiscard]] double column() const { return 913.0 / days(); }
  // `k` counts from 0 within the half, so day 16 is k = 0 in the second half.
  [[nodiscard]] double x(std::uint32_t k) const { return 180 + column() * k; }
};

// Takes 55 units, 27 for the store's name and 28 for the days. Callers rely on that sum: they add
// 55 to y, or continue at 145 after drawing it at 90.
void grid_heading(Book& book, const Half& half, std::string_view store_name, double y) {
  book.box(30, y, 1063, 27, "#e8edf1");
  book.text(store_name, util::code_points(store_name) <= 70 ? 14 : 11, true, 38, y + 19);
  book.box(30, y + 27, 150, 28, "#f3f5f7");
  book.text("職員", 12, true, 38, y + 46);
  for (std::uint32_t k = 0; k < half.days(); ++k) {
    book.box(half.x(k), y + 27, half.column(), 28, "#f3f5f7");
    book.text(fmt::format("{}{}", half.first + k, weekday_of(half.year, half.month, half.first + k)), 12, true,
              half.x(k) + 5, y + 46);
  }
}

std::string short_label(std::string_view label) {
  const auto chars = split_chars(label);
  // Five characters stay whole; six or more become four and an ellipsis, so a label never takes
  // more than five places in the narrow day column.
  if (chars.size() <= 5) return std::string(label);
  std::string out;
  for (std::size_t i = 0; i < 4; ++i) out += chars[i];
  return out + "…";
}

// The store tables of one half, the stores in the order asked.
void store_half(Book& book, const Company& company, const planning::Plans& plans, const Half& half,
                std::span<const std::int64_t> store_ids, bool page_per_store) {
  const std::string title =
      fmt::format("{}年{}月 シフト表（{}〜{}日）", half.year, half.month, half.first, half.last);
  book.begin(title, "日付をそろえて表示 ／ 同日の掛け持ちは時刻順 ／ 所属店以外は「応援」");
  // Dates are compared as text, so this must match their zero-padded form, such as "2025-04-".
  const std::string prefix = fmt::format("{:04}-{:02}-", half.year, half.month);
  double y = 90;
  for (const std::int64_t store_id : store_ids) {
    const auto branch = std::find_if(company.stores.begin(), company.stores.end(),
                                     [&](const Branch& b) { return b.id == store_id; });
    // Dereferenced without a check because `pages` has already refused any store id the company
    // does not have.
    const std::string& store_name = branch->name;
    // 130 leaves room for the 55-unit heading and a first row of 51, so a heading is not stranded
    // at the foot of a page. y is 90 only on an untouched page, so `y > 90` keeps the first store
    // from leaving a blank page before it.
    if (y + 130 > kBottom || (page_per_store && y > 90)) {
      book.end();
      book.begin(title, "シフト表（続き）");
      y = 90;
    }
    grid_heading(book, half, store_name, y);
    y += 55;

    // The store's duties of the month, by person, in the document's order.
    std::map<std::int64_t, std::vector<const Duty*>> duties_of;
    std::vector<const Duty*> store_duties;  // all dates: a night duty of the day before staffs the 1st
    for (const Duty& duty : company.duties) {
      if (duty.store_id != store_id) continue;
      store_duties.push_back(&duty);
      // The pointers refer into `company.duties`, which must stay unchanged while the tables are
      // drawn.
      if (duty.date.starts_with(prefix)) duties_of[duty.person_id].push_back(&duty);
    }

    for (const Person& person : company.people) {
      const bool member = std::any_of(person.memberships.begin(), person.memberships.end(),
                                      [&](const Membership& m) { return m.store_id == store_id; });
      const auto own = duties_of.find(person.staff.id);
      // A duty anywhere in the month is enough for a row, even for someone inactive or not a
      // member, and even if it falls in the other half. Without one, only active members are
      // listed, with every day empty.
      if (own == duties_of.end() && !(person.staff.status == "active" && member)) continue;

      std::vector<std::vector<const Duty*>> entries(half.days());
      // Starts at 1 so that a person without duties in this half still gets one block.
      std::size_t most = 1;
      for (std::uint32_t k = 0; k < half.days(); ++k) {
        if (own == duties_of.end()) continue;
        const std::string date = db::date_str(half.year, half.month, half.first + k);
        for (const Duty* duty : own->second) {
          if (duty->date == date) entries[k].push_back(duty);
        }
        std::stable_sort(entries[k].begin(), entries[k].end(),
                         [](const Duty* a, const Duty* b) { return a->from_min < b->from_min; });
        most = std::max(most, entries[k].size());
      }

      const auto name_lines = lines(person.staff.name, 10);
      const double name_count = static_cast<double>(name_lines.size());
      // Rounds up to blocks of ten duties, so a very full day can continue on another page. 12
      // duties on the busiest day give (12 + 9) / 10 = 2 blocks, holding 10 and 2.
      const std::size_t blocks = (most + 9) / 10;
      for (std::size_t b = 0; b < blocks; ++b) {
        const std::string note = b > 0 ? "勤務の続き" : person.home_store_id != store_id ? "応援" : "";
        const double extra = note.empty() ? 10 : 25;
        // Each duty needs 43 units, plus 8 of margin; the name with its note may need more. In the
        // second block of 12 duties that is 2 * 43 + 8 = 94. `b < blocks` keeps `most - 10 * b`
        // above zero, so the unsigned subtraction cannot wrap.
        const double height = std::max(static_cast<double>(std::min<std::size_t>(most - 10 * b, 10)) * 43 + 8,
                                       name_count * 16 + extra);
        if (y + height > kBottom) {
          book.end();
          book.begin(title, "同じ店舗のシフト表（続き）");
          grid_heading(book, half, store_name, 90);
          y = 145;
        }
        book.box(30, y, 150, height, "white");
        for (std::size_t i = 0; i < name_lines.size(); ++i) {
          book.text(name_lines[i], 13, true, 38, y + 18 + 16 * static_cast<double>(i));
        }
        if (!note.empty()) book.text(note, 11, false, 38, y + 18 + 16 * name_count);
        for (std::uint32_t k = 0; k < half.days(); ++k) {
          const double x = half.x(k);
          book.box(x, y, half.column(), height, "white");
          if (entries[k].empty()) {
            // The dash marks a day without duties once, in the first block; continuation blocks
            // leave the cell blank.
            if (b == 0) book.text("—", 12, false, x + half.column() / 2 - 4, y + 24);
            continue;
          }
          for (std::size_t j = 0; j < 10 && 10 * b + j < entries[k].size(); ++j) {
            const Duty& duty = *entries[k][10 * b + j];
            const double top = y + 15 + 43 * static_cast<double>(j);
            book.text(short_label(duty.label), 11, true, x + 3, top);
            book.text(clock(duty.from_min) + "〜", 11, false, x + 3, top + 13);
            book.text(clock(duty.to_min), 11, false, x + 3, top + 26);
          }
        }
        y += height;
      }
    }

    if (y + 29 > kBottom) {
      book.end();
      book.begin(title, "配置状況（続き）");
      grid_heading(book, half, store_name, 90);
      y = 145;
    }
    book.rect(y);
    book.text("配置状況", 12, true, 38, y + 20);
    const auto plan = plans.find(store_id);
    std::optional<planning::DayReporter> reporter;
    if (plan != plans.end()) reporter.emplace(plan->second, store_id);
    for (std::uint32_t k = 0; k < half.days(); ++k) {
      // Plan days count from 0 for the 1st of the month, not of the half: the 16th is index 15.
      const std::size_t index = half.first + k - 1;
      bool open = false;
      std::int64_t missing = 0;
      // A store without a plan, or a day past the end of its plan, leaves `open` false and prints
      // as 休業.
      if (reporter && index < reporter->plan().days.size()) {
        open = reporter->plan().days[index].open;
        missing = reporter->report(std::span<const Duty* const>(store_duties), index).missing;
      }
      const bool short_handed = open && missing > 0;
      book.box(half.x(k), y, half.column(), 29, short_handed ? "#ffe9e6" : "#f3f5f7");
      book.text(!open ? "休業" : short_handed ? "不足" : "充足", 11, short_handed, half.x(k) + 5, y + 20);
    }
    // The 29 units of the coverage row and a gap of 16 before the next store.
    y += 45;
  }
  book.end();
}

struct Column {
  double left;
  double right;
  std::string_view header;
  std::size_t chars;
};

// The columns adjoin, each starting where the previous one ends. `person` fills its cells by the
// same index, so both lists must keep the same order and length; `chars` is where a cell's text
// wraps.
constexpr Column kPersonColumns[] = {{30, 138, "日付", 16},   {138, 460, "勤務先", 21}, {460, 620, "勤務", 10},
                                     {620, 826, "時間", 16}, {826, 950, "休憩", 16},   {950, 1093, "実働", 16}};

void person_pages(Book& book, std::string_view title, std::string_view subtitle) {
  book.begin(title, subtitle);
  for (const Column& c : kPersonColumns) {
    book.box(c.left, 95, c.right - c.left, 30, "#e8edf1");
    book.text(c.header, 14, true, c.left + 8, 116);
  }
}

std::string hours(std::int64_t minutes) { return fmt::format("{}時間{}分", minutes / 60, minutes % 60); }

void person(Book& book, const Company& company, std::int32_t year, std::uint32_t month, const Person& who) {
  const std::string prefix = fmt::format("{:04}-{:02}-", year, month);
  std::vector<const Duty*> duties;
  for (const Duty& duty : company.duties) {
    if (duty.person_id == who.staff.id && duty.date.starts_with(prefix)) duties.push_back(&duty);
  }
  // Zero-padded dates sort by time even as text; duties with the same date and start keep the
  // document's order.
  std::stable_sort(duties.begin(), duties.end(), [](const Duty* a, const Duty* b) {
    return std::tie(a->date, a->from_min) < std::tie(b->date, b->from_min);
  });
  std::int64_t total = 0;
  std::int64_t early = 0;
  for (const Duty* duty : duties) {
    // `to_min` runs past 1440 for a night duty, so plain subtraction works across midnight: 1320
    // to 1800 with a 60-minute break is 420 minutes.
    total += duty->to_min - duty->from_min - duty->break_min;
    early += duty->early ? 1 : 0;
  }
  const std::string title = fmt::format("{} さんの勤務予定 ／ {}年{}月", who.staff.name, year, month);
  const std::string subtitle =
      fmt::format("全店舗合計 {}時間{}分 ／ 早出{}回 ／ {}", total / 60, total % 60, early, "1か月の集計");
  person_pages(book, title, subtitle);
  if (duties.empty()) {
    book.text("この期間の勤務は登録されていません", 15, false, 38, 154);
    book.end();
    return;
  }
  double y = 125;
  for (const Duty* duty : duties) {
    // The prefix match above guarantees the eight characters before the day; what follows must
    // begin with a digit, as `stoul` throws otherwise.
    const auto day = static_cast<std::uint32_t>(std::stoul(duty->date.substr(8, 2)));
    const auto branch = std::find_if(company.stores.begin(), company.stores.end(),
                                     [&](const Branch& b) { return b.id == duty->store_id; });
    const std::string cells[] = {
        fmt::format("{}日（{}）", day, weekday_of(year, month, day)),
        branch != company.stores.end() ? branch->name : "未登録の店舗",
        duty->label,
        fmt::format("{}〜{}", clock(duty->from_min), clock(duty->to_min)),
        fmt::format("{}分", duty->break_min),
        hours(duty->to_min - duty->from_min - duty->break_min)};
    std::vector<std::vector<std::string>> split;
    std::size_t most = 1;
    for (std::size_t c = 0; c < std::size(kPersonColumns); ++c) {
      split.push_back(lines(cells[c], kPersonColumns[c].chars));
      most = std::max(most, split.back().size());
    }
    // 18 units per line and 12 of padding, at least 35: one line gives 30 and is raised to 35, two
    // give 48. The cell with the most lines sets the height of the whole row.
    const double height = std::max(static_cast<double>(most) * 18 + 12, 35.0);
    if (y + height > kBottom) {
      book.end();
      person_pages(book, title, subtitle);
      y = 125;
    }
    for (std::size_t c = 0; c < std::size(kPersonColumns); ++c) {
      const Column& col = kPersonColumns[c];
      book.box(col.left, y, col.right - col.left, height, "white");
      for (std::size_t i = 0; i < split[c].size(); ++i) {
        book.text(split[c][i], 14, false, col.left + 7, y + 23 + 18 * static_cast<double>(i));
      }
    }
    y += height;
  }
  book.end();
}

}  // namespace

std::string escape(std::string_view text) { return util::xml_text(text, util::Quotes::escaped); }

Result<std::vector<std::string>> pages(const Company& company, std::int32_t year, std::uint32_t month,
                                       std::string_view kind, std::span<const std::int64_t> store_ids,
                                       std::optional<std::int64_t> person_id) {
  if (year < 2000 || year > 2100 || month < 1 || month > 12) return util::fail(std::string(work::month_refused));
  Book book;
  // Answered before the stores are checked or the planner runs, so neither can refuse a person's
  // list.
  if (kind == "person") {
    if (!person_id) return util::fail(std::string(no_person));
    const auto who = std::find_if(company.people.begin(), company.people.end(),
                                  [&](const Person& p) { return p.staff.id == *person_id; });
    if (who == company.people.end()) return util::fail(std::string(unknown_person));
    person(book, company, year, month, *who);
    return std::move(book).take();
  }
  if (kind != "store" && kind != "overview") return util::fail(std::string(unknown_kind));
  const auto known = [&](std::int64_t id) {
    return std::any_of(company.stores.begin(), company.stores.end(), [&](const Branch& b) { return b.id == id; });
  };
  // An id given twice is accepted and its table is printed twice.
  if (store_ids.empty() || !std::all_of(store_ids.begin(), store_ids.end(), known)) {
    return util::fail(std::string(no_store));
  }
  // Planned once for the whole month and shared by both halves.
  auto plans = planning::plans(company, year, month);
  if (!plans) return util::fail(std::move(plans.error()));
  const std::uint32_t last = db::days_in_month(year, month);
  // All the stores' first halves come before any second half. The second has 13 to 16 days,
  // depending on the month.
  for (const Half& half : {Half{year, month, 1, 15}, Half{year, month, 16, last}}) {
    store_half(book, company, *plans, half, store_ids, kind == "store");
  }
  return std::move(book).take();
}

}  // namespace company::print

