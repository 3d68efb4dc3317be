/*
 * Builds the refusal sentence that `pick` returns, quoting the key unchanged.
 */
#include "company/model/payload.hpp"

namespace company {

std::string argument_error(std::string_view key) {
  return "入力内容を確認してください（" + std::string(key) + "）";
}

}  // namespace company
