/*
 * Turns a pattern of a store's plan into a duty for one person and day, combining the pattern's
 * times with the optional rule found for it.
 */
#include "company/planning/make_duty.hpp"

#include <algorithm>

#include "company/model/breaks.hpp"

namespace company::planning {

// The pointer leads into `rules` and is valid only while that list stays unchanged.
const db::PatternRule* rule_for(const db::SchedulingRules& rules, std::int64_t pattern_id) {
  for (const auto& rule : rules.pattern_rules)
    if (rule.pattern_id == pattern_id) return &rule;
  return nullptr;
}

Duty make_duty(const std::vector<EarlyPattern>& early_patterns, const db::plan::PlanInput& plan, std::int64_t store_id,
               std::int64_t person_id, std::size_t day, const db::conditions::Pattern& pattern) {
  const db::PatternRule* rule = rule_for(plan.rules, pattern.id);
  Duty duty;
  duty.person_id = person_id;
  duty.store_id = store_id;
  // Throws std::out_of_range if `day` is not a position in the plan's days.
  duty.date = plan.days.at(day).date;
  duty.pattern_id = pattern.id;
  duty.label = pattern.name;
  duty.from_min = pattern.start_min;
  duty.to_min = pattern.end_min;
  duty.break_min = pattern.break_min;
  // A start set in the rule wins; without a rule, or with none set, it is derived from the shift's
  // times and break length.
  duty.break_start_min = rule && rule->break_start_min
                             ? *rule->break_start_min
                             : default_break_start(pattern.start_min, pattern.end_min, pattern.break_min);
  // Both ids must match: the same pattern id listed for another store does not count.
  duty.early = std::any_of(early_patterns.begin(), early_patterns.end(),
                           [&](const EarlyPattern& e) { return e.store_id == store_id && e.pattern_id == pattern.id; });
  duty.rest_after = rule ? rule->rest_after : "none";
  return duty;
}

}  // namespace company::planning
