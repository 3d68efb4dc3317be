#include "company/planning/generate.hpp"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "company/model/policy.hpp"
#include "company/planning/checks.hpp"
#include "company/planning/late_tasks.hpp"
#include "company/planning/make_duty.hpp"
#include "util/numeric.hpp"

namespace company::planning {

namespace {

using util::sat_add;
using util::sat_mul;
using util::sat_sub;

std::int64_t work_minutes(const Duty& d) { return d.to_min - d.from_min - d.break_min; }

// "YYYY-MM-" of the month before the plan's month.
std::string previous_month_prefix(const db::plan::PlanInput& plan) {
  std::int64_t year = plan.year;
  std::int64_t month = static_cast<std::int64_t>(plan.month) - 1;
  if (month < 1) {
    month = 12;
    --year;
  }
  // Compiled: generation asks for it for every candidate it weighs.
  return fmt::format(FMT_COMPILE("{:04}-{:02}-"), year, month);
}

// Everything one pass changes: its copy of the document, the checker that follows the copy's
// duty list, and the positions of each person's duties in it and of each store's duties by day.
class Pass {
 public:
  Pass(const Company& base, const Plans& plans, const std::vector<std::int64_t>& store_ids,
       std::map<std::int64_t, DayReporter>& reporters)
      : work_(base), plans_(plans), store_ids_(store_ids), reporters_(reporters), checker_(work_, plans) {
    for (std::size_t i = 0; i < work_.duties.size(); ++i) index(i);
  }

  void fill(std::int64_t store, std::size_t day);

  [[nodiscard]] std::int64_t residual(std::size_t days) {
    std::int64_t sum = 0;
    for (const std::int64_t store : store_ids_) {
      DayReporter& reporter = reporters_.at(store);
      for (std::size_t day = 0; day < days; ++day) {
        const std::vector<const Duty*> local =
            pointers(near(store, policy::day_number(reporter.plan().days[day].date)));
        sum = sat_add(sum, shortage(reporter, local, day));
      }
    }
    return sum;
  }

  [[nodiscard]] Company take() && { return std::move(work_); }

 private:
  void append(Duty duty) {
    duty.id = work_.next_id++;
    work_.duties.push_back(std::move(duty));
    checker_.appended();
    index(work_.duties.size() - 1);
  }

  void index(std::size_t position) {
    const Duty& d = work_.duties[position];
    by_person_[d.person_id].push_back(position);
    by_store_day_[{d.store_id, policy::day_number(d.date)}].push_back(position);
  }

  // The positions of the store's duties dated the day (a day number) or the day before, in
  // document order: all that the store day's shortage looks at.
  [[nodiscard]] std::vector<std::size_t> near(std::int64_t store, std::int64_t today) const {
    static const std::vector<std::size_t> none;
    const auto at = [&](std::int64_t day) -> const std::vector<std::size_t>& {
      const auto found = by_store_day_.find({store, day});
      return found == by_store_day_.end() ? none : found->second;
    };
    const std::vector<std::size_t>& before = at(today - 1);
    const std::vector<std::size_t>& same = at(today);
    std::vector<std::size_t> out;
    out.reserve(before.size() + same.size());
    std::ranges::merge(before, same, std::back_inserter(out));
    return out;
  }

  // The duties at the positions; taken anew after the duty list grows under them.
  [[nodiscard]] std::vector<const Duty*> pointers(const std::vector<std::size_t>& positions) const {
    std::vector<const Duty*> out;
    out.reserve(positions.size() + 1);
    for (const std::size_t i : positions) out.push_back(&work_.duties[i]);
    return out;
  }

