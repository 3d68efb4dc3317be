#include "output/layout.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "db/dates.hpp"
#include "db/staffing.hpp"
#include "util/numeric.hpp"
#include "util/text.hpp"

namespace output::layout {
namespace {

// A coordinate or size on its way into the document; formatted like `num`, without a detour
// through a string of its own.
struct Px {
  float value;
};

}  // namespace
}  // namespace output::layout

template <>
struct fmt::formatter<output::layout::Px> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }

  template <class Context>
  auto format(output::layout::Px px, Context& ctx) const {
    // Room for the longest fixed form of a float (a subnormal: 47 characters).
    std::array<char, 64> buf{};
    const auto written = std::to_chars(buf.data(), buf.data() + buf.size(), px.value, std::chars_format::fixed);
    return std::copy(buf.data(), written.ptr, ctx.out());
  }
};

namespace output::layout {
namespace {

using db::Assignment;
using db::conditions::Pattern;
using db::plan::PlanInput;

struct Colours {
  std::string_view fill;
  std::string_view ink;
};

constexpr Colours closed_colours{"#e2e8f0", "#cbd5e1"};
constexpr Colours rest_colours{"#f1f5f9", "#94a3b8"};
constexpr Colours custom_colours{"#ffe4e6", "#9f1239"};
constexpr std::array<Colours, 6> palette{{{"#fef3c7", "#78350f"},
                                          {"#e0e7ff", "#3730a3"},
                                          {"#d1fae5", "#065f46"},
                                          {"#fae8ff", "#701a75"},
                                          {"#ffedd5", "#7c2d12"},
                                          {"#e0f2fe", "#075985"}}};

// Page geometry in px (A4 landscape at 96 px per inch).
constexpr float page_width = 1123.0f;
constexpr float page_height = 794.0f;
constexpr float left = 22.0f;        // name column
constexpr float days_left = 126.0f;  // day area, up to the month column
constexpr float days_width = 871.0f;
constexpr float column = 104.0f;  // name and month columns
constexpr float header_y = 84.0f;
constexpr float header_height = 34.0f;
constexpr float body_top = 118.0f;
constexpr float usable_height = 676.0f;  // shared by the rows and the legend
constexpr float legend_pitch = 168.0f;
constexpr float legend_right = 1101.0f;
constexpr float legend_line = 22.0f;

constexpr std::string_view svg_ns = "http://www.w3.org/2000/svg";
constexpr std::string_view star = "★";
constexpr std::string_view unknown_mark = "？";

// The colour follows the pattern's id, so a pattern keeps its colour when the list is reordered.
Colours palette_of(std::int64_t pattern_id) {
  std::int64_t index = pattern_id % 6;
  if (index < 0) index += 6;
  return palette[static_cast<std::size_t>(index)];
}

Colours header_colours(std::uint32_t weekday) {
  if (weekday == 0) return {"#fee2e2", "#991b1b"};
  if (weekday == 6) return {"#dbeafe", "#1e40af"};
  return {"#f1f5f9", "#334155"};
}

// Width of a character in ems, as near as the name column needs: narrow space, half-width
// ASCII, full width for everything else.
float char_units(char32_t code_point) {
  if (code_point == U' ') return 0.227f;
  if (code_point < 0x80) return 0.6f;
  return 1.0f;
}

// The first character of a pattern's name, which stands for the pattern in a cell.
std::string_view first_char(std::string_view name) {
  if (name.empty()) return unknown_mark;
  return name.substr(0, util::decode_utf8(name, 0).size);
}

// Worked minutes of one duty as hours, never below zero. Callers subtract with saturation, so
// that times from a damaged row cannot overflow.
double duty_hours(std::int64_t worked_minutes) {
  return static_cast<double>(std::max(worked_minutes, std::int64_t{0})) / 60.0;
}

// What one day cell of a staff row shows.
struct Cell {
  std::string_view mark;
  Colours colours;
  std::optional<std::int64_t> start;  // drawn under a "★"
};

// The roster entries by staff member and day, read once: a page of 60 staff would otherwise
// search the month's list for each of its 1,860 cells.
class Entries {
 public:
  Entries(const PlanInput& plan, std::span<const Assignment> assignments)
      : at_work_(db::staffing::at_work_by_day(plan, assignments)) {
    std::unordered_map<std::string_view, std::size_t> day_of;
    for (std::size_t i = 0; i < plan.days.size(); ++i) day_of.emplace(plan.days[i].date, i);
    for (const db::plan::PlanStaff& member : plan.staff)
      rows_.emplace(member.staff.id, std::vector<const Assignment*>(plan.days.size()));
    for (const Assignment& a : assignments) {
      const auto day = day_of.find(a.date);
      const auto row = rows_.find(a.staff_id);
      if (day == day_of.end() || row == rows_.end()) continue;
      // The first entry of a day is the one shown.
      if (row->second[day->second] == nullptr) row->second[day->second] = &a;
    }
  }

