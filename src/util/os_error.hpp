#pragma once

#include <string>
#include <system_error>

namespace util {

// "{message} (os error {errnum})", the message being the system's own text for `errnum` in the
// C locale, whatever locale the process has switched to since. Never fails; an unknown number
// gets the system's "Unknown error" text.
[[nodiscard]] std::string os_error_text(int errnum);

// The same for a code of the system or generic category (its value is an errno value); a code
// of any other category renders as its message() alone.
[[nodiscard]] std::string os_error_text(const std::error_code& code);

}  // namespace util
