#pragma once

// The store database's schema: fourteen numbered steps, each applied once in a transaction of
// its own and recorded in `schema_version`. A new file is built by running every step in order,
// exactly like an old file is brought up to date, so both end with the same tables, columns
// (in the same order) and indexes.

#include <cstdint>
#include <span>
#include <string_view>

#include "db/sqlite.hpp"
#include "util/result.hpp"

namespace db {

// The schema version this program writes and understands.
inline constexpr std::int64_t current_version = 14;

// Brings the database on the connection to `current_version`, running the steps after its
// version (the largest number in `schema_version`, 0 when there is none) in increasing order.
// A database at `current_version` or above comes from this or a newer program and is left
// untouched. Stops at the first failing step and returns its database error; the steps before
// it stay applied, so the next run starts again at the failed one.
[[nodiscard]] Result<void> migrate(Connection& conn);

// Applies one step: BEGIN, the batch, the `schema_version` row of `version`, COMMIT. When the
// batch or the row fails, everything of the step is rolled back and that error returned. A
// failing COMMIT returns its own error and leaves the transaction open to the caller.
[[nodiscard]] Result<void> step(Connection& conn, std::int64_t version, std::string_view batch);

// The batches of steps 1 to `current_version`, in order: element i is step i + 1. Running
// steps 1..n (after creating `schema_version`) gives a database of version n, which is how
// tests and fixtures make files of earlier versions.
std::span<const std::string_view> step_batches();

}  // namespace db
