// Parses the command line and starts a face of the program.

#include <cstdio>
#include <string_view>

#include "version.hpp"

namespace {

constexpr const char* usage =
    "使い方: nemorika [オプション]\n"
    "\n"
    "  --version   版を表示して終わります\n"
    "  --help      この説明を表示して終わります\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version") {
      std::printf("%s\n", app::version);
      return 0;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
    std::fprintf(stderr, "nemorika: 知らないオプションです: %s\n\n%s", argv[i], usage);
    return 2;
  }
  std::fputs(usage, stdout);
  return 0;
}
