#include "lib/update/config.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "util/json.hpp"

namespace lib::update {

namespace {

// A host name, an IPv4 address or a bracketed IPv6 address, and an optional port: no user
// part, no path, no query.
bool plain_authority(std::string_view authority) {
  if (authority.empty()) return false;
  return std::all_of(authority.begin(), authority.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) != 0 || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
  });
}

}  // namespace

bool is_https(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size()) return false;
  return std::equal(scheme.begin(), scheme.end(), url.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

Result<Config> read_config(std::string_view text) {
  auto parsed = util::json::parse(text);
  if (!parsed || !parsed->is_object()) return util::fail("the update settings are not a JSON object");
  const auto server = parsed->find("server");
  const auto key = parsed->find("publicKey");
  if (server == parsed->end() || !server->is_string() || key == parsed->end() || !key->is_string()) {
    return util::fail("the update settings lack the server or the key");
  }
  std::string origin = server->get<std::string>();
  const std::string key_text = key->get<std::string>();
  if (origin.empty() || key_text.empty()) return util::fail("this build carries no update server or key");
  if (origin.ends_with('/')) origin.pop_back();
  if (!is_https(origin) || !plain_authority(std::string_view(origin).substr(8))) {
    return util::fail("the update server is not an https origin");
  }
  auto public_key = read_public_key(key_text);
  if (!public_key) return util::fail(public_key.error());
  return Config{origin + std::string(manifest_path), *public_key};
}

Result<Config> load_config(const lib::Services& services) {
  const auto resources = services.resource_dir();
  if (!resources) return util::fail("no resource folder");
  std::ifstream in(*resources / settings_file, std::ios::binary);
  if (!in) return util::fail("no update settings");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return read_config(text);
}

}  // namespace lib::update
