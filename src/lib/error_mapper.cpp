#include "lib/error_mapper.hpp"

#include <cerrno>
#include <limits>

#include "util/os_error.hpp"
#include "util/text.hpp"

namespace lib {

namespace {

// Fragments are ASCII and only U+0130 (to i + U+0307) and U+212A (to k) lower into ASCII, so this equals full lower-casing for them.
std::string lower(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  util::for_each_code_point(text, [&](char32_t c, std::string_view bytes) {
    if (c < 0x80) {
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    } else if (c == U'\u0130') {
      out += "i\xCC\x87";  // i + U+0307 COMBINING DOT ABOVE
    } else if (c == U'\u212A') {
      out += 'k';
    } else {
      out += bytes;  // invalid bytes too: they are never ASCII, so never part of a match
    }
  });
  return out;
}

// Hiragana, katakana and the unified ideographs; full-width punctuation and half-width
// katakana also turn up in English system messages and so do not count.
bool has_japanese(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const util::Utf8Unit unit = util::decode_utf8(text, pos);
    const char32_t c = unit.code_point;
    if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF)) return true;
    pos += unit.size;
  }
  return false;
}

// Windows system error numbers, which a Japanese system message carries as "(os error N)".
std::optional<std::string_view> by_windows_code(std::int32_t code) {
  switch (code) {
    case 2:  // file not found
    case 3:  // path not found
      return NOT_FOUND;
    case 5:   // access denied
    case 19:  // write-protected medium
      return CANT_WRITE;
    case 21:  // device not ready
      return PLACE_UNUSABLE;
    case 32:  // sharing violation
    case 33:  // lock violation
      return IN_USE;
    case 39:   // handle disk full
    case 112:  // disk full
      return DISK_FULL;
    default:
      return std::nullopt;
  }
}

// `lowered` is the lower-cased text; the order matters ("FOREIGN KEY constraint failed" names
// a constraint too).
std::string_view by_fragment(std::string_view lowered) {
  const auto has = [&](std::string_view fragment) { return lowered.contains(fragment); };
  if (has("foreign key")) return PARTNER_GONE;
  if (has("unique") || has("constraint")) return DUPLICATE;
  if ((has("disk") && has("full")) || has("no space")) return DISK_FULL;
  if (has("permission") || has("denied") || has("read-only")) return CANT_WRITE;
  if (has("locked") || has("busy")) return BUSY;
  if (has("malformed") || has("not a database") || has("corrupt")) return NOT_OUR_DATA;
  if (has("no such file") || has("not found")) return NOT_FOUND;
  return GENERIC;
}

struct ErrnoSentence {
  int errnum;
  std::string_view sentence;
};

constexpr ErrnoSentence errno_sentences[] = {
    {EPERM, CANT_WRITE},  {EACCES, CANT_WRITE}, {EROFS, CANT_WRITE}, {ENOENT, NOT_FOUND},
    {EISDIR, SAVE_HERE},  {ENOSPC, DISK_FULL},  {EDQUOT, DISK_FULL},
};

}  // namespace

std::string err(std::string_view text) {
  const std::string lowered = lower(text);
  const auto has = [&](std::string_view fragment) {
    return std::string_view(lowered).contains(fragment);
  };

  if (has("unable to open") || has("is a directory") || has("os error 21")) {
    return std::string(SAVE_HERE);
  }
  if (has("query returned no rows")) return std::string(PICK_AGAIN);

  if (has_japanese(text)) {
    if (const auto code = os_error_code(text)) {
      if (const auto sentence = by_windows_code(*code)) return std::string(*sentence);
    }
    // A Japanese text with these marks is a system message in the user's language, not a
    // sentence of ours, and it may show the user a raw path or code.
    const bool from_system = text.contains('/') || text.contains('\\') || has("os error") ||
                             has("error code") || text.contains("エラー コード");
    if (!from_system) return std::string(text);
  }
  return std::string(by_fragment(lowered));
}

std::optional<std::int32_t> os_error_code(std::string_view text) {
  constexpr std::string_view marker = "os error ";
  const std::size_t at = text.rfind(marker);
  if (at == std::string_view::npos) return std::nullopt;

  std::int64_t value = 0;
  bool any_digit = false;
  for (std::size_t pos = at + marker.size(); pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') break;
    any_digit = true;
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  if (!any_digit) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::string io_err(const std::error_code& code) {
  const std::error_category& category = code.category();
  const bool is_errno =
      category == std::system_category() || category == std::generic_category();
  for (const auto& [errnum, sentence] : errno_sentences) {
    const bool match = is_errno ? code.value() == errnum
                                : code == std::error_condition(errnum, std::generic_category());
    if (match) return std::string(sentence);
  }
  return err(util::os_error_text(code));
}

std::string io_err(const std::filesystem::filesystem_error& error) { return io_err(error.code()); }

std::string io_err(std::string_view rendered) {
  if (const auto code = os_error_code(rendered)) {
    for (const auto& [errnum, sentence] : errno_sentences) {
      if (*code == errnum) return std::string(sentence);
    }
  }
  return err(rendered);
}

}  // namespace lib
