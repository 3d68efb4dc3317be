#include "company/planning/late_tasks.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace company::planning {

bool is_late_duty(const policy::PlanningPolicy& policy, const Duty& duty) {
  if (!duty.pattern_id) return false;
  const std::string* kind = shift_kind(policy, duty.store_id, *duty.pattern_id);
  return kind && *kind == "late";
}

namespace {

// Gives the task to the first qualified duty without a task, unless one of the day's late duties
// has it already. `late` is in start-time order.
void hand_out(const policy::PlanningPolicy& policy, std::vector<Duty*>& late, const std::string& task) {
  if (std::any_of(late.begin(), late.end(), [&](const Duty* d) { return d->late_task == task; })) return;
  // Key: (can do both tasks, person id); someone able to do only this task is kept for it, so
  // that the other task still finds a taker.
  std::vector<std::pair<std::pair<bool, std::int64_t>, Duty*>> qualified;
  for (Duty* d : late) {
    if (d->late_task) continue;
    const policy::PersonProfile* profile = profile_of(policy, d->person_id);
    if (!profile || !policy::can_take(*profile, task)) continue;
    qualified.push_back({{profile->can_clean && profile->can_close, d->person_id}, d});
  }
  if (qualified.empty()) return;
  std::stable_sort(qualified.begin(), qualified.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  qualified.front().second->late_task = task;
}

}  // namespace

void assign_late_tasks(Company& company, const std::vector<std::int64_t>& store_ids,
                       const std::set<std::string>& dates) {
  const policy::PlanningPolicy& policy = company.planning_policy;
  if (!policy.enabled || !policy.assign_late_tasks || dates.empty()) return;
  // One walk over the duties instead of one per store day: the late duties of every covered
  // store day, each list in the document's order.
  std::map<std::pair<std::int64_t, std::string>, std::vector<Duty*>> late_by_day;
  const std::set<std::int64_t> stores(store_ids.begin(), store_ids.end());
  for (Duty& d : company.duties) {
    if (!stores.contains(d.store_id) || !dates.contains(d.date) || !is_late_duty(policy, d)) continue;
    late_by_day[{d.store_id, d.date}].push_back(&d);
  }
  std::set<std::int64_t> done;
  for (const std::int64_t store : store_ids) {
    if (!done.insert(store).second) continue;  // a store listed twice was covered the first time
    for (const std::string& date : dates) {
      const auto found = late_by_day.find({store, date});
      if (found == late_by_day.end()) continue;
      std::vector<Duty*>& late = found->second;
      std::stable_sort(late.begin(), late.end(), [](const Duty* a, const Duty* b) { return a->from_min < b->from_min; });
      hand_out(policy, late, "closing");
      hand_out(policy, late, "cleaning");
    }
  }
}

}  // namespace company::planning
