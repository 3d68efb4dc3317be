#pragma once

// The built interface names its files by their content's hash, so tests find them through the
// page that refers to them, as a browser does.

#include <string>
#include <string_view>

#include "platform/embedded_files.hpp"

namespace test_support {

// The value of the first `attribute="…"` in `text` whose value starts with `prefix`; empty
// when there is none.
inline std::string attribute_value(std::string_view text, std::string_view attribute, std::string_view prefix) {
  const std::string opening = std::string(attribute) + "=\"" + std::string(prefix);
  const auto at = text.find(opening);
  if (at == std::string_view::npos) return {};
  const auto start = at + attribute.size() + 2;
  const auto end = text.find('"', start);
  return end == std::string_view::npos ? std::string() : std::string(text.substr(start, end - start));
}

// The module script and the style sheet that the embedded page loads.
inline std::string page_script() {
  const auto page = platform::find_embedded("/index.html");
  return page ? attribute_value(page->bytes, "src", "/assets/") : std::string();
}

inline std::string page_style_sheet() {
  const auto page = platform::find_embedded("/index.html");
  return page ? attribute_value(page->bytes, "href", "/assets/") : std::string();
}

// The first font file of `extension` ("woff2", "woff") that the style sheet refers to.
inline std::string page_font(std::string_view extension) {
  const auto sheet = platform::find_embedded(page_style_sheet());
  if (!sheet) return {};
  const std::string_view css = sheet->bytes;
  const std::string suffix = "." + std::string(extension) + ")";
  for (auto at = css.find("url(/assets/"); at != std::string_view::npos; at = css.find("url(/assets/", at + 1)) {
    const auto end = css.find(')', at);
    if (end == std::string_view::npos) break;
    const std::string_view url = css.substr(at + 4, end - at - 4);
    if (css.substr(at, end - at + 1).ends_with(suffix)) return std::string(url);
  }
  return {};
}

}  // namespace test_support
