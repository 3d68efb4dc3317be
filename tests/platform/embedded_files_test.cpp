#include "platform/embedded_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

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
  std::vector<Case> cases = {
      {test_support::page_style_sheet(), "text/css", "Noto Sans JP"},
      {test_support::page_font("woff2"), "font/woff2", "wOF2"},
      {test_support::page_font("woff"), "font/woff", "wOFF"},
      {"/icon.svg", "image/svg+xml", "<svg"},
  };
  const auto scripts = test_support::page_scripts();
  for (const auto& script : scripts) cases.push_back({script, "text/javascript", ""});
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
  // The page reaches the program with its token from one of its scripts.
  EXPECT_TRUE(std::ranges::any_of(scripts, [](const std::string& script) {
    return find_embedded(script)->bytes.find("X-Nemorika-Token") != std::string_view::npos;
  }));
  // Both weights, shown at once in a fallback font until they have arrived.
  const std::string_view css = find_embedded(test_support::page_style_sheet())->bytes;
  EXPECT_NE(css.find("font-weight:400"), std::string_view::npos);
  EXPECT_NE(css.find("font-weight:700"), std::string_view::npos);
  EXPECT_NE(css.find("font-display:swap"), std::string_view::npos);
}

// Each face is taken from the machine's installed Noto face of the same design first (the set-up
// installs it): the engine reads it at once, where unpacking and checking the shipped files held
// the page's start. The shipped files stay behind it for a machine without it, and nothing asks
// for them before a drawing needs them.
TEST(EmbeddedFiles, EachFaceComesFromTheInstalledNotoFaceBeforeTheShippedFiles) {
  const std::string_view page = find_embedded("/index.html")->bytes;
  const std::string_view css = find_embedded(test_support::page_style_sheet())->bytes;
  int faces = 0;
  for (auto at = css.find("@font-face"); at != std::string_view::npos; at = css.find("@font-face", at + 1)) {
    const std::string_view face = css.substr(at, css.find('}', at) - at);
    ++faces;
    SCOPED_TRACE(face);
    const auto src = face.find("src:");
    ASSERT_NE(src, std::string_view::npos);
    EXPECT_TRUE(face.substr(src + 4).starts_with("local(\"Noto Sans CJK JP"));
    EXPECT_LT(face.find("local("), face.find("url(/assets/"));
    EXPECT_NE(face.find(".woff2)"), std::string_view::npos);
  }
  EXPECT_EQ(faces, 2);
  EXPECT_EQ(page.find("as=\"font\""), std::string_view::npos);
}

// The head names the entry, which sends the start's requests, before the file of the page's
// components and their renderer: both are read at once, and the entry runs first.
TEST(EmbeddedFiles, TheHeadNamesTheEntryBeforeThePagesComponents) {
  const std::vector<std::string> modules = test_support::page_module_scripts();
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_EQ(modules[0], test_support::page_script());
  const std::string_view entry = find_embedded(modules[0])->bytes;
  const std::string_view components = find_embedded(modules[1])->bytes;
  EXPECT_EQ(entry.find("createRoot"), std::string_view::npos);
  EXPECT_NE(components.find("createRoot"), std::string_view::npos);
  EXPECT_LT(entry.size(), components.size() / 10);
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
