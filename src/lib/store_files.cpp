#include "lib/store_files.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "db/profiles.hpp"

namespace lib {

namespace fs = std::filesystem;

namespace {

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec) && !ec) return true;
  const fs::path ca = fs::weakly_canonical(a, ec);
  if (ec) return false;
  const fs::path cb = fs::weakly_canonical(b, ec);
  return !ec && ca == cb;
}

}  // namespace

bool is_store_file(db::Connection& conn, const fs::path& base, const fs::path& target) {
  std::vector<fs::path> live{base / db::profiles::registry_file_name};
  if (const std::string file = conn.filename(); !file.empty()) {
    live.emplace_back(file);
    for (const char* companion : {"-wal", "-shm", "-journal"}) live.emplace_back(file + companion);
  }
  return std::any_of(live.begin(), live.end(), [&](const fs::path& p) { return same_file(p, target); });
}

}  // namespace lib
