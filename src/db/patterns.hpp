#pragma once

// Shift patterns: named templates of one duty (start, end, break). Deleting one never changes
// hours already on the roster or in month backups: those rows keep the pattern's times as
// their own.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite.hpp"
#include "util/json.hpp"
#include "util/numeric.hpp"
#include "util/result.hpp"

namespace db::conditions {

// A pattern as stored. Times are minutes from midnight; the end may lie past 1440 for a duty
// that ends after midnight.
struct Pattern {
  std::int64_t id = 0;
  std::string name;
  std::int64_t start_min = 0;
  std::int64_t end_min = 0;
  std::int64_t break_min = 0;
  std::int64_t sort_order = 0;

  // Minutes worked in one duty of the pattern: its length less its break, never below 0.
  [[nodiscard]] std::int64_t work_minutes() const {
    return std::max(util::sat_sub(util::sat_sub(end_min, start_min), break_min), std::int64_t{0});
  }

  friend bool operator==(const Pattern&, const Pattern&) = default;
};

inline constexpr auto json_fields(std::type_identity<Pattern>) {
  using util::json::field;
  return std::tuple{field("id", &Pattern::id),           field("name", &Pattern::name),
                    field("startMin", &Pattern::start_min), field("endMin", &Pattern::end_min),
                    field("breakMin", &Pattern::break_min), field("sortOrder", &Pattern::sort_order)};
}

// A pattern handed in for saving; no id means a new pattern. The caller has already checked
// and normalised it (trimmed name, start before end, break within the duty).
struct PatternInput {
  std::optional<std::int64_t> id = std::nullopt;
  std::string name;
  std::int64_t start_min = 0;
  std::int64_t end_min = 0;
  std::int64_t break_min = 0;

  friend bool operator==(const PatternInput&, const PatternInput&) = default;
};

inline constexpr auto json_fields(std::type_identity<PatternInput>) {
  using util::json::field;
  return std::tuple{field("id", &PatternInput::id), field("name", &PatternInput::name),
                    field("startMin", &PatternInput::start_min), field("endMin", &PatternInput::end_min),
                    field("breakMin", &PatternInput::break_min)};
}

// The refusal to delete the last pattern; shown to the user as it is.
inline constexpr std::string_view last_pattern_refusal =
    "勤務パターンは、少なくとも1つ必要です。先に新しいものを足してから消してください。";

// Every pattern, by `sort_order`, then id.
[[nodiscard]] Result<std::vector<Pattern>> list_patterns(Connection& conn);

// With an id: rewrites name and times (the order stays) and returns that id; an id that no
// pattern has (one deleted meanwhile) fails with `no_rows` and writes nothing. Without: appends the pattern after the largest order and returns its new id.
// The order lookup and the insert are not wrapped in a transaction of their own, so a caller
// may run them inside its own.
[[nodiscard]] Result<std::int64_t> save_pattern(Connection& conn, const PatternInput& input);

// Refuses with `last_pattern_refusal` when no other pattern exists. Otherwise, in one
// transaction, turns the roster and month-backup rows of the pattern into "custom" rows with
// its start, end and break, then deletes it (its need cells go with it). An id that names no
// pattern changes nothing.
[[nodiscard]] Result<void> delete_pattern(Connection& conn, std::int64_t id);

// How many roster entries name the pattern now (month backups not counted), so the interface
// can warn before a delete turns them into own times.
[[nodiscard]] Result<std::int64_t> pattern_in_use(Connection& conn, std::int64_t id);

}  // namespace db::conditions
