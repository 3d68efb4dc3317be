#pragma once

#include <expected>
#include <string>
#include <utility>

// The one error currency of the core: a value or one error text. Lower layers put the
// library's own (English) text here; the error mapper turns it into a sentence for the user.
template <class T = void>
using Result = std::expected<T, std::string>;

namespace util {

inline std::unexpected<std::string> fail(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

}  // namespace util
