#include "engine/state.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "util/bits.hpp"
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

// `truncate` for a value known to be at least 0 and never NaN, as every product of the fairness
// terms is: the same answer without the rounding call.
std::int64_t truncate_positive(double x) {
  constexpr double kTwoPow63 = 9223372036854775808.0;
  return x < kTwoPow63 ? static_cast<std::int64_t>(x) : std::numeric_limits<std::int64_t>::max();
}

// `spread` over the values that `value(i)` gives for the `n` indices where `take(i)` holds,
// without collecting them first.
template <class Take, class Value>
std::int64_t spread_over(std::size_t n, Take&& take, Value&& value) {
  std::int64_t sum = 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!take(i)) continue;
    sum = util::sat_add(sum, value(i));
    ++count;
  }
  if (count == 0) return 0;
  const double mean = static_cast<double>(sum) / static_cast<double>(count);
  std::int64_t total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!take(i)) continue;
    const double deviation = static_cast<double>(value(i)) - mean;
    total = util::sat_add(total, truncate_positive(deviation * (deviation * kFairness)));
  }
  return total;
}

// The lowest set bit's position and the run of set bits from there, in a mask that is not 0.
std::pair<std::size_t, std::size_t> first_run(std::uint64_t mask) {
  const auto start = static_cast<std::size_t>(std::countr_zero(mask));
  const auto length = static_cast<std::size_t>(std::countr_one(mask >> start));
  return {start, length};
}

// The bounds within which the book sums fairness values exactly (`ScoreBook::Values`).
constexpr std::int64_t kTame = std::int64_t{1} << 40;
constexpr std::int64_t kManyValues = std::int64_t{1} << 22;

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
  const db::plan::PlanInput& plan = rules.plan();
  const Slot& wanted = slots[slot];
  const auto as_placement = [&](std::size_t t, std::size_t holder) {
    return db::Placement{.staff_id = plan.staff[holder].staff.id,
                         .day = slots[t].day,
                         .pattern_id = slots[t].pattern_id,
                         .role_id = slots[t].role_id};
  };

  // The rules compare a placement only with his own and his partners' duties of the five days
  // around it, in any order: those few are the whole question, and usually fit on the stack.
  const std::vector<std::size_t>& related = rules.related(staff);
  std::array<db::Placement, 16> few;
  std::vector<db::Placement> many;
  std::span<db::Placement> others(few);
  if (related.size() * 5 > few.size()) {
    many.resize(related.size() * 5);
    others = many;
  }
  const std::size_t first = wanted.day >= 2 ? wanted.day - 2 : 0;
  const std::size_t last = static_cast<std::size_t>(wanted.day) + 2;
  std::size_t n = 0;
  for (const std::size_t s : related) {
    const auto& row = staff_days[s];
    for (std::size_t day = first; day <= last && day < row.size(); ++day) {
      if (row[day]) others[n++] = as_placement(*row[day], s);
    }
  }
  return rules.can_place(as_placement(slot, staff), others.first(n));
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

void ScoreBook::Sum::add(std::int64_t term) {
  const auto u = static_cast<std::uint64_t>(term);
  low += u;
  if (low < u) ++wraps;
}

void ScoreBook::Sum::take(std::int64_t term) {
  const auto u = static_cast<std::uint64_t>(term);
  if (low < u) --wraps;
  low -= u;
}

std::int64_t ScoreBook::Sum::clamped() const {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return wraps != 0 || low > kMax ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(low);
}

void ScoreBook::Values::add(std::int64_t value) {
  if (value > kTame || value < -kTame) {
    ++wild_;
    return;
  }
  sum_ += value;
  ++n_;
  const auto found = std::find_if(counts_.begin(), counts_.end(), [&](const auto& c) { return c.first == value; });
  if (found == counts_.end()) {
    counts_.emplace_back(value, 1);
  } else {
    ++found->second;
  }
}

void ScoreBook::Values::take(std::int64_t value) {
  if (value > kTame || value < -kTame) {
    --wild_;
    return;
  }
  sum_ -= value;
  --n_;
  const auto found = std::find_if(counts_.begin(), counts_.end(), [&](const auto& c) { return c.first == value; });
  if (--found->second == 0) {
    *found = counts_.back();
    counts_.pop_back();
  }
}

std::optional<std::int64_t> ScoreBook::Values::spread() const {
  // Below 2^22 values of at most 2^40 each, no partial sum in any order leaves the int64 range:
  // the walk's saturating sum is the exact sum kept here.
  if (wild_ != 0 || n_ >= kManyValues) return std::nullopt;
  if (n_ == 0) return 0;
  const double mean = static_cast<double>(sum_) / static_cast<double>(n_);
  std::int64_t total = 0;
  for (const auto& [value, how_many] : counts_) {
    const double deviation = static_cast<double>(value) - mean;
    total = util::sat_add(total, util::sat_mul(how_many, truncate_positive(deviation * (deviation * kFairness))));
  }
  return total;
}

bool ScoreBook::fits(const db::plan::PlanInput& plan) { return plan.days.size() <= 64; }

