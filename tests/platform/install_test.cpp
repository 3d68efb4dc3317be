// The installed layout: `cmake --install` lays out the program with its resource folder, the
// modules included, and the installed program finds them there as the built one does.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "output/render.hpp"
#include "test_support/temp_dir.hpp"

namespace platform_install_test {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
};

// Standard output and standard error together.
Outcome shell(const std::string& command) {
  Outcome r;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  while (const auto n = std::fread(buffer, 1, sizeof buffer, pipe)) r.out.append(buffer, n);
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

TEST(Install, TheInstalledProgramFindsItsModules) {
  test_support::TempDir prefix;
  const fs::path build = fs::path(NEMORIKA_BINARY).parent_path();
  const Outcome installed =
      shell(std::string(NEMORIKA_CMAKE) + " --install '" + build.string() + "' --prefix '" + prefix.path().string() + "'");
  ASSERT_EQ(installed.status, 0) << installed.out;

  const fs::path folder = prefix.path() / "nemorika";
  for (const char* file : {"nemorika", ".nemorika-install", "resources/update.json", "resources/modules/window.so",
                           "resources/modules/render.so", "resources/fonts/NotoSansJP_400Regular.ttf"}) {
    EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
  }

  // The manual pages travel with every picture they show, beside them.
  const fs::path manual = folder / "resources" / "manual";
  for (const char* name : {"index.html", "upgrade-1.3.html"}) {
    std::ifstream in(manual / name);
    ASSERT_TRUE(in) << name;
    const std::string html{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::regex image(R"re(<img src="([^"]+)")re");
    int pictures = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), image); it != std::sregex_iterator(); ++it, ++pictures) {
      EXPECT_TRUE(fs::is_regular_file(manual / (*it)[1].str())) << name << " shows " << (*it)[1].str();
    }
    EXPECT_GT(pictures, 0) << name;
  }

  // The renderer as the installed program loads it: from the resource folder beside it.
  const std::string page =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><text x="2" y="15">山田</text></svg>)";
  const auto png = output::render::to_png(output::render::Renderer::in(folder / "resources"), page, 1.0F);
  ASSERT_TRUE(png.has_value()) << png.error();
  EXPECT_TRUE(png->starts_with("\x89PNG"));

  // The window, from the installed folder and not from the build.
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is missing";
  const Outcome window = shell("env NEMORIKA_SMOKE_TEST=1 LD_DEBUG=files ASAN_OPTIONS=detect_leaks=0 timeout -k 5 60 "
                               "xvfb-run -a -s '-screen 0 1920x1080x24' '" +
                               (folder / "nemorika").string() + "' --data-dir '" + (prefix.path() / "data").string() + "'");
  EXPECT_EQ(window.status, 0) << window.out.substr(window.out.size() > 4000 ? window.out.size() - 4000 : 0);
  EXPECT_NE(window.out.find((folder / "resources" / "modules" / "window.so").string()), std::string::npos);
  EXPECT_EQ(window.out.find((build / "resources" / "modules" / "window.so").string()), std::string::npos);
}

}  // namespace platform_install_test
