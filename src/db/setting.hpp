#pragma once

// Small settings of the application (`app_setting`), kept per store database as key and value
// texts. Business data never goes here.

#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "util/result.hpp"

namespace db::setting {

// The stored value of `key`, or a copy of `fallback` when there is no row or the table cannot
// be read at all. Never fails: a setting that cannot be read behaves as if never written.
std::string get(Connection& conn, std::string_view key, std::string_view fallback);

// Creates the row of `key` or replaces its value, in one statement, so a failure leaves the
// earlier value. Returns the database's error unchanged.
[[nodiscard]] Result<void> set(Connection& conn, std::string_view key, std::string_view value);

}  // namespace db::setting
