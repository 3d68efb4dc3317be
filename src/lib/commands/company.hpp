#pragma once

// The gateway into company mode, as far as one store's interface needs it.

#include "db/company/storage.hpp"
#include "lib/state.hpp"
#include "util/result.hpp"

namespace lib::commands {

// Whether the first store's database holds the company document, whichever store is current.
[[nodiscard]] Result<db::company::Status> company_status(Db& db);

}  // namespace lib::commands
