/*
 * Renders small SVG pages to PDF and PNG and inspects the resulting bytes from outside. PDFs are
 * written to a temporary file and handed to the poppler command line tools, whose printed reports
 * are searched for sizes, page counts, text and fonts; PNG sizes come straight from the image
 * header. The failure tests start from a working Renderer, swap its fonts or its drawing module,
 * and compare the error text. The poppler tools must be installed, and NEMORIKA_BINARY must sit
 * beside its resources folder.
 */
#include "output/render.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/error_mapper.hpp"
#include "test_support/store_fixture.hpp"
#include "test_support/temp_dir.hpp"

namespace output_render_test {

using output::render::Renderer;

// The fonts and the drawing module as the build lays them out beside the program.
Renderer shipped_fonts() { return Renderer::in(std::filesystem::path(NEMORIKA_BINARY).parent_path() / "resources"); }

// A page like the roster's: white background, Japanese text in the default family and in
// sans-serif, bold included.
std::string page(int width, int height, const std::string& title = "2026年3月 シフト表") {
  // The viewBox equals the width and height, so one SVG unit is one pixel and expected sizes
  // follow from the two arguments. The title goes in unescaped, so it must be free of markup
  // characters.
  return R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" + std::to_string(width) + R"(" height=")" +
         std::to_string(height) + R"(" viewBox="0 0 )" + std::to_string(width) + " " + std::to_string(height) +
         R"("><rect x="0" y="0" width=")" + std::to_string(width) + R"(" height=")" + std::to_string(height) +
         R"(" fill="#ffffff"/><text x="22" y="44" font-size="22" font-weight="bold" fill="#0f172a">)" + title +
         R"(</text><text x="22" y="68" font-family="sans-serif" font-size="13">山田さん 早 遅 ★</text></svg>)";
}

// What a command prints about a file.
std::string run(const std::string& command) {
  std::string out;
  // If the shell cannot be started the result is an empty string, and the tool's exit status is
  // dropped: a failure shows up as text missing from the report.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const auto n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// A poppler tool's report on the PDF, with every run of blanks made one space.
std::string pdf_info(const test_support::TempDir& dir, const std::string& bytes, const std::string& tool,
                     const std::string& after = "") {
  const auto file = dir.path() / "out.pdf";
  test_support::write_bytes(file, bytes);
  std::string out;
  // Error output is merged in because poppler's remarks about a document arrive there. `after`
  // follows the file name, as pdftotext needs for the "-" that makes it print its text.
  for (const char c : run(tool + " '" + file.string() + "' " + after + " 2>&1")) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

// Reads the size from the IHDR chunk, which PNG puts first: 8 signature bytes, 4 of length and 4
// of type place the width at offset 16 and the height at 20, both big-endian. Going through
// unsigned char keeps a negative char from spreading its sign into the higher bits.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& png) {
  const auto be32 = [&](std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 3]));
  };
  EXPECT_EQ(png.substr(1, 3), "PNG");
  return {be32(16), be32(20)};
}

TEST(RenderPdf, APageKeepsItsSizeAndItsTextInTheShippedFontsOnly) {
  test_support::TempDir dir;
  struct Case {
    int height;
    const char* size;
  };
  // Pixels become points at 72/96: 1123 * 0.75 = 842.25, 794 * 0.75 = 595.5 and 408 * 0.75 = 306.
  for (const Case c : {Case{794, "Page size: 842.25 x 595.5 pts"}, Case{408, "Page size: 842.25 x 306 pts"}}) {
    const auto pdf = output::render::to_pdf(shipped_fonts(), page(1123, c.height));
    ASSERT_TRUE(pdf.has_value()) << pdf.error();
    const std::string info = pdf_info(dir, *pdf, "pdfinfo");
    // The newline matters: without it a report of 10 pages would match too.
    EXPECT_NE(info.find("Pages: 1\n"), std::string::npos) << info;
    EXPECT_NE(info.find(c.size), std::string::npos) << info;
  }

  const auto pdf = output::render::to_pdf(shipped_fonts(), page(1123, 794));
  ASSERT_TRUE(pdf.has_value());
  EXPECT_NE(pdf_info(dir, *pdf, "pdftotext", "-").find("シフト表"), std::string::npos);
  // Every font is an embedded subset of Noto Sans JP: the machine's own fonts never show.
  const std::string fonts = pdf_info(dir, *pdf, "pdffonts");
  std::size_t listed = 0;
  // Starts at the end of the dashed rule under the table's heading. With no rule both searches
  // give npos, the loop is skipped and the count at the end fails.
  std::size_t at = fonts.find('\n', fonts.find("-----"));
  while (at != std::string::npos && at + 1 < fonts.size()) {
    const std::string line = fonts.substr(at + 1, fonts.find('\n', at + 1) - at - 1);
    at = fonts.find('\n', at + 1);
    if (line.empty()) continue;
    ++listed;
    EXPECT_NE(line.find("+NotoSansJP"), std::string::npos) << line;
    EXPECT_NE(line.find("yes yes"), std::string::npos) << "embedded subset: " << line;
  }
  EXPECT_GE(listed, 2U) << fonts;  // regular and bold
}

