#pragma once

// A seam in the file system for tests: while a RefuseRename lives, every rename(2) of this
// process whose source name contains the given text fails with EACCES, as on a file the program
// may not move. Other renames go through unchanged.

#include <string>

namespace test_support {

class RefuseRename {
 public:
  explicit RefuseRename(std::string source_part);
  RefuseRename(const RefuseRename&) = delete;
  RefuseRename& operator=(const RefuseRename&) = delete;
  ~RefuseRename();
};

}  // namespace test_support
