#include "platform/desktop_services.hpp"

#include <gio/gio.h>

#include <system_error>

namespace platform {

namespace fs = std::filesystem;

std::optional<fs::path> DesktopServices::exe_path() const {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return self;
}

std::optional<fs::path> DesktopServices::resource_dir() const {
  // The resources travel beside the program, in the build tree and in an installed tree alike.
  const auto self = exe_path();
  if (!self) return std::nullopt;
  fs::path dir = self->parent_path() / "resources";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  return dir;
}

Result<void> DesktopServices::open_with_default(const fs::path& file) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, &error);
  if (uri == nullptr) {
    std::string message = error != nullptr ? error->message : "not a local path";
    g_clear_error(&error);
    return util::fail(std::move(message));
  }
  const gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  g_free(uri);
  if (!launched) {
    std::string message = error != nullptr ? error->message : "no application";
    g_clear_error(&error);
    return util::fail(std::move(message));
  }
  return {};
}

std::optional<std::uint64_t> DesktopServices::free_space(const fs::path& path) const {
  std::error_code ec;
  const auto info = fs::space(path, ec);
  if (ec) return std::nullopt;
  return info.available;
}

}  // namespace platform