TEST(RenderPng, SizesFollowTheScale) {
  struct Case {
    int height;
    float scale;
    std::uint32_t width_px;
    std::uint32_t height_px;
  };
  // 1123 * 0.8 = 898.4 and 794 * 0.8 = 635.2 come out as 898 and 635. At 0.0001 both sides fall
  // below one pixel and are held at 1.
  for (const Case c : {Case{794, 0.8F, 898, 635}, Case{408, 2.0F, 2246, 816}, Case{794, 0.0001F, 1, 1}}) {
    const auto png = output::render::to_png(shipped_fonts(), page(1123, c.height), c.scale);
    ASSERT_TRUE(png.has_value()) << png.error();
    EXPECT_EQ(png_size(*png), std::pair(c.width_px, c.height_px)) << c.scale;
  }
  // At 100 the image would be 112300 by 79400 pixels, which is refused with its own error.
  EXPECT_EQ(output::render::to_png(shipped_fonts(), page(1123, 794), 100.0F).error(), output::render::no_pixels);
}

TEST(RenderPages, OnePageEachStretchedToA4) {
  test_support::TempDir dir;
  const std::vector<std::string> pages = {page(1123, 794, "一"), page(1123, 408, "二"), page(1123, 794, "三")};
  const auto pdf = output::render::pages_to_pdf(shipped_fonts(), pages);
  ASSERT_TRUE(pdf.has_value()) << pdf.error();
  // Given a page range, pdfinfo prints a size line per page. The second page is 408 high, yet must
  // be reported at 595.5 points like its neighbours.
  const std::string info = pdf_info(dir, *pdf, "pdfinfo -l 3 -f 1");
  EXPECT_NE(info.find("Pages: 3\n"), std::string::npos) << info;
  for (const char* n : {"1", "2", "3"}) {
    EXPECT_NE(info.find(std::string("Page ") + n + " size: 842.25 x 595.5 pts"), std::string::npos) << info;
  }

  // An empty list is no error: it gives a document whose page tree counts zero pages.
  const auto none = output::render::pages_to_pdf(shipped_fonts(), {});
  ASSERT_TRUE(none.has_value()) << none.error();
  EXPECT_NE(none->find("/Count 0"), std::string::npos);
  // Poppler reads it (its only remark is that there is no page to show).
  const std::string read = pdf_info(dir, *none, "pdfinfo");
  EXPECT_NE(read.find("page count 0"), std::string::npos) << read;
  EXPECT_EQ(read.find("xref"), std::string::npos) << read;
}

TEST(Render, UnreadableSvgGivesTheSameSentenceEverywhere) {
  const std::string parse_failed(output::render::parse_failed);
  for (const std::string& bad : {std::string("<svg"), std::string("not svg at all"), std::string()}) {
    EXPECT_EQ(output::render::to_pdf(shipped_fonts(), bad).error(), parse_failed);
    EXPECT_EQ(output::render::to_png(shipped_fonts(), bad, 1.0F).error(), parse_failed);
    // The bad page comes second, so a good page before it must not lead to a partial document.
    const std::vector<std::string> pages = {page(1123, 794), bad};
    EXPECT_EQ(output::render::pages_to_pdf(shipped_fonts(), pages).error(), parse_failed);
  }
  // Without its fonts the renderer cannot draw a page either.
  Renderer missing = shipped_fonts();
  missing.fonts = Renderer::in("/nonexistent").fonts;
  EXPECT_EQ(output::render::to_png(missing, page(100, 100), 1.0F).error(), parse_failed);
}

TEST(Render, WithoutItsModuleNothingIsDrawnAndTheMapperHasTheSentence) {
  test_support::TempDir dir;
  // Missing, and a file that is no module at all.
  std::FILE* junk = std::fopen((dir.path() / "junk.so").c_str(), "w");
  ASSERT_NE(junk, nullptr);
  std::fputs("not a shared object", junk);
  // Closing flushes the text to disk before the file is tried as a module.
  std::fclose(junk);
  for (const auto& module : {dir.path() / "none.so", dir.path() / "junk.so"}) {
    Renderer renderer = shipped_fonts();
    renderer.module = module;
    const std::vector<std::string> pages = {page(100, 100)};
    for (const auto& result : {output::render::to_png(renderer, page(100, 100), 1.0F),
                               output::render::to_pdf(renderer, page(100, 100)),
                               output::render::pages_to_pdf(renderer, pages)}) {
      ASSERT_FALSE(result.has_value()) << module;
      EXPECT_EQ(result.error(), output::render::unavailable);
      EXPECT_EQ(lib::err(result.error()), lib::GENERIC);
    }
  }
  // The shipped module still draws after a failed attempt elsewhere.
  EXPECT_TRUE(output::render::to_png(shipped_fonts(), page(100, 100), 1.0F).has_value());
}

}  // namespace output_render_test
