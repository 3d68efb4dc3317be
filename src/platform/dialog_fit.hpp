#pragma once

// Where a dialog goes over the window it belongs to, as plain rectangles so that the rule holds
// without a display.

#include <algorithm>

namespace platform {

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The room left free around a dialog that fills the screen: its edges stay in sight.
inline constexpr int dialog_screen_margin = 24;

// A dialog of `width` × `height` fitted to the screen's work area `screen` and centred on
// `parent`: no wider or taller than the work area less the margin on each side, and moved inside
// the work area when centring would push an edge out of it.
[[nodiscard]] constexpr Box fit_dialog(Box screen, Box parent, int width, int height) {
  const int room_w = std::max(1, screen.width - 2 * dialog_screen_margin);
  const int room_h = std::max(1, screen.height - 2 * dialog_screen_margin);
  Box out;
  out.width = std::clamp(width, 1, room_w);
  out.height = std::clamp(height, 1, room_h);
  const auto place = [](int centred, int size, int start, int length) {
    return std::clamp(centred, start + dialog_screen_margin, std::max(start + dialog_screen_margin, start + length - dialog_screen_margin - size));
  };
  out.x = place(parent.x + (parent.width - out.width) / 2, out.width, screen.x, screen.width);
  out.y = place(parent.y + (parent.height - out.height) / 2, out.height, screen.y, screen.height);
  return out;
}

}  // namespace platform
