// Watches a band of the X screen named by DISPLAY and prints a line "<ms since the epoch>
// <fingerprint> <RRGGBB at the band's centre>" whenever the band's pixels change (and once at the
// start), until it is ended.
// The interface benchmark reads from it when a window's content reached the screen, rather than
// when the page believed it had painted:
//
//   nemorika_screen_watch TOP BOTTOM [INTERVAL_MS]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::uint64_t fingerprint(const XImage& image) {
  // FNV-1a over the band's rows; the padding at each row's end is left out.
  std::uint64_t hash = 14695981039346656037ULL;
  const int row_bytes = image.width * image.bits_per_pixel / 8;
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(image.data) + static_cast<std::ptrdiff_t>(y) * image.bytes_per_line;
    for (int x = 0; x < row_bytes; ++x) hash = (hash ^ row[x]) * 1099511628211ULL;
  }
  return hash;
}

long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TOP BOTTOM [INTERVAL_MS]\n", argv[0]);
    return 2;
  }
  const int top = std::atoi(argv[1]);
  const int bottom = std::atoi(argv[2]);
  const int interval = argc > 3 ? std::atoi(argv[3]) : 5;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  const int width = DisplayWidth(display, DefaultScreen(display));
  std::uint64_t last = 0;
  bool first = true;
  for (;;) {
    const long long at = now_ms();
    XImage* image = XGetImage(display, root, 0, top, static_cast<unsigned>(width), static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (image == nullptr) return 1;
    const std::uint64_t hash = fingerprint(*image);
    const unsigned long centre = XGetPixel(image, width / 2, (bottom - top) / 2) & 0xffffffUL;
    XDestroyImage(image);
    if (first || hash != last) {
      std::printf("%lld %016llx %06lx\n", at, static_cast<unsigned long long>(hash), centre);
      std::fflush(stdout);
      first = false;
      last = hash;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(interval));
  }
}
