/*
 * Turns update settings into a Config, or into an error that says what is wrong. load_config()
 * reads the settings file and hands its text to read_config(), unless both settings are there but
 * empty; then read_test_config() takes text from the environment. That text passes through the
 * same read_config() and afterwards a loopback check, so it meets stricter rules than the file
 * does.
 */
#include "lib/update/config.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "util/json.hpp"

namespace lib::update {

namespace {

// A host name, an IPv4 address or a bracketed IPv6 address, and an optional port: no user
// part, no path, no query.
bool plain_authority(std::string_view authority) {
  // all_of holds for an empty range, so an empty host needs its own test. Characters such as '@',
  // '/', '?' and '#' are outside the allowed set; their order is not looked at here.
  if (authority.empty()) return false;
  return std::all_of(authority.begin(), authority.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) != 0 || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
  });
}

// What the build writes when it is given no server and no key.
bool empty_settings(std::string_view text) {
  const auto parsed = util::json::parse(text);
  if (!parsed || !parsed->is_object()) return false;
  const auto empty_text = [&](const char* name) {
    const auto value = parsed->find(name);
    return value != parsed->end() && value->is_string() && value->get_ref<const std::string&>().empty();
  };
  // Both must be present and empty. A file that lacks one, or fills just one, goes to
  // read_config() and fails there instead of falling back to the environment.
  return empty_text("server") && empty_text("publicKey");
}

// "https://127.0.0.1", with a port at most, in front of the manifest's path.
bool on_this_machine(std::string_view endpoint) {
  if (!endpoint.ends_with(manifest_path)) return false;
  endpoint.remove_suffix(manifest_path.size());
  constexpr std::string_view loopback = "127.0.0.1";
  if (!is_https(endpoint) || !endpoint.substr(8).starts_with(loopback)) return false;
  const std::string_view port = endpoint.substr(8 + loopback.size());
  if (port.empty()) return true;
  return port.size() >= 2 && port.size() <= 6 && port[0] == ':' &&
         std::all_of(port.begin() + 1, port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Result<Config> read_test_config() {
  const char* text = std::getenv(test_settings_variable);
  if (text == nullptr) return util::fail("this build carries no update server or key");
  auto config = read_config(text);
  if (!config) return config;
  if (!on_this_machine(config->endpoint)) return util::fail("the test update server is not on https://127.0.0.1");
  // read_config() has already accepted this text as a JSON object, so the second parse is used
  // without a check.
  const auto parsed = util::json::parse(text);
  const auto authority = parsed->find("caFile");
  if (authority != parsed->end()) {
    if (!authority->is_string() || authority->get_ref<const std::string&>().empty()) {
      return util::fail("the test update settings name no certificate authority file");
    }
    config->authority = std::filesystem::path(authority->get<std::string>());
  }
  return config;
}

}  // namespace

bool is_https(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  // Eight characters of `url` are compared below, so shorter text must leave first. Callers also
  // rely on this length before they call substr(8).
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
  return Config{origin + std::string(manifest_path), *public_key, std::nullopt};
}

Result<Config> load_config(const lib::Services& services) {
  const auto resources = services.resource_dir();
  if (!resources) return util::fail("no resource folder");
  std::ifstream in(*resources / settings_file, std::ios::binary);
  if (!in) return util::fail("no update settings");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (empty_settings(text)) return read_test_config();
  return read_config(text);
}

}  // namespace lib::update