  Company work_;
  const Plans& plans_;
  const std::vector<std::int64_t>& store_ids_;
  std::map<std::int64_t, DayReporter>& reporters_;
  Checker checker_;
  std::unordered_map<std::int64_t, std::vector<std::size_t>> by_person_;
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<std::size_t>> by_store_day_;  // (store, day number)
};

// Which candidates of a store day the shortage cannot tell apart while their people are not
// there yet. Of a newcomer it reads his roles at the store, to seat him and to count him in the
// coverage groups, and his duty's times, to seat him by the patterns it spans or, on a day of
// time bands, to place his work and break on the bands; and it counts seats filled, the most
// the seating can fill, whichever person sits where. On a day of patterns only the roles the
// day's needs or the coverage groups name and the needed patterns the duty spans count. Per
// candidate, its kind: candidates of one kind share one shortage per round. A person listed
// twice in the plan gives every candidate a kind of its own.
std::vector<std::size_t> alike_kinds(const db::plan::PlanInput& plan, std::size_t day, bool timed,
                                     const std::vector<Duty>& candidates, std::size_t& kinds) {
  std::set<std::int64_t> ids;
  for (const db::plan::PlanStaff& member : plan.staff) ids.insert(member.staff.id);
  const bool each_once = ids.size() == plan.staff.size();

  std::set<std::int64_t> roles;                        // the roles that count on a day of patterns
  std::vector<const db::conditions::Pattern*> needed;  // the day's needed patterns
  if (!timed) {
    for (const db::CoverageGroup& group : plan.coverage) roles.insert(group.role_ids.begin(), group.role_ids.end());
    for (const db::plan::PlanNeed& need : plan.needs) {
      if (need.day != day) continue;
      roles.insert(need.role_id);
      const db::conditions::Pattern* pattern = plan.find_pattern(need.pattern_id);
      if (pattern != nullptr && std::ranges::find(needed, pattern) == needed.end()) needed.push_back(pattern);
    }
  }

  // (roles, then the times: from, to, break and its start on a day of time bands, else a 1 or 0
  // per needed pattern, spanned or not)
  std::map<std::pair<std::vector<std::int64_t>, std::vector<std::int64_t>>, std::size_t> seen;
  std::vector<std::size_t> out;
  out.reserve(candidates.size());
  kinds = 0;
  for (const Duty& c : candidates) {
    const db::plan::PlanStaff* member = plan.find_staff(c.person_id);
    if (!each_once || member == nullptr) {
      out.push_back(kinds++);
      continue;
    }
    std::vector<std::int64_t> own = member->staff.role_ids;
    std::vector<std::int64_t> times;
    if (timed) {
      times = {c.from_min, c.to_min, c.break_min, c.break_start_min};
    } else {
      std::erase_if(own, [&](std::int64_t role) { return !roles.contains(role); });
      for (const db::conditions::Pattern* pattern : needed) {
        times.push_back(c.from_min <= pattern->start_min && c.to_min >= pattern->end_min ? 1 : 0);
      }
    }
    std::ranges::sort(own);
    own.erase(std::unique(own.begin(), own.end()), own.end());
    const auto [at, added] = seen.try_emplace({std::move(own), std::move(times)}, kinds);
    if (added) ++kinds;
    out.push_back(at->second);
  }
  return out;
}

void Pass::fill(std::int64_t store, std::size_t day) {
  const db::plan::PlanInput& plan = plans_.at(store);
  if (!plan.days[day].open) return;
  DayReporter& reporter = reporters_.at(store);

  // The store's duties of the day and the day before are all the shortage looks at; their
  // positions, since the duty list grows under the pointers.
  const std::int64_t today = policy::day_number(plan.days[day].date);
  std::vector<std::size_t> near = this->near(store, today);
  std::vector<const Duty*> local = pointers(near);
  std::int64_t before = shortage(reporter, local, day);
  if (before == 0) return;

  std::vector<Duty> candidates;
  for (const db::plan::PlanStaff& member : plan.staff) {
    if (!member.available_days[day]) continue;
    for (const db::conditions::Pattern& pattern : plan.patterns) {
      Duty c = make_duty(work_.early_patterns, plan, store, member.staff.id, day, pattern);
      if (checker_.basic(c)) candidates.push_back(std::move(c));
    }
  }
  // Every rule of the check only grows stricter as duties are added, so a candidate refused
  // once stays refused for the rest of the store day and need not be asked again; one allowed
  // stays allowed until a duty of his own or of a partner of his is added.
  std::vector<bool> refused(candidates.size(), false);
  std::vector<bool> allowed(candidates.size(), false);
  // The people already at work that the shortage reads: those with a duty of the day, and on a
  // day of time bands also of the day before, whose night may reach into the morning. Their
  // candidates are asked one by one.
  const bool timed = reporter.plan().has_time_needs(day);
  std::set<std::int64_t> there;
  for (const std::size_t i : near) {
    if (timed || policy::day_number(work_.duties[i].date) == today) there.insert(work_.duties[i].person_id);
  }
  std::size_t kinds = 0;
  const std::vector<std::size_t> kind = alike_kinds(reporter.plan(), day, timed, candidates, kinds);
  std::vector<std::optional<std::int64_t>> kind_shortage(kinds);
  std::vector<const Duty*> person;
  for (std::size_t iteration = 0; iteration < candidates.size(); ++iteration) {
    std::optional<std::size_t> winner;
    std::int64_t winner_score = 0;
    std::int64_t winner_shortage = 0;
    std::ranges::fill(kind_shortage, std::nullopt);
    local.push_back(nullptr);  // the candidate's place
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      if (refused[c]) continue;
      const Duty& candidate = candidates[c];
      if (!allowed[c]) {
        if (!checker_.check(candidate)) {
          refused[c] = true;
          continue;
        }
        allowed[c] = true;
      }
      local.back() = &candidate;
      std::int64_t with = 0;
      if (there.contains(candidate.person_id)) {
        with = shortage(reporter, local, day);
      } else {
        std::optional<std::int64_t>& known = kind_shortage[kind[c]];
        if (!known) known = shortage(reporter, local, day);
        with = *known;
      }
      const std::int64_t reduction = sat_sub(before, with);
      if (reduction < 1) continue;
      person.clear();
      if (const auto found = by_person_.find(candidate.person_id); found != by_person_.end())
        for (const std::size_t i : found->second) person.push_back(&work_.duties[i]);
      const std::span<const Duty* const> store_day(local.data(), local.size() - 1);
      const std::int64_t score =
          candidate_score(work_, plans_, store_ids_, candidate, day, reduction, person, store_day);
      if (!winner || score > winner_score) {
        winner = c;
        winner_score = score;
        winner_shortage = with;
      }
    }
    if (!winner) return;
    const std::int64_t newcomer = candidates[*winner].person_id;
    append(candidates[*winner]);
    there.insert(newcomer);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      if (allowed[c] && checker_.touches(newcomer, store, candidates[c].person_id)) allowed[c] = false;
    }
    near.push_back(work_.duties.size() - 1);
    local = pointers(near);
    before = winner_shortage;
    if (before == 0) return;
  }
}

}  // namespace

