#include "platform/desktop_services.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/https.hpp"
#include "util/shared_library.hpp"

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

namespace {

// GIO, bound when a file is first opened rather than linked: it and the libraries behind it cost
// every start of the program, and the script and browser faces seldom open anything.
struct Gio {
  decltype(&::g_filename_to_uri) filename_to_uri = nullptr;
  decltype(&::g_app_info_launch_default_for_uri) launch_default_for_uri = nullptr;
  decltype(&::g_clear_error) clear_error = nullptr;
  decltype(&::g_free) free = nullptr;
};

const Result<Gio>& gio() {
  static const Result<Gio> bound = []() -> Result<Gio> {
    auto library = util::SharedLibrary::open("libgio-2.0.so.0");
    if (!library) return util::fail(std::move(library.error()));
    Gio g;
    const bool all = library->bind(g.filename_to_uri, "g_filename_to_uri") &&
                     library->bind(g.launch_default_for_uri, "g_app_info_launch_default_for_uri") &&
                     library->bind(g.clear_error, "g_clear_error") && library->bind(g.free, "g_free");
    if (!all) return util::fail("GIO lacks a function this program needs");
    return g;
  }();
  return bound;
}

}  // namespace

Result<void> DesktopServices::open_with_default(const fs::path& file) {
  const auto& bound = gio();
  if (!bound) return util::fail(bound.error());
  const Gio& g = *bound;
  GError* error = nullptr;
  gchar* uri = g.filename_to_uri(file.c_str(), nullptr, &error);
  if (uri == nullptr) {
    std::string message = error != nullptr ? error->message : "not a local path";
    g.clear_error(&error);
    return util::fail(std::move(message));
  }
  const gboolean launched = g.launch_default_for_uri(uri, nullptr, &error);
  g.free(uri);
  if (!launched) {
    std::string message = error != nullptr ? error->message : "no application";
    g.clear_error(&error);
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

Result<std::string> DesktopServices::https_get(const std::string& url, const std::vector<std::string>& headers,
                                               const lib::FetchLimits& limits) {
  return platform::https_get(url, headers, limits, limits.authority);
}

namespace {

// This process's arguments as it was started, from the kernel's own record.
std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find('\0', start);
    args.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return args;
}

// Marks every descriptor above 2 close-on-exec. Libraries open sockets and files without that
// flag; the new program must not inherit them (a listening port, above all, would stay taken).
void close_on_exec_above_stderr() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) {
    const long max = sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (max > 0 ? max : 1024); ++fd) (void)fcntl(fd, F_SETFD, FD_CLOEXEC);
    return;
  }
  const int own = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd <= 2 || fd == own) continue;
    const int flags = fcntl(static_cast<int>(fd), F_GETFD);
    if (flags >= 0) (void)fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  }
  closedir(dir);
}

}  // namespace

Result<void> DesktopServices::restart(const fs::path& program) {
  std::vector<std::string> args = own_arguments();
  if (args.empty()) args.emplace_back();
  args[0] = program.string();
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  close_on_exec_above_stderr();
  execv(program.c_str(), argv.data());
  const int error = errno;
  return util::fail(std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")");
}

}  // namespace platform
