#pragma once

// The month's roster as one SVG page: title, store name, a column per day, a row per staff
// member with a coloured mark per day and his month's totals, the people at work and needed
// per day, and a legend. The same page is printed, previewed and converted to PDF.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "db/plan.hpp"
#include "db/shift.hpp"

namespace output::layout {

// The weekday's one-character name as the page and the workbook head a day, Sunday first.
inline constexpr std::array<std::string_view, 7> weekday_names{"日", "月", "火", "水", "木", "金", "土"};

// Text from the data for an SVG text node: "&", "<" and ">" escaped, and the characters XML
// cannot hold made harmless (`util::xml_text`), so a name stored with a pasted control
// character still draws. Data text is never written inside an attribute, so quotes need no
// escaping.
[[nodiscard]] std::string esc(std::string_view text);

// Minutes as a clock text: "9:00", "17:05"; from 1440 on, the next day's time after "翌"
// ("翌0:00", "翌1:30").
[[nodiscard]] std::string min_text(std::int64_t minutes);

// A float as the document writes it: the fewest digits that read back as the same float, in
// plain positional notation, without a decimal point for whole values ("794", "28.096775").
[[nodiscard]] std::string num(float value);

// A staff member's name fitted into the name column with "さん" after it: the text to draw
// (the name, or a prefix of it followed by "…") and its font size. `font` is the page's name
// font, the size a name that fits at it keeps.
struct FittedName {
  std::string text;
  float size = 0;

  friend bool operator==(const FittedName&, const FittedName&) = default;
};
[[nodiscard]] FittedName fit_name(std::string_view name, float font);

// The roster page of the month. `assignments` are the month's roster entries; `subtitle` (the
// store's name) is left out when empty. With `natural_height` the page is exactly as high as
// its content; otherwise it is an A4 landscape page, at least 794 px high, that grows only
// when the rows cannot shrink any further. Pure and total: any input gives a document.
[[nodiscard]] std::string build(const db::plan::PlanInput& plan, std::span<const db::Assignment> assignments,
                                std::string_view subtitle, bool natural_height);

}  // namespace output::layout
