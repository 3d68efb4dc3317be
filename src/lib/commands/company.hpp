#pragma once

// The gateway into company mode, as far as one store's interface needs it.

#include <cstdint>
#include <optional>
#include <string>

#include "company/model/storage.hpp"
#include "lib/state.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace lib::commands {

// Whether the first store's database holds the company document, whichever store is current.
[[nodiscard]] Result<company::Status> company_status(Db& db);

// Turns company mode on from every store's data (nothing happens when it is on already), then
// selects the first store and makes it the current one, whichever store was current before.
// When the start fails the current store stays; when only the selection fails, company mode is
// on and the current store stays (the next start-up opens the first store).
[[nodiscard]] Result<void> company_enable(Db& db);

// One operation of the company screen on the company document. The document lives in the first
// store's database, and the screen only works there: while another store is current the user
// has to reopen the company screen, which makes the first store current again. Errors reach the
// screen as sentences. A year or month beyond any range gets the month sentence like any other
// month that cannot be opened; a missing payload has no keys.
[[nodiscard]] Result<util::json::Json> company_command(Db& db, const std::string& op, std::int64_t year,
                                                       std::int64_t month,
                                                       const std::optional<util::json::Json>& payload,
                                                       std::optional<std::int64_t> revision);

}  // namespace lib::commands
