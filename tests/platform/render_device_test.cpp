#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/window.hpp"
#include "test_support/temp_dir.hpp"

namespace platform_render_device_test {

namespace fs = std::filesystem;

// A folder shaped like /dev/dri with the given entries (plain files stand in for the devices).
class RenderDevice : public ::testing::Test {
 protected:
  fs::path with(const std::vector<std::string>& entries) const {
    for (const auto& name : entries) std::ofstream(dir_ / name).put('\0');
    return dir_;
  }
  test_support::TempDir temp_;
  const fs::path dir_ = temp_.path();
};

// Only a render node lets the engine draw with a device: a card node alone (a display without
// rendering) or a missing folder leaves the drawing to the CPU.
TEST_F(RenderDevice, OnlyARenderNodeCountsAsADevice) {
  struct Case {
    std::vector<std::string> entries;
    bool none;
  };
  const Case cases[] = {
      {{}, true},
      {{"card0"}, true},
      {{"card0", "renderD128"}, false},
      {{"renderD129"}, false},
      {{"by-path", "card1", "renderD128"}, false},
  };
  for (const auto& c : cases) {
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    EXPECT_EQ(platform::no_render_device(with(c.entries)), c.none) << ::testing::PrintToString(c.entries);
  }
  EXPECT_TRUE(platform::no_render_device(dir_ / "missing"));
}

}  // namespace platform_render_device_test
