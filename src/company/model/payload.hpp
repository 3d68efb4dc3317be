#pragma once

// Reading the arguments of a company operation from its payload, and writing a result back as
// JSON. Every key of every operation (and of the store methods run through "config") goes
// through `pick`, so a wrong argument always gets the same sentence naming its key.

#include <exception>
#include <string>
#include <string_view>

#include "util/json.hpp"
#include "util/result.hpp"

namespace company {

using util::json::Json;

// "入力内容を確認してください（{key}）", the key as it was looked up.
[[nodiscard]] std::string argument_error(std::string_view key);

// One argument, read as T: std::int64_t (a JSON integer within int64: no fraction, no text, no
// null), std::optional<std::int64_t> (integer or null; a missing key is null), std::string,
// bool (true or false only), std::vector<X> (every element read as X), a record (read as the
// document reads it: strict, a null only where the record allows one), or Json (as it is, null
// when missing). A payload that is not an object has no keys. The reader's own detail is never
// shown: the user only needs to know which entry to look at.
//
// A key given twice never gets this far: every face parses the request strictly
// (`util::json::parse`) and refuses the whole request before any command runs.
template <class T>
[[nodiscard]] Result<T> pick(const Json& payload, std::string_view key) {
  Json value = nullptr;
  if (payload.is_object()) {
    if (auto it = payload.find(key); it != payload.end()) value = *it;
  }
  auto read = util::json::read<T>(value);
  if (!read) return util::fail(argument_error(key));
  return read;
}

// An operation's result as JSON. The writer itself does not fail on our records; should it
// throw, the text goes up for the command's error mapper like any other conversion error.
template <class T>
[[nodiscard]] Result<Json> json(const T& value) {
  try {
    return util::json::write(value);
  } catch (const std::exception& e) {
    return util::fail(std::string("JSON conversion error: ") + e.what());
  }
}

}  // namespace company
