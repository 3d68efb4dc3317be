// Where a file dialog goes over the window: never past the screen's work area, centred on the
// window where it fits.

#include "platform/dialog_fit.hpp"

#include <gtest/gtest.h>

namespace platform_dialog_fit_test {

using platform::Box;
using platform::dialog_screen_margin;
using platform::fit_dialog;

struct Case {
  const char* what;
  Box screen;
  Box parent;
  int width;
  int height;
  Box expected;
};

TEST(FitDialog, StaysOnTheScreenAndCentresOnTheWindow) {
  const Box screen{0, 0, 1366, 800};
  const Box window{0, 0, 1366, 800};
  const int m = dialog_screen_margin;
  const Case cases[] = {
      // GTK's own size on an 800-pixel screen: 1096×822, which centred sat at y = −11.
      {.what = "too tall", .screen = screen, .parent = window, .width = 1096, .height = 822,
       .expected = {135, m, 1096, 800 - 2 * m}},
      {.what = "fits: centred, size kept", .screen = screen, .parent = window, .width = 800, .height = 500,
       .expected = {283, 150, 800, 500}},
      {.what = "wider and taller than the screen", .screen = screen, .parent = window, .width = 2000, .height = 1200,
       .expected = {m, m, 1366 - 2 * m, 800 - 2 * m}},
      // A window pushed to the right edge: the dialog is moved back onto the screen.
      {.what = "window off to the side", .screen = screen, .parent = {1000, 300, 1366, 800}, .width = 800, .height = 500,
       .expected = {1366 - m - 800, 800 - m - 500, 800, 500}},
      // A panel at the top takes 30 pixels: the work area starts below it.
      {.what = "work area below a panel", .screen = {0, 30, 1366, 770}, .parent = {0, 30, 1366, 770}, .width = 1096,
       .height = 822, .expected = {135, 30 + m, 1096, 770 - 2 * m}},
      {.what = "second monitor", .screen = {1366, 0, 1920, 1080}, .parent = {1366, 0, 1366, 800}, .width = 1096,
       .height = 822, .expected = {1501, m, 1096, 822}},
  };
  for (const Case& c : cases) {
    const Box got = fit_dialog(c.screen, c.parent, c.width, c.height);
    EXPECT_EQ(got.x, c.expected.x) << c.what;
    EXPECT_EQ(got.y, c.expected.y) << c.what;
    EXPECT_EQ(got.width, c.expected.width) << c.what;
    EXPECT_EQ(got.height, c.expected.height) << c.what;
  }
}

}  // namespace platform_dialog_fit_test
