#include "test_support/disk_space_seam.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <optional>
#include <string>

namespace test_support {

namespace {

constexpr std::uint64_t block = 4096;

std::atomic<bool> active{false};
std::mutex space_mutex;
std::filesystem::path limited_folder;
std::string limited_prefix;  // the folder with a trailing slash
std::uint64_t space_limit = 0;

std::uint64_t blocks(std::uint64_t bytes) { return (bytes + block - 1) / block; }

// The space the files below the folder take now.
std::uint64_t space_taken() {
  std::uint64_t total = 0;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(limited_folder, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += static_cast<std::uint64_t>(st.st_blocks) * 512;
  }
  return total;
}

// Whether a write of `count` bytes at `offset` (the current position when none) into `fd` may
// go ahead: it may when the file is not below the folder or its growth fits the space left.
bool take_space(int fd, std::optional<off_t> offset, std::size_t count) {
  if (!active.load()) return true;
  char link[PATH_MAX];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
  if (n <= 0) return true;
  const std::string target(link, static_cast<std::size_t>(n));
  std::lock_guard lock(space_mutex);
  if (!active.load() || !target.starts_with(limited_prefix)) return true;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return true;
  off_t at = offset ? *offset : ::lseek(fd, 0, SEEK_CUR);
  if (at < 0 || (::fcntl(fd, F_GETFL) & O_APPEND) != 0) at = st.st_size;
  const std::uint64_t end = static_cast<std::uint64_t>(at) + count;
  const std::uint64_t taken_by_file = static_cast<std::uint64_t>(st.st_blocks) * 512;
  const std::uint64_t needed = blocks(end) * block;
  if (needed <= taken_by_file) return true;
  // A file without a name any more (deleted, or made nameless) is not in the folder's listing.
  const std::uint64_t unlisted = target.ends_with(" (deleted)") ? taken_by_file : 0;
  return space_taken() + unlisted + (needed - taken_by_file) <= space_limit;
}

}  // namespace

DiskSpace::DiskSpace(const std::filesystem::path& folder, std::uint64_t free_bytes) {
  std::lock_guard lock(space_mutex);
  limited_folder = std::filesystem::weakly_canonical(folder);
  limited_prefix = limited_folder.string() + "/";
  space_limit = space_taken() + free_bytes;
  active = true;
}

DiskSpace::~DiskSpace() {
  std::lock_guard lock(space_mutex);
  active = false;
}

namespace {

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

}  // namespace test_support

// These take the place of the C library's for the whole test program: the program's own code
// binds to them directly, and SQLite and the C++ library find them first through the dynamic
// linker.
extern "C" ssize_t write(int fd, const void* buf, size_t count) {
  static const auto next = test_support::real<ssize_t (*)(int, const void*, size_t)>("write");
  if (!test_support::take_space(fd, std::nullopt, count)) {
    errno = ENOSPC;
    return -1;
  }
  return next(fd, buf, count);
}

extern "C" ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
  static const auto next = test_support::real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  if (!test_support::take_space(fd, offset, count)) {
    errno = ENOSPC;
    return -1;
  }
  return next(fd, buf, count, offset);
}

extern "C" ssize_t sendfile(int out_fd, int in_fd, off_t* offset, size_t count) {
  static const auto next = test_support::real<ssize_t (*)(int, int, off_t*, size_t)>("sendfile");
  if (!test_support::take_space(out_fd, std::nullopt, count)) {
    errno = ENOSPC;
    return -1;
  }
  return next(out_fd, in_fd, offset, count);
}
