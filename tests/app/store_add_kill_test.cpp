#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "db/profiles.hpp"
#include "test_support/temp_dir.hpp"

extern char** environ;

namespace app_store_add_kill_test {

namespace fs = std::filesystem;

std::vector<std::string> add_store(const fs::path& data, const std::string& name) {
  return {NEMORIKA_BINARY, "--data-dir", data.string(), "call", "create_store_profile", "{\"name\":\"" + name + "\"}"};
}

// Starts the program with standard output and error sent nowhere; the process id, or -1.
pid_t start(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The program's exit status, or -1 when it did not end by itself.
int finish(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StoreAdd, AKillAtAnyMomentOfAnAddNeverBlocksTheNextOne) {
  test_support::TempDir data;
  // The first start is not what is tried here: it is over before the first kill.
  ASSERT_EQ(finish(start({NEMORIKA_BINARY, "--data-dir", data.path().string(), "call", "storage_info"})), 0);
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    // Spread over the whole of an add: start-up, the registry, the store's building, the move.
    const auto delay = std::chrono::microseconds((trial * 3'000) % 120'000 + (trial * 337) % 1'000);
    const pid_t killed = start(add_store(data.path(), "途中の店"));
    ASSERT_GT(killed, 0);
    std::this_thread::sleep_for(delay);
    kill(killed, SIGKILL);
    (void)finish(killed);

    EXPECT_EQ(finish(start(add_store(data.path(), "次の店"))), 0);
  }
  // Every store the registry lists opens, the ones killed after their row was committed too.
  const auto listed = db::profiles::list(data.path());
  ASSERT_TRUE(listed.has_value()) << listed.error();
  EXPECT_GE(listed->stores.size(), 41u);
  for (const auto& store : listed->stores) {
    auto opened = db::profiles::open_existing(data.path(), store.id);
    EXPECT_TRUE(opened.has_value()) << store.id << ": " << opened.error();
  }
}

}  // namespace app_store_add_kill_test
