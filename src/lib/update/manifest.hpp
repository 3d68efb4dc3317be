#pragma once

// The update server's manifest: the newest version, its notes and date, and per platform the
// package's address and signature.
//
//   {"version": "1.4.0", "notes": "…", "pub_date": "…",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "…"}}}

#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace lib::update {

// The manifest's name for the system and processor this program was built for, such as
// "linux-x86_64"; empty for a pairing no package is made for.
[[nodiscard]] std::string_view platform_name();

struct Release {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;        // the package, for this platform
  std::string signature;  // its minisign signature
};

// The release the manifest offers to a program at version `current` on `platform`: none when
// its version is not newer. Fails on text that is no manifest, and on a newer version that
// has no package for `platform` (the manifest is incomplete for us). The package's address is
// taken as it stands; whether it is https is the download's question.
[[nodiscard]] Result<std::optional<Release>> read_manifest(std::string_view text, std::string_view current,
                                                           std::string_view platform);

}  // namespace lib::update
