#pragma once

// Handing out the two late tasks, the register closing ("closing") and the cleaning
// ("cleaning"), to qualified people on late duties once the month's duties stand.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "company/model/document.hpp"
#include "company/model/policy.hpp"

namespace company::planning {

// A duty with a pattern whose shift class is "late".
[[nodiscard]] bool is_late_duty(const policy::PlanningPolicy& policy, const Duty& duty);

// For each listed store (in the list's order) and each date of the set, gives each task that
// no late duty of that store day carries yet to one qualified late duty without a task: people
// able to do only this one task first, then lower person ids; equal keys keep start-time order.
// Nothing happens unless the policy is on with its late-task switch. Never takes a task away
// and changes nothing else of a duty.
void assign_late_tasks(Company& company, const std::vector<std::int64_t>& store_ids,
                       const std::set<std::string>& dates);

}  // namespace company::planning
