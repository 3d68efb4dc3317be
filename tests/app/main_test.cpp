#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace app_main_test {

struct Outcome {
  int status;
  std::string out;
};

// `streams` "2>/dev/null" keeps standard output alone; "2>&1" takes both.
Outcome run(const std::string& args, const std::string& streams = "2>/dev/null") {
  const std::string command = std::string(NEMORIKA_BINARY) + " " + args + " " + streams;
  FILE* pipe = popen(command.c_str(), "r");
  Outcome r{-1, {}};
  if (pipe == nullptr) return r;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) r.out += buffer;
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

TEST(CommandLine, VersionHelpAndUnknownOptions) {
  EXPECT_EQ(run("--version").out, "1.3.0\n");
  const Outcome help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--version"), std::string::npos);
  EXPECT_NE(help.out.find("--help"), std::string::npos);
  EXPECT_EQ(run("--no-such-option").status, 2);
  // The help names the list of commands, and the list is the command table's, one name a line.
  EXPECT_NE(help.out.find("--commands"), std::string::npos);
  const Outcome commands = run("--commands");
  EXPECT_EQ(commands.status, 0);
  for (const char* name : {"\nmake_shift\n", "\nstorage_info\n", "\ncompany_command\n"}) {
    EXPECT_NE(("\n" + commands.out).find(name), std::string::npos) << name;
  }
}

TEST(CommandLine, TheScriptFaceRunsStartUpAndOneCommand) {
  char folder[] = "/tmp/nemorika-cli-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string data = std::string("--data-dir ") + folder + " ";
  EXPECT_EQ(run(data + "call storage_info").out, "\"v14 / staff 0\"\n");
  EXPECT_EQ(run(data + "call startup_trouble '{}'").out, "null\n");
  const Outcome unknown = run(data + "call no_such_command");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "Command no_such_command not found\n");
  // The answer stays the one every face gives; the terminal is also told where the names are.
  EXPECT_EQ(run(data + "call no_such_command", "2>&1 >/dev/null").out,
            "nemorika: 「no_such_command」という命令はありません。命令の名前は nemorika --commands で一覧できます。\n");
  const Outcome refused = run(data + "call switch_store_profile '{\"id\":7}'");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "その店舗は見つかりませんでした\n");
  std::filesystem::remove_all(folder);
}

TEST(CommandLine, TheScriptFaceRefusesDeepNestingAsInvalidArguments) {
  char folder[] = "/tmp/nemorika-cli-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // As deep as one command-line argument can carry (the system takes 128 KiB at most).
  constexpr std::size_t depth = 60'000;
  const std::string args = R"('{"op":"duty","year":2026,"month":4,"revision":1,"payload":)" + std::string(depth, '[') +
                           std::string(depth, ']') + "}'";
  const Outcome deep = run(std::string("--data-dir ") + folder + " call company_command " + args);
  EXPECT_EQ(deep.status, 1);
  EXPECT_EQ(deep.out, "invalid JSON arguments: JSON nested deeper than 512 levels\n");
  std::filesystem::remove_all(folder);
}

// What the dynamic loader reports on standard error while the program runs `args`.
std::string loader_report(const std::string& variable, const std::string& args) {
  const std::string command = "env " + variable + " " + std::string(NEMORIKA_BINARY) + " " + args + " 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const auto n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// The window's and the renderer's libraries and the modules that bring them, and the libraries
// bound only when a download starts or a file is opened.
constexpr const char* face_only[] = {"libgtk-3", "libwebkit2gtk", "libjavascriptcoregtk", "librsvg",
                                      "libcairo",  "libpango",      "modules/window.so",    "modules/render.so",
                                      "libcurl",   "libgio"};

TEST(CommandLine, TheScriptFaceLoadsOnlyWhatACommandNeeds) {
  // Everything the program needs before main(), its needs' needs included (what ldd shows).
  const std::string linked = loader_report("LD_TRACE_LOADED_OBJECTS=1", "");
  ASSERT_NE(linked.find("libsqlite3"), std::string::npos) << linked;
  for (const char* library : face_only) EXPECT_EQ(linked.find(library), std::string::npos) << library << "\n" << linked;

  // And nothing of them is loaded later on the way through a command.
  char folder[] = "/tmp/nemorika-cli-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  for (const std::string& args : {std::string("--version"), std::string("--data-dir ") + folder + " call storage_info"}) {
    const std::string loaded = loader_report("LD_DEBUG=files", args);
    ASSERT_NE(loaded.find("libsqlite3"), std::string::npos) << loaded;
    for (const char* library : face_only) EXPECT_EQ(loaded.find(library), std::string::npos) << args << ": " << library;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace app_main_test
