/*
 * Sets the people and desired days at hand against the month's needs and turns what does not fit
 * into findings. `diagnose` runs the checks one after another, and each appends to the same list,
 * so the order of the calls is the order of the result. The checks share only the plan, which they
 * never change, and a flag worked out once up front that silences the comparisons of desired days
 * where needs are given as time bands. In findings that compare numbers, `count2` holds the need
 * and `count`, where set, what stands against it.
 */
#include "diagnose/pre.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "db/constraints.hpp"
#include "util/numeric.hpp"

namespace diagnose::pre {

namespace {

using db::plan::PlanInput;
using db::plan::PlanStaff;

bool available(const PlanStaff& member, std::size_t day) { return db::plan::on_day(member.available_days, day); }

std::uint32_t day_index(std::size_t position) { return static_cast<std::uint32_t>(position); }

// Time-band needs on any day, closed ones included, make head counts per day meaningless as
// a measure of the month, so the capacity comparisons are only made without them.
bool untimed(const PlanInput& plan) {
  for (std::size_t d = 0; d < plan.days.size(); ++d) {
    if (plan.has_time_needs(d)) return false;
  }
  return true;
}

// Without an open day nobody could work, so the check stays silent instead of naming the whole
// staff; a plan with no days ends here too.
void cannot_work_at_all(const PlanInput& plan, std::vector<Finding>& out) {
  if (std::none_of(plan.days.begin(), plan.days.end(), [](const db::plan::PlanDay& d) { return d.open; })) return;
  for (const PlanStaff& member : plan.staff) {
    const auto& days = member.available_days;
    // An empty list of days holds no `true` either, so such a member is reported as well.
    if (std::find(days.begin(), days.end(), true) != days.end()) continue;
    const auto& started = member.staff.started_on;
    // The later test wins: a start after the month's last day replaces either of these codes,
    // while a start on the last day itself leaves them.
    std::string_view code = member.staff.available_weekdays != 0 ? kind::no_day_at_all : kind::no_weekday;
    // Date texts compare as bytes: the month is over before he starts.
    if (!plan.days.empty() && started && plan.days.back().date < *started) code = kind::not_started_yet;
    Finding f = Finding::make(severity::notice, code);
    f.staff_id = member.staff.id;
    out.push_back(std::move(f));
  }
}

void short_for_role_on_day(const PlanInput& plan, std::vector<Finding>& out) {
  for (std::size_t d = 0; d < plan.days.size(); ++d) {
    const auto& day = plan.days[d];
    if (!day.open) continue;
    for (const db::Role& role : plan.roles) {
      // Needs of one role are summed across patterns: 2 for one pattern and 1 for another make 3,
      // so two candidates give a finding with `count` 2 and `count2` 3. Someone with two roles is
      // a candidate for both, so a day without findings can still be impossible to fill.
      std::int64_t need = 0;
      for (const auto& n : plan.needs) {
        if (n.day == d && n.role_id == role.id) need = util::sat_add(need, n.count);
      }
      if (need == 0) continue;
      const auto candidates = std::count_if(plan.staff.begin(), plan.staff.end(), [&](const PlanStaff& m) {
        return available(m, d) && m.staff.has_role(role.id);
      });
      if (candidates >= need) continue;
      Finding f = Finding::make(severity::blocking, kind::no_candidate_day_role).on_day(day_index(d), day.date);
      f.role_id = role.id;
      f.count = candidates;
      f.count2 = need;
      out.push_back(std::move(f));
    }
  }
}

// Unlike the check by role, this takes each need entry by itself and also asks whether the
// pattern's hours suit the person.
void short_for_pattern(const PlanInput& plan, std::vector<Finding>& out) {
  const db::constraints::Constraints constraints(plan);
  for (const auto& need : plan.needs) {
    const auto* pattern = plan.find_pattern(need.pattern_id);
    // The test of the day guards the indexing of `plan.days` below.
    if (pattern == nullptr || need.day >= plan.days.size()) continue;
    const std::size_t d = need.day;
    const auto candidates = std::count_if(plan.staff.begin(), plan.staff.end(), [&](const PlanStaff& m) {
      if (!available(m, d) || !m.staff.has_role(need.role_id)) return false;
      if (!constraints.time_ok_with_override(m.staff, d, pattern->start_min, pattern->end_min, false)) return false;
      const auto wish = m.time_wish(d);
      // The pattern must lie wholly inside the wished band, equal ends included: a wish of 540 to
      // 1020 admits 540 to 1020 but not 480 to 960.
      return !wish || (pattern->start_min >= wish->first && pattern->end_min <= wish->second);
    });
    if (candidates >= need.count) continue;
    Finding f = Finding::make(severity::blocking, kind::no_candidate_pattern).on_day(need.day, plan.days[d].date);
    f.role_id = need.role_id;
    f.pattern_id = need.pattern_id;
    f.count = candidates;
    f.count2 = need.count;
    out.push_back(std::move(f));
  }
}

void month_capacity(const PlanInput& plan, bool is_untimed, std::vector<Finding>& out) {
  if (!is_untimed) return;
  const std::int64_t total = plan.total_need();
  std::int64_t desired = 0;
  for (const PlanStaff& m : plan.staff) {
    if (m.staff.desired_days) desired = util::sat_add(desired, *m.staff.desired_days);
  }
  // Members without desired days add nothing, so a sum of 0 says nobody stated a wish, not that
  // capacity is missing.
  if (desired < 1) return;
  std::string_view sev;
  std::string_view code;
  // The eighth is taken of the desired days and rounded down. With a need of 80, 90 desired days
  // pass, as 80 + 11 is 91, while 92 exceed 91 and are reported.
  if (desired < total) {
    sev = severity::blocking;
    code = kind::capacity_short;
  } else if (desired > util::sat_add(total, desired / 8)) {
    // Desired days a little above the need are ordinary; only more than an eighth over is worth a word.
    sev = severity::notice;
    code = kind::capacity_excess;
  } else {
    return;
  }
  Finding f = Finding::make(sev, code);
  f.count = desired;
  f.count2 = total;
  out.push_back(std::move(f));
}

void roles(const PlanInput& plan, bool is_untimed, std::vector<Finding>& out) {
  if (plan.needs.empty()) return;
  for (const db::Role& role : plan.roles) {
    std::int64_t need = 0;
    for (const auto& n : plan.needs) {
      if (n.role_id == role.id) need = util::sat_add(need, n.count);
    }
    if (need == 0) continue;
    std::int64_t desired = 0;
    // Kept apart from `desired`, which is also 0 when the role has people but none of them stated
    // a number of days.
    bool anyone = false;
    for (const PlanStaff& m : plan.staff) {
      if (!m.staff.has_role(role.id)) continue;
      anyone = true;
      // A member with several roles counts in full for each of them, so these sums may overlap.
      if (m.staff.desired_days) desired = util::sat_add(desired, *m.staff.desired_days);
    }
    // With nobody in the role `desired` stays 0, so a role gets this finding or the one below,
    // never both.
    if (is_untimed && desired >= 1 && desired < need) {
      Finding f = Finding::make(severity::blocking, kind::role_capacity_short);
      f.role_id = role.id;
      f.count = desired;
      f.count2 = need;
      out.push_back(std::move(f));
    }
    if (!anyone) {
      Finding f = Finding::make(severity::blocking, kind::no_one_for_role);
      f.role_id = role.id;
      f.count2 = need;
      out.push_back(std::move(f));
    }
  }
}

void coverage(const PlanInput& plan, std::vector<Finding>& out) {
  for (const db::CoverageGroup& group : plan.coverage) {
    const bool anyone = std::any_of(plan.staff.begin(), plan.staff.end(),
                                    [&](const PlanStaff& m) { return group.counts(m.staff.role_ids); });
    if (!anyone) {
      // One finding for the group says it all; a finding per day would only repeat it.
      const std::int64_t most = std::max({group.normal, group.busy, group.quiet});
      // A group whose three head counts are all below 1 asks for nobody, so having no one to draw
      // on is no finding.
      if (most >= 1) {
        Finding f = Finding::make(severity::blocking, kind::coverage_no_one);
        f.group_id = group.id;
        f.count2 = most;
        out.push_back(std::move(f));
      }
      continue;
    }
    for (std::size_t d = 0; d < plan.days.size(); ++d) {
      const auto& day = plan.days[d];
      if (!day.open) continue;
      // The need follows the kind of day, so the same candidates may suffice on one day and fall
      // short on another.
      const std::int64_t required = group.need_on(day.kind);
      if (required < 1) continue;
      const auto candidates = std::count_if(plan.staff.begin(), plan.staff.end(), [&](const PlanStaff& m) {
        return available(m, d) && group.counts(m.staff.role_ids);
      });
      if (candidates >= required) continue;
      Finding f = Finding::make(severity::blocking, kind::coverage_no_candidate).on_day(day_index(d), day.date);
      f.group_id = group.id;
      f.count = candidates;
      f.count2 = required;
      out.push_back(std::move(f));
    }
  }
}

}  // namespace

std::vector<Finding> diagnose(const PlanInput& plan) {
  std::vector<Finding> out;
  const bool is_untimed = untimed(plan);
  cannot_work_at_all(plan, out);
  short_for_role_on_day(plan, out);
  short_for_pattern(plan, out);
  month_capacity(plan, is_untimed, out);
  roles(plan, is_untimed, out);
  coverage(plan, out);
  return out;
}

}  // namespace diagnose::pre
