#include "util/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "util/os_error.hpp"

namespace util {

bool holds_nul(const std::filesystem::path& path) { return path.native().find('\0') != std::string::npos; }

Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  // mkstemp wants a writable template ending in six X's; the name stays beside the target so
  // that the final rename never crosses a file system.
  std::string pattern = target.string() + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));

  const auto failed = [&](int error) {
    close(fd);
    unlink(name.data());
    return fail(os_error_text(error));
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // mkstemp makes the file private to its owner; a file replaced keeps its permissions, a new
  // one reads like any other document (the process's umask cannot be read without changing
  // it, which other threads would feel).
  struct stat old {};
  const mode_t mode = stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  if (fchmod(fd, mode) != 0 || fsync(fd) != 0) return failed(errno);
  if (close(fd) != 0) {
    const int error = errno;
    unlink(name.data());
    return fail(os_error_text(error));
  }
  if (std::rename(name.data(), target.c_str()) != 0) {
    const int error = errno;
    unlink(name.data());
    return fail(os_error_text(error));
  }
  return {};
}

}  // namespace util
