#pragma once

// A seam in the file system for tests: while a DiskSpace lives, the folder is a small disk that
// had the given number of bytes free when the DiskSpace was made. A write of this process that
// would make a file below it take more space than is left (the space its files take, as the
// system counts their blocks, against what they took at first) fails with ENOSPC, as on a full
// disk; deleting files gives their space back. Files elsewhere are untouched. It catches the
// writes of SQLite, of the C++ library's file copies and of the program's own code.

#include <cstdint>
#include <filesystem>

namespace test_support {

class DiskSpace {
 public:
  DiskSpace(const std::filesystem::path& folder, std::uint64_t free_bytes);
  DiskSpace(const DiskSpace&) = delete;
  DiskSpace& operator=(const DiskSpace&) = delete;
  ~DiskSpace();
};

}  // namespace test_support
