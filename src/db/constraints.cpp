#include "db/constraints.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "db/dates.hpp"
#include "util/numeric.hpp"

namespace db::constraints {

namespace {

using detail::Entry;
using detail::Rest;
using detail::Wish;
using detail::WishKind;


// Days since 1970-01-01 of a date text "Y-M-D" (ASCII digits, a real day of that month), or 0
// for a text that cannot be read that way. Stored dates are always of this form; the fallback
// only keeps a damaged row from stopping the roster.
std::int64_t day_number(std::string_view text) {
  std::int64_t fields[3] = {0, 0, 0};
  std::size_t field = 0;
  std::size_t digits = 0;
  for (const char c : text) {
    if (c == '-') {
      if (digits == 0 || field == 2) return 0;
      ++field;
      digits = 0;
      continue;
    }
    if (c < '0' || c > '9' || ++digits > 9) return 0;
    fields[field] = fields[field] * 10 + (c - '0');
  }
  if (field != 2 || digits == 0) return 0;
  const auto year = static_cast<std::int32_t>(fields[0]);
  const auto month = static_cast<std::uint32_t>(fields[1]);
  const auto day = static_cast<std::uint32_t>(fields[2]);
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return 0;
  return days_from_civil(Date{year, month, day});
}

// Minute m of the day with day number n, on the time line. Minutes come from user data of any
// size; clamping keeps the comparisons defined.
std::int64_t on_line(std::int64_t n, std::int64_t m) { return util::sat_add(util::sat_mul(n, minutes_per_day), m); }

// The staff member's hours of weekday w, or nullptr when his weekly hours say nothing of it.
const std::vector<TimeRange>* weekly_entry(const Staff& staff, std::int64_t w) {
  if (!staff.weekly_hours || w < 0) return nullptr;
  const auto& week = *staff.weekly_hours;
  const auto at = static_cast<std::size_t>(w);
  if (at >= week.size() || !week[at]) return nullptr;
  return &*week[at];
}

bool bit_set(std::int64_t mask, std::int64_t bit) { return bit >= 0 && bit < 63 && ((mask >> bit) & 1) != 0; }

// Whether the chained ranges cover [from, to) of one day.
bool covers(const std::vector<TimeRange>& ranges, std::int64_t from, std::int64_t to) {
  const auto by_start = [](const TimeRange& x, const TimeRange& y) { return x.start_min < y.start_min; };
  const auto walk = [&](const auto& sorted) {
    std::int64_t reach = from;
    for (const TimeRange& r : sorted) {
      if (r.start_min <= reach) reach = std::max(reach, r.end_min);
    }
    return reach >= to;
  };
  // Hours are saved in order almost always; only an unsorted week costs a copy.
  if (std::is_sorted(ranges.begin(), ranges.end(), by_start)) return walk(ranges);
  std::vector<TimeRange> sorted = ranges;
  std::stable_sort(sorted.begin(), sorted.end(), by_start);
  return walk(sorted);
}

// The availability half of the window test (no wishes), for a day of weekday `weekday`.
bool available(const Staff& staff, std::int64_t weekday, std::int64_t a, std::int64_t b) {
  const auto simple = [&] {
    if (staff.available_from && a < *staff.available_from) return false;
    if (staff.available_to && b > *staff.available_to) return false;
    return true;
  };
  if (!staff.weekly_hours) return simple();

  // The calendar days the window touches, as offsets from its own day.
  const std::int64_t first = util::floor_div(a, minutes_per_day);
  const std::int64_t last = util::floor_div(b > a ? b - 1 : a, minutes_per_day);
  const auto weekday_at = [&](std::int64_t k) { return util::floor_mod(util::floor_mod(weekday, 7) + util::floor_mod(k, 7), 7); };
  bool piecewise = false;
  // Weekdays repeat after seven days, so no more need looking at.
  for (std::int64_t k = first; k <= last && k - first < 7; ++k) {
    if (weekly_entry(staff, weekday_at(k)) != nullptr) {
      piecewise = true;
      break;
    }
  }
  if (!piecewise) return simple();
  if (a >= b) return true;

  const auto piece_ok = [&](std::int64_t k) {
    const std::int64_t base = util::sat_mul(k, minutes_per_day);
    const std::int64_t p = k == first ? a : base;
    const std::int64_t q = std::min(util::sat_add(base, minutes_per_day), b);
    const std::int64_t from = p - base;
    const std::int64_t to = q - base;
    const std::int64_t w = weekday_at(k);
    if (const auto* hours = weekly_entry(staff, w)) return covers(*hours, from, to);
    if (!bit_set(staff.available_weekdays, w)) return false;
    const bool past_midnight = staff.available_to && *staff.available_to > minutes_per_day;
    if (staff.available_from && (past_midnight ? p : from) < *staff.available_from) return false;
    if (staff.available_to && (past_midnight ? q : to) > *staff.available_to) return false;
    return true;
  };
  // A whole day inside the window is judged by its weekday alone, except that the hour limits
  // compare the absolute piece ends when the staff member's hours run past midnight: the first
  // whole day of each weekday is the strictest for the start, the last for the end. So a long
  // window needs its two end pieces and seven whole days at either side, and no more.
  for (std::int64_t k = first; k <= last; ++k) {
    if (k == first + 8 && last - 8 > k) k = last - 7;
    if (!piece_ok(k)) return false;
  }
  return true;
}

std::optional<Wish> wish_of(const DayWish& wish) {
  WishKind kind;
  if (wish.kind == "time") {
    kind = WishKind::time;
  } else if (wish.kind == "must_rest") {
    kind = WishKind::must_rest;
  } else {
    return std::nullopt;  // "prefer_rest" and unknown kinds never refuse a window
  }
  return Wish{day_number(wish.date), kind, wish.from_min, wish.to_min, wish.date};
}

// Whether one wish lets the window [a, b) of the day with day number `n` and date `date` stand.
bool wish_ok(const Wish& wish, std::int64_t n, std::string_view date, std::int64_t a, std::int64_t b,
             bool override_must_rest) {
  const std::int64_t start = util::sat_mul(util::sat_add(wish.day_number, -n), minutes_per_day);
  const std::int64_t lo = std::max(a, start);
  const std::int64_t hi = std::min(util::sat_add(start, minutes_per_day), b);
  if (lo >= hi) return true;  // the window does not touch the wish's date
  if (wish.kind == WishKind::time) {
    if (wish.from_min && lo < util::sat_add(start, *wish.from_min)) return false;
    if (wish.to_min && hi > util::sat_add(start, *wish.to_min)) return false;
    return true;
  }
  return override_must_rest && wish.date == date;
}

Rest rest_of(std::string_view text) {
  if (text == "next_day") return Rest::next_day;
  if (text == "after_end") return Rest::after_end;
  return Rest::none;
}

Entry entry_at(std::int64_t staff_id, std::string_view date, std::int64_t n, plan::Span span,
               std::optional<std::int64_t> pattern_id) {
  return Entry{staff_id, n, on_line(n, span.first), on_line(n, span.second), span.second, pattern_id, date};
}

bool overlap(const Entry& a, const Entry& b) { return a.start < b.end && b.start < a.end; }

// The conflict of two entries, with the pattern rules and the pairs looked up by the caller's
// means: `rest(pattern id)` → optional<Rest>, `pair(a, b)` → optional<bool> (its `sameDay`).
template <class RestOf, class PairOf>
std::optional<std::string_view> entries_conflict(const Entry& a, const Entry& b, const RestOf& rest,
                                                 const PairOf& pair) {
  if (a.staff_id == b.staff_id) {
    if (overlap(a, b)) return overlapping_shift;
    const Entry& earlier = b.start < a.start ? b : a;
    const std::int64_t later_start = std::max(a.start, b.start);
    if (!earlier.pattern_id) return std::nullopt;
    const std::optional<Rest> rule = rest(*earlier.pattern_id);
    if (!rule) return std::nullopt;
    std::int64_t free_days = 0;
    switch (*rule) {
      case Rest::none:
        return std::nullopt;
      case Rest::next_day:
        free_days = 2;
        break;
      case Rest::after_end:
        // A duty ending exactly at midnight ends on its own day.
        free_days = util::sat_add(util::floor_div(std::max<std::int64_t>(util::sat_add(earlier.own_end, -1), 0), minutes_per_day), 2);
        break;
    }
    const std::int64_t limit = util::sat_mul(util::sat_add(earlier.day_number, free_days), minutes_per_day);
    if (later_start < limit) return rest_after_shift;
    return std::nullopt;
  }
  const std::optional<bool> same_day = pair(a.staff_id, b.staff_id);
  if (!same_day) return std::nullopt;
  if ((*same_day && a.date == b.date) || overlap(a, b)) return staff_pair_conflict;
  return std::nullopt;
}

std::optional<Entry> plain_entry(const plan::PlanInput& plan, const Assignment& a) {
  const auto span = plan.assignment_span(a);
  if (!span) return std::nullopt;
  return entry_at(a.staff_id, a.date, day_number(a.date), *span, a.pattern_id);
}

std::pair<std::int64_t, std::int64_t> pair_key(std::int64_t x, std::int64_t y) {
  return x < y ? std::pair{x, y} : std::pair{y, x};
}

}  // namespace

Assignment assignment(const plan::PlanInput& plan, const Placement& placement) {
  Assignment out;
  out.staff_id = placement.staff_id;
  if (placement.day < plan.days.size()) out.date = plan.days[placement.day].date;
  out.kind = "pattern";
  out.pattern_id = placement.pattern_id;
  return out;
}

bool time_ok_with_override(const plan::PlanInput& plan, const Staff& staff, std::size_t day, std::int64_t start,
                           std::int64_t end, bool override_must_rest) {
  if (day >= plan.days.size()) return false;
  const plan::PlanDay& d = plan.days[day];
  if (!available(staff, d.weekday, start, end)) return false;
  const std::int64_t n = day_number(d.date);
  for (const DayWish& w : plan.all_wishes) {
    if (w.staff_id != staff.id) continue;
    const auto wish = wish_of(w);
    if (wish && !wish_ok(*wish, n, d.date, start, end, override_must_rest)) return false;
  }
  return true;
}

std::optional<std::string_view> conflict(const plan::PlanInput& plan, const Assignment& a, const Assignment& b) {
  const auto ea = plain_entry(plan, a);
  const auto eb = plain_entry(plan, b);
  if (!ea || !eb) return std::nullopt;
  const auto rest = [&](std::int64_t pattern_id) -> std::optional<Rest> {
    for (const PatternRule& r : plan.rules.pattern_rules) {
      if (r.pattern_id == pattern_id) return rest_of(r.rest_after);
    }
    return std::nullopt;
  };
  const auto pair = [&](std::int64_t x, std::int64_t y) -> std::optional<bool> {
    for (const StaffPair& p : plan.rules.pairs) {
      if ((p.staff_a == x && p.staff_b == y) || (p.staff_a == y && p.staff_b == x)) return p.same_day;
    }
    return std::nullopt;
  };
  return entries_conflict(*ea, *eb, rest, pair);
}

bool can_place(const plan::PlanInput& plan, const Placement& placement, std::span<const Placement> others) {
  const plan::PlanStaff* member = plan.find_staff(placement.staff_id);
  const conditions::Pattern* pattern = plan.find_pattern(placement.pattern_id);
  const std::size_t day = placement.day;
  if (member == nullptr || pattern == nullptr || day >= plan.days.size()) return false;
  if (day >= member->available_days.size() || !member->available_days[day]) return false;
  if (!time_ok_with_override(plan, member->staff, day, pattern->start_min, pattern->end_min, false)) return false;
  if (const auto wish = member->time_wish(day)) {
    if (pattern->start_min < wish->first || pattern->end_min > wish->second) return false;
  }
  const Assignment a = assignment(plan, placement);
  for (const Placement& other : others) {
    if (other.staff_id == placement.staff_id && other.day == placement.day) return false;
    const std::int64_t apart = static_cast<std::int64_t>(other.day) - static_cast<std::int64_t>(placement.day);
    // A placement outside the month has no date to compare.
    if (apart < -2 || apart > 2 || other.day >= plan.days.size()) continue;
    if (conflict(plan, a, assignment(plan, other))) return false;
  }
  for (const Assignment& entry : plan.adjacent_assignments) {
    if (conflict(plan, a, entry)) return false;
  }
  return true;
}

Constraints::Constraints(const plan::PlanInput& plan) : plan_(plan) {
  day_numbers_.reserve(plan.days.size());
  for (const plan::PlanDay& d : plan.days) day_numbers_.push_back(day_number(d.date));
  for (std::size_t i = 0; i < plan.staff.size(); ++i) staff_.try_emplace(plan.staff[i].staff.id, i);
  for (std::size_t i = 0; i < plan.patterns.size(); ++i) patterns_.try_emplace(plan.patterns[i].id, i);
  for (const PatternRule& r : plan.rules.pattern_rules) rest_.try_emplace(r.pattern_id, rest_of(r.rest_after));

  // The first entry naming an unordered pair decides it. A pair of one person with himself
  // never applies: the pair rule is about two different staff members.
  std::vector<std::pair<std::int64_t, std::int64_t>> seen;
  for (const StaffPair& p : plan.rules.pairs) {
    if (p.staff_a == p.staff_b) continue;
    const auto key = pair_key(p.staff_a, p.staff_b);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    partners_[p.staff_a].emplace_back(p.staff_b, p.same_day);
    partners_[p.staff_b].emplace_back(p.staff_a, p.same_day);
  }

  for (const DayWish& w : plan.all_wishes) {
    if (auto wish = wish_of(w)) wishes_[w.staff_id].push_back(*wish);
  }
  for (auto& [id, list] : wishes_) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Wish& x, const Wish& y) { return x.day_number < y.day_number; });
  }

  for (const Assignment& a : plan.adjacent_assignments) {
    if (auto entry = entry_of(a)) adjacent_[a.staff_id].push_back(*entry);
  }

  std::unordered_map<std::int64_t, std::vector<std::size_t>> positions;
  for (std::size_t i = 0; i < plan.staff.size(); ++i) positions[plan.staff[i].staff.id].push_back(i);
  related_.resize(plan.staff.size());
  for (std::size_t i = 0; i < plan.staff.size(); ++i) {
    const std::int64_t id = plan.staff[i].staff.id;
    std::vector<std::size_t>& list = related_[i];
    list = positions[id];
    if (const Partners* mates = partners(id)) {
      for (const auto& [other, same_day] : *mates) {
        if (const auto found = positions.find(other); found != positions.end()) {
          list.insert(list.end(), found->second.begin(), found->second.end());
        }
      }
    }
    std::sort(list.begin(), list.end());
  }
}

