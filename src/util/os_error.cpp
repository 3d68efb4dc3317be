#include "util/os_error.hpp"

#include <locale.h>
#include <string.h>

#include <fmt/format.h>

namespace util {

namespace {

// GTK switches the process to the user's locale, after which strerror would answer in the
// user's language; the messages we render are matched on their English words.
locale_t c_locale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

}  // namespace

std::string os_error_text(int errnum) {
  const locale_t locale = c_locale();
  // newlocale for "C" only fails when memory is exhausted; strerror_l must not see a null locale.
  const std::string message =
      locale != locale_t{} ? strerror_l(errnum, locale) : fmt::format("Unknown error {}", errnum);
  return fmt::format("{} (os error {})", message, errnum);
}

std::string os_error_text(const std::error_code& code) {
  const std::error_category& category = code.category();
  if (category == std::system_category() || category == std::generic_category()) {
    return os_error_text(code.value());
  }
  return code.message();
}

}  // namespace util
