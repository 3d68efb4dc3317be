#pragma once

#include <string_view>

namespace lib::update {

// Whether version `a` is newer than `b`. Each text is cut at its first "-" (a pre-release or
// build suffix plays no part), split at every ".", and each piece read as an unsigned 64-bit
// decimal number (a leading "+" allowed); a piece that does not read that way counts 0. The
// lists are compared element by element, a missing element counting 0; equal lists are not
// newer. So "1.10.0" is newer than "1.9.9", and "1.3" equals "1.3.0".
[[nodiscard]] bool newer(std::string_view a, std::string_view b);

}  // namespace lib::update
