#pragma once

// What the core asks of the platform it runs on. The faces give the real implementation;
// tests give their own.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "util/result.hpp"

namespace platform {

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
};

}  // namespace platform
