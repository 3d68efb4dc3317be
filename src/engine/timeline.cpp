#include "engine/timeline.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "db/shift.hpp"
#include "db/staffing.hpp"
#include "engine/random.hpp"
#include "util/numeric.hpp"

namespace engine::timeline {

namespace {

using db::Placement;
using db::plan::PlanInput;

constexpr int kPasses = 12;
// The weights of the month cost. An unstaffed day outweighs every wish of every staff member,
// so the wishes only ever decide between rosters that staff the month equally well.
constexpr std::int64_t kDayWeight = 100000;
constexpr std::int64_t kPerPlacement = 5;
constexpr std::int64_t kPatternRowMinutes = 480;
constexpr std::int64_t kCoverageShort = 60;
constexpr std::int64_t kDesiredDay = 10;
constexpr std::int64_t kRunExcess = 100;
constexpr std::int64_t kRestBroken = 60;
constexpr std::int64_t kFixedMissed = 120;
constexpr std::int64_t kDefaultMaxConsecutive = db::default_max_consecutive;
// The weights of a candidate's value in the construction; the gain dominates, the rest only
// ranks candidates that help the day equally.
constexpr std::int64_t kGainWeight = 100000;
constexpr std::uint64_t kJitter = 90;
constexpr std::int64_t kLoadWeight = 300;
constexpr std::int64_t kDefaultLoadTarget = 20;
constexpr std::int64_t kFixedBonus = 200;
constexpr std::int64_t kRestPenalty = 200;
constexpr std::int64_t kKeptBonus = 220;
constexpr std::int64_t kRunPenalty = 500;
// The clock is read on every this many candidate evaluations rather than on each.
constexpr std::uint64_t kClockEvery = 32;

constexpr std::int64_t sat_abs(std::int64_t v) { return v < 0 ? util::sat_sub(0, v) : v; }

// The cost a placement on day `day` can change: that day's and the next one's (a night duty
// reaches into the next morning).
std::int64_t local_cost(const PlanInput& plan, std::span<const Placement> placements, std::size_t day) {
  std::int64_t cost = day_cost(plan, placements, day);
  if (day + 1 < plan.days.size()) cost = util::sat_add(cost, day_cost(plan, placements, day + 1));
  return cost;
}

// One placement the construction may make, with what its value needs to know.
struct Candidate {
  Placement placement;
  std::size_t staff = 0;     // position in the input's staff, by the staff index
  std::int64_t minutes = 0;  // paid minutes of its pattern
};

// Staff members with the same roles and the same duty on the day look alike to the day costs,
// so a pick works out the gain once for all of them.
using GainKey = std::tuple<std::optional<std::int64_t>, std::int64_t, std::vector<std::int64_t>>;

// Everything a search builds once from the input.
struct Setup {
  std::map<std::int64_t, std::size_t> index;                             // staff id → position, the later wins
  std::vector<std::pair<std::int64_t, std::int64_t>> boundary;           // per position: runs before and after
  std::vector<std::vector<std::int64_t>> sorted_roles;                   // per position
  std::vector<std::vector<Candidate>> table;                             // per day, staff then pattern order
  std::set<std::tuple<std::int64_t, std::uint32_t, std::int64_t>> kept;  // (staff, day, pattern)
};

Setup make_setup(const PlanInput& plan, const db::constraints::Constraints& rules, std::span<const Placement> keep) {
  Setup setup;
  for (std::size_t s = 0; s < plan.staff.size(); ++s) setup.index[plan.staff[s].staff.id] = s;
  for (const auto& member : plan.staff) {
    setup.boundary.push_back(plan.boundary_runs(member.staff.id));
    std::vector<std::int64_t> roles = member.staff.role_ids;
    std::ranges::sort(roles);
    setup.sorted_roles.push_back(std::move(roles));
  }
  setup.table.resize(plan.days.size());
  for (std::size_t d = 0; d < plan.days.size(); ++d) {
    for (const auto& member : plan.staff) {
      const db::Staff& staff = member.staff;
      for (const auto& pattern : plan.patterns) {
        const Placement placement{.staff_id = staff.id,
                                  .day = static_cast<std::uint32_t>(d),
                                  .pattern_id = pattern.id,
                                  .role_id = staff.role_ids.empty() ? 0 : staff.role_ids.front()};
        if (!rules.can_place(placement, {})) continue;
        setup.table[d].push_back(
            Candidate{.placement = placement, .staff = setup.index.at(staff.id), .minutes = pattern.work_minutes()});
      }
    }
  }
  for (const Placement& p : keep) setup.kept.emplace(p.staff_id, p.day, p.pattern_id);
  return setup;
}

// What a pick knows of the current roster, rebuilt from the whole list for every pick.
struct PickState {
  std::size_t days = 0;
  std::vector<char> worked;                         // staff position × day
  std::vector<std::int64_t> counts;                 // placements per staff position
  std::vector<std::optional<std::int64_t>> on_day;  // pattern per staff position on the pick's day

