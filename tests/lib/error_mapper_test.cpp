#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "lib/error_mapper.hpp"
#include "test_support/temp_dir.hpp"
#include "util/os_error.hpp"

namespace lib_error_mapper_test {

namespace fs = std::filesystem;
using namespace lib;

// Marks a row whose text must come back exactly as it went in.
constexpr std::string_view SAME = "<the text itself>";

TEST(ErrorMapperTest, ErrMapsEveryTextToOneSentence) {
  struct Case {
    std::string text;
    std::string_view expected;
  };
  const Case cases[] = {
      // Nothing to go on.
      {.text = "", .expected = GENERIC},

      // --- Fragments tested before anything else ---
      // The database engine cannot open the file.
      {.text = "unable to open database file", .expected = SAVE_HERE},
      {.text = "Is a directory (os error 21)", .expected = SAVE_HERE},
      // "os error 21" wins even inside a Japanese text that would otherwise pass.
      {.text = "デバイスの準備ができていません。 (os error 21)", .expected = SAVE_HERE},
      // Upper case still counts: the test runs on the lowered text.
      {.text = "OS ERROR 21", .expected = SAVE_HERE},
      // A single-row query found nothing.
      {.text = "Query returned no rows", .expected = PICK_AGAIN},
      // "unable to open" is tested first.
      {.text = "unable to open x; Query returned no rows", .expected = SAVE_HERE},
      // "query returned no rows" comes before the Japanese pass-through.
      {.text = "店舗: Query returned no rows", .expected = PICK_AGAIN},

      // --- Japanese texts ---
      // Our own sentence passes unchanged, blanks at both ends included.
      {.text = "  その日は休みの希望が出ています。\u3000", .expected = SAME},
      // The refusal of a replacement while another run has the data open reaches the user as it is.
      {.text = std::string(FOLDER_IN_USE), .expected = SAME},
      // The full-width slash is not a path separator.
      {.text = "2026／4／1 は定休日", .expected = SAME},
      // Range ends: U+30FF, U+3040, U+4E00, U+9FFF.
      {.text = "ヿ", .expected = SAME},
      {.text = "\u3040", .expected = SAME},
      {.text = "一", .expected = SAME},
      {.text = "\u9FFF", .expected = SAME},
      // Just past the ranges (U+3100 bopomofo, U+A000 Yi): not Japanese.
      {.text = "\u3100\uA000", .expected = GENERIC},
      // "エラーコード" without the blank is just a word.
      {.text = "エラーコードはありません", .expected = SAME},
      // Invalid bytes around Japanese text are passed through as they are.
      {.text = "\xFF壊れた名前\xE3\x81", .expected = SAME},
      // An ASCII slash (a date, a path) marks a system message: fragment table.
      {.text = "2026/04/01 は開けません", .expected = GENERIC},
      {.text = "C:\\Users\\店長 を開けません", .expected = GENERIC},
      // A path in a Japanese message does not hide a fragment.
      {.text = "/home/店長/a.db: database is locked", .expected = BUSY},
      {.text = "エラー コード: 0x80070005", .expected = GENERIC},
      {.text = "処理に失敗しました (Error Code 12)", .expected = GENERIC},
      // Half-width katakana and full-width punctuation are not Japanese here.
      {.text = "ｴﾗｰ。", .expected = GENERIC},

      // --- Windows system error numbers in a Japanese message ---
      {.text = "指定されたファイルが見つかりません。 (os error 2)", .expected = NOT_FOUND},
      {.text = "指定されたパスが見つかりません。 (os error 3)", .expected = NOT_FOUND},
      {.text = "アクセスが拒否されました。 (os error 5)", .expected = CANT_WRITE},
      {.text = "メディアは書き込み禁止になっています。 (os error 19)", .expected = CANT_WRITE},
      // 21 written with a leading zero escapes the "os error 21" fragment but not the number.
      {.text = "デバイスの準備ができていません。 (os error 021)", .expected = PLACE_UNUSABLE},
      {.text = "プロセスはファイルにアクセスできません。 (os error 32)", .expected = IN_USE},
      {.text = "ファイルの一部がロックされています。 (os error 33)", .expected = IN_USE},
      {.text = "ディスクがいっぱいです。 (os error 39)", .expected = DISK_FULL},
      {.text = "ディスクに十分な空き領域がありません。 (os error 112)", .expected = DISK_FULL},
      // A number not in the list: "os error" sends it to the fragment table.
      {.text = "ファイルが存在します。 (os error 17)", .expected = GENERIC},
      // The code comes from the last "os error ".
      {.text = "(os error 5) のあと (os error 32)", .expected = IN_USE},
      // In English the number means nothing; only the words count.
      {.text = "Access is denied. (os error 5)", .expected = CANT_WRITE},
      {.text = "The process cannot access the file (os error 32)", .expected = GENERIC},

      // --- Fragment table, in its order ---
      // The foreign-key test comes before "constraint".
      {.text = "FOREIGN KEY constraint failed", .expected = PARTNER_GONE},
      {.text = "UNIQUE constraint failed: role.name", .expected = DUPLICATE},
      {.text = "CHECK constraint failed: start_min < end_min", .expected = DUPLICATE},
      {.text = "NOT NULL constraint failed: staff.name", .expected = DUPLICATE},
      // "disk" and "full" anywhere, either order, any case.
      {.text = "database or disk is full", .expected = DISK_FULL},
      {.text = "FULL: the DISK", .expected = DISK_FULL},
      {.text = "No space left on device (os error 28)", .expected = DISK_FULL},
      // "full" without "disk" is not enough.
      {.text = "queue full", .expected = GENERIC},
      {.text = "Permission denied (os error 13)", .expected = CANT_WRITE},
      {.text = "Read-only file system (os error 30)", .expected = CANT_WRITE},
      // "readonly" is not "read-only".
      {.text = "attempt to write a readonly database", .expected = GENERIC},
      {.text = "database is locked", .expected = BUSY},
      {.text = "database table is locked", .expected = BUSY},
      {.text = "Device or resource busy (os error 16)", .expected = BUSY},
      {.text = "database disk image is malformed", .expected = NOT_OUR_DATA},
      {.text = "file is not a database", .expected = NOT_OUR_DATA},
      {.text = "backup header corrupt", .expected = NOT_OUR_DATA},
      {.text = "No such file or directory (os error 2)", .expected = NOT_FOUND},
      {.text = "template not found", .expected = NOT_FOUND},
      // Format readers' own English texts.
      {.text = "invalid digit found in string", .expected = GENERIC},
      {.text = "[json.exception.parse_error.101] parse error at line 1", .expected = GENERIC},
      {.text = "invalid utf-8 sequence of 1 bytes from index 3", .expected = GENERIC},

      // --- Lower-casing beyond ASCII ---
      // KELVIN SIGN lowers to "k".
      {.text = "database is LOC\u212AED", .expected = BUSY},
      // U+0130 lowers to "i" + U+0307, which breaks "permission" and "denied".
      {.text = "PERM\u0130SSION DEN\u0130ED", .expected = GENERIC},

      // --- Invalid UTF-8 from a damaged database ---
      {.text = "\xE3\x81" "database is locked", .expected = BUSY},
      {.text = "\xFF\xFE\x80", .expected = GENERIC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string expected = c.expected == SAME ? c.text : std::string(c.expected);
    EXPECT_EQ(err(c.text), expected);
  }
}

TEST(ErrorMapperTest, OsErrorCodeReadsTheNumberAfterTheLastMarker) {
  struct Case {
    std::string_view text;
    std::optional<std::int32_t> expected;
  };
  const Case cases[] = {
      {.text = "Permission denied (os error 13)", .expected = 13},
      // Two numbers: the last one.
      {.text = "os error 2, then os error 32", .expected = 32},
      // The last marker decides even when no digit follows it.
      {.text = "os error 2, then os error x", .expected = std::nullopt},
      // The search is case-sensitive.
      {.text = "OS error 5", .expected = std::nullopt},
      {.text = "no marker at all", .expected = std::nullopt},
      {.text = "os error ", .expected = std::nullopt},
      // The digits must follow the one blank directly.
      {.text = "os error  5", .expected = std::nullopt},
      {.text = "os error5", .expected = std::nullopt},
      {.text = "os error -1", .expected = std::nullopt},
      // Digits end at the first non-digit.
      {.text = "os error 12abc", .expected = 12},
      {.text = "os error 007", .expected = 7},
      // The 32-bit range, and one past it.
      {.text = "os error 2147483647", .expected = 2147483647},
      {.text = "os error 2147483648", .expected = std::nullopt},
      {.text = "os error 99999999999999999999999", .expected = std::nullopt},
      // Leading zeros do not overflow.
      {.text = "os error 000000000000000000005", .expected = 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(os_error_code(c.text), c.expected);
  }
}

// A private folder for making real file-system failures.
class IoErrTest : public ::testing::Test {
 protected:
  // Opens `path` for writing the way an export does; the failure as an error code.
  static std::error_code create_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return {errno, std::system_category()};
    ::close(fd);
    return {};
  }

  test_support::TempDir temp_;
  const fs::path dir_ = temp_.path();
};

TEST_F(IoErrTest, WritingToAFolderPathAsksForAnotherPlace) {
  const std::error_code code = create_file(dir_);
  ASSERT_TRUE(code);
  EXPECT_EQ(io_err(code), SAVE_HERE);
}

TEST_F(IoErrTest, WritingIntoAMissingFolderIsNotFound) {
  const std::error_code code = create_file(dir_ / "missing" / "roster.pdf");
  ASSERT_TRUE(code);
  EXPECT_EQ(io_err(code), NOT_FOUND);
}

TEST_F(IoErrTest, FilesystemErrorGoesByItsCode) {
  const fs::path source = dir_ / "store.db";
  ASSERT_FALSE(create_file(source));
  try {
    fs::copy_file(source, dir_ / "missing" / "store.db");
    FAIL() << "copy into a missing folder succeeded";
  } catch (const fs::filesystem_error& error) {
    EXPECT_EQ(io_err(error), NOT_FOUND);
  }
}

TEST_F(IoErrTest, WritingToAFullDeviceIsDiskFull) {
  const int fd = ::open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full here";
  const char byte = 'x';
  const bool failed = ::write(fd, &byte, 1) < 0;
  const std::error_code code(errno, std::system_category());
  ::close(fd);
  ASSERT_TRUE(failed);
  EXPECT_EQ(io_err(code), DISK_FULL);
}

TEST(IoErrCodeTest, MapsErrnoValuesThenFallsBackToTheMessage) {
  // Permission failures are built by hand: the tests run as root, which bypasses mode bits.
  struct Case {
    std::error_code code;
    std::string_view expected;
  };
  const Case cases[] = {
      {.code = {EPERM, std::system_category()}, .expected = CANT_WRITE},
      {.code = {EACCES, std::system_category()}, .expected = CANT_WRITE},
      // A read-only medium.
      {.code = {EROFS, std::system_category()}, .expected = CANT_WRITE},
      {.code = {ENOENT, std::system_category()}, .expected = NOT_FOUND},
      {.code = {EISDIR, std::system_category()}, .expected = SAVE_HERE},
      {.code = {ENOSPC, std::system_category()}, .expected = DISK_FULL},
      // Quota exceeded: its message has neither "disk" nor "no space".
      {.code = {EDQUOT, std::system_category()}, .expected = DISK_FULL},
      // The generic category carries the same numbers.
      {.code = std::make_error_code(std::errc::permission_denied), .expected = CANT_WRITE},
      // Any other number goes by its message: "Device or resource busy".
      {.code = {EBUSY, std::system_category()}, .expected = BUSY},
      // "Text file busy".
      {.code = {ETXTBSY, std::system_category()}, .expected = BUSY},
      // "File exists": nothing in the table.
      {.code = {EEXIST, std::system_category()}, .expected = GENERIC},
      // Not an errno at all: no sentence of its own.
      {.code = std::make_error_code(std::io_errc::stream), .expected = GENERIC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code.message());
    EXPECT_EQ(io_err(c.code), c.expected);
    // Rendered to text by a lower layer and mapped later, the error keeps its sentence.
    if (c.code.category() == std::system_category()) {
      EXPECT_EQ(io_err(util::os_error_text(c.code)), c.expected);
    }
  }
  // A rendered text without a number goes by its words.
  EXPECT_EQ(io_err("database or disk is full"), DISK_FULL);
  EXPECT_EQ(io_err("店舗のデータを読み込めませんでした。現在の店舗はそのままです"),
            "店舗のデータを読み込めませんでした。現在の店舗はそのままです");
}

// A library's own error category, as a decoder or archive library might bring.
class LibraryCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "library"; }
  std::string message(int value) const override {
    return value == 1 ? "target is read only" : "database is locked";
  }
  std::error_condition default_error_condition(int value) const noexcept override {
    if (value == 1) return std::errc::read_only_file_system;
    return {value, *this};
  }
};

TEST(IoErrCodeTest, OtherCategoriesGoByTheirErrnoKindOrTheirMessage) {
  static const LibraryCategory category;
  // Equivalent to EROFS: the kind decides, whatever the message says.
  EXPECT_EQ(io_err(std::error_code(1, category)), CANT_WRITE);
  // No equivalent kind: its message goes through err.
  EXPECT_EQ(io_err(std::error_code(2, category)), BUSY);
}

}  // namespace lib_error_mapper_test