std::optional<Entry> Constraints::entry_of(const Assignment& a) const {
  // The pattern's span comes from the same look-up the input itself uses.
  const auto span = plan_.assignment_span(a);
  if (!span) return std::nullopt;
  return entry_at(a.staff_id, a.date, day_number(a.date), *span, a.pattern_id);
}

std::optional<Entry> Constraints::entry_of(const Placement& p) const {
  const auto found = patterns_.find(p.pattern_id);
  if (found == patterns_.end() || p.day >= plan_.days.size()) return std::nullopt;
  const conditions::Pattern& pattern = plan_.patterns[found->second];
  return entry_at(p.staff_id, plan_.days[p.day].date, day_numbers_[p.day], {pattern.start_min, pattern.end_min},
                  p.pattern_id);
}

const Constraints::Partners* Constraints::partners(std::int64_t staff_id) const {
  const auto found = partners_.find(staff_id);
  return found == partners_.end() ? nullptr : &found->second;
}

std::optional<std::string_view> Constraints::conflict(const Entry& a, const Entry& b) const {
  const auto rest = [&](std::int64_t pattern_id) -> std::optional<Rest> {
    const auto found = rest_.find(pattern_id);
    if (found == rest_.end()) return std::nullopt;
    return found->second;
  };
  const auto pair = [&](std::int64_t x, std::int64_t y) -> std::optional<bool> {
    if (const Partners* list = partners(x)) {
      for (const auto& [other, same_day] : *list) {
        if (other == y) return same_day;
      }
    }
    return std::nullopt;
  };
  return entries_conflict(a, b, rest, pair);
}

