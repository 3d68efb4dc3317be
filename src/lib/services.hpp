#pragma once

// What the core asks of the platform it runs on. The faces give the real implementation;
// tests give their own.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace lib {

// How long a download may take and how much it may bring. A transfer that breaks a limit fails.
struct FetchLimits {
  // Until the connection (TLS included) stands.
  std::chrono::milliseconds connect{15'000};
  // The whole transfer; none when absent.
  std::optional<std::chrono::milliseconds> total;
  // A transfer slower than `low_speed_bytes` a second for `low_speed_time` has stalled.
  long low_speed_bytes = 512;
  std::chrono::seconds low_speed_time{60};
  // The largest body accepted.
  std::size_t max_bytes = 1 << 20;
  // A test server's own certificate authority, trusted in place of the system's; never set for
  // a real server.
  std::optional<std::filesystem::path> authority;
};

class Services {
 public:
  virtual ~Services() = default;

  // The folder of resources shipped beside the program (manual pages, fonts, settings).
  virtual std::optional<std::filesystem::path> resource_dir() const = 0;

  // Opens a file with the system's default application for its type, without waiting for it.
  // Never through a shell. An error when the system refuses.
  [[nodiscard]] virtual Result<void> open_with_default(const std::filesystem::path& file) = 0;

  // Free bytes on the volume that holds the path.
  virtual std::optional<std::uint64_t> free_space(const std::filesystem::path& path) const = 0;

  // The running program's own file.
  virtual std::optional<std::filesystem::path> exe_path() const = 0;

  // One GET of an https address (each header "Name: value"); redirects are followed, over
  // https only. The server's certificate and host name are verified. The body of a 2xx answer,
  // else an English error text. May run on any thread, several at once.
  [[nodiscard]] virtual Result<std::string> https_get(const std::string& url, const std::vector<std::string>& headers,
                                                      const FetchLimits& limits) = 0;

  // Replaces the running process with `program`, started with the arguments this process was
  // started with. Returns only when that cannot be done.
  [[nodiscard]] virtual Result<void> restart(const std::filesystem::path& program) = 0;
};

}  // namespace lib
