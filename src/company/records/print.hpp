#pragma once

// The month's planned duties as printable pages: A4 landscape SVG documents of 1123 by 794
// units, one text per page, numbered through the whole list. "store" prints each chosen
// store's roster from a fresh page, "overview" packs the same tables one after another, and
// "person" lists one person's duties of the month across all stores. Actual work never
// appears. Every text from the document is escaped.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "company/model/document.hpp"
#include "util/result.hpp"

namespace company::print {

inline constexpr std::string_view unknown_kind = "印刷する表の種類を選んでください";
inline constexpr std::string_view no_store = "印刷する店舗を選んでください";
inline constexpr std::string_view no_person = "印刷する職員を選んでください";
inline constexpr std::string_view unknown_person = "職員を選んでください";

// The pages of one request, or the first refusal (the month, the kind, the stores or the
// person, then the planner's). Reads only.
[[nodiscard]] Result<std::vector<std::string>> pages(const Company& company, std::int32_t year, std::uint32_t month,
                                                     std::string_view kind, std::span<const std::int64_t> store_ids,
                                                     std::optional<std::int64_t> person_id);

// Text for an SVG element or attribute: & < > " ' written as entities, and the characters XML
// cannot hold made harmless (`util::xml_text`).
[[nodiscard]] std::string escape(std::string_view text);

}  // namespace company::print
