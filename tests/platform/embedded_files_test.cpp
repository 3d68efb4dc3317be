#include "platform/embedded_files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "test_support/page_assets.hpp"

namespace platform_embedded_files_test {

using platform::find_embedded;

TEST(EmbeddedFiles, FindsThePageByItsExactPathAndByTheRoot) {
  const auto page = find_embedded("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->path, "/index.html");
  EXPECT_EQ(page->media_type, "text/html");
  EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
  EXPECT_TRUE(page->bytes.starts_with("<!doctype html>"));
  EXPECT_NE(page->bytes.find("<title>ネモリカ</title>"), std::string_view::npos);

  const auto root = find_embedded("/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->path, "/index.html");
  EXPECT_EQ(root->bytes.data(), page->bytes.data());
}

TEST(EmbeddedFiles, ThePageIsJapaneseAndLoadsOnlyItsOwnFiles) {
  const auto page = find_embedded("/index.html");
  ASSERT_TRUE(page);
  EXPECT_NE(page->bytes.find("<html lang=\"ja\">"), std::string_view::npos);
  EXPECT_NE(page->bytes.find("<div id=\"root\"></div>"), std::string_view::npos);
  // No inline script: the policy would refuse it.
  EXPECT_EQ(page->bytes.find("<script>"), std::string_view::npos);
  EXPECT_EQ(page->bytes.find("http://"), std::string_view::npos);
  EXPECT_EQ(page->bytes.find("https://"), std::string_view::npos);
}

TEST(EmbeddedFiles, ServesThePagesOwnFilesWhole) {
  struct Case {
    std::string path;
    std::string_view media_type;
    std::string_view contains;
  };
  const Case cases[] = {
      {test_support::page_script(), "text/javascript", "X-Nemorika-Token"},
      {test_support::page_style_sheet(), "text/css", "Noto Sans JP"},
      {test_support::page_font("woff2"), "font/woff2", "wOF2"},
      {test_support::page_font("woff"), "font/woff", "wOFF"},
      {"/icon.svg", "image/svg+xml", "<svg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(c.path.starts_with("/")) << "the page does not refer to it";
    const auto file = find_embedded(c.path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->media_type, c.media_type);
    EXPECT_NE(file->bytes.find(c.contains), std::string_view::npos);
    // The embedded copy is the built file, byte for byte: nothing cut, no terminating NUL added.
    std::ifstream built(std::string(NEMORIKA_UI_DIST) + c.path, std::ios::binary);
    ASSERT_TRUE(built) << "not in the interface's build";
    const std::string bytes{std::istreambuf_iterator<char>(built), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(file->bytes == bytes) << file->bytes.size() << " bytes served, " << bytes.size() << " built";
  }
  // Both weights, shown at once in a fallback font until they have arrived.
  const std::string_view css = find_embedded(test_support::page_style_sheet())->bytes;
  EXPECT_NE(css.find("font-weight:400"), std::string_view::npos);
  EXPECT_NE(css.find("font-weight:700"), std::string_view::npos);
  EXPECT_NE(css.find("font-display:swap"), std::string_view::npos);
}

// The typeface is asked for by the page's head, not first found by the style sheet's rules once
// the page is drawn: otherwise the first drawing used a fallback and each face's arrival laid the
// whole page out again.
TEST(EmbeddedFiles, ThePagesHeadAsksForEveryWoff2FaceOfItsStyleSheet) {
  const std::string_view page = find_embedded("/index.html")->bytes;
  const std::string_view css = find_embedded(test_support::page_style_sheet())->bytes;
  int faces = 0;
  for (auto at = css.find("url(/assets/"); at != std::string_view::npos; at = css.find("url(/assets/", at + 1)) {
    const std::string_view url = css.substr(at + 4, css.find(')', at) - at - 4);
    if (!url.ends_with(".woff2")) continue;
    ++faces;
    const std::string link = "<link rel=\"preload\" href=\"" + std::string(url) + "\" as=\"font\" type=\"font/woff2\" crossorigin";
    EXPECT_NE(page.find(link), std::string_view::npos) << url;
  }
  EXPECT_EQ(faces, 2);
  EXPECT_LT(page.find("rel=\"stylesheet\""), page.find("rel=\"preload\""));
}

TEST(EmbeddedFiles, UnknownOrInexactPathsAreNotFoundNeverThePage) {
  for (std::string_view path : {"", "index.html", "/INDEX.HTML", "/index.html/", "//index.html", "/index.htm",
                                "/missing.js", "/assets/", "/index.html?x=1", "/../index.html"}) {
    EXPECT_FALSE(find_embedded(path)) << path;
  }
}

TEST(EmbeddedFiles, MediaTypesFollowTheExtension) {
  struct Case {
    std::string_view path;
    std::string_view media_type;
    std::string_view content_type;
  };
  const Case cases[] = {
      {"/index.html", "text/html", "text/html; charset=utf-8"},
      {"/assets/index-3f2a.js", "text/javascript", "text/javascript; charset=utf-8"},
      {"/assets/worker.mjs", "text/javascript", "text/javascript; charset=utf-8"},
      {"/assets/index-3f2a.css", "text/css", "text/css; charset=utf-8"},
      {"/favicon.svg", "image/svg+xml", "image/svg+xml; charset=utf-8"},
      {"/logo.png", "image/png", "image/png"},
      {"/assets/noto-400.woff2", "font/woff2", "font/woff2"},
      {"/assets/noto-400.woff", "font/woff", "font/woff"},
      {"/fonts/NotoSansJP.ttf", "font/ttf", "font/ttf"},
      {"/manifest.json", "application/json", "application/json; charset=utf-8"},
      {"/favicon.ico", "image/x-icon", "image/x-icon"},
      {"/assets/index.js.map", "application/json", "application/json; charset=utf-8"},
      {"/robots.txt", "text/plain", "text/plain; charset=utf-8"},
      // Extensions are matched without regard to case; only the last one counts.
      {"/LOGO.PNG", "image/png", "image/png"},
      {"/archive.tar.gz", "application/octet-stream", "application/octet-stream"},
      // No extension, or a dot only in a folder name.
      {"/LICENSE", "application/octet-stream", "application/octet-stream"},
      {"/v1.2/README", "application/octet-stream", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::media_type_for(c.path), c.media_type) << c.path;
    EXPECT_EQ(platform::content_type_for(c.path), c.content_type) << c.path;
  }
}

}  // namespace platform_embedded_files_test
