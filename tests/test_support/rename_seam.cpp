#include "test_support/rename_seam.hpp"

#include <dlfcn.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <string_view>

namespace test_support {

namespace {

std::mutex refused_mutex;
std::optional<std::string> refused_part;

bool refused(std::string_view source) {
  std::lock_guard lock(refused_mutex);
  return refused_part && source.find(*refused_part) != std::string_view::npos;
}

}  // namespace

RefuseRename::RefuseRename(std::string source_part) {
  std::lock_guard lock(refused_mutex);
  refused_part = std::move(source_part);
}

RefuseRename::~RefuseRename() {
  std::lock_guard lock(refused_mutex);
  refused_part.reset();
}

}  // namespace test_support

// Takes the place of the C library's rename for the whole test program (std::filesystem calls
// it through the dynamic linker, which finds the program's own definition first).
extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  if (from != nullptr && test_support::refused(from)) {
    errno = EACCES;
    return -1;
  }
  return real(from, to);
}
