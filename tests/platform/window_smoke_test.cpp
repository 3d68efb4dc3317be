// Opens the real program's window on a virtual display and lets a probe in the page talk to the
// core through the bridge. With NEMORIKA_SMOKE_TEST=1 the program adds that probe, prints what
// it saw as one JSON line and closes (see platform/window.hpp).

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "test_support/temp_dir.hpp"
#include "util/json.hpp"

namespace platform_window_smoke_test {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class WindowFace : public ::testing::Test {
 protected:
  // `environment` and `args` go into a shell command line as they are: callers pass fixed text
  // and paths from mkdtemp, which hold no quotes.
  //
  // The outer `timeout` turns a hang into a failure; the program's own deadline for the probe
  // is shorter, so a page that never reports fails with a message first.
  //
  // WebKit's sandbox (bubblewrap) works here as root, so the test runs the web process as users
  // get it; a container without user namespaces would need WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
  // in `environment`. LeakSanitizer stays off for the window: GTK, fontconfig and WebKit keep
  // process-lifetime allocations on purpose, and the core's own leaks are the other tests' business.
  Outcome run(const std::string& environment, const std::string& args, bool display = true,
              const std::string& program = NEMORIKA_BINARY) const {
    const fs::path err_file = dir_ / "stderr.txt";
    std::string command = "env " + environment + " ASAN_OPTIONS=detect_leaks=0 timeout -k 5 60 ";
    // A screen larger than the window, so that the size it reports is the one it asked for.
    if (display) command += "xvfb-run -a -s '-screen 0 1920x1080x24' ";
    command += program + " " + args + " 2>'" + err_file.string() + "'";
    Outcome r;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) r.out += buffer;
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(err_file);
    std::stringstream text;
    text << in.rdbuf();
    r.err = text.str();
    return r;
  }

  test_support::TempDir temp_;
  const fs::path dir_ = temp_.path();
};

bool have_xvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

TEST_F(WindowFace, OpensThePageFromTheProgramAndAnswersThroughTheBridge) {
  ASSERT_TRUE(have_xvfb()) << "xvfb-run is missing: scripts/setup installs it";
  const Outcome r = run("NEMORIKA_SMOKE_TEST=1 LD_DEBUG=files", "--data-dir '" + (dir_ / "data").string() + "'");
  ASSERT_EQ(r.status, 0) << "stdout:\n" << r.out << "\nstderr:\n" << r.err;
  // The window came from its module, loaded when the window was asked for.
  EXPECT_NE(r.err.find("resources/modules/window.so"), std::string::npos);

  auto report = util::json::parse(r.out.substr(0, r.out.find('\n')));
  ASSERT_TRUE(report) << r.out;
  const util::json::Json& window = *report;
  EXPECT_EQ(window.value("title", ""), "ネモリカ");
  EXPECT_EQ(window.value("width", 0), 1366);
  EXPECT_EQ(window.value("height", 0), 800);

  ASSERT_TRUE(window.contains("page") && window["page"].is_object()) << r.out;
  const util::json::Json& page = window["page"];
  ASSERT_FALSE(page.contains("error")) << page.dump();
  // Served from the program itself, under its own scheme.
  EXPECT_EQ(page.value("href", ""), "nemorika://app/index.html");
  EXPECT_EQ(page.value("title", ""), "ネモリカ");

  // A command through the bridge, answered in the shared wire form once start-up has opened
  // the store (a fresh store has no staff).
  ASSERT_TRUE(page.contains("answer")) << page.dump();
  EXPECT_EQ(page["answer"].value("ok", false), true) << page.dump();
  const std::string info = page["answer"].value("value", "");
  EXPECT_TRUE(info.starts_with("v") && info.ends_with(" / staff 0")) << info;
  EXPECT_EQ(page.value("unknown", ""), R"({"ok":false,"error":"Command __no_such_command not found"})");

  // The built interface, in Japanese, asked the core through its own bridge at start and
  // chose its page from the answers: a fresh store begins with the set-up.
  EXPECT_EQ(page.value("lang", ""), "ja");
  // The web view speaks Japanese whatever the desktop's locale, so its date fields read 2027/01/05.
  EXPECT_EQ(page.value("language", ""), "ja");
  ASSERT_TRUE(page.contains("store") && page["store"].value("ok", false)) << page.dump();
  EXPECT_EQ(page["store"]["value"].value("setupStep", -1), 0) << page.dump();
  ASSERT_TRUE(page.contains("shown") && page["shown"].is_object()) << page.dump();
  EXPECT_EQ(page["shown"].value("heading", ""), "はじめの設定") << page.dump();

  // Its typeface came from the program, in both weights the page uses.
  ASSERT_TRUE(page.contains("fonts") && page["fonts"].is_array()) << page.dump();
  const auto loaded = [&](std::string_view face) {
    for (const auto& f : page["fonts"]) {
      if (f.is_string() && f.get<std::string>() == face) return true;
    }
    return false;
  };
  EXPECT_TRUE(loaded("Noto Sans JP 400")) << page["fonts"].dump();
  EXPECT_TRUE(loaded("Noto Sans JP 700")) << page["fonts"].dump();

  // The file-dialog service has its own channel and refuses what it cannot read.
  EXPECT_EQ(page["dialog"].value("ok", true), false) << page.dump();

  // Only the program's own files, and nothing beyond them.
  EXPECT_EQ(page.value("missing", util::json::Json()), 404);
  EXPECT_EQ(page.value("file", ""), "refused");
  EXPECT_EQ(page.value("popup", ""), "refused");

  // Start-up ran before the page was served: the store is where the data folder says.
  EXPECT_TRUE(fs::exists(dir_ / "data" / "shift.db"));
}

