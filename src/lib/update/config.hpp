#pragma once

// Where updates come from and whose signature they must carry. Both are settings of the build,
// written by it into a read-only file of the program's resource folder, never into a store
// database: a backup restored from elsewhere must not be able to send updates elsewhere.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/update/minisign.hpp"
#include "lib/services.hpp"
#include "util/result.hpp"

namespace lib::update {

// The manifest's place on the update server.
inline constexpr std::string_view manifest_path = "/nemorika/u1/latest.json";

// The settings file in the resource folder: {"server": "https://host[:port]", "publicKey": "…"}.
inline constexpr std::string_view settings_file = "update.json";

struct Config {
  std::string endpoint;  // the manifest's https address
  PublicKey key;
  // The certificate authority of a test server; only the test settings below carry one.
  std::optional<std::filesystem::path> authority;
};

// The configuration in a settings file's text. Fails when the server or the key is empty (a
// build without them) or malformed: the server must be "https://" and a host, with a port at
// most, and nothing after it but one optional "/".
[[nodiscard]] Result<Config> read_config(std::string_view text);

// For the browser tests: settings text of the same form that a build made without update
// settings takes from the environment, so that its check is tried and fails at once on a dead
// port instead of never being tried. Only a server on https://127.0.0.1 is taken, and a build
// that carries settings never reads the variable, so it cannot send a real build elsewhere.
// Its optional "caFile" names the certificate authority of the test's own server.
inline constexpr const char* test_settings_variable = "NEMORIKA_TEST_UPDATE_SETTINGS";

// read_config() of the settings file in the services' resource folder; when that file holds
// empty settings, of `test_settings_variable` if it is set.
[[nodiscard]] Result<Config> load_config(const lib::Services& services);

// Whether a text is an https address (the scheme in any case, and something after it).
[[nodiscard]] bool is_https(std::string_view url);

}  // namespace lib::update
