#pragma once

// The interface's own files, built into the program: both faces serve the page from here, so
// showing the interface reads nothing from disk and needs no network.

#include <optional>
#include <span>
#include <string_view>

namespace platform {

struct EmbeddedFile {
  std::string_view path;          // as the page asks for it: "/index.html", "/assets/app-1a2b.js"
  std::string_view bytes;         // the file's raw bytes (may hold NULs); static, lives as long as the program
  std::string_view media_type;    // bare, for APIs that take only the type: "text/html", "font/woff2"
  std::string_view content_type;  // the HTTP header value: text types carry "; charset=utf-8"
};

// Exact, case-sensitive lookup by path; "/" is "/index.html". A path that is not in the table
// (a folder, a missing file, a path without its leading slash) is none: never the page instead.
[[nodiscard]] std::optional<EmbeddedFile> find_embedded(std::string_view path);

// The media type for a path by its extension, case-insensitive; "application/octet-stream" for
// an extension we do not know.
[[nodiscard]] std::string_view media_type_for(std::string_view path);

// The header value for a media type: text types are UTF-8 throughout the interface.
[[nodiscard]] std::string_view content_type_for(std::string_view path);

// The policy the page runs under in every face: nothing but the program's own files, no inline
// script or style, no plug-ins, no framing, no form submissions. Data addresses are allowed for
// pictures only (the interface draws small ones itself).
inline constexpr std::string_view content_security_policy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; font-src 'self'; "
    "connect-src 'self'; object-src 'none'; base-uri 'none'; frame-ancestors 'none'; form-action 'none'";

namespace detail {

struct EmbeddedEntry {
  std::string_view path;
  std::string_view bytes;
};

// The table generated at build time from the interface folder.
std::span<const EmbeddedEntry> embedded_table();

}  // namespace detail

}  // namespace platform
