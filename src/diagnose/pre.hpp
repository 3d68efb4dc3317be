#pragma once

// The look at a month before any roster exists: who cannot work at all, which needs nobody can
// fill, whether the staff's desired days match the month's need, and which roles and coverage
// groups have nobody to draw on. It reads only the planning input, so the make and carry
// commands can run it just before their search and hand its list back as they found it.

#include <vector>

#include "db/plan.hpp"
#include "diagnose/finding.hpp"

namespace diagnose::pre {

// The month's findings, in the order they are found: staff who cannot work at all, days short
// of people for a role, needs short of people who can take the pattern, the month's capacity,
// the roles, the coverage groups. Never fails; an empty list means nothing to report.
[[nodiscard]] std::vector<Finding> diagnose(const db::plan::PlanInput& plan);

}  // namespace diagnose::pre
