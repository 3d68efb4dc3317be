#pragma once

// The company document as stored in the first store's database (`company_state`, row 1).
//
// For now only what the check of a backup file needs: the document's format and revision and
// how many people and duties it holds, the entries kept as raw JSON. The full document with its
// typed records, the format upgrade, the shape check, saving with history, and the planning
// check (`db::company::planning::plans`) come with company mode and take this file's place.

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "db/sqlite.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace db::company {

struct Company {
  std::int64_t format = 0;
  std::int64_t revision = 0;
  std::vector<util::json::Json> people;
  std::vector<util::json::Json> duties;
};

inline constexpr auto json_fields(std::type_identity<Company>) {
  using util::json::field;
  return std::tuple{field("format", &Company::format), field("revision", &Company::revision),
                    field("people", &Company::people), field("duties", &Company::duties)};
}

}  // namespace db::company

namespace db::company::storage {

inline constexpr std::string_view unreadable_text = "複数店舗のデータを読み込めません。控えから戻してください";
inline constexpr std::string_view newer_format_text = "このデータは新しい版のネモリカで開いてください";

// The stored document, or none while company mode is off (no row). Only reads, so a read-only
// connection will do. The revision comes from the `revision` column, which is authoritative
// over the body's own field. A body that does not read as a document fails with
// `unreadable_text`, a format other than 1 and 2 with `newer_format_text`; a database error
// (a missing table included) is returned as SQLite's text for the caller to map.
[[nodiscard]] Result<std::optional<Company>> load(Connection& conn);

// Whether company mode is on, that is whether the company document is stored. A failing query
// (a missing table included) is an error for the caller to judge.
[[nodiscard]] Result<bool> enabled(Connection& conn);

}  // namespace db::company::storage

namespace db::company {

// What the interface asks at start to choose between the company screen and one store's.
struct Status {
  bool enabled = false;
  friend bool operator==(const Status&, const Status&) = default;
};

inline constexpr auto json_fields(std::type_identity<Status>) {
  using util::json::field;
  return std::tuple{field("enabled", &Status::enabled)};
}

[[nodiscard]] Result<Status> status(Connection& conn);

}  // namespace db::company
