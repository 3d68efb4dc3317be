#pragma once

#include <string_view>
#include <vector>

#include "lib/handler.hpp"

namespace lib {

struct Command {
  std::string_view name;
  handler::Handler handler;
};

// The whole command surface in one table; it is built once and never changes.
const std::vector<Command>& command_table();

}  // namespace lib
