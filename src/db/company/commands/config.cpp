/*
 * Sorts method names into writing and other ones by prefix, and answers both forms of `config`
 * with the `method_refused` error whatever the arguments.
 */
#include "db/company/commands/config.hpp"

namespace db::company::commands {

// The underscore counts: "set_x" is a write, "settings" is not.
bool writes(std::string_view method) {
  for (std::string_view prefix : {"save_", "delete_", "add_", "rename_", "set_"}) {
    if (method.starts_with(prefix)) return true;
  }
  return false;
}

Result<ConfigResult> config(Company&, const util::json::Json&, std::int32_t, std::uint32_t) {
  return util::fail(std::string(method_refused));
}

Result<util::json::Json> config(Connection&, std::string_view, const util::json::Json&, const Company&, std::int64_t,
                                std::int32_t, std::uint32_t) {
  return util::fail(std::string(method_refused));
}

}  // namespace db::company::commands
