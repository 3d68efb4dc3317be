#pragma once

// Writing a whole file so that it is either all there or not changed at all.

#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace util {

// Whether a path holds a NUL, which no file name can: the system would read only what comes
// before it, and so act on another file than the one named.
[[nodiscard]] bool holds_nul(const std::filesystem::path& path);

// Writes `bytes` to a fresh temporary file in the target's folder, flushes it to disk and
// renames it over the target, so that a failure (a full disk, a vanished folder) never leaves
// a half-written file where a good one was, and no temporary file survives. The error is the
// system's, rendered as "{message} (os error N)".
[[nodiscard]] Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace util
