#pragma once

// The store's own row (`store`, id 1): name, opening days and hours, first-run progress and
// the cost lock with its PIN. The lock only keeps labour costs from the eyes of people
// standing by; it can always be turned off without the PIN, so a forgotten PIN never locks
// the manager out of the program.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace db::conditions {

// The store row as the interface sees it. Neither the PIN's salt nor its hash ever leave
// this file; the interface only learns whether a PIN is set.
struct Store {
  std::string name;
  std::int64_t open_weekdays = 127;        // weekday mask, bit 0 = Sunday
  std::optional<std::int64_t> open_from = std::nullopt;  // minutes from midnight; none = no hour set
  std::optional<std::int64_t> open_to = std::nullopt;
  bool cost_locked = false;
  std::int64_t setup_step = 0;  // 0 not started, 9 finished, between = wizard under way
  bool has_pin = false;

  friend bool operator==(const Store&, const Store&) = default;
};

inline constexpr auto json_fields(std::type_identity<Store>) {
  using util::json::field;
  return std::tuple{field("name", &Store::name),
                    field("openWeekdays", &Store::open_weekdays),
                    field("openFrom", &Store::open_from),
                    field("openTo", &Store::open_to),
                    field("costLocked", &Store::cost_locked),
                    field("setupStep", &Store::setup_step),
                    field("hasPin", &Store::has_pin)};
}

// The one reader of the store row. A missing row is an error ("Query returned no rows").
[[nodiscard]] Result<Store> get_store(Connection& conn);

// Writes the name, the open weekdays and the hours (an absent hour as NULL) and nothing else:
// the lock changes only through `set_cost_lock`, the setup step only through `set_setup_step`.
[[nodiscard]] Result<void> save_store(Connection& conn, const Store& store);

// Stores the first-run wizard's progress as given; any integer is accepted.
[[nodiscard]] Result<void> set_setup_step(Connection& conn, std::int64_t step);

// On with a PIN: a fresh random salt replaces the old salt and hash. On without a PIN: only
// the flag is set, a stored PIN stays. Off: flag, salt and hash are cleared, and a PIN passed
// along is ignored on purpose. The PIN is used byte for byte, never trimmed.
[[nodiscard]] Result<void> set_cost_lock(Connection& conn, bool on, const std::optional<std::string>& pin);

// The lower-case hexadecimal SHA-256 of the salt's bytes, one "|" and the PIN's bytes: the
// stored form of a PIN. Every PIN ever stored was hashed this way, whatever its salt looks like.
std::string hash_pin(std::string_view salt, std::string_view pin);

// True when no PIN is set (salt or hash NULL) or when the PIN matches the stored hash; false
// when it does not. A row that cannot be read is an error, never a yes.
[[nodiscard]] Result<bool> check_pin(Connection& conn, std::string_view pin);

}  // namespace db::conditions
