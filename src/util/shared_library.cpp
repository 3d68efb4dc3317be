/*
 * Loads a library with dlopen and looks up its functions by name with dlsym.
 */
#include "util/shared_library.hpp"

#include <dlfcn.h>

namespace util {

Result<SharedLibrary> SharedLibrary::open(const std::filesystem::path& file) {
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror gives its text out once, so one call is kept.
    const char* why = dlerror();
    return fail(why != nullptr ? std::string(why) : "cannot load " + file.string());
  }
  return SharedLibrary(handle);
}

void* SharedLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace util
