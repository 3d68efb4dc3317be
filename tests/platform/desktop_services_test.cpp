#include "platform/desktop_services.hpp"

#include <gtest/gtest.h>

namespace platform_desktop_services_test {

// GIO is bound on first use; a path it refuses is its error, and nothing is launched.
TEST(DesktopServices, APathThatIsNoFileAddressIsRefusedBeforeAnythingStarts) {
  platform::DesktopServices services;
  const auto opened = services.open_with_default("relative/roster.pdf");
  ASSERT_FALSE(opened.has_value());
  EXPECT_NE(opened.error().find("relative/roster.pdf"), std::string::npos) << opened.error();
}

}  // namespace platform_desktop_services_test
