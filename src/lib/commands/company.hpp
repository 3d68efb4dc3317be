#pragma once

// The gateway into company mode, as far as one store's interface needs it.

#include "db/company/storage.hpp"
#include "lib/state.hpp"
#include "util/result.hpp"

namespace lib::commands {

// Whether the first store's database holds the company document, whichever store is current.
[[nodiscard]] Result<db::company::Status> company_status(Db& db);

// Turns company mode on from every store's data (nothing happens when it is on already), then
// selects the first store and makes it the current one, whichever store was current before.
// When the start fails the current store stays; when only the selection fails, company mode is
// on and the current store stays (the next start-up opens the first store).
[[nodiscard]] Result<void> company_enable(Db& db);

}  // namespace lib::commands
