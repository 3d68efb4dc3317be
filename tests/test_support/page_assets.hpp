#pragma once

// The built interface names its files by their content's hash, so tests find them through the
// page that refers to them, as a browser does.

#include <string>
#include <string_view>
#include <vector>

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

// The page's entry: the first module script that the embedded page loads.
inline std::string page_script() {
  const auto page = platform::find_embedded("/index.html");
  return page ? attribute_value(page->bytes, "src", "/assets/") : std::string();
}

// The script files the page's head names, in its order: those of its module scripts, and with
// `preloaded` also the files it preloads for them.
inline std::vector<std::string> head_scripts(bool preloaded) {
  std::vector<std::string> files;
  const auto page = platform::find_embedded("/index.html");
  if (!page) return files;
  const std::string_view head = page->bytes;
  for (auto at = head.find('<'); at != std::string_view::npos; at = head.find('<', at + 1)) {
    const std::string_view tag = head.substr(at, head.find('>', at) - at);
    const bool script = tag.starts_with("<script");
    if (!preloaded && !(script && tag.find("type=\"module\"") != std::string_view::npos)) continue;
    std::string file = attribute_value(tag, script ? "src" : "href", "/assets/");
    if (file.ends_with(".js")) files.push_back(std::move(file));
  }
  return files;
}

// Every script file the page's head names, in its order: the module scripts and the files it
// preloads for them.
inline std::vector<std::string> page_scripts() { return head_scripts(true); }

// The page's module scripts, in the order the head names them.
inline std::vector<std::string> page_module_scripts() { return head_scripts(false); }

// The style sheet the page's head links.
inline std::string page_style_sheet() {
  const auto page = platform::find_embedded("/index.html");
  if (!page) return {};
  const std::string_view head = page->bytes;
  const auto at = head.find("rel=\"stylesheet\"");
  if (at == std::string_view::npos) return {};
  const auto open = head.rfind('<', at);
  return attribute_value(head.substr(open, head.find('>', at) - open), "href", "/assets/");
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
