#pragma once

// Putting a verified package in place of the program's folder. A package is a tar archive
// (compressed or not) of an install folder: the program, its resource folder and the install
// marker. It is unpacked into a fresh folder beside the install folder and the two are swapped
// by rename, so the install folder's name always holds a complete program, and the old one
// stays beside it until the next update, ready to be swapped back.

#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace lib::update {

// An installed package: `folder` holds the new program, `aside` the one it replaced.
struct Swap {
  std::filesystem::path folder;
  std::filesystem::path aside;
};

// Unpacks `package` beside `folder` and swaps it in. The unpacked folder must hold
// `program_name` as an executable regular file and the install marker. Leftovers of earlier
// updates beside `folder` (".{name}.update-…") are removed first. On any failure `folder` is
// as it was and nothing new is left beside it; the error is an English text.
[[nodiscard]] Result<Swap> install(const std::filesystem::path& folder, const std::filesystem::path& program_name,
                                   std::string_view package);

// Swaps the old program back in (when the new one cannot be started).
[[nodiscard]] Result<void> undo(const Swap& swap);

}  // namespace lib::update
