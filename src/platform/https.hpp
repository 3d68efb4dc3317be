#pragma once

// The one way this program talks to the network: a GET over https with libcurl. Plain http
// is refused, before any connection and on every redirect; the peer's certificate chain and
// host name are always verified.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/services.hpp"
#include "util/result.hpp"

namespace platform {

// The body of a 2xx answer to a GET of `url`. `headers` are sent as given ("Name: value").
// `ca_file` replaces the system's trusted authorities (tests run their own); none trusts the
// system's store. Fails with an English text on a refused address, a transport error (TLS,
// connection, time or speed limit, a body cut short, more than `limits.max_bytes`) and on any
// status outside 200–299. Safe to call from several threads at once.
[[nodiscard]] Result<std::string> https_get(const std::string& url, const std::vector<std::string>& headers,
                                            const lib::FetchLimits& limits,
                                            const std::optional<std::filesystem::path>& ca_file = std::nullopt);

}  // namespace platform
