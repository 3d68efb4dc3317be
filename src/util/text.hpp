#pragma once

#include <cstddef>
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

}  // namespace util
