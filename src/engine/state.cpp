#include "engine/state.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "util/numeric.hpp"

namespace engine::heuristic {

namespace {

// The weights. They are tuned against each other: an empty slot must outweigh any mix of the
// soft wishes a placement could upset, a coverage shortfall nearly so.
constexpr std::int64_t kEmptySlot = 10000;
constexpr std::int64_t kCoverageShort = 3000;
constexpr std::int64_t kRunExcess = 300;
constexpr std::int64_t kFixedMissed = 120;
constexpr std::int64_t kRestBroken = 60;
constexpr std::int64_t kKeptNotWorked = 45;
constexpr std::int64_t kKeptOtherPattern = 30;
constexpr std::int64_t kNoTwoDaysOff = 40;
constexpr std::int64_t kDesiredDay = 25;
constexpr double kDesiredHour = 2.0;
constexpr double kFairness = 12.0;
constexpr std::int64_t kDefaultMaxConsecutive = db::default_max_consecutive;

constexpr std::int64_t sat_abs(std::int64_t v) { return v < 0 ? util::sat_sub(0, v) : v; }

// Truncation toward zero, as a cast would do, but defined for every double: a cast of a value
// beyond the int64 range is undefined, and huge desired hours or targets produce such values.
// Rounding an already whole number changes nothing, so the foundation's clamped rounding
// gives exactly the cast's result wherever the cast is defined.
std::int64_t truncate(double x) { return util::round_half_away(std::trunc(x)); }

// The sum of (x − mean) × ((x − mean) × 12) over the values, each product truncated on its
// own: the order of the double operations is part of the score, since the searches compare
// scores for equality.
std::int64_t spread(const std::vector<std::int64_t>& values) {
  if (values.empty()) return 0;
  std::int64_t sum = 0;
  for (const std::int64_t v : values) sum = util::sat_add(sum, v);
  const double mean = static_cast<double>(sum) / static_cast<double>(values.size());
  std::int64_t total = 0;
  for (const std::int64_t v : values) {
    const double deviation = static_cast<double>(v) - mean;
    total = util::sat_add(total, truncate(deviation * (deviation * kFairness)));
  }
  return total;
}

// What the fairness passes need to know of one staff member.
struct Tally {
  std::int64_t worked = 0;        // d
  std::int64_t diff = 0;          // d − target
  std::int64_t weekend_days = 0;  // weekend days worked
  bool weekend_available = false;
};

}  // namespace

void Work::place(std::size_t slot, std::size_t staff) {
  slot_staff[slot] = staff;
  staff_days[staff][slots[slot].day] = slot;
}

void Work::remove(std::size_t slot) {
  if (const auto holder = slot_staff[slot]) staff_days[*holder][slots[slot].day].reset();
  slot_staff[slot].reset();
}

std::pair<db::Placement, std::vector<db::Placement>> Work::question(const db::plan::PlanInput& plan, std::size_t slot,
                                                                    std::size_t staff) const {
  const Slot& wanted = slots[slot];
  const db::Placement placement{.staff_id = plan.staff[staff].staff.id,
                                .day = wanted.day,
                                .pattern_id = wanted.pattern_id,
                                .role_id = wanted.role_id};

  // Reading the holders off the staff's days visits only the five days that matter, instead
  // of every slot of the month; sorting restores slot order.
  const std::size_t first = wanted.day >= 2 ? wanted.day - 2 : 0;
  const std::size_t last = static_cast<std::size_t>(wanted.day) + 2;
  std::vector<std::pair<std::size_t, std::size_t>> near;  // (slot, holder)
  for (std::size_t s = 0; s < staff_days.size(); ++s) {
    const auto& row = staff_days[s];
    for (std::size_t day = first; day <= last && day < row.size(); ++day) {
      if (row[day]) near.emplace_back(*row[day], s);
    }
  }
  std::sort(near.begin(), near.end());

  std::vector<db::Placement> others;
  others.reserve(near.size());
  for (const auto& [t, holder] : near) {
    const Slot& held = slots[t];
    others.push_back(db::Placement{.staff_id = plan.staff[holder].staff.id,
                                   .day = held.day,
                                   .pattern_id = held.pattern_id,
                                   .role_id = held.role_id});
  }
  return {placement, std::move(others)};
}

bool Work::can_place(const db::constraints::Constraints& rules, std::size_t slot, std::size_t staff) const {
  const auto [placement, others] = question(rules.plan(), slot, staff);
  return rules.can_place(placement, others);
}

bool Work::can_place(const db::plan::PlanInput& plan, std::size_t slot, std::size_t staff) const {
  const auto [placement, others] = question(plan, slot, staff);
  return db::constraints::can_place(plan, placement, others);
}

std::int64_t score(const db::plan::PlanInput& plan, const Work& work) {
  const std::size_t days = plan.days.size();
  std::int64_t total = 0;

  const auto empty = std::count_if(work.slot_staff.begin(), work.slot_staff.end(),
                                   [](const std::optional<std::size_t>& holder) { return !holder; });
  total = util::sat_add(total, util::sat_mul(kEmptySlot, empty));

  std::vector<Tally> tallies(plan.staff.size());
  for (std::size_t s = 0; s < plan.staff.size(); ++s) {
    const db::plan::PlanStaff& member = plan.staff[s];
    const db::Staff& staff = member.staff;
    const auto& held = work.staff_days[s];
    const auto works = [&](std::size_t day) { return day < held.size() && held[day].has_value(); };
    const auto [run_before, run_after] =
        s < work.boundary.size() ? work.boundary[s] : std::pair<std::int64_t, std::int64_t>{};

    Tally& tally = tallies[s];
    double hours = 0.0;
    std::int64_t run = 0;
    std::int64_t longest = 0;
    std::int64_t rest_broken = 0;
    std::int64_t fixed_missed = 0;
    std::int64_t kept_cost = 0;
    bool two_days_off = false;

    for (std::size_t day = 0; day < days; ++day) {
      const bool on = works(day);
      if (on) {
        ++tally.worked;
        const std::int64_t pattern_id = work.slots[*held[day]].pattern_id;
        const auto pattern = std::find_if(plan.patterns.begin(), plan.patterns.end(),
                                          [&](const db::conditions::Pattern& p) { return p.id == pattern_id; });
        const auto position = static_cast<std::size_t>(pattern - plan.patterns.begin());
        if (pattern != plan.patterns.end() && position < work.pattern_hours.size()) {
          hours += work.pattern_hours[position];
        }

        // A run touching an edge of the month goes on into the month beside it.
        run = day == 0 ? util::sat_add(run_before, 1) : util::sat_add(run, 1);
        longest = std::max(longest, day + 1 == days ? util::sat_add(run, run_after) : run);

        if (db::plan::on_day(member.prefer_rest_days, day)) ++rest_broken;
      } else {
        run = 0;
        if (db::plan::on_day(member.fixed_days, day)) ++fixed_missed;
        if (day > 0 && !works(day - 1)) two_days_off = true;
      }

      if (db::plan::weekend(plan.days[day])) {
        if (on) ++tally.weekend_days;
        if (db::plan::on_day(member.available_days, day)) tally.weekend_available = true;
      }

      if (s < work.kept.size() && day < work.kept[s].size()) {
        if (const auto& keep = work.kept[s][day]) {
          if (!on) {
            kept_cost = util::sat_add(kept_cost, kKeptNotWorked);
          } else if (work.slots[*held[day]].pattern_id != *keep) {
            kept_cost = util::sat_add(kept_cost, kKeptOtherPattern);
          }
        }
      }
    }

    const std::int64_t target = std::max<std::int64_t>(staff.desired_days.value_or(work.default_target), 1);
    tally.diff = util::sat_sub(tally.worked, target);

    if (staff.desired_days) total = util::sat_add(total, util::sat_mul(kDesiredDay, sat_abs(tally.diff)));
    if (staff.desired_hours) {
      total =
          util::sat_add(total, truncate(kDesiredHour * std::abs(hours - static_cast<double>(*staff.desired_hours))));
    }
    const std::int64_t limit = staff.max_consecutive.value_or(kDefaultMaxConsecutive);
    if (longest > limit) {
      const std::int64_t excess = util::sat_sub(longest, limit);
      total = util::sat_add(total, util::sat_mul(util::sat_mul(kRunExcess, excess), util::sat_add(excess, 1)));
    }
    total = util::sat_add(total, util::sat_mul(kRestBroken, rest_broken));
    total = util::sat_add(total, util::sat_mul(kFixedMissed, fixed_missed));
    if (tally.worked > 0 && !two_days_off) total = util::sat_add(total, kNoTwoDaysOff);
    total = util::sat_add(total, kept_cost);
  }

  std::vector<std::size_t> holders;  // staff with a role of the group
  for (const db::CoverageGroup& group : plan.coverage) {
    holders.clear();
    for (std::size_t s = 0; s < plan.staff.size(); ++s) {
      if (group.counts(plan.staff[s].staff.role_ids)) holders.push_back(s);
    }
    for (std::size_t day = 0; day < days; ++day) {
      if (!plan.days[day].open) continue;
      const std::int64_t need = group.need_on(plan.days[day].kind);
      if (need < 1) continue;
      const auto count = std::count_if(holders.begin(), holders.end(), [&](std::size_t s) {
        const auto& held = work.staff_days[s];
        return day < held.size() && held[day].has_value();
      });
      if (count < need) total = util::sat_add(total, util::sat_mul(kCoverageShort, util::sat_sub(need, count)));
    }
  }

  // Fairness only among those who work at all: someone away all month is no measure of how
  // evenly the others carry the load.
  std::vector<std::int64_t> weekend_days;
  std::vector<std::int64_t> diffs;
  for (const Tally& tally : tallies) {
    if (tally.worked == 0) continue;
    if (tally.weekend_available) weekend_days.push_back(tally.weekend_days);
    diffs.push_back(tally.diff);
  }
  total = util::sat_add(total, spread(weekend_days));
  total = util::sat_add(total, spread(diffs));
  return total;
}

}  // namespace engine::heuristic
