/*
 * Builds the check-your-input sentence that names the payload key concerned.
 */
#include "company/commands/pick.hpp"

namespace company::commands {

std::string argument_error(std::string_view key) {
  return "入力内容を確認してください（" + std::string(key) + "）";
}

}  // namespace company::commands
