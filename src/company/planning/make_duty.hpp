#pragma once

// Company planning on the stores' month problems.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "company/model/document.hpp"
#include "db/patterns.hpp"
#include "db/plan.hpp"
#include "db/scheduling.hpp"

namespace company::planning {

// The first rule of the rules for the pattern, or nullptr.
[[nodiscard]] const db::PatternRule* rule_for(const db::SchedulingRules& rules, std::int64_t pattern_id);

// A candidate duty (id 0, unlocked, no late task) of the person at the store on the plan's
// day from one of the plan's patterns: times and break from the pattern, break start and rest
// from its pattern rule, `early` from the company's early patterns. Checks nothing.
[[nodiscard]] Duty make_duty(const std::vector<EarlyPattern>& early_patterns, const db::plan::PlanInput& plan,
                             std::int64_t store_id, std::int64_t person_id, std::size_t day,
                             const db::conditions::Pattern& pattern);

}  // namespace company::planning
