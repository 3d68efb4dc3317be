#pragma once

// The platform services of a desktop session: resources beside the program, files opened with
// the desktop's default application through GIO (never a shell), the file system's free space,
// downloads over https, and a restart into an installed update.

#include "lib/services.hpp"

namespace platform {

class DesktopServices : public lib::Services {
 public:
  std::optional<std::filesystem::path> resource_dir() const override;
  Result<void> open_with_default(const std::filesystem::path& file) override;
  std::optional<std::uint64_t> free_space(const std::filesystem::path& path) const override;
  std::optional<std::filesystem::path> exe_path() const override;
  Result<std::string> https_get(const std::string& url, const std::vector<std::string>& headers,
                                const lib::FetchLimits& limits) override;
  // exec()s the program with this process's own arguments; every descriptor above the standard
  // three is closed on the way, so a listening socket or a database file is not inherited.
  Result<void> restart(const std::filesystem::path& program) override;
};

}  // namespace platform
