/*
 * Finds a command by exact name in the command table, runs its handler on the argument object and
 * renders the Answer as JSON text. The two text builders at the top serve the handlers while they
 * read arguments.
 */
#include "lib/dispatch.hpp"

#include <algorithm>
#include <vector>

#include "lib/command_table.hpp"
#include "lib/error_mapper.hpp"

namespace lib {

namespace handler::detail {

std::string refused(std::string_view key, std::string_view command, std::string_view message) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(message);
}

// Goes into refused() as its message, so an absent key k of command c reads "invalid args `k` for
// command `c`: command c missing required key k".
std::string missing(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

}  // namespace handler::detail

namespace {

// Whatever a command left half done when it threw: the lock is already released by the
// unwinding, but a transaction begun by hand may still be open on the connection.
void roll_back_leftovers(Db& db) {
  auto lock = db.lock();
  // SQLite reports an error for ROLLBACK outside a transaction, hence the check; a failed rollback
  // is ignored so the generic answer still goes out.
  if (lock.conn().in_transaction()) (void)lock.conn().exec("ROLLBACK");
}

}  // namespace

std::optional<Answer> dispatch_command(App& app, std::string_view name, const util::json::Json& args) {
  const auto& table = command_table();
  const auto entry = std::find_if(table.begin(), table.end(), [&](const Command& c) { return c.name == name; });
  if (entry == table.end()) return std::nullopt;
  // Null, an array or a scalar counts as an empty object, so a required key is then refused as
  // missing.
  static const util::json::Json no_args = util::json::Json::object();
  const util::json::Json& object = args.is_object() ? args : no_args;
  try {
    return entry->handler(app, object);
  } catch (...) {
    roll_back_leftovers(app.db);
    return Answer::failure(std::string(GENERIC));
  }
}

std::string wire_text(const Answer& answer) {
  util::json::Json out = util::json::Json::object();
  out["ok"] = answer.ok;
  out[answer.ok ? "value" : "error"] = answer.value;
  return util::json::dump(out);
}

Answer unknown_command(std::string_view name) { return Answer::failure("Command " + std::string(name) + " not found"); }

std::span<const std::string_view> command_names() {
  // Built on the first call and kept, because the returned span points into this vector.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const auto& c : command_table()) out.push_back(c.name);
    return out;
  }();
  return names;
}

}  // namespace lib
