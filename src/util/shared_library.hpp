#pragma once

// A shared library opened while the program runs rather than linked into it: what only one
// face or one rare command needs is not loaded by every process that starts.

#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace util {

class SharedLibrary {
 public:
  // Opens `file`, a path or a name the system's loader looks up ("libcurl.so.4"), with every
  // symbol bound at once, so that a library that does not fit fails here with the loader's
  // reason rather than later. The library stays loaded for the life of the process.
  [[nodiscard]] static Result<SharedLibrary> open(const std::filesystem::path& file);

  // The function of that name, or null.
  template <class Function>
  [[nodiscard]] Function function(const char* name) const {
    return reinterpret_cast<Function>(symbol(name));
  }

  // Binds `function` to the library's function of that name; false when there is none.
  template <class Function>
  bool bind(Function& function, const char* name) const {
    function = this->function<Function>(name);
    return function != nullptr;
  }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* symbol(const char* name) const;

  void* handle_;
};

}  // namespace util
