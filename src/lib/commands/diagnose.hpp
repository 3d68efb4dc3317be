#pragma once

// The diagnosis of a month as the interface asks for it.

#include <cstdint>
#include <vector>

#include "diagnose/finding.hpp"
#include "lib/state.hpp"
#include "util/result.hpp"

namespace lib::commands {

// What stands in the way of making the month's roster, before one is made. Answers in company
// mode too: it only reads.
[[nodiscard]] Result<std::vector<diagnose::Finding>> diagnose_before(Db& db, std::int32_t year, std::uint32_t month);

}  // namespace lib::commands