std::vector<std::size_t> day_order(int pass, std::size_t days) {
  std::vector<std::size_t> order(days);
  for (std::size_t i = 0; i < days; ++i) order[i] = i;
  if (pass == 1) std::reverse(order.begin(), order.end());
  if (pass == 2)
    std::stable_sort(order.begin(), order.end(), [](std::size_t a, std::size_t b) { return a % 7 < b % 7; });
  return order;
}

std::vector<std::int64_t> store_order(const Plans& plans, const std::vector<std::int64_t>& store_ids, std::size_t day,
                                      int pass) {
  std::vector<std::pair<std::pair<std::int64_t, std::int64_t>, std::int64_t>> keyed;
  keyed.reserve(store_ids.size());
  for (const std::int64_t store : store_ids) {
    const db::plan::PlanInput& plan = plans.at(store);
    std::int64_t available = 0;
    for (const db::plan::PlanStaff& member : plan.staff)
      if (member.available_days[day]) ++available;
    const std::int64_t slack = std::max<std::int64_t>(0, sat_sub(available, plan.need_for_day(day)));
    keyed.push_back({{slack, util::floor_mod(sat_add(store, pass), 10000)}, store});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::int64_t> out;
  out.reserve(keyed.size());
  for (const auto& k : keyed) out.push_back(k.second);
  return out;
}

std::int64_t shortage(DayReporter& reporter, std::span<const Duty* const> duties, std::size_t day) {
  const db::staffing::DayStaffing report = reporter.report(duties, day);
  std::int64_t rows = 0;
  for (const db::staffing::StaffingRow& row : report.rows)
    rows = sat_add(rows, sat_mul(report.timed ? row.end_min - row.start_min : 60, row.missing));
  const std::int64_t groups = coverage_group_missing(duties, reporter.plan(), reporter.store_id(), day);
  return sat_add(rows, sat_mul(60, groups));
}

std::int64_t candidate_score(const Company& working, const Plans& plans, const std::vector<std::int64_t>& store_ids,
                             const Duty& candidate, std::size_t day, std::int64_t reduction,
                             std::span<const Duty* const> person_duties, std::span<const Duty* const> store_duties) {
  const db::plan::PlanInput& plan = plans.at(candidate.store_id);
  const Person* person = find_person(working.people, candidate.person_id);
  const db::plan::PlanStaff* member = plan.find_staff(candidate.person_id);
  const std::string_view month = std::string_view(candidate.date).substr(0, 7);

  std::int64_t minutes = 0;
  std::set<std::string_view> dates;
  for (const Duty* d : person_duties) {
    if (d->person_id != candidate.person_id || std::string_view(d->date).substr(0, 7) != month) continue;
    minutes = sat_add(minutes, work_minutes(*d));
    dates.insert(d->date);
  }
  const std::int64_t length = work_minutes(candidate);

  std::int64_t score = sat_mul(100000, reduction);
  score = sat_sub(score, minutes / 10);
  if (person && candidate.store_id != person->home_store_id) score = sat_sub(score, 12000);
  if (member && member->fixed_days[day]) score = sat_add(score, 4000);
  std::int64_t elsewhere = member && member->prefer_rest_days[day] ? 1 : 0;
  if (person) {
    for (const Membership& m : person->memberships) {
      if (m.store_id == candidate.store_id ||
          std::find(store_ids.begin(), store_ids.end(), m.store_id) == store_ids.end())
        continue;
      const auto other = plans.find(m.store_id);
      if (other != plans.end() && other->second.days[day].open) ++elsewhere;
    }
  }
  score = sat_sub(score, sat_mul(20000, elsewhere));
  if (person && person->staff.desired_hours) {
    const std::int64_t over = sat_sub(sat_add(minutes, length), sat_mul(60, *person->staff.desired_hours));
    score = sat_sub(score, sat_mul(10, std::max<std::int64_t>(0, over)));
  }
  if (person && person->staff.desired_days) {
    const std::int64_t over =
        sat_sub(static_cast<std::int64_t>(dates.size()) + 1, *person->staff.desired_days);
    score = sat_sub(score, sat_mul(3000, std::max<std::int64_t>(0, over)));
  }
  score = sat_sub(score, length / 10);

  const policy::PlanningPolicy& policy = working.planning_policy;
  if (!policy.enabled) return score;
  const std::string* kind = candidate.pattern_id && !policy.shift_classes.empty()
                                ? shift_kind(policy, candidate.store_id, *candidate.pattern_id)
                                : nullptr;
  const policy::PersonProfile* profile = profile_of(policy, candidate.person_id);
  if (policy.balance_shifts && kind) {
    const std::string previous = previous_month_prefix(plan);
    std::int64_t same = 0;
    for (const Duty* d : person_duties) {
      if (d->person_id != candidate.person_id || !d->pattern_id) continue;
      const bool counted = d->date.starts_with(previous) ||
                           (std::string_view(d->date).substr(0, 7) == month && d->date <= candidate.date);
      if (!counted) continue;
      const std::string* other = shift_kind(policy, d->store_id, *d->pattern_id);
      if (other && *other == *kind) ++same;
    }
    score = sat_sub(score, sat_mul(1800, same));
  }
  if (policy.mix_grades && profile && profile->grade != "unspecified") {
    const bool present = std::any_of(store_duties.begin(), store_duties.end(), [&](const Duty* d) {
      if (d->store_id != candidate.store_id || d->date != candidate.date) return false;
      const policy::PersonProfile* theirs = profile_of(policy, d->person_id);
      return theirs && theirs->grade == profile->grade;
    });
    if (!present) score = sat_add(score, 3500);
  }
  if (policy.assign_late_tasks && kind && *kind == "late" && profile && (profile->can_clean || profile->can_close))
    score = sat_add(score, 2500);
  return score;
}

Result<void> generate(Company& company, const Plans& plans, const std::vector<std::int64_t>& store_ids,
                      std::size_t day_count) {
  if (store_ids.empty() || plans.empty() ||
      std::any_of(store_ids.begin(), store_ids.end(), [&](std::int64_t s) { return !plans.contains(s); }))
    return util::fail(std::string(no_store_selected));

  const db::plan::PlanInput& first = plans.begin()->second;
  const std::size_t days = std::min(day_count, first.days.size());
  std::set<std::string> dates;
  for (std::size_t d = 0; d < days; ++d) dates.insert(first.days[d].date);

  const std::set<std::int64_t> selected(store_ids.begin(), store_ids.end());
  std::erase_if(company.duties, [&](const Duty& d) {
    return !d.locked && selected.contains(d.store_id) && dates.contains(d.date);
  });
  const auto started = std::chrono::steady_clock::now();

  std::map<std::int64_t, DayReporter> reporters;
  for (const std::int64_t store : store_ids) reporters.try_emplace(store, plans.at(store), store);

  std::optional<Company> best;
  std::int64_t best_residual = std::numeric_limits<std::int64_t>::max();
  for (int pass = 0; pass < 3; ++pass) {
    if (pass > 0) {
      const auto seconds =
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
      if (best_residual == 0 || seconds > 14) break;
    }
    Pass run(company, plans, store_ids, reporters);
    for (const std::size_t day : day_order(pass, days))
      for (const std::int64_t store : store_order(plans, store_ids, day, pass)) run.fill(store, day);
    const std::int64_t residual = run.residual(days);
    if (residual < best_residual) {
      best_residual = residual;
      best = std::move(run).take();
    }
  }

  if (best) company = std::move(*best);
  assign_late_tasks(company, store_ids, dates);
  return {};
}

}  // namespace company::planning
