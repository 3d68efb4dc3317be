/*
 * Walks UTF-8 text unit by unit and builds trimming, counting, control-character checks and XML
 * escaping on that walk. decode_utf8 alone judges raw bytes. Damaged input comes out as U+FFFD
 * with size 1, so the loops here and in for_each_code_point move on by at least one byte and end.
 */
#include "util/text.hpp"

namespace util {

Utf8Unit decode_utf8(std::string_view text, std::size_t pos) {
  constexpr Utf8Unit invalid{replacement_character, 1};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };

  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1};

  // The allowed range of the second byte is what rules out overlong forms, surrogates and
  // values past U+10FFFF; later bytes are plain continuation bytes.
  std::size_t trailing = 0;
  char32_t value = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return invalid;
  }
  // pos is below text.size(), so the subtraction cannot wrap. A lead that wants two more bytes
  // with one left gives 2 <= 2 and is refused before the loop could read past the end.
  if (text.size() - pos <= trailing) return invalid;

  for (std::size_t i = 1; i <= trailing; ++i) {
    const unsigned char next = byte(pos + i);
    if (next < low || next > high) return invalid;
    // Six bits join per byte: E3 81 82 gives 0x3, then 0xC1, then 0x3042.
    value = (value << 6) | (next & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {value, trailing + 1};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trim(std::string_view text) {
  // One forward pass: UTF-8 cannot be decoded backwards reliably once it may be damaged.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Unit unit = decode_utf8(text, pos);
    if (!is_white_space(unit.code_point)) {
      if (begin == text.size()) begin = pos;
      end = pos + unit.size;
    }
    pos += unit.size;
  }
  // A kept unit ends at 1 or later, so 0 means that nothing but white space was seen and begin
  // still equals text.size().
  if (end == 0) return text.substr(0, 0);
  return text.substr(begin, end - begin);
}

std::size_t code_points(std::string_view text) {
  std::size_t count = 0;
  for_each_code_point(text, [&](char32_t, std::string_view) { ++count; });
  return count;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool holds_control(std::string_view text, Lines lines) {
  bool found = false;
  for_each_code_point(text, [&](char32_t c, std::string_view) {
    if (!is_control(c)) return;
    if (lines == Lines::many && (c == U'\t' || c == U'\n' || c == U'\r')) return;
    // The walk has no early stop; a return leaves the lambda for one unit, not the loop.
    found = true;
  });
  return found;
}

bool usable_name(std::string_view text) { return !trim(text).empty() && !holds_control(text); }

std::string xml_text(std::string_view text, Quotes quotes) {
  std::string out;
  out.reserve(text.size());
  const bool quoted = quotes == Quotes::escaped;
  for_each_code_point(text, [&](char32_t c, std::string_view bytes) {
    switch (c) {
      case U'&': out += "&amp;"; return;
      case U'<': out += "&lt;"; return;
      case U'>': out += "&gt;"; return;
      case U'"': out += quoted ? "&quot;" : "\""; return;
      case U'\'': out += quoted ? "&apos;" : "'"; return;
      case U'\t':
      case U'\n':
      case U'\r': out += bytes; return;
      default: break;
    }
    if (c < 0x20) {
      out += ' ';
    } else if (c == replacement_character || c == 0xFFFE || c == 0xFFFF) {
      // A real U+FFFD and an invalid byte look alike here. Writing the three bytes serves both,
      // where appending `bytes` would copy the damaged byte.
      out += "\xEF\xBF\xBD";
    } else {
      out += bytes;
    }
  });
  return out;
}

}  // namespace util
