#pragma once

// The month's planning input as the interface sees it.

#include <cstdint>

#include "db/plan.hpp"
#include "lib/state.hpp"
#include "util/result.hpp"

namespace lib::commands {

// The whole planning input of the month. Answers in company mode too: it only reads.
[[nodiscard]] Result<db::plan::PlanInput> build_plan_input(Db& db, std::int32_t year, std::uint32_t month);

}  // namespace lib::commands
