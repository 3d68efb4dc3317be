#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace util {

// What a damaged byte decodes to: the caller sees one unit and decoding goes on.
inline constexpr char32_t replacement_character = U'\uFFFD';

// One decoded unit of UTF-8 text.
struct Utf8Unit {
  char32_t code_point;  // the scalar value, or replacement_character for an invalid byte
  std::size_t size;     // bytes taken from the text: 1 to 4, and exactly 1 for an invalid byte
};

// Decodes the unit that starts at byte `pos` (which must be < text.size()). Only the shortest
// form of a scalar value counts as well formed (no overlong forms, surrogates or values past
// U+10FFFF); anything else yields replacement_character for its first byte alone, so the next
// unit starts at the following byte. Never reads past the end of `text`.
[[nodiscard]] Utf8Unit decode_utf8(std::string_view text, std::size_t pos);

// Calls f(code_point, bytes) for every unit of `text` in order, where `bytes` is the slice of
// `text` that the unit was decoded from (one byte for an invalid byte). Text that is not valid
// UTF-8 is walked all the same.
template <class F>
void for_each_code_point(std::string_view text, F&& f) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Unit unit = decode_utf8(text, pos);
    f(unit.code_point, text.substr(pos, unit.size));
    pos += unit.size;
  }
}

// True for the characters of the Unicode White_Space property (ideographic space, NBSP, tabs,
// line and paragraph separators, ...).
[[nodiscard]] bool is_white_space(char32_t code_point);

// The part of `text` between its leading and trailing White_Space characters (a view into
// `text`; empty when the text holds nothing else). Invalid bytes are never white space.
[[nodiscard]] std::string_view trim(std::string_view text);

// Number of code points in UTF-8 `text`; each invalid byte counts as one.
[[nodiscard]] std::size_t code_points(std::string_view text);

// True for the control characters (general category Cc): U+0000 to U+001F and U+007F to
// U+009F. A line break pasted from a word processor arrives as one of them (U+000B).
[[nodiscard]] bool is_control(char32_t code_point);

// Whether a text may run over several lines.
enum class Lines { one, many };

// Whether `text` holds a control character it may not: any at all in a name or other one-line
// text; in a text of many lines (a memo) any besides tab, line feed and carriage return.
[[nodiscard]] bool holds_control(std::string_view text, Lines lines = Lines::one);

// Whether `text` can stand as a name: something besides white space, and no control character.
[[nodiscard]] bool usable_name(std::string_view text);

// Whether quotation marks are escaped too, as an attribute value would need.
enum class Quotes { kept, escaped };

// `text` as XML character data: "&", "<" and ">" escaped (and '"' and "'" with
// Quotes::escaped), and every character XML 1.0 cannot hold even as a reference made harmless:
// a control character below U+0020 other than tab, line feed and carriage return becomes a
// space (a pasted line break keeps the words apart), and U+FFFE, U+FFFF and each invalid byte
// become U+FFFD. Whatever a damaged or old store holds, the result parses.
[[nodiscard]] std::string xml_text(std::string_view text, Quotes quotes);

}  // namespace util
