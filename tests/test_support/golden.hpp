#pragma once

// Text outputs pinned as files under the fixtures folder: a change that is meant to be only
// faster must leave them as they were. NEMORIKA_UPDATE_GOLDENS=1 rewrites the files; do that
// only for a change meant to move them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace test_support {

// The text pinned in the file at `path`, or none when there is nothing to compare `got` with:
// with NEMORIKA_UPDATE_GOLDENS=1 the file is rewritten from `got`, and a missing file is a
// failure reported here.
inline std::optional<std::string> pinned_text(const std::filesystem::path& path, const std::string& got) {
  const char* update = std::getenv("NEMORIKA_UPDATE_GOLDENS");
  if (update != nullptr && std::string_view(update) == "1") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << got;
    return std::nullopt;
  }
  if (!std::filesystem::exists(path)) {
    ADD_FAILURE() << path << " is missing; run with NEMORIKA_UPDATE_GOLDENS=1";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Compares `got` with the file `relative` (under the fixtures folder) and names the first line
// that differs: with outputs of many lines, that says most (a count, a score, the first duty).
inline void expect_golden_lines(const std::filesystem::path& relative, const std::string& got) {
  const auto pinned = pinned_text(std::filesystem::path(NEMORIKA_FIXTURES) / relative, got);
  if (!pinned) return;
  const std::string& want = *pinned;
  if (got == want) return;
  std::istringstream got_lines(got);
  std::istringstream want_lines(want);
  std::string g;
  std::string w;
  for (int line = 1;; ++line) {
    const bool more_got = static_cast<bool>(std::getline(got_lines, g));
    const bool more_want = static_cast<bool>(std::getline(want_lines, w));
    if (!more_got && !more_want) break;
    if (g != w || more_got != more_want) {
      ADD_FAILURE() << relative << " differs at line " << line << ": got \"" << g << "\", expected \"" << w << '"';
      break;
    }
  }
}

}  // namespace test_support
