#pragma once

// Who may put another file in place of a data folder's files: one process at a time, while no
// other process has the folder open.

#include <chrono>
#include <filesystem>
#include <string_view>

namespace util {

// A lock on the file "nemorika.lock" in the data folder, held for as long as this object lives.
// Every process that opens a store of the folder holds it shared; a process that is about to
// replace or set aside a store's file holds it alone for that moment. The lock belongs to this
// object's open file, not to the process, so two holders in one process exclude each other too,
// and the system drops it when the process ends, however it ends.
class FolderLock {
 public:
  static constexpr std::string_view file_name = "nemorika.lock";

  FolderLock() = default;
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  // Takes the lock of `folder` alone when no other process holds it, else shared, waiting only
  // while another process holds it alone (a replacement under way). When the lock file cannot
  // be made (a folder that cannot be written), nothing is held and `alone` answers true, as it
  // was before there were locks: nothing could be replaced there anyway.
  [[nodiscard]] static FolderLock take(const std::filesystem::path& folder);

  // Whether this holder may replace files now.
  [[nodiscard]] bool alone() const { return fd_ < 0 || alone_; }

  // Turns a shared lock into the only one, trying again for up to `patience` while other
  // processes hold it (a short-lived one may be about to end). False, still shared, when they
  // kept it; the change is atomic, so the shared lock is never dropped on the way.
  [[nodiscard]] bool own(std::chrono::milliseconds patience);

  // Back to shared, letting other processes in again.
  void share();

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
  bool alone_ = false;
};

}  // namespace util
