#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

#include "util/os_error.hpp"
#include "util/text.hpp"

namespace util_text_test {

TEST(TextTest, TrimRemovesUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string text;
    std::string_view expected;
  };
  const Case cases[] = {
      // Ideographic space, as typed with a Japanese input method.
      {.text = "\u3000山田\u3000", .expected = "山田"},
      // Tabs and line ends, pasted from a spreadsheet.
      {.text = "\t\r\n山田 花子\t\n", .expected = "山田 花子"},
      // NBSP and NEL are two-byte sequences, not the lone bytes A0 and 85.
      {.text = "\u00A0x\u0085", .expected = "x"},
      // Thin and other U+2000-block spaces, line separator, narrow NBSP.
      {.text = "\u2009\u2028a b\u202F\u205F", .expected = "a b"},
      // Blanks inside stay.
      {.text = "山田\u3000花子", .expected = "山田\u3000花子"},
      // Nothing to trim.
      {.text = "store", .expected = "store"},
      // Only blanks: nothing is left.
      {.text = " \u3000\t\u00A0", .expected = ""},
      {.text = "", .expected = ""},
      // Zero-width space is not White_Space.
      {.text = "\u200Bx", .expected = "\u200Bx"},
      // A lone continuation byte 0x85 is invalid, not NEL, and so is kept.
      {.text = "\x85x", .expected = "\x85x"},
      // A truncated ideographic space at the end is invalid bytes, kept as they are.
      {.text = " a\xE3\x80", .expected = "a\xE3\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(util::trim(c.text), c.expected);
  }
}

TEST(TextTest, TrimReturnsAViewIntoItsInput) {
  const std::string text = "\u3000abc ";
  const std::string_view trimmed = util::trim(text);
  EXPECT_EQ(trimmed.data(), text.data() + 3);
}

TEST(TextTest, CodePointsCountsEachInvalidByteAsOne) {
  struct Case {
    std::string text;
    std::size_t expected;
  };
  const Case cases[] = {
      {.text = "", .expected = 0},
      // ASCII: one per byte.
      {.text = "Shift 1", .expected = 7},
      // Kana and kanji: three bytes each.
      {.text = "山田はなこ", .expected = 5},
      // An emoji outside the BMP: four bytes, one code point.
      {.text = "😀a", .expected = 2},
      // A byte that can never start a sequence.
      {.text = "a\xFF" "b", .expected = 3},
      // A truncated kana: two invalid bytes.
      {.text = "\xE3\x81", .expected = 2},
      // Overlong "/" and an encoded surrogate are not well formed: one unit per byte.
      {.text = "\xC0\xAF", .expected = 2},
      {.text = "\xED\xA0\x80", .expected = 3},
      // Past U+10FFFF.
      {.text = "\xF4\x90\x80\x80", .expected = 4},
      // A broken sequence does not swallow the valid character after it.
      {.text = "\xE3山", .expected = 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(util::code_points(c.text), c.expected);
  }
}

TEST(TextTest, ForEachCodePointGivesValuesAndTheirBytes) {
  const std::string text = "a\xFF山😀";
  std::u32string values;
  std::string joined;
  util::for_each_code_point(text, [&](char32_t c, std::string_view bytes) {
    values += c;
    joined += bytes;
  });
  EXPECT_EQ(values, (std::u32string{U'a', util::replacement_character, U'山', U'😀'}));
  EXPECT_EQ(joined, text);
}

TEST(TextTest, ControlCharactersAreFoundByTheLinesATextMayHave) {
  struct Case {
    std::string text;
    bool in_name;  // holds_control with Lines::one
    bool in_memo;  // holds_control with Lines::many
  };
  const Case cases[] = {
      {.text = "山田", .in_name = false, .in_memo = false},
      // A line break pasted from a word processor, a form feed, a unit separator.
      {.text = "山\v田", .in_name = true, .in_memo = true},
      {.text = "山\f田", .in_name = true, .in_memo = true},
      {.text = "山田\x1F", .in_name = true, .in_memo = true},
      // A memo keeps its line breaks and tabs; a name does not.
      {.text = "残って\r\n対応\tまで", .in_name = true, .in_memo = false},
      // DEL and the C1 block (NEL here) are control characters too.
      {.text = "a\x7F", .in_name = true, .in_memo = true},
      {.text = "a\u0085", .in_name = true, .in_memo = true},
      {.text = std::string("a\0b", 3), .in_name = true, .in_memo = true},
      // The ideographic space and the line separator are not.
      {.text = "山\u3000田\u2028", .in_name = false, .in_memo = false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(util::holds_control(c.text), c.in_name) << c.text;
    EXPECT_EQ(util::holds_control(c.text, util::Lines::many), c.in_memo) << c.text;
  }
  EXPECT_FALSE(util::usable_name(" \u3000"));
  EXPECT_FALSE(util::usable_name("山\v田"));
  EXPECT_TRUE(util::usable_name(" 山田 "));
}

TEST(TextTest, XmlTextEscapesAndLeavesNothingXmlCannotHold) {
  struct Case {
    std::string text;
    std::string kept;     // with Quotes::kept
    std::string escaped;  // with Quotes::escaped
  };
  const Case cases[] = {
      {.text = "a<&>\"'b", .kept = "a&lt;&amp;&gt;\"'b", .escaped = "a&lt;&amp;&gt;&quot;&apos;b"},
      // C0 controls XML 1.0 cannot hold even as references: a space keeps the words apart.
      {.text = "本\v店\f\x1F\x01", .kept = "本 店   ", .escaped = "本 店   "},
      {.text = std::string("a\0b", 3), .kept = "a b", .escaped = "a b"},
      // Tab, line feed and carriage return are XML's own.
      {.text = "a\tb\r\nc", .kept = "a\tb\r\nc", .escaped = "a\tb\r\nc"},
      // Noncharacters and invalid bytes become the replacement character.
      {.text = "\uFFFE\xFF" "b\xC3", .kept = "\uFFFD\uFFFDb\uFFFD", .escaped = "\uFFFD\uFFFDb\uFFFD"},
      {.text = "山田\u3000花子\u2028", .kept = "山田\u3000花子\u2028", .escaped = "山田\u3000花子\u2028"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(util::xml_text(c.text, util::Quotes::kept), c.kept) << c.text;
    EXPECT_EQ(util::xml_text(c.text, util::Quotes::escaped), c.escaped) << c.text;
  }
}

TEST(OsErrorTest, RendersTheCLocaleMessageWithTheNumber) {
  EXPECT_EQ(util::os_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(util::os_error_text(std::error_code(EBUSY, std::system_category())),
            "Device or resource busy (os error 16)");
  EXPECT_EQ(util::os_error_text(std::make_error_code(std::errc::is_a_directory)),
            "Is a directory (os error 21)");
}

TEST(OsErrorTest, OtherCategoriesRenderTheirMessageAlone) {
  const std::error_code code = std::make_error_code(std::io_errc::stream);
  EXPECT_EQ(util::os_error_text(code), code.message());
}

}  // namespace util_text_test
