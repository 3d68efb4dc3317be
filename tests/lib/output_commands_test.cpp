/*
 * Tests the page, the preview and the export of a month's roster, from the command call to the
 * bytes on disk. The fixture prepares a shop with two staff members, and the tests that need a
 * roster call make_october first. An export answers with the file's size in digits or with a
 * sentence saying why it failed, and the tests tell success from failure by that. The failing
 * exports also check that earlier files keep their bytes or that no new file appears.
 */
#include "lib/commands/output.hpp"

#include <gtest/gtest.h>

#include <sodium.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "lib/error_mapper.hpp"
#include "lib/guards.hpp"
#include "test_support/app_fixture.hpp"
#include "test_support/file_size_limit.hpp"
#include "test_support/store_fixture.hpp"

namespace lib_output_commands_test {

using test_support::AppFixture;

// The first is the answer when the month has no roster, the second when the export kind is not
// known.
constexpr const char* no_roster = "まだシフトを作っていません";
constexpr const char* unknown_kind = "その形では保存できません";

// A started program whose renderer finds the fonts the build ships, with two staff members and
// a made October 2026.
struct OutputFixture : AppFixture {
  // The resources folder is looked up beside the built program. EXPECT is used because ASSERT
  // returns from the function, which a constructor does not allow; the lock ends with the
  // constructor, before a command is called.
  OutputFixture() {
    services.resources = std::filesystem::path(NEMORIKA_BINARY).parent_path() / "resources";
    auto lock = shared.db->lock();
    EXPECT_TRUE(lock.conn()
                    .exec("UPDATE store SET name = '駅前店';"
                          "INSERT INTO staff (id, name) VALUES (7, '山田'), (8, '佐藤');"
                          "INSERT INTO staff_role (staff_id, role_id) VALUES (7, 3), (8, 4);")
                    .has_value());
  }

  // Kept out of the constructor so that a test can also start without a roster.
  void make_october() { ASSERT_TRUE(call("make_shift", R"({"year":2026,"month":10})").ok); }