  // The first entry of the staff member on the day, or none.
  [[nodiscard]] const Assignment* first(std::int64_t staff_id, std::size_t day) const {
    const auto row = rows_.find(staff_id);
    return row == rows_.end() ? nullptr : row->second[day];
  }

  // The people at work on the day, as the roster screen counts them.
  [[nodiscard]] std::int64_t at_work(std::size_t day) const { return at_work_[day]; }

 private:
  std::unordered_map<std::int64_t, std::vector<const Assignment*>> rows_;
  std::vector<std::int64_t> at_work_;
};

void append(fmt::memory_buffer& out, std::string_view text) { out.append(text.data(), text.data() + text.size()); }

// The templates are compiled with the program, so a page of 60 staff does not parse the same
// few format strings 4,000 times.
template <class Pattern, class... Args>
void put(fmt::memory_buffer& out, const Pattern& pattern, Args&&... args) {
  fmt::format_to(fmt::appender(out), pattern, std::forward<Args>(args)...);
}

}  // namespace

std::string esc(std::string_view text) { return util::xml_text(text, util::Quotes::kept); }

std::string min_text(std::int64_t minutes) {
  const bool next_day = minutes >= db::minutes_per_day;
  const std::int64_t m = next_day ? minutes - db::minutes_per_day : minutes;
  return fmt::format("{}{}:{:02}", next_day ? "翌" : "", m / 60, m % 60);
}

std::string num(float value) { return fmt::format("{}", Px{value}); }

FittedName fit_name(std::string_view name, float font) {
  constexpr float budget = 93.0f;
  constexpr float smallest = 7.0f;
  constexpr float san = 2.0f;       // "さん"
  constexpr float ellipsis = 1.0f;  // "…"
  if (name.empty()) return {"", font};

  // prefix_units[k]: the width of the first k characters, summed in order from zero, so that
  // every prefix is measured exactly as the whole name is.
  std::vector<float> prefix_units{0.0f};
  std::vector<std::size_t> prefix_bytes{0};
  util::for_each_code_point(name, [&](char32_t code_point, std::string_view bytes) {
    prefix_units.push_back(prefix_units.back() + char_units(code_point));
    prefix_bytes.push_back(prefix_bytes.back() + bytes.size());
  });

  const float u = prefix_units.back() + san;
  if (font * u <= budget) return {std::string(name), font};
  float size = budget / u;
  if (size <= smallest) size = smallest;
  if (u * size <= budget) return {std::string(name), size};
  for (std::size_t k = prefix_units.size() - 1; k >= 1; --k) {
    if (size * ((prefix_units[k] + ellipsis) + san) <= budget) {
      return {std::string(name.substr(0, prefix_bytes[k])) + "…", size};
    }
  }
  return {"…", size};
}

std::string build(const PlanInput& plan, std::span<const Assignment> assignments, std::string_view subtitle,
                  bool natural_height) {
  const std::size_t day_count = plan.days.size();
  const Entries entries(plan, assignments);
  const float nd = static_cast<float>(day_count);
  const float day_w = days_width / nd;

  // The legend's lines, counted the way the legend is drawn further down.
  float lines = 1.0f;
  float lx = left;
  for (std::size_t item = 0; item < plan.patterns.size() + 2; ++item) {
    if (lx + legend_pitch > legend_right) {
      lines = lines + 1.0f;
      lx = left;
    }
    lx = lx + legend_pitch;
  }
  const float legend_height = (lines - 1.0f) * legend_line + 44.0f;

  // Every staff row, an empty one when there is nobody, and the two footer rows share what the
  // legend leaves, within a legible range; past the smallest row the page grows instead.
  const float n = static_cast<float>(std::max<std::size_t>(plan.staff.size(), 1));
  float row = ((usable_height - legend_height) - 16.0f) / (n + 2.0f);
  if (row < 11.0f) row = 11.0f;
  if (row > 46.0f) row = 46.0f;
  float height = (legend_height + (row * (n + 2.0f) + body_top)) + 16.0f;
  if (!natural_height) height = std::max(height, page_height);
  const float name_font = std::clamp(row * 0.44f, 8.0f, 13.0f);
  const float cell_font = std::clamp(row * 0.52f, 8.0f, 14.0f);
  const float time_font = std::clamp(day_w / 5.2f, 4.5f, 8.0f);
  const float month_x = day_w * nd + days_left;

  const auto day_x = [&](std::size_t i) { return day_w * static_cast<float>(i) + days_left; };

  // fmt's own buffer: formatting through a string's back inserter copies every piece twice.
  fmt::memory_buffer out;
  // About 280 bytes a cell; growing the buffer step by step would copy the page many times.
  out.reserve((plan.staff.size() + 3) * (day_count + 2) * 280 + 16'384);

  put(out, FMT_COMPILE(R"(<svg xmlns="{}" width="{}" height="{}" viewBox="0 0 {} {}">)"), svg_ns, Px{page_width},
      Px{height}, Px{page_width}, Px{height});
  append(out, R"(<rect width="100%" height="100%" fill='#ffffff'/>)");
  put(out,
      FMT_COMPILE(
          R"(<text x="22" y="44" font-family="Noto Sans JP" font-weight="700" font-size="27" fill='#0f172a'>{}年{}月　シフト表</text>)"),
      plan.year, plan.month);
  if (!subtitle.empty()) {
    put(out, FMT_COMPILE(R"(<text x="22" y="68" font-family="Noto Sans JP" font-size="14" fill='#475569'>{}</text>)"),
        esc(subtitle));
  }

  for (std::size_t i = 0; i < day_count; ++i) {
    const float x = day_x(i);
    const float cx = x + day_w * 0.5f;
    const std::uint32_t weekday = plan.days[i].weekday % 7;
    const Colours colours = header_colours(weekday);
    put(out,
        FMT_COMPILE(R"(<rect x="{}" y="{}" width="{}" height="{}" fill="{}" stroke='#cbd5e1' stroke-width="0.5"/>)"),
        Px{x}, Px{header_y}, Px{day_w}, Px{header_height}, colours.fill);
    put(out,
        FMT_COMPILE(
            R"(<text x="{}" y="98" font-family="Noto Sans JP" font-weight="700" font-size="12" fill="{}" text-anchor="middle">{}</text>)"),
        Px{cx}, colours.ink, i + 1);
    put(out,
        FMT_COMPILE(
            R"(<text x="{}" y="111" font-family="Noto Sans JP" font-size="10" fill="{}" text-anchor="middle">{}</text>)"),
        Px{cx}, colours.ink, weekday_names[weekday]);
  }

  const auto header_cell = [&](float x, std::string_view label) {
    put(out,
        FMT_COMPILE(
            "<rect x=\"{}\" y=\"84\" width=\"104\" height=\"34\" fill='#f1f5f9' stroke='#cbd5e1' "
            "stroke-width=\"0.5\"/>\n"
            "<text x=\"{}\" y=\"105\" font-family=\"Noto Sans JP\" font-weight=\"700\" font-size=\"12\" fill='#334155' "
            "text-anchor=\"middle\">{}</text>"),
        Px{x}, Px{x + 52.0f}, label);
  };
  header_cell(left, "名前");
  header_cell(month_x, "今月");

  for (std::size_t k = 0; k < plan.staff.size(); ++k) {
    const db::Staff& member = plan.staff[k].staff;
    const float y = row * static_cast<float>(k) + body_top;
    const float cy = y + row * 0.5f;

    const FittedName fitted = fit_name(member.name, name_font);
    put(out,
        FMT_COMPILE("<rect x=\"22\" y=\"{}\" width=\"104\" height=\"{}\" fill='#ffffff' stroke='#cbd5e1' "
                    "stroke-width=\"0.5\"/>\n"
                    "<text x=\"29\" y=\"{}\" font-family=\"Noto Sans JP\" font-weight=\"700\" font-size=\"{}\" "
                    "fill='#0f172a'>{}さん</text>"),
        Px{y}, Px{row}, Px{fitted.size * 0.36f + cy}, Px{fitted.size}, esc(fitted.text));

    std::int32_t days_worked = 0;
    double hours = 0.0;
    for (std::size_t i = 0; i < day_count; ++i) {
      const db::plan::PlanDay& day = plan.days[i];
      const Assignment* entry = entries.first(member.id, i);

      Cell cell{"休", rest_colours, std::nullopt};
      if (!day.open) {
        cell = {"-", closed_colours, std::nullopt};
      } else if (entry == nullptr) {
        // a day without an entry is a day off
      } else if (entry->kind == "custom") {
        cell = {star, custom_colours, entry->from_min};
        ++days_worked;
        if (entry->from_min && entry->to_min) {
          const std::int64_t length = std::max(util::sat_sub(*entry->to_min, *entry->from_min), std::int64_t{0});
          hours += duty_hours(util::sat_sub(length, entry->break_min.value_or(0)));
        }
      } else if (entry->kind == "pattern") {
        const std::int64_t pattern_id = entry->pattern_id.value_or(0);
        const auto pattern = std::ranges::find_if(plan.patterns, [&](const Pattern& p) { return p.id == pattern_id; });
        ++days_worked;
        if (pattern != plan.patterns.end()) {
          // The pattern's own times count: the entry's copies may be stale.
          cell = {first_char(pattern->name), palette_of(pattern->id), std::nullopt};
          hours += duty_hours(util::sat_sub(pattern->end_min, util::sat_add(pattern->start_min, pattern->break_min)));
        } else {
          cell = {unknown_mark, rest_colours, std::nullopt};
        }
      }

      const float x = day_x(i);
      const float cx = x + day_w * 0.5f;
      const bool is_star = cell.mark == star;
      const float mark_y = is_star ? cy : cy + cell_font * 0.36f;
      put(out,
          FMT_COMPILE(
              "<rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"{}\" stroke='#cbd5e1' stroke-width=\"0.5\"/>\n"
              "<text x=\"{}\" y=\"{}\" font-family=\"Noto Sans JP\" font-weight=\"700\" font-size=\"{}\" fill=\"{}\" "
              "text-anchor=\"middle\">{}</text>"),
          Px{x}, Px{y}, Px{day_w}, Px{row}, cell.colours.fill, Px{cx}, Px{mark_y}, Px{cell_font}, cell.colours.ink,
          esc(cell.mark));
      if (is_star && cell.start) {
        put(out,
            FMT_COMPILE(
                R"(<text x="{}" y="{}" font-family="Noto Sans JP" font-size="{}" fill="{}" text-anchor="middle">{}</text>)"),
            Px{cx}, Px{(y + row) - 2.5f}, Px{time_font}, custom_colours.ink, esc(min_text(*cell.start) + "〜"));
      }
    }

    put(out,
        FMT_COMPILE("<rect x=\"{}\" y=\"{}\" width=\"104\" height=\"{}\" fill='#f8fafc' stroke='#cbd5e1' "
                    "stroke-width=\"0.5\"/>\n"
                    "<text x=\"{}\" y=\"{}\" font-family=\"Noto Sans JP\" font-size=\"{}\" fill='#334155' "
                    "text-anchor=\"middle\">{}日 {:.0f}時間</text>"),
        Px{month_x}, Px{y}, Px{row}, Px{month_x + 52.0f}, Px{cy + name_font * 0.36f}, Px{name_font}, days_worked,
        std::round(hours));
  }

  const float footer_top = row * n + body_top;
  constexpr std::array<std::string_view, 2> footer_labels{"出る人数", "必要な人数"};
  for (std::size_t r = 0; r < footer_labels.size(); ++r) {
    const float y = footer_top + row * static_cast<float>(r);
    const float cy = row * 0.5f + y;
    put(out,
        FMT_COMPILE("<rect x=\"22\" y=\"{}\" width=\"104\" height=\"{}\" fill='#f1f5f9' stroke='#cbd5e1' "
                    "stroke-width=\"0.5\"/>\n"
                    "<text x=\"29\" y=\"{}\" font-family=\"Noto Sans JP\" font-weight=\"700\" font-size=\"{}\" "
                    "fill='#334155'>{}</text>"),
        Px{y}, Px{row}, Px{cy + name_font * 0.36f}, Px{name_font}, footer_labels[r]);
    for (std::size_t i = 0; i < day_count; ++i) {
      const db::plan::PlanDay& day = plan.days[i];
      std::string value = "-";
      if (day.open && r == 0) {
        value = fmt::format("{}", entries.at_work(i));
      } else if (day.open) {
        value = fmt::format("{}", plan.need_for_day(i));
      }
      const float x = day_x(i);
      put(out,
          FMT_COMPILE("<rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill='#f8fafc' stroke='#cbd5e1' "
                      "stroke-width=\"0.5\"/>\n"
                      "<text x=\"{}\" y=\"{}\" font-family=\"Noto Sans JP\" font-size=\"{}\" fill='#334155' "
                      "text-anchor=\"middle\">{}</text>"),
          Px{x}, Px{y}, Px{day_w}, Px{row}, Px{x + day_w * 0.5f}, Px{cy + cell_font * 0.36f}, Px{cell_font}, value);
    }
    put(out,
        FMT_COMPILE(
            R"(<rect x="{}" y="{}" width="104" height="{}" fill='#f1f5f9' stroke='#cbd5e1' stroke-width="0.5"/>)"),
        Px{month_x}, Px{y}, Px{row});
  }

  float ly = (footer_top + (row + row)) + 28.0f;
  lx = left;
  const auto next_item = [&] {
    if (lx + legend_pitch > legend_right) {
      lx = left;
      ly = ly + legend_line;
    }
  };
  const auto swatch = [&](Colours colours, bool bold, std::string_view mark) {
    put(out, FMT_COMPILE("<rect x=\"{}\" y=\"{}\" width=\"17\" height=\"17\" fill=\"{}\" stroke='#cbd5e1'/>\n"), Px{lx},
        Px{ly - 13.0f}, colours.fill);
    put(out,
        FMT_COMPILE("<text x=\"{}\" y=\"{}\" font-family=\"Noto Sans JP\"{} font-size=\"11\" fill=\"{}\" "
                    "text-anchor=\"middle\">{}</text>\n"),
        Px{lx + 8.5f}, Px{ly}, bold ? R"( font-weight="700")" : "", colours.ink, mark);
  };
  const auto label_start = [&] {
    put(out, FMT_COMPILE(R"(<text x="{}" y="{}" font-family="Noto Sans JP" font-size="11" fill='#475569'>)"),
        Px{lx + 23.0f}, Px{ly});
  };
  for (const Pattern& pattern : plan.patterns) {
    next_item();
    swatch(palette_of(pattern.id), true, esc(first_char(pattern.name)));
    label_start();
    put(out, FMT_COMPILE("{} {}〜{}</text>"), esc(pattern.name), min_text(pattern.start_min),
        min_text(pattern.end_min));
    lx = lx + legend_pitch;
  }
  next_item();
  swatch(rest_colours, false, "休");
  label_start();
  append(out, "休み</text>");
  lx = lx + legend_pitch;
  next_item();
  swatch(custom_colours, true, star);
  label_start();
  append(out, "いつもと違う時間（下は始まりの時刻）</text>");

  append(out, "</svg>");
  return fmt::to_string(out);
}

}  // namespace output::layout
