#pragma once

// SVG pages turned into files: a PNG at a chosen scale, a one-page PDF, and one PDF of many
// pages. Text is drawn with the two typefaces shipped with the program and nothing else, so a
// roster looks the same on every machine whatever fonts it has installed.
//
// The drawing itself (librsvg, cairo, Pango, fontconfig) lives in a module of the resource
// folder, "modules/render.so", loaded on the first call that draws: the libraries cost every
// process that links them tens of milliseconds, and most processes never draw.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace output::render {

inline constexpr std::string_view parse_failed = "シフト表を組み立てられませんでした。もう一度お試しください。";
inline constexpr std::string_view pdf_failed = "PDFを作れませんでした。もう一度お試しください。";
inline constexpr std::string_view no_pixels = "画像を作れませんでした";
inline constexpr std::string_view png_failed = "画像を作れませんでした。もう一度お試しください。";
inline constexpr std::string_view print_pdf_failed = "印刷用PDFを作れませんでした";

// The two font files the renderer may use: Noto Sans JP Regular and Bold.
struct Fonts {
  std::filesystem::path regular;
  std::filesystem::path bold;
};

// The renderer's files: its fonts and the module that draws.
struct Renderer {
  Fonts fonts;
  std::filesystem::path module;

  // The files as they lie in the program's resource folder.
  [[nodiscard]] static Renderer in(const std::filesystem::path& resource_dir);
};

// Every call below fails with `unavailable` (English, for the error mapper) when the module
// cannot be loaded; why is written once to the standard error stream.
inline constexpr std::string_view unavailable = "the renderer module cannot be loaded";

// A one-page PDF of the document: the page is its size at 96 px per inch (1123 by 794 px give
// 842.25 by 595.5 pt), text stays text with the used glyphs embedded.
[[nodiscard]] Result<std::string> to_pdf(const Renderer& renderer, std::string_view svg);

// A PNG of the document at `scale`: round(scale × width) by round(scale × height) pixels,
// halves rounded away from zero, each side at least 1.
[[nodiscard]] Result<std::string> to_png(const Renderer& renderer, std::string_view svg, float scale);

// One PDF with one A4-landscape page (842.25 by 595.5 pt) per document, in order, each
// document stretched to fill its page. No documents give a PDF without pages. The first page
// that cannot be read ends the call with its error; no partial document is returned.
[[nodiscard]] Result<std::string> pages_to_pdf(const Renderer& renderer, std::span<const std::string> pages);

}  // namespace output::render
