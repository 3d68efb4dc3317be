#pragma once

// The platform services of a desktop session: resources beside the program, files opened with
// the desktop's default application through GIO (never a shell), the file system's free space.

#include "platform/services.hpp"

namespace platform {

class DesktopServices final : public Services {
 public:
  std::optional<std::filesystem::path> resource_dir() const override;
  Result<void> open_with_default(const std::filesystem::path& file) override;
  std::optional<std::uint64_t> free_space(const std::filesystem::path& path) const override;
  std::optional<std::filesystem::path> exe_path() const override;
};

}  // namespace platform