  [[nodiscard]] bool works(std::size_t staff, std::size_t day) const { return worked[staff * days + day] != 0; }
};

PickState pick_state(const PlanInput& plan, const Setup& setup, const std::vector<Placement>& current,
                     std::size_t day) {
  PickState state;
  state.days = plan.days.size();
  state.worked.assign(plan.staff.size() * state.days, 0);
  state.counts.assign(plan.staff.size(), 0);
  state.on_day.assign(plan.staff.size(), std::nullopt);
  for (const Placement& p : current) {
    const std::size_t s = setup.index.at(p.staff_id);
    state.worked[s * state.days + p.day] = 1;
    ++state.counts[s];
    if (p.day == day) state.on_day[s] = p.pattern_id;
  }
  return state;
}

// The run of working days through `day` if the staff member worked it, carried into the
// months on either side where it reaches the month's edge.
std::int64_t run_through(const Setup& setup, const PickState& state, std::size_t staff, std::size_t day) {
  return db::plan::run_through(day, state.days, setup.boundary[staff],
                               [&](std::size_t other) { return state.works(staff, other); });
}

// The value of placing a candidate with the given gain: the gain first, then a little chance,
// the staff member's load against his desired days, his fixed and rest days, kept duties, the
// length of the duty and runs beyond his limit.
std::int64_t candidate_value(const PlanInput& plan, const Setup& setup, const PickState& state, const Candidate& c,
                             std::size_t day, std::int64_t gain, std::uint64_t draw) {
  const db::plan::PlanStaff& member = plan.staff[c.staff];
  const db::Staff& staff = member.staff;
  const std::int64_t target = staff.desired_days ? std::max(*staff.desired_days, std::int64_t{1}) : kDefaultLoadTarget;
  const std::int64_t load = util::sat_add(state.counts[c.staff], state.works(c.staff, day) ? 0 : 1);

  std::int64_t value = util::sat_mul(gain, kGainWeight);
  value = util::sat_sub(value, static_cast<std::int64_t>(draw % kJitter));
  value = util::sat_sub(value, util::sat_mul(load, kLoadWeight) / target);
  if (db::plan::on_day(member.fixed_days, day)) value = util::sat_add(value, kFixedBonus);
  if (db::plan::on_day(member.prefer_rest_days, day)) value = util::sat_sub(value, kRestPenalty);
  if (setup.kept.contains({c.placement.staff_id, c.placement.day, c.placement.pattern_id})) {
    value = util::sat_add(value, kKeptBonus);
  }
  value = util::sat_sub(value, c.minutes / 15);
  const std::int64_t limit = staff.max_consecutive.value_or(kDefaultMaxConsecutive);
  const std::int64_t excess = std::max(util::sat_sub(run_through(setup, state, c.staff, day), limit), std::int64_t{0});
  return util::sat_sub(value, util::sat_mul(excess, kRunPenalty));
}

}  // namespace

std::int64_t day_cost(const PlanInput& plan, std::span<const Placement> placements, std::size_t day) {
  std::vector<db::Assignment> entries;
  for (const Placement& p : placements) {
    const std::size_t at = p.day;
    if (at + 1 >= day && at <= day + 1) entries.push_back(db::constraints::assignment(plan, p));
  }
  const db::staffing::DayStaffing report = db::staffing::day_report(plan, entries, day);

  std::int64_t cost = 0;
  for (const db::staffing::StaffingRow& row : report.rows) {
    const std::int64_t weight = row.pattern_id ? kPatternRowMinutes : util::sat_sub(row.end_min, row.start_min);
    cost = util::sat_add(cost, util::sat_mul(row.missing, weight));
  }

  const db::plan::PlanDay& today = plan.days[day];
  for (const db::CoverageGroup& group : plan.coverage) {
    std::int64_t have = 0;
    for (const Placement& p : placements) {
      if (p.day != day) continue;
      const db::plan::PlanStaff* member = plan.find_staff(p.staff_id);
      if (member != nullptr && group.counts(member->staff.role_ids)) ++have;
    }
    const std::int64_t short_by = std::max(util::sat_sub(group.need_on(today.kind), have), std::int64_t{0});
    cost = util::sat_add(cost, util::sat_mul(short_by, kCoverageShort));
  }
  return cost;
}

std::int64_t whole_cost(const PlanInput& plan, std::span<const Placement> placements) {
  const std::size_t days = plan.days.size();
  std::int64_t day_sum = 0;
  for (std::size_t d = 0; d < days; ++d) day_sum = util::sat_add(day_sum, day_cost(plan, placements, d));
  std::int64_t total = util::sat_mul(day_sum, kDayWeight);
  total = util::sat_add(total, util::sat_mul(static_cast<std::int64_t>(placements.size()), kPerPlacement));

  std::vector<char> works(days);
  for (const db::plan::PlanStaff& member : plan.staff) {
    const db::Staff& staff = member.staff;
    std::int64_t count = 0;
    std::int64_t minutes = 0;
    works.assign(days, 0);
    for (const Placement& p : placements) {
      if (p.staff_id != staff.id) continue;
      ++count;
      if (const auto* pattern = plan.find_pattern(p.pattern_id))
        minutes = util::sat_add(minutes, pattern->work_minutes());
      if (p.day < days) works[p.day] = 1;
    }

    if (staff.desired_days) {
      total = util::sat_add(total, util::sat_mul(sat_abs(util::sat_sub(count, *staff.desired_days)), kDesiredDay));
    }
    if (staff.desired_hours) {
      total = util::sat_add(total, sat_abs(util::sat_sub(minutes, util::sat_mul(*staff.desired_hours, 60))) / 15);
    }

    const auto [run_before, run_after] = plan.boundary_runs(staff.id);
    std::int64_t running = run_before;
    std::int64_t longest = 0;
    for (std::size_t d = 0; d < days; ++d) {
      if (works[d] != 0) {
        std::int64_t run = util::sat_add(running, 1);
        if (d + 1 == days) run = util::sat_add(run, run_after);
        longest = std::max(longest, run);
        running = util::sat_add(running, 1);
      } else {
        running = 0;
      }
    }
    const std::int64_t limit = staff.max_consecutive.value_or(kDefaultMaxConsecutive);
    total = util::sat_add(total, util::sat_mul(std::max(util::sat_sub(longest, limit), std::int64_t{0}), kRunExcess));

    for (std::size_t d = 0; d < days; ++d) {
      if (works[d] != 0 && db::plan::on_day(member.prefer_rest_days, d)) total = util::sat_add(total, kRestBroken);
      if (works[d] == 0 && db::plan::on_day(member.fixed_days, d)) total = util::sat_add(total, kFixedMissed);
    }
  }
  return total;
}

Solution solve(const PlanInput& plan, std::span<const Placement> keep, std::uint64_t budget_ms,
               std::uint64_t /*stall_limit*/, std::uint64_t seed) {
  const auto start = std::chrono::steady_clock::now();
  const auto used_up = [&] { return elapsed_ms(start) >= budget_ms; };

  const db::constraints::Constraints rules(plan);
  const Setup setup = make_setup(plan, rules, keep);
  Random random(seed);
  const std::size_t days = plan.days.size();
  const std::size_t pick_cap = std::max<std::size_t>(3 * plan.staff.size(), 1);

  std::int64_t best_cost = std::numeric_limits<std::int64_t>::max();
  std::vector<Placement> best;
  std::uint64_t iterations = 0;

  for (int pass = 0; pass < kPasses; ++pass) {
    if (pass > 0 && used_up()) break;
    std::vector<Placement> current;

    // Construction.
    for (std::size_t step = 0; step < days; ++step) {
      const std::size_t day = pass % 2 == 1 ? days - 1 - step : step;
      if (used_up()) break;
      if (!plan.days[day].open) continue;

      std::size_t picks = 0;
      while (!used_up()) {
        // Only placements within two days can change the cost of this day and the next.
        std::vector<Placement> near;
        for (const Placement& p : current) {
          if (static_cast<std::size_t>(p.day) + 2 >= day && p.day <= day + 2) near.push_back(p);
        }
        const std::int64_t before = local_cost(plan, near, day);
        if (before == 0) break;

        const PickState state = pick_state(plan, setup, current, day);
        std::map<GainKey, std::int64_t> gains;
        const std::vector<Candidate>& candidates = setup.table[day];
        if (candidates.empty()) break;
        ++picks;

        const Candidate* choice = nullptr;
        std::int64_t choice_value = 0;
        std::vector<Placement> trial;
        for (const Candidate& c : candidates) {
          ++iterations;
          if (iterations % kClockEvery == 0 && used_up()) break;

          trial.clear();
          for (const Placement& p : near) {
            if (p.staff_id != c.placement.staff_id || p.day != day) trial.push_back(p);
          }
          if (!rules.can_place(c.placement, trial)) continue;

          GainKey key{state.on_day[c.staff], c.placement.pattern_id, setup.sorted_roles[c.staff]};
          std::int64_t gain = 0;
          if (const auto cached = gains.find(key); cached != gains.end()) {
            gain = cached->second;
          } else {
            trial.push_back(c.placement);
            gain = util::sat_sub(before, local_cost(plan, trial, day));
            gains.emplace(std::move(key), gain);
          }
          if (gain < 1) continue;

          const std::uint64_t draw = random.next();
          const std::int64_t value = candidate_value(plan, setup, state, c, day, gain, draw);
          if (choice == nullptr || value > choice_value) {
            choice = &c;
            choice_value = value;
          }
        }

        if (choice == nullptr) break;
        const Placement chosen = choice->placement;
        std::erase_if(current, [&](const Placement& p) { return p.staff_id == chosen.staff_id && p.day == day; });
        current.push_back(chosen);
        if (picks >= pick_cap) break;
      }
    }

    // Clean-up sweep: drop what neither the day nor the month needs, latest placement first.
    std::int64_t cost = whole_cost(plan, current);
    for (std::size_t i = current.size(); i-- > 0;) {
      if (used_up()) break;
      std::vector<Placement> trial = current;
      trial.erase(trial.begin() + static_cast<std::ptrdiff_t>(i));
      const std::size_t day = current[i].day;
      if (local_cost(plan, trial, day) > local_cost(plan, current, day)) continue;
      const std::int64_t trial_cost = whole_cost(plan, trial);
      if (trial_cost < cost) {
        current = std::move(trial);
        cost = trial_cost;
      }
    }

    if (cost < best_cost) {
      best_cost = cost;
      best = std::move(current);
    }
  }

  return Solution{.placements = std::move(best), .elapsed_ms = elapsed_ms(start), .iterations = iterations};
}

}  // namespace engine::timeline