bool Constraints::time_ok_with_override(const Staff& staff, std::size_t day, std::int64_t start, std::int64_t end,
                                        bool override_must_rest) const {
  if (day >= plan_.days.size()) return false;
  const plan::PlanDay& d = plan_.days[day];
  if (!available(staff, d.weekday, start, end)) return false;
  if (start >= end) return true;  // an empty window touches no date
  const auto found = wishes_.find(staff.id);
  if (found == wishes_.end()) return true;
  // Only the dates from the window's first to its last touched day can refuse it.
  const std::int64_t n = day_numbers_[day];
  const std::int64_t first = util::sat_add(n, util::floor_div(start, minutes_per_day));
  const std::int64_t last = util::sat_add(n, util::floor_div(end - 1, minutes_per_day));
  const auto& list = found->second;
  auto it = std::lower_bound(list.begin(), list.end(), first,
                             [](const Wish& w, std::int64_t value) { return w.day_number < value; });
  for (; it != list.end() && it->day_number <= last; ++it) {
    if (!wish_ok(*it, n, d.date, start, end, override_must_rest)) return false;
  }
  return true;
}

std::optional<std::string_view> Constraints::conflict(const Assignment& a, const Assignment& b) const {
  const auto ea = entry_of(a);
  const auto eb = entry_of(b);
  if (!ea || !eb) return std::nullopt;
  return conflict(*ea, *eb);
}

