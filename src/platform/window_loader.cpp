// The program's half of the window face: finds the window module in the resource folder and
// hands it the window. Nothing here touches GTK.

#include <cstdio>
#include <string>

#include "platform/desktop_services.hpp"
#include "platform/window.hpp"
#include "util/shared_library.hpp"

namespace platform {

int window_failed(std::string_view reason) {
  std::fprintf(stderr, "アプリの起動に失敗しました: %.*s\n", static_cast<int>(reason.size()), reason.data());
  return 101;
}

bool no_render_device(const std::filesystem::path& dri) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dri, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with("renderD")) return false;
  }
  return true;
}

int open_window(const std::filesystem::path& data_dir) {
  const auto resources = DesktopServices().resource_dir();
  if (!resources) return window_failed("プログラムの横にある resources フォルダーが見つかりません。入れ直してください。");
  const std::filesystem::path module = *resources / "modules" / "window.so";
  // It stays loaded for the life of the process: GTK cannot be unloaded.
  auto library = util::SharedLibrary::open(module);
  if (!library) return window_failed("ウィンドウの部品を読み込めませんでした（" + library.error() + "）。");
  auto entry = library->function<WindowEntry>(window_entry);
  if (entry == nullptr) return window_failed("ウィンドウの部品が壊れています（" + module.string() + "）。入れ直してください。");
  return entry(data_dir.c_str());
}

}  // namespace platform
