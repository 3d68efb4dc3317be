#pragma once

// The month's roster leaving the program: the page for the print view, a small picture for the
// save dialog, and PNG, PDF or XLSX files where the user chose. They only read the store, so
// they answer in company mode too.

#include <cstdint>
#include <string>

#include "lib/state.hpp"
#include "lib/services.hpp"
#include "util/result.hpp"

namespace lib::commands {

// The month's page as SVG text, A4 landscape.
[[nodiscard]] Result<std::string> shift_svg(Db& db, std::int32_t year, std::uint32_t month);

// The page as a PNG at 0.8 of its size, as a "data:image/png;base64,…" address.
[[nodiscard]] Result<std::string> preview_shift(Db& db, lib::Services& services, std::int32_t year, std::uint32_t month);

// Writes the month as "excel", "png" (the page as high as its content, at twice the size) or
// "pdf" to `path` and answers the bytes written. The file appears whole or not at all: a
// failed export leaves what was there before. The store's own files are refused.
[[nodiscard]] Result<std::uint64_t> export_shift(Db& db, lib::Services& services, std::int32_t year, std::uint32_t month,
                                                 const std::string& kind, const std::string& path);

}  // namespace lib::commands
