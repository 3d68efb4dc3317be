/*
 * Finds the interface's files in the table built into the program and labels them with their HTTP
 * types. A request path is matched whole against the table; the type then comes from the matched
 * entry's extension, through the same lookup that answers callers who have only a path. Results
 * are views of static data, so the caller has nothing to free.
 */
#include "platform/embedded_files.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace platform {

namespace {

// Extensions are stored in lower case without the dot, because lookup folds only the path's side
// before comparing.
struct MediaType {
  std::string_view extension;
  std::string_view media_type;
  std::string_view content_type;
};

// JavaScript is text/javascript (RFC 9239); browsers refuse a module script under a type they do
// not take for script, and nosniff makes them strict about style sheets too.
constexpr std::array<MediaType, 21> media_types{{
    {"html", "text/html", "text/html; charset=utf-8"},
    {"htm", "text/html", "text/html; charset=utf-8"},
    {"js", "text/javascript", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript", "text/javascript; charset=utf-8"},
    {"css", "text/css", "text/css; charset=utf-8"},
    {"json", "application/json", "application/json; charset=utf-8"},
    {"map", "application/json", "application/json; charset=utf-8"},
    {"webmanifest", "application/manifest+json", "application/manifest+json; charset=utf-8"},
    {"txt", "text/plain", "text/plain; charset=utf-8"},
    {"svg", "image/svg+xml", "image/svg+xml; charset=utf-8"},
    {"png", "image/png", "image/png"},
    {"jpg", "image/jpeg", "image/jpeg"},
    {"jpeg", "image/jpeg", "image/jpeg"},
    {"gif", "image/gif", "image/gif"},
    {"webp", "image/webp", "image/webp"},
    {"ico", "image/x-icon", "image/x-icon"},
    {"woff2", "font/woff2", "font/woff2"},
    {"woff", "font/woff", "font/woff"},
    {"ttf", "font/ttf", "font/ttf"},
    {"otf", "font/otf", "font/otf"},
    {"wasm", "application/wasm", "application/wasm"},
}};

constexpr MediaType unknown_type{"", "application/octet-stream", "application/octet-stream"};

// Only the last segment is searched for a dot, so a dotted folder name cannot supply the
// extension. "/assets/app.min.JS" gives "app.min.JS", then "JS", then "js", which is
// text/javascript.
const MediaType& lookup(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return unknown_type;
  std::string extension(name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto it =
      std::find_if(media_types.begin(), media_types.end(), [&](const MediaType& m) { return m.extension == extension; });
  // Both arms are lvalues of one const type, so the returned reference is to the static row
  // itself, not to a temporary.
  return it == media_types.end() ? unknown_type : *it;
}

}  // namespace

std::string_view media_type_for(std::string_view path) { return lookup(path).media_type; }

std::string_view content_type_for(std::string_view path) { return lookup(path).content_type; }

std::optional<EmbeddedFile> find_embedded(std::string_view path) {
  if (path == "/") path = "/index.html";
  const auto table = detail::embedded_table();
  // A handful of files: a plain scan needs no trust in the generator's sort order.
  const auto it = std::find_if(table.begin(), table.end(), [&](const detail::EmbeddedEntry& e) { return e.path == path; });
  if (it == table.end()) return std::nullopt;
  // The result is built from the entry, not from the argument, so it stays valid after the
  // caller's path string is gone.
  const MediaType& type = lookup(it->path);
  return EmbeddedFile{it->path, it->bytes, type.media_type, type.content_type};
}

}  // namespace platform
