#include "util/folder_lock.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "test_support/temp_dir.hpp"

namespace util_folder_lock_test {

using namespace std::chrono_literals;

TEST(FolderLock, OneHolderAloneOnlyWhileNoOtherHoldsIt) {
  test_support::TempDir dir;
  auto first = util::FolderLock::take(dir.path());
  EXPECT_TRUE(first.alone());  // nobody else: free to recover
  first.share();
  EXPECT_FALSE(first.alone());

  auto second = util::FolderLock::take(dir.path());
  EXPECT_FALSE(second.alone());  // the first still holds it, shared
  EXPECT_FALSE(first.own(0ms));
  EXPECT_FALSE(second.own(50ms));

  // A refused attempt kept the first's shared lock: the second still cannot have it alone.
  second = util::FolderLock();
  auto third = util::FolderLock::take(dir.path());
  EXPECT_FALSE(third.alone());
  third = util::FolderLock();

  EXPECT_TRUE(first.own(0ms));
  // Held alone, nobody else gets in; shared again, others do.
  first.share();
  EXPECT_FALSE(util::FolderLock::take(dir.path()).alone());
  first = util::FolderLock();
  EXPECT_TRUE(util::FolderLock::take(dir.path()).alone());
}

TEST(FolderLock, AFolderWithoutRoomForTheLockFileHoldsNothingAndAllowsAll) {
  const auto lock = util::FolderLock::take("/nonexistent/nemorika-folder");
  EXPECT_TRUE(lock.alone());
}

}  // namespace util_folder_lock_test
