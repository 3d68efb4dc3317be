#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/desktop_services.hpp"

namespace platform_restart_test {

// The restart replaces the process, so it is tried in a child of the test.
int restart_in_child(const char* program) {
  const pid_t pid = fork();
  if (pid == 0) {
    platform::DesktopServices services;
    const auto returned = services.restart(program);
    _exit(returned ? 99 : 98);  // returning at all is a failure; 98 is the expected kind
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Restart, ReplacesTheProcessOrSaysWhyNot) {
  EXPECT_EQ(restart_in_child("/bin/true"), 0);
  EXPECT_EQ(restart_in_child("/bin/false"), 1);
  EXPECT_EQ(restart_in_child("/nonexistent/nemorika"), 98);

  platform::DesktopServices services;
  const auto failed = services.restart("/nonexistent/nemorika");
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("(os error 2)"), std::string::npos) << failed.error();
}

}  // namespace platform_restart_test
