#pragma once

// What a backup offered for a restore holds of company mode, for the store-level check to count.

#include <optional>

#include "db/backup.hpp"
#include "db/sqlite.hpp"
#include "util/result.hpp"

namespace company {

// The people and duties of the company document in the file's database, or none when it holds
// no document. An error when the document does not read or one of its stores can no longer be
// planned: such a copy would bring back a company screen that cannot open.
[[nodiscard]] Result<std::optional<db::backup::Counts>> backup_counts(db::Connection& conn);

}  // namespace company