// The engine's processes start while the window shows and the store opens, and the page's first
// commands are still answered only once start-up is done.
TEST_F(WindowFace, ThePageIsAskedForBeforeStartUpAndAnsweredAfterIt) {
  ASSERT_TRUE(have_xvfb()) << "xvfb-run is missing: scripts/setup installs it";
  const Outcome r = run("NEMORIKA_SMOKE_TEST=1 NEMORIKA_PAINT_TRACE=1", "--data-dir '" + (dir_ / "data").string() + "'");
  ASSERT_EQ(r.status, 0) << "stdout:\n" << r.out << "\nstderr:\n" << r.err;
  const auto requested = r.err.find(" page-requested\n");
  const auto opened = r.err.find(" store-open\n");
  ASSERT_NE(requested, std::string::npos) << r.err;
  ASSERT_NE(opened, std::string::npos) << r.err;
  EXPECT_LT(requested, opened) << r.err;

  auto report = util::json::parse(r.out.substr(0, r.out.find('\n')));
  ASSERT_TRUE(report && (*report)["page"].is_object()) << r.out;
  const util::json::Json& page = (*report)["page"];
  EXPECT_EQ(page["answer"].value("ok", false), true) << page.dump();
  EXPECT_EQ(page["store"].value("ok", false), true) << page.dump();
  EXPECT_EQ(page["shown"].value("heading", ""), "はじめの設定") << page.dump();
}

TEST_F(WindowFace, StartUpFailureEndsTheProgramBeforeThePage) {
  ASSERT_TRUE(have_xvfb()) << "xvfb-run is missing: scripts/setup installs it";
  // A data folder that cannot be made: its parent is a file.
  std::ofstream(dir_ / "file") << "x";
  const Outcome r = run("NEMORIKA_SMOKE_TEST=1", "--data-dir '" + (dir_ / "file" / "data").string() + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_NE(r.err.find("Failed to setup app: "), std::string::npos) << r.err;
}

TEST_F(WindowFace, NoDisplayIsAnErrorNotAHang) {
  const Outcome r = run("-u DISPLAY -u WAYLAND_DISPLAY", "--data-dir '" + (dir_ / "data").string() + "'", false);
  EXPECT_EQ(r.status, 101);
  // Said in Japanese, with the way on: the browser face.
  EXPECT_EQ(r.err, "アプリの起動に失敗しました: 画面（ディスプレイ）が見つからないので、ウィンドウを開けません。"
                   "--serve を付けて起動すると、ブラウザーで使えます。\n");
  EXPECT_FALSE(fs::exists(dir_ / "data")) << "start-up ran without a window";
}

TEST_F(WindowFace, AMissingOrBrokenModuleIsAnErrorNotACrash) {
  ASSERT_TRUE(have_xvfb()) << "xvfb-run is missing: scripts/setup installs it";
  // A copy of the program with a resource folder of its own.
  const fs::path program = dir_ / "nemorika";
  fs::copy_file(NEMORIKA_BINARY, program);
  fs::create_directories(dir_ / "resources" / "modules");
  for (const char* module : {"", "not a shared object"}) {
    if (*module != '\0') std::ofstream(dir_ / "resources" / "modules" / "window.so") << module;
    const Outcome r = run("NEMORIKA_SMOKE_TEST=1", "--data-dir '" + (dir_ / "data").string() + "'", true, program.string());
    EXPECT_EQ(r.status, 101) << r.err;
    EXPECT_TRUE(r.err.starts_with("アプリの起動に失敗しました: ウィンドウの部品を読み込めませんでした（")) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_FALSE(fs::exists(dir_ / "data")) << "start-up ran without a window";
  }
}

}  // namespace platform_window_smoke_test
