/*
 * Decides from the manifest's text whether there is a release to offer. read_manifest() checks the
 * overall shape, compares versions, and only then looks up the package for the given platform. The
 * result has three outcomes: an error, success with no release, and success with a release.
 */
#include "lib/update/manifest.hpp"

#include "lib/update/version_compare.hpp"
#include "util/json.hpp"

namespace lib::update {

std::string_view platform_name() {
#if defined(__linux__) && defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
  return "linux-aarch64";
#else
  return "";
#endif
}

namespace {

// A value of another type counts as missing, so a number under "url" ends in the same error as no
// "url" at all.
std::string text_or_empty(const util::json::Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

Result<std::optional<Release>> read_manifest(std::string_view text, std::string_view current,
                                             std::string_view platform) {
  auto parsed = util::json::parse(text);
  if (!parsed) return util::fail("the manifest is not JSON: " + parsed.error());
  if (!parsed->is_object()) return util::fail("the manifest is not a JSON object");
  const auto version = parsed->find("version");
  if (version == parsed->end() || !version->is_string() || version->get<std::string>().empty()) {
    return util::fail("the manifest names no version");
  }
  const auto platforms = parsed->find("platforms");
  if (platforms == parsed->end() || !platforms->is_object()) return util::fail("the manifest has no platforms");

  Release release;
  release.version = version->get<std::string>();
  // This comes before the platform lookup, so a manifest whose version is not newer gives "none"
  // even when it has no package for this platform. The "platforms" object itself is required
  // either way.
  if (!newer(release.version, current)) return std::optional<Release>{};

  // An empty platform name skips the lookup, so an entry with an empty key can never match.
  const auto entry = platform.empty() ? platforms->end() : platforms->find(std::string(platform));
  if (entry == platforms->end() || !entry->is_object()) {
    return util::fail("the manifest has no package for " + std::string(platform.empty() ? "this system" : platform));
  }
  release.url = text_or_empty(*entry, "url");
  release.signature = text_or_empty(*entry, "signature");
  if (release.url.empty() || release.signature.empty()) return util::fail("the manifest's package lacks its address or signature");
  // Notes and date are optional: when absent they stay empty and the release is still offered.
  release.notes = text_or_empty(*parsed, "notes");
  release.pub_date = text_or_empty(*parsed, "pub_date");
  return std::optional<Release>{std::move(release)};
}

}  // namespace lib::update