ScoreBook::ScoreBook(const db::plan::PlanInput& plan, const Work& work) : days_(plan.days.size()) {
  month_ = days_ == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << days_) - 1;
  for (std::size_t day = 0; day < days_; ++day) {
    if (db::plan::weekend(plan.days[day])) weekends_ |= std::uint64_t{1} << day;
  }

  for (std::size_t t = 0; t < work.slots.size(); ++t) {
    const std::int64_t pattern_id = work.slots[t].pattern_id;
    slot_patterns_.push_back(pattern_id);
    const auto pattern = std::find_if(plan.patterns.begin(), plan.patterns.end(),
                                      [&](const db::conditions::Pattern& p) { return p.id == pattern_id; });
    const auto position = static_cast<std::size_t>(pattern - plan.patterns.begin());
    slot_hours_.push_back(pattern != plan.patterns.end() && position < work.pattern_hours.size()
                              ? std::optional(work.pattern_hours[position])
                              : std::nullopt);
  }

  const std::size_t groups = plan.coverage.size();
  needs_.assign(groups * days_, 0);
  counts_.assign(groups * days_, 0);
  for (std::size_t g = 0; g < groups; ++g) {
    for (std::size_t day = 0; day < days_; ++day) {
      if (!plan.days[day].open) continue;
      const std::int64_t need = plan.coverage[g].need_on(plan.days[day].kind);
      if (need >= 1) needs_[g * days_ + day] = need;
    }
  }

  const auto mask = [&](const std::vector<bool>& flags) {
    std::uint64_t bits = 0;
    for (std::size_t day = 0; day < days_; ++day) {
      if (db::plan::on_day(flags, day)) bits |= std::uint64_t{1} << day;
    }
    return bits;
  };
  for (std::size_t s = 0; s < plan.staff.size(); ++s) {
    const db::plan::PlanStaff& member = plan.staff[s];
    const db::Staff& staff = member.staff;
    Person person;
    person.rest = mask(member.prefer_rest_days);
    person.fixed = mask(member.fixed_days);
    person.target = std::max<std::int64_t>(staff.desired_days.value_or(work.default_target), 1);
    person.desired_days = staff.desired_days;
    person.desired_hours = staff.desired_hours;
    person.limit = staff.max_consecutive.value_or(kDefaultMaxConsecutive);
    if (s < work.boundary.size()) person.boundary = work.boundary[s];
    person.weekend_available = (mask(member.available_days) & weekends_) != 0;
    if (s < work.kept.size()) {
      for (std::size_t day = 0; day < days_ && day < work.kept[s].size(); ++day) {
        if (const auto& keep = work.kept[s][day]) person.kept.emplace_back(day, *keep);
      }
    }
    for (std::size_t g = 0; g < groups; ++g) {
      if (plan.coverage[g].counts(staff.role_ids)) person.groups.push_back(g);
    }
    people_.push_back(std::move(person));
  }

  slots_ = static_cast<std::int64_t>(work.slots.size());
  rows_.assign(people_.size(), Row{});
  for (std::size_t s = 0; s < people_.size(); ++s) {
    const Row& row = rows_[s] = row_of(work, s);
    for (const std::size_t g : people_[s].groups) {
      for (std::uint64_t rest = row.days; rest != 0; rest &= rest - 1) {
        ++counts_[g * days_ + static_cast<std::size_t>(std::countr_zero(rest))];
      }
    }
    own_.add(row.own);
    filled_ += row.worked;
    tally(s, row, 1);
  }
  for (std::size_t cell = 0; cell < needs_.size(); ++cell) coverage_.add(coverage_term(cell));
  keep();
}

