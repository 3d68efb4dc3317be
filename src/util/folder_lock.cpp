#include "util/folder_lock.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

namespace util {

namespace {

// Open-file-description locks: owned by the open file, converted atomically between shared and
// alone, and never dropped because some other descriptor of the file was closed.
bool set_lock(int fd, short type, bool wait) {
  struct flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), alone_(std::exchange(other.alone_, false)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    alone_ = std::exchange(other.alone_, false);
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

FolderLock FolderLock::take(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / std::string(file_name);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return FolderLock();
  FolderLock lock(fd);
  if (set_lock(fd, F_WRLCK, false)) {
    lock.alone_ = true;
  } else if (!set_lock(fd, F_RDLCK, true)) {
    // A file system without locks: hold nothing, as for a folder without a lock file.
    return FolderLock();
  }
  return lock;
}

bool FolderLock::own(std::chrono::milliseconds patience) {
  if (alone()) return true;
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (set_lock(fd_, F_WRLCK, false)) {
      alone_ = true;
      return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void FolderLock::share() {
  if (fd_ < 0 || !alone_) return;
  // Giving up the lock alone for a shared one never waits.
  (void)set_lock(fd_, F_RDLCK, false);
  alone_ = false;
}

}  // namespace util
