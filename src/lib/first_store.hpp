#pragma once

// The first store's database (profile 1, the base data folder) holds what belongs to all stores:
// company mode and the settings copied into new stores. While another store is current, a
// command that needs it opens it for its own duration, under the lock it already holds.

#include <optional>

#include "db/sqlite.hpp"
#include "lib/state.hpp"
#include "util/result.hpp"

namespace lib {

class FirstStore {
 public:
  // The current connection when the first store is current, else a second one; an open failure
  // is SQLite's text for the caller to map.
  [[nodiscard]] static Result<FirstStore> open(Db::Lock& lock);

  db::Connection& conn() { return own_ ? *own_ : *current_; }
  [[nodiscard]] bool is_current() const { return !own_; }
  // The connection opened for the command, to become the current one; only when not current.
  [[nodiscard]] db::Connection take() && { return std::move(*own_); }

 private:
  FirstStore(db::Connection* current, std::optional<db::Connection> own) : current_(current), own_(std::move(own)) {}
  db::Connection* current_;
  std::optional<db::Connection> own_;
};

}  // namespace lib