bool Constraints::can_place(const Placement& placement, std::span<const Placement> others) const {
  const auto member_at = staff_.find(placement.staff_id);
  const auto pattern_at = patterns_.find(placement.pattern_id);
  const std::size_t day = placement.day;
  if (member_at == staff_.end() || pattern_at == patterns_.end() || day >= plan_.days.size()) return false;
  const plan::PlanStaff& member = plan_.staff[member_at->second];
  const conditions::Pattern& pattern = plan_.patterns[pattern_at->second];
  if (day >= member.available_days.size() || !member.available_days[day]) return false;
  if (!time_ok_with_override(member.staff, day, pattern.start_min, pattern.end_min, false)) return false;
  if (const auto wish = member.time_wish(day)) {
    if (pattern.start_min < wish->first || pattern.end_min > wish->second) return false;
  }

  const Entry a = *entry_of(placement);
  const Partners* mates = partners(placement.staff_id);
  const auto mate = [&](std::int64_t other) -> std::optional<bool> {
    if (mates != nullptr) {
      for (const auto& [id, same_day] : *mates) {
        if (id == other) return same_day;
      }
    }
    return std::nullopt;
  };

  for (const Placement& other : others) {
    if (other.staff_id == placement.staff_id && other.day == placement.day) return false;
    const std::int64_t apart = static_cast<std::int64_t>(other.day) - static_cast<std::int64_t>(day);
    if (apart < -2 || apart > 2) continue;
    // Someone else conflicts only as a partner in a pair: skip the look-ups for everyone else.
    if (other.staff_id != placement.staff_id && !mate(other.staff_id)) continue;
    const auto b = entry_of(other);
    if (b && conflict(a, *b)) return false;
  }

  // Of the months around, only his own entries and his partners' can conflict with him.
  if (const auto own = adjacent_.find(placement.staff_id); own != adjacent_.end()) {
    for (const Entry& b : own->second) {
      if (conflict(a, b)) return false;
    }
  }
  if (mates != nullptr) {
    for (const auto& [id, same_day] : *mates) {
      const auto theirs = adjacent_.find(id);
      if (theirs == adjacent_.end()) continue;
      for (const Entry& b : theirs->second) {
        if (conflict(a, b)) return false;
      }
    }
  }
  return true;
}

}  // namespace db::constraints
