/*
 * Checks that a second process may write to a data folder this process holds open but may not swap
 * its files, and that the swap works after release. The test opens the folder through
 * lib::setup_app, spawns the built program for each command with its output sent to a file, and
 * compares exit status and text. The end of the inner block matters: it destroys the open app
 * before the final restore.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "company/model/storage.hpp"
#include "db/backup.hpp"
#include "db/open.hpp"
#include "db/staff.hpp"
#include "lib/error_mapper.hpp"
#include "lib/startup.hpp"
#include "test_support/store_fixture.hpp"
#include "test_support/temp_dir.hpp"
#include "util/json.hpp"

// POSIX leaves this declaration to the program; posix_spawn needs it to pass on the environment.
extern char** environ;

namespace app_folder_lock_test {

namespace fs = std::filesystem;

struct Outcome {
  // Stays -1 when the spawn fails or a signal ends the program, so neither looks like an exit
  // status.
  int status = -1;
  std::string out;
};

// Runs the built program to its end, its standard output kept.
Outcome run(const std::vector<std::string>& args, const fs::path& out_file) {
  std::vector<char*> argv;
  // The pointers lead into `args`, which outlives the spawn.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Standard error is dropped, so the refusal texts compared below must arrive on standard output.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  Outcome result;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = test_support::read_bytes(out_file);
  return result;
}

Outcome call(const fs::path& data, const std::string& name, const std::string& args, const fs::path& out_file) {
  return run({NEMORIKA_BINARY, "--data-dir", data.string(), "call", name, args}, out_file);
}

bool has_role(const fs::path& data, const std::string& name) {
  auto conn = db::open(data / "shift.db");
  if (!conn) return false;
  auto roles = db::staff::list_roles(*conn);
  if (!roles) return false;
  return std::any_of(roles->begin(), roles->end(), [&](const auto& role) { return role.name == name; });
}

TEST(FolderLock, WhileOneProcessHasTheDataOpenAnotherMayWriteButNotReplaceItsFiles) {
  test_support::TempDir dir;
  const fs::path data = dir.path() / "data";
  const fs::path out = dir.path() / "out.txt";
  const fs::path copy = dir.path() / "copy.nmrbk";
  {
    // This process is the long-lived one, as a window or a browser page is.
    auto open = lib::setup_app(data);
    ASSERT_TRUE(open.has_value()) << open.error();
    {
      auto lock = open->db->lock();
      // Taken before either role is added; the last expectation relies on that. `lock` is gone
      // before the child processes start.
      ASSERT_TRUE(db::backup::make(lock.conn(), copy).has_value());
    }

    const std::string path_arg = "{\"path\":" + util::json::dump(util::json::Json(copy.string())) + "}";
    struct Case {
      const char* command;
      std::string args;
    };
    for (const Case& c : {Case{"restore_backup", path_arg}, Case{"company_enable", "{}"}}) {
      SCOPED_TRACE(c.command);
      const Outcome refused = call(data, c.command, c.args, out);
      EXPECT_EQ(refused.status, 1);
      EXPECT_EQ(refused.out, std::string(lib::FOLDER_IN_USE) + "\n");
    }
    // Ordinary writes of a short-lived process go on beside it.
    EXPECT_EQ(call(data, "add_role", R"({"name":"よそから足す"})", out).status, 0);

    // What this process writes after the refusals lands in the file that stays.
    auto lock = open->db->lock();
    ASSERT_TRUE(db::staff::add_role(lock.conn(), "後で足す").has_value());
    auto company = company::storage::enabled(lock.conn());
    ASSERT_TRUE(company.has_value());
    EXPECT_FALSE(*company);
  }
  // Read from disk after the app has closed: both roles in the one shift.db show that no refused
  // command swapped the file.
  EXPECT_TRUE(has_role(data, "後で足す"));
  EXPECT_TRUE(has_role(data, "よそから足す"));

  // Once nobody else has the folder open, the restore goes through.
  const Outcome restored =
      call(data, "restore_backup", "{\"path\":" + util::json::dump(util::json::Json(copy.string())) + "}", out);
  EXPECT_EQ(restored.status, 0) << restored.out;
  // The copy predates this role, so its absence proves that the file was replaced.
  EXPECT_FALSE(has_role(data, "後で足す"));
}

}  // namespace app_folder_lock_test