  // Kind and path go into the JSON text unescaped, so they must not contain a quote or a
  // backslash.
  std::string export_to(const std::string& kind, const std::filesystem::path& path) {
    return text("export_shift", R"({"year":2026,"month":10,"kind":")" + kind + R"(","path":")" + path.string() + R"("})");
  }
};

// A PNG starts with an 8-byte signature, then the 4-byte length and 4-byte type of its first
// chunk, so the width is at byte 16 and the height at byte 20, both big-endian. The bytes 00 00 03
// 82 give 3 * 256 + 130 = 898. The input must have at least 24 bytes.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& png) {
  const auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    // Without the cast a byte such as 0x82 could be sign-extended where char is signed, and would
    // then overwrite the bits already gathered in v.
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

TEST(OutputCommands, WithoutARosterThereIsNothingToShow) {
  OutputFixture f;
  test_support::TempDir dir;
  const std::string month = R"({"year":2026,"month":10})";
  EXPECT_EQ(f.text("shift_svg", month), no_roster);
  EXPECT_EQ(f.text("preview_shift", month), no_roster);
  // The missing roster is reported before the unknown kind.
  EXPECT_EQ(f.export_to("PDF", dir.path() / "a.pdf"), no_roster);
  // There is no roster here either, so the month must be checked before the roster is looked for.
  EXPECT_EQ(f.text("shift_svg", R"({"year":2026,"month":13})"), std::string(lib::month_refused));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.pdf"));
}

TEST(OutputCommands, ThePagePreviewAndFiles) {
  OutputFixture f;
  f.make_october();
  test_support::TempDir dir;

  const auto svg = f.call("shift_svg", R"({"year":2026,"month":10})");
  ASSERT_TRUE(svg.ok) << svg.value.dump();
  EXPECT_TRUE(svg.value.get<std::string>().starts_with("<svg"));
  EXPECT_NE(svg.value.get<std::string>().find("駅前店"), std::string::npos);

  // The preview is the page at 0.8 of its size, as a data address.
  const auto answer = f.call("preview_shift", R"({"year":2026,"month":10})");
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  const std::string preview = answer.value.get<std::string>();
  const std::string prefix = "data:image/png;base64,";
  ASSERT_TRUE(preview.starts_with(prefix)) << preview.substr(0, 80);
  const std::string b64 = preview.substr(prefix.size());
  // Four base64 characters decode to at most three bytes, so the length of the text is always
  // enough room. The resize below cuts the rest off.
  std::string png(b64.size(), '\0');
  std::size_t length = 0;
  // With no characters to ignore and no end pointer, the decoder fails unless the whole text is
  // valid base64, so stray characters after the image would be noticed.
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(png.data()), png.size(), b64.data(), b64.size(),
                              nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  png.resize(length);
  // The exported PNG below is 2246 wide at twice the page's width, which makes the page 1123; 0.8
  // of that is 898.4, and the image has 898 whole pixels.
  EXPECT_EQ(png_size(png).first, 898U);

  // Each kind writes its file and answers its size.
  struct Case {
    const char* kind;
    const char* name;
    const char* magic;
  };
  // A workbook is a ZIP archive and therefore starts with "PK".
  for (const Case c : {Case{"excel", "roster.xlsx", "PK"}, Case{"png", "roster.png", "\x89PNG"},
                       Case{"pdf", "roster.pdf", "%PDF"}}) {
    const auto path = dir.path() / c.name;
    const std::string answer = f.export_to(c.kind, path);
    ASSERT_TRUE(std::filesystem::exists(path)) << c.kind << ": " << answer;
    const std::string bytes = test_support::read_bytes(path);
    EXPECT_EQ(answer, std::to_string(bytes.size())) << c.kind;
    EXPECT_TRUE(bytes.starts_with(c.magic)) << c.kind;
    if (std::string(c.kind) == "png") {
      EXPECT_EQ(png_size(bytes).first, 2246U) << "twice the page's width";
    }
  }

  // An export that cannot be written leaves what was there.
  test_support::write_bytes(dir.path() / "keep.pdf", "old");
  // Kinds match exactly, so upper-case "PDF" is unknown. The roster exists now, which is why the
  // kind is reported here and not the missing roster.
  EXPECT_EQ(f.export_to("PDF", dir.path() / "keep.pdf"), unknown_kind);
  EXPECT_EQ(f.export_to("excel", dir.path() / "missing" / "a.xlsx"), lib::io_err(std::make_error_code(std::errc::no_such_file_or_directory)));
  EXPECT_EQ(test_support::read_bytes(dir.path() / "keep.pdf"), "old");
  // Four entries are the three exported files and keep.pdf.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 4)
      << "no temporary file is left behind";
}

TEST(OutputCommands, AnExportThatFailsHalfWayLeavesTheEarlierFileWhole) {
  OutputFixture f;
  f.make_october();
  test_support::TempDir dir;
  std::set<std::string> written;
  for (const auto& [kind, name] : {std::pair{"pdf", "roster.pdf"}, std::pair{"excel", "roster.xlsx"},
                                   std::pair{"png", "roster.png"}}) {
    SCOPED_TRACE(kind);
    const auto path = dir.path() / name;
    // An answer without any character other than digits is a size, so the first export went
    // through.
    ASSERT_EQ(f.export_to(kind, path).find_first_not_of("0123456789"), std::string::npos);
    written.insert(name);
    const std::string good = test_support::read_bytes(path);
    // The good file must be larger than the limit set below, or the second export would fit and
    // not fail.
    ASSERT_GT(good.size(), 4096u);
    {
      // The disk fills up a few kilobytes into the new file.
      test_support::FileSizeLimit limit(4096);
      const std::string answer = f.export_to(kind, path);
      EXPECT_EQ(answer.find_first_not_of("0123456789"), 0u) << "reported as written: " << answer;
    }
    EXPECT_TRUE(test_support::read_bytes(path) == good);
    std::set<std::string> present;
    // The set of expected names grows by one each round, so a leftover file under any other name
    // makes the two sets differ.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) present.insert(entry.path().filename());
    EXPECT_EQ(present, written) << "no temporary file is left behind";
  }
}

TEST(OutputCommands, AWorkbookTheWriterRefusesIsReportedInJapanese) {
  OutputFixture f;
  f.make_october();
  // A name longer than a workbook cell may hold: the writer refuses it in English.
  std::string name;
  // An Excel cell holds at most 32767 characters, so 33000 is past the limit.
  for (int i = 0; i < 33000; ++i) name += "a";
  {
    auto lock = f.shared.db->lock();
    ASSERT_TRUE(lock.conn().run("UPDATE staff SET name = ?1 WHERE id = 7", name).has_value());
  }
  test_support::TempDir dir;
  const std::string answer = f.export_to("excel", dir.path() / "roster.xlsx");
  // The writer's English text must not reach the user; the general sentence takes its place.
  EXPECT_EQ(answer, std::string(lib::GENERIC));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "roster.xlsx"));
}

TEST(OutputCommands, TheStoresOwnFilesAreNeverOverwritten) {
  OutputFixture f;
  f.make_october();
  std::string database;
  {
    auto lock = f.shared.db->lock();
    // The path comes from the open connection, so the test aims at the file really in use.
    database = lock.conn().filename();
  }
  const std::string before = test_support::read_bytes(database);
  // The targets are the open database, its write-ahead log and the stores.sqlite file in the
  // fixture's base folder. Writing a PDF over the log could lose changes that are not yet in the
  // database file.
  for (const std::string& target : {database, database + "-wal", (f.base() / "stores.sqlite").string()}) {
    EXPECT_EQ(f.export_to("pdf", target), std::string(lib::SAVE_HERE)) << target;
  }
  EXPECT_EQ(test_support::read_bytes(database), before);
}

}  // namespace lib_output_commands_test
