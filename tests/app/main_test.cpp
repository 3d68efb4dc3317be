#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
  int status;
  std::string out;
};

Outcome run(const std::string& args) {
  const std::string command = std::string(NEMORIKA_BINARY) + " " + args + " 2>/dev/null";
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
  const Outcome refused = run(data + "call switch_store_profile '{\"id\":7}'");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "その店舗は見つかりませんでした\n");
  std::filesystem::remove_all(folder);
}

}  // namespace