ScoreBook::Row ScoreBook::row_of(const Work& work, std::size_t s) const {
  const Person& person = people_[s];
  const auto& held = work.staff_days[s];
  Row row;
  // Without a branch: which days he works is as good as random to the processor.
  for (std::size_t day = 0; day < days_ && day < held.size(); ++day) {
    row.days |= static_cast<std::uint64_t>(held[day].has_value()) << day;
  }
  row.worked = static_cast<std::int64_t>(util::count_bits(row.days));
  row.weekend = static_cast<std::int64_t>(util::count_bits(row.days & weekends_));

  // Hours in day order, as `score` adds them: a double sum depends on its order. Only a
  // staff member with desired hours has them counted.
  double hours = 0.0;
  // The longest run: within a run the count only grows, so a run's longest is its end, except
  // that the run after the month is added at the month's last day only, and may be negative.
  std::int64_t longest = 0;
  for (std::uint64_t rest = row.days; rest != 0;) {
    const auto [start, length] = first_run(rest);
    if (person.desired_hours) {
      for (std::size_t day = start; day < start + length; ++day) {
        if (const auto& h = slot_hours_[*held[day]]) hours += *h;
      }
    }
    const std::int64_t base = start == 0 ? person.boundary.first : 0;
    const auto n = static_cast<std::int64_t>(length);
    if (start + length == days_) {
      if (length >= 2) longest = std::max(longest, util::sat_add(base, n - 1));
      longest = std::max(longest, util::sat_add(util::sat_add(base, n), person.boundary.second));
    } else {
      longest = std::max(longest, util::sat_add(base, n));
    }
    rest &= length + start >= 64 ? 0 : ~std::uint64_t{0} << (start + length);
  }

  const std::uint64_t off = month_ & ~row.days;
  const bool two_days_off = (off & (off >> 1)) != 0;
  std::int64_t kept_cost = 0;
  for (const auto& [day, pattern] : person.kept) {
    if ((row.days >> day & 1U) == 0) {
      kept_cost = util::sat_add(kept_cost, kKeptNotWorked);
    } else if (slot_patterns_[*held[day]] != pattern) {
      kept_cost = util::sat_add(kept_cost, kKeptOtherPattern);
    }
  }

  std::int64_t own = 0;
  if (person.desired_days) {
    own = util::sat_add(own, util::sat_mul(kDesiredDay, sat_abs(util::sat_sub(row.worked, person.target))));
  }
  if (person.desired_hours) {
    own = util::sat_add(own, truncate(kDesiredHour * std::abs(hours - static_cast<double>(*person.desired_hours))));
  }
  if (longest > person.limit) {
    const std::int64_t excess = util::sat_sub(longest, person.limit);
    own = util::sat_add(own, util::sat_mul(util::sat_mul(kRunExcess, excess), util::sat_add(excess, 1)));
  }
  own = util::sat_add(own,
                      util::sat_mul(kRestBroken, static_cast<std::int64_t>(util::count_bits(row.days & person.rest))));
  own =
      util::sat_add(own, util::sat_mul(kFixedMissed, static_cast<std::int64_t>(util::count_bits(off & person.fixed))));
  if (row.worked > 0 && !two_days_off) own = util::sat_add(own, kNoTwoDaysOff);
  row.own = util::sat_add(own, kept_cost);
  return row;
}

std::int64_t ScoreBook::coverage_term(std::size_t cell) const {
  const std::int64_t need = needs_[cell];
  const std::int64_t have = counts_[cell];
  return have < need ? util::sat_mul(kCoverageShort, util::sat_sub(need, have)) : 0;
}

void ScoreBook::count(std::size_t s, std::uint64_t days, int by) {
  for (const std::size_t g : people_[s].groups) {
    for (std::uint64_t rest = days; rest != 0; rest &= rest - 1) {
      const std::size_t cell = g * days_ + static_cast<std::size_t>(std::countr_zero(rest));
      coverage_.take(coverage_term(cell));
      old_counts_.emplace_back(cell, counts_[cell]);
      counts_[cell] += by;
      coverage_.add(coverage_term(cell));
    }
  }
}

void ScoreBook::tally(std::size_t s, const Row& row, int by) {
  if (row.worked == 0) return;
  const auto put = [by](Values& values, std::int64_t value) {
    if (by > 0) {
      values.add(value);
    } else {
      values.take(value);
    }
  };
  if (people_[s].weekend_available) put(weekend_values_, row.weekend);
  put(diff_values_, util::sat_sub(row.worked, people_[s].target));
}

void ScoreBook::refresh(const Work& work, std::size_t s) {
  const Row row = row_of(work, s);
  const Row old = rows_[s];
  old_rows_.emplace_back(s, old);
  tally(s, old, -1);
  tally(s, row, 1);
  count(s, old.days & ~row.days, -1);
  count(s, row.days & ~old.days, 1);
  own_.take(old.own);
  own_.add(row.own);
  filled_ += row.worked - old.worked;
  rows_[s] = row;
}

std::int64_t ScoreBook::total() const {
  Sum sum = own_;
  sum.add(util::sat_mul(kEmptySlot, slots_ - filled_));
  sum.add(coverage_.clamped());
  const auto works = [&](std::size_t s) { return rows_[s].worked > 0; };
  const std::optional<std::int64_t> weekend = weekend_values_.spread();
  sum.add(weekend ? *weekend
                  : spread_over(
                        rows_.size(), [&](std::size_t s) { return works(s) && people_[s].weekend_available; },
                        [&](std::size_t s) { return rows_[s].weekend; }));
  const std::optional<std::int64_t> diffs = diff_values_.spread();
  sum.add(diffs ? *diffs : spread_over(rows_.size(), works, [&](std::size_t s) {
    return util::sat_sub(rows_[s].worked, people_[s].target);
  }));
  return sum.clamped();
}

void ScoreBook::keep() {
  old_rows_.clear();
  old_counts_.clear();
  old_filled_ = filled_;
  old_own_ = own_;
  old_coverage_ = coverage_;
}

void ScoreBook::undo() {
  // Backwards, so that a part changed twice ends as it was first.
  for (auto it = old_rows_.rbegin(); it != old_rows_.rend(); ++it) {
    tally(it->first, rows_[it->first], -1);
    rows_[it->first] = it->second;
    tally(it->first, it->second, 1);
  }
  for (auto it = old_counts_.rbegin(); it != old_counts_.rend(); ++it) counts_[it->first] = it->second;
  filled_ = old_filled_;
  own_ = old_own_;
  coverage_ = old_coverage_;
  keep();
}

}  // namespace engine::heuristic
