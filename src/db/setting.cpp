/*
 * Reads and upserts single rows by key; a failed read turns into the fallback, a failed write is
 * reported.
 */
#include "db/setting.hpp"

#include <optional>
#include <utility>

namespace db::setting {

std::string get(Connection& conn, std::string_view key, std::string_view fallback) {
  auto value = conn.maybe_one<std::string>("SELECT value FROM app_setting WHERE key = ?1", key);
  // The outer test catches a failed query, the inner one a missing row; a stored empty text is
  // returned as it is.
  if (value && *value) return std::move(**value);
  return std::string(fallback);
}

Result<void> set(Connection& conn, std::string_view key, std::string_view value) {
  return conn.run(
      "INSERT INTO app_setting (key, value) VALUES (?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      key, value);
}

}  // namespace db::setting
