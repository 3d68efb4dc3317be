#include "output/excel.hpp"

#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "db/staffing.hpp"
#include "output/layout.hpp"
#include "util/numeric.hpp"

namespace output::excel {

namespace {

using db::Assignment;
using db::conditions::Pattern;
using db::plan::PlanDay;
using db::plan::PlanInput;

constexpr std::string_view save_failed = "Excelを作れませんでした。もう一度お試しください。";

// Fills, as the writer takes them (0xRRGGBB).
constexpr lxw_color_t closed_fill = 0xE2E8F0;
constexpr lxw_color_t rest_fill = 0xF1F5F9;
constexpr lxw_color_t custom_fill = 0xFFE4E6;
constexpr lxw_color_t header_fill = 0xF1F5F9;
constexpr lxw_color_t sunday_fill = 0xFEE2E2;
constexpr lxw_color_t saturday_fill = 0xDBEAFE;
constexpr std::array<lxw_color_t, 6> pattern_palette = {0xFEF3C7, 0xE0E7FF, 0xD1FAE5, 0xFAE8FF, 0xFFEDD5, 0xE0F2FE};

// The colour follows the pattern's id, so a pattern keeps its colour when others are added or
// reordered; a negative id still lands inside the palette.
lxw_color_t palette_fill(std::int64_t pattern_id) {
  const std::int64_t n = static_cast<std::int64_t>(pattern_palette.size());
  return pattern_palette[static_cast<std::size_t>(((pattern_id % n) + n) % n)];
}

// Unicode scalars in UTF-8 text: every byte that does not continue a sequence starts one.
std::size_t scalar_count(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// One day cell of a staff row and what it adds to his totals.
struct Duty {
  std::string text;
  lxw_color_t fill = rest_fill;
  bool counts_day = false;
  double hours = 0.0;
};

const Assignment* entry_of(std::span<const Assignment> assignments, std::int64_t staff_id, const PlanDay& day) {
  for (const Assignment& a : assignments) {
    if (a.staff_id == staff_id && a.date == day.date) return &a;
  }
  return nullptr;
}

const Pattern* pattern_of(const PlanInput& plan, std::int64_t pattern_id) {
  for (const Pattern& p : plan.patterns) {
    if (p.id == pattern_id) return &p;
  }
  return nullptr;
}

Duty duty_of(const PlanInput& plan, const PlanDay& day, const Assignment* entry) {
  // A closed day shows nothing of what may still be stored for it, and counts nothing.
  if (!day.open) return {.text = "-", .fill = closed_fill};
  if (entry == nullptr) return {.text = "休", .fill = rest_fill};
  if (entry->kind == "pattern") {
    const Pattern* pattern = pattern_of(plan, entry->pattern_id.value_or(0));
    // A pattern deleted after it was assigned still was a day at work; its hours are unknown.
    if (pattern == nullptr) return {.text = "？", .fill = closed_fill, .counts_day = true};
    return {.text = pattern->name,
            .fill = palette_fill(pattern->id),
            .counts_day = true,
            .hours = static_cast<double>(pattern->work_minutes()) / 60.0};
  }
  if (entry->kind == "custom") {
    if (!entry->from_min || !entry->to_min) return {.text = "★", .fill = custom_fill, .counts_day = true};
    const std::int64_t length = std::max(util::sat_sub(*entry->to_min, *entry->from_min), std::int64_t{0});
    const std::int64_t worked = std::max(util::sat_sub(length, entry->break_min.value_or(0)), std::int64_t{0});
    return {.text = layout::min_text(*entry->from_min) + "〜" + layout::min_text(*entry->to_min),
            .fill = custom_fill,
            .counts_day = true,
            .hours = static_cast<double>(worked) / 60.0};
  }
  return {.text = "休", .fill = rest_fill};
}

double name_column_width(const PlanInput& plan) {
  if (plan.staff.empty()) return 18.6;
  std::size_t longest = 0;
  for (const auto& member : plan.staff) longest = std::max(longest, scalar_count(member.staff.name));
  // The 2 is for the "さん" after every name.
  return std::clamp(static_cast<double>(longest + 2) * 2.2 + 1.0, 12.0, 28.0);
}

double day_column_width(const PlanInput& plan, std::span<const Assignment> assignments) {
  double width = 5.9;
  if (!plan.patterns.empty()) {
    std::size_t longest = 0;
    for (const Pattern& p : plan.patterns) longest = std::max(longest, scalar_count(p.name));
    width = std::max(static_cast<double>(longest) * 2.2 + 1.5, 5.5);
  }
  // "22:00〜翌5:00" needs the room whatever the pattern names are.
  const bool any_custom =
      std::any_of(assignments.begin(), assignments.end(), [](const Assignment& a) { return a.kind == "custom"; });
  if (any_custom) width = std::max(width, 13.0);
  return width;
}

// A fresh file of our own in the system's temporary folder, removed when this goes away. The
// writer can only save to a path, so the bytes take a short detour through it.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  // False when no file could be made.
  bool create() {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) return false;
    std::string pattern = (folder / "nemorika-roster-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    ::close(fd);
    path_ = std::move(pattern);
    return true;
  }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Owns the workbook until it is closed; a workbook abandoned on an error path is freed without
// writing anything.
class Workbook {
 public:
  explicit Workbook(lxw_workbook* book) : book_(book) {}
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;
  ~Workbook() {
    if (book_ != nullptr) lxw_workbook_free(book_);
  }

  lxw_workbook* get() const { return book_; }

  // Writes the file; the writer frees the workbook whatever the outcome.
  lxw_error close() { return workbook_close(std::exchange(book_, nullptr)); }

 private:
  lxw_workbook* book_;
};

// Writes into the one sheet and keeps the writer's first refusal; once refused, every later
// call does nothing, so the build runs straight through and asks once at the end.
class SheetWriter {
 public:
  explicit SheetWriter(lxw_workbook* book) : book_(book) {}

  bool failed() const { return error_.has_value(); }
  Result<void> outcome() const {
    if (error_) return util::fail(*error_);
    return {};
  }

  void add_sheet(const std::string& name) {
    if (!take(workbook_validate_sheet_name(book_, name.c_str()))) return;
    sheet_ = workbook_add_worksheet(book_, name.c_str());
    if (sheet_ == nullptr) take(LXW_ERROR_MEMORY_MALLOC_FAILED);
  }

  // A format the workbook owns; nullptr once anything failed.
  lxw_format* format() {
    if (failed()) return nullptr;
    lxw_format* made = workbook_add_format(book_);
    if (made == nullptr) take(LXW_ERROR_MEMORY_MALLOC_FAILED);
    return made;
  }

  void text(std::size_t row, std::size_t col, const std::string& value, lxw_format* format) {
    if (failed() || !in_range(row, col)) return;
    take(worksheet_write_string(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value.c_str(),
                                format));
  }

  void number(std::size_t row, std::size_t col, double value, lxw_format* format) {
    if (failed() || !in_range(row, col)) return;
    take(worksheet_write_number(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value, format));
  }

  void width(std::size_t first, std::size_t last, double value) {
    if (failed() || !in_range(0, last)) return;
    take(worksheet_set_column(sheet_, static_cast<lxw_col_t>(first), static_cast<lxw_col_t>(last), value, nullptr));
  }

  void freeze(std::size_t row, std::size_t col) {
    if (failed() || !in_range(row, col)) return;
    worksheet_freeze_panes(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col));
  }

 private:
  bool take(lxw_error error) {
    if (error == LXW_NO_ERROR) return true;
    // The writer's own description, never its bare number.
    error_ = lxw_strerror(error);
    return false;
  }

  // Positions past what the writer's index types hold would wrap round into a valid cell;
  // they get the writer's own refusal of a cell beyond the sheet instead.
  bool in_range(std::size_t row, std::size_t col) {
    if (row < static_cast<std::size_t>(LXW_ROW_MAX) && col < static_cast<std::size_t>(LXW_COL_MAX)) return true;
    return take(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
  }

  lxw_workbook* book_;
  lxw_worksheet* sheet_ = nullptr;
  std::optional<std::string> error_;
};

void set_fill(lxw_format* format, lxw_color_t fill) {
  format_set_pattern(format, LXW_PATTERN_SOLID);
  format_set_bg_color(format, fill);
}

lxw_format* header_format(SheetWriter& out, lxw_color_t fill) {
  lxw_format* format = out.format();
  if (format == nullptr) return nullptr;
  format_set_bold(format);
  format_set_align(format, LXW_ALIGN_CENTER);
  set_fill(format, fill);
  format_set_border(format, LXW_BORDER_THIN);
  return format;
}

// Made afresh for every day cell: the writer folds equal formats into one style when it saves.
lxw_format* day_cell_format(SheetWriter& out, lxw_color_t fill) {
  lxw_format* format = out.format();
  if (format == nullptr) return nullptr;
  format_set_align(format, LXW_ALIGN_CENTER);
  format_set_border(format, LXW_BORDER_THIN);
  set_fill(format, fill);
  return format;
}

struct Formats {
  lxw_format* title = nullptr;
  lxw_format* header = nullptr;
  lxw_format* sunday_header = nullptr;
  lxw_format* saturday_header = nullptr;
  lxw_format* name = nullptr;
  lxw_format* plain = nullptr;
};

Formats fixed_formats(SheetWriter& out) {
  Formats f;
  if ((f.title = out.format())) {
    format_set_bold(f.title);
    format_set_font_size(f.title, 14);
  }
  f.header = header_format(out, header_fill);
  f.sunday_header = header_format(out, sunday_fill);
  f.saturday_header = header_format(out, saturday_fill);
  if ((f.name = out.format())) {
    // Left-aligned as the writer's default leaves it.
    format_set_bold(f.name);
    format_set_border(f.name, LXW_BORDER_THIN);
  }
  if ((f.plain = out.format())) {
    format_set_align(f.plain, LXW_ALIGN_CENTER);
    format_set_border(f.plain, LXW_BORDER_THIN);
  }
  return f;
}

// Everything but saving; the first refusal of the writer ends it.
Result<void> fill_sheet(lxw_workbook* book, const PlanInput& plan, std::span<const Assignment> assignments,
                        std::string_view store_name) {
  SheetWriter out(book);
  out.add_sheet(fmt::format("{}年{}月", plan.year, plan.month));
  const Formats f = fixed_formats(out);
  if (out.failed()) return out.outcome();

  const std::size_t nd = plan.days.size();
  const std::size_t ns = plan.staff.size();

  out.text(0, 0,
           store_name.empty() ? fmt::format("{}年{}月　シフト表", plan.year, plan.month)
                              : fmt::format("{}年{}月　シフト表（{}）", plan.year, plan.month, store_name),
           f.title);

  out.text(2, 0, "名前", f.header);
  for (std::size_t i = 0; i < nd; ++i) {
    const PlanDay& day = plan.days[i];
    lxw_format* format = day.weekday == 0 ? f.sunday_header : day.weekday == 6 ? f.saturday_header : f.header;
    const std::string_view weekday = day.weekday < layout::weekday_names.size() ? layout::weekday_names[day.weekday] : "";
    out.text(2, i + 1, fmt::format("{}({})", i + 1, weekday), format);
  }
  out.text(2, nd + 1, "日数", f.header);
  out.text(2, nd + 2, "時間", f.header);

  for (std::size_t k = 0; k < ns && !out.failed(); ++k) {
    const auto& member = plan.staff[k].staff;
    const std::size_t row = 3 + k;
    out.text(row, 0, member.name + "さん", f.name);
    std::int32_t days = 0;
    double hours = 0.0;
    for (std::size_t i = 0; i < nd && !out.failed(); ++i) {
      const PlanDay& day = plan.days[i];
      const Duty duty = duty_of(plan, day, entry_of(assignments, member.id, day));
      if (duty.counts_day) ++days;
      hours += duty.hours;
      out.text(row, i + 1, duty.text, day_cell_format(out, duty.fill));
    }
    out.number(row, nd + 1, static_cast<double>(days), f.plain);
    // std::round takes halves away from zero: 7.5 hours show as 8.
    out.number(row, nd + 2, std::round(hours), f.plain);
  }

  const std::size_t at_work_row = 3 + ns;
  const std::size_t needed_row = 4 + ns;
  out.text(at_work_row, 0, "出る人数", f.header);
  // Counted as the screen and the printed page count, so that a person whose row is gone (on
  // leave or retired) is not one too many on his old days.
  const std::vector<std::int64_t> at_work = db::staffing::at_work_by_day(plan, assignments);
  for (std::size_t i = 0; i < nd; ++i) {
    out.text(at_work_row, i + 1, plan.days[i].open ? fmt::format("{}", at_work[i]) : "-", f.plain);
  }
  out.text(needed_row, 0, "必要な人数", f.header);
  for (std::size_t i = 0; i < nd; ++i) {
    out.text(needed_row, i + 1, plan.days[i].open ? fmt::format("{}", plan.need_for_day(i)) : "-", f.plain);
  }

  out.width(0, 0, name_column_width(plan));
  // A month without days has no day columns; the writer would swap the empty range round and
  // widen the name column instead.
  if (nd > 0) out.width(1, nd, day_column_width(plan, assignments));
  out.width(nd + 1, nd + 2, 6.0);

  // The title rows, the header row and the names stay in view while scrolling.
  out.freeze(3, 1);
  return out.outcome();
}

std::optional<std::string> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

Result<std::string> build_with(const PlanInput& plan, std::span<const Assignment> assignments,
                               std::string_view store_name) {
  TempFile file;
  if (!file.create()) return util::fail(std::string(save_failed));

  lxw_workbook_options options{};
  Workbook book(workbook_new_opt(file.path().c_str(), &options));
  if (book.get() == nullptr) return util::fail(std::string(save_failed));

  if (auto filled = fill_sheet(book.get(), plan, assignments, store_name); !filled) {
    return util::fail(std::move(filled.error()));
  }
  if (book.close() != LXW_NO_ERROR) return util::fail(std::string(save_failed));

  auto bytes = read_all(file.path());
  if (!bytes || bytes->empty()) return util::fail(std::string(save_failed));
  return std::move(*bytes);
}

}  // namespace output::excel
