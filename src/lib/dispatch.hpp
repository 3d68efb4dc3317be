#pragma once

// The command surface: a command name and one JSON object of arguments in, one JSON value or
// one error text out. Every face (window, browser, script) calls dispatch_command and nothing
// else, one command at a time.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/state.hpp"
#include "lib/services.hpp"
#include "util/json.hpp"

namespace lib {

// What the handlers take their parameters from: the published shared state and the
// platform's services (the "application handle").
struct App {
  Db& db;
  const DataRoot& root;
  const Startup& startup;
  lib::Services& services;
};

// One answer: the result as JSON, or the error text.
struct Answer {
  bool ok = false;
  util::json::Json value;

  static Answer success(util::json::Json value) { return {true, std::move(value)}; }
  static Answer failure(std::string text) { return {false, util::json::Json(std::move(text))}; }
};

// Runs the named command; none when the name is not a command (exact, case-sensitive match).
// A refused argument is answered before any command function runs; nothing that a command
// throws escapes: it becomes the generic sentence and an open transaction is rolled back.
[[nodiscard]] std::optional<Answer> dispatch_command(App& app, std::string_view name, const util::json::Json& args);

// The wire form that every face sends to the page: {"ok":true,"value":…} or
// {"ok":false,"error":"…"}.
[[nodiscard]] std::string wire_text(const Answer& answer);

// The faces' answer to an unknown name.
[[nodiscard]] Answer unknown_command(std::string_view name);

// Every command name, in table order.
std::span<const std::string_view> command_names();

}  // namespace lib
