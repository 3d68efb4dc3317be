#include "diagnose/post.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "db/constraints.hpp"
#include "db/dates.hpp"
#include "db/staff.hpp"
#include "util/numeric.hpp"

namespace diagnose::post {

namespace {

using db::Assignment;
using db::plan::PlanInput;
using db::plan::PlanStaff;
using db::plan::Span;

std::uint32_t day_index(std::size_t position) { return static_cast<std::uint32_t>(position); }

// The day number of a date text; one that does not read counts as day 0, as in the conflict test.
std::int64_t day_number(std::string_view date) {
  const auto parsed = db::parse_date(date);
  return parsed ? db::days_from_civil(*parsed) : 0;
}

// What every pass looks at, worked out once: the duties in list order (of the month's staff
// only: an entry still stored for someone on leave or retired is on no row of the roster, so it
// cannot clash with anything either), and who works which day of the month. `grid[s][d]` is
// staff member s's (plan order) duty on day d, or nullptr; of two duties of one person on one
// day the later one in the list stands.
struct Month {
  std::vector<const Assignment*> duties;
  std::unordered_map<std::string_view, std::size_t> day_of;
  std::vector<std::vector<const Assignment*>> grid;

  Month(const PlanInput& plan, const std::vector<Assignment>& assignments) {
    for (const Assignment& a : assignments) {
      if (db::staffing::at_work(plan, a)) duties.push_back(&a);
    }
    for (std::size_t d = 0; d < plan.days.size(); ++d) day_of.try_emplace(plan.days[d].date, d);
    std::unordered_map<std::int64_t, std::vector<std::size_t>> rows;
    for (std::size_t s = 0; s < plan.staff.size(); ++s) rows[plan.staff[s].staff.id].push_back(s);
    grid.assign(plan.staff.size(), std::vector<const Assignment*>(plan.days.size(), nullptr));
    for (const Assignment* a : duties) {
      const auto row = rows.find(a->staff_id);
      const auto day = day_of.find(a->date);
      if (row == rows.end() || day == day_of.end()) continue;
      for (std::size_t s : row->second) grid[s][day->second] = a;
    }
  }

  [[nodiscard]] std::optional<std::size_t> day(std::string_view date) const {
    const auto found = day_of.find(date);
    if (found == day_of.end()) return std::nullopt;
    return found->second;
  }
};

Finding about(std::string_view sev, std::string_view code, const PlanInput& plan, std::size_t day) {
  return Finding::make(sev, code).on_day(day_index(day), plan.days[day].date);
}

void pair_conflicts(const PlanInput& plan, const db::constraints::Constraints& constraints, const Month& month,
                    std::vector<Finding>& out) {
  // A duty without a span conflicts with nothing, so it need not be asked about at all.
  std::vector<bool> spanned;
  spanned.reserve(month.duties.size());
  for (const Assignment* a : month.duties) spanned.push_back(plan.assignment_span(*a).has_value());
  std::vector<std::int64_t> numbers;
  numbers.reserve(month.duties.size());
  for (const Assignment* a : month.duties) numbers.push_back(day_number(a->date));
  // Two different people clash only as partners of a pair, so for anybody in no pair only his
  // own duties are worth asking about: that keeps the question count near the number of duties.
  std::unordered_set<std::int64_t> paired;
  for (const db::StaffPair& p : plan.rules.pairs) {
    paired.insert(p.staff_a);
    paired.insert(p.staff_b);
  }

  const auto report = [&](const Assignment& a, std::size_t day, std::int64_t a_number, const Assignment& b) {
    if (b.staff_id != a.staff_id && (!paired.contains(a.staff_id) || !paired.contains(b.staff_id))) return;
    const auto code = constraints.conflict(a, b);
    if (!code) return;
    // Overlaps across midnight into the next date are the person check's business, with the times.
    const std::int64_t apart = day_number(b.date) - a_number;
    if (*code == db::constraints::overlapping_shift && (apart == 1 || apart == -1)) return;
    Finding f = about(severity::blocking, *code, plan, day);
    f.staff_id = a.staff_id;
    if (b.staff_id != a.staff_id) f.other_staff_id = b.staff_id;
    out.push_back(std::move(f));
  };

  for (std::size_t i = 0; i < month.duties.size(); ++i) {
    const Assignment& a = *month.duties[i];
    const auto day = month.day(a.date);
    if (!day || !spanned[i]) continue;
    for (std::size_t j = i + 1; j < month.duties.size(); ++j) {
      if (spanned[j]) report(a, *day, numbers[i], *month.duties[j]);
    }
    for (const Assignment& b : plan.adjacent_assignments) report(a, *day, numbers[i], b);
  }
}

void time_bands(const PlanInput& plan, const std::vector<Assignment>& assignments, std::vector<Finding>& out) {
  for (std::size_t d = 0; d < plan.days.size(); ++d) {
    const db::staffing::DayStaffing report = db::staffing::day_report(plan, assignments, d);
    if (!report.timed) continue;
    for (const db::staffing::StaffingRow& row : report.rows) {
      if (row.missing <= 0) continue;
      Finding f = about(severity::notice, kind::time_staff_short, plan, d);
      f.from_min = row.start_min;
      f.to_min = row.end_min;
      f.count = row.missing;
      f.count2 = row.need;
      out.push_back(std::move(f));
      for (const db::staffing::RoleCount& role : row.roles) {
        if (role.have >= role.need) continue;
        Finding r = about(severity::notice, kind::time_role_short, plan, d);
        r.from_min = row.start_min;
        r.to_min = row.end_min;
        r.role_id = role.role_id;
        r.count = util::sat_sub(role.need, role.have);
        r.count2 = role.need;
        out.push_back(std::move(r));
      }
    }
  }
}

void closed_days(const PlanInput& plan, const Month& month, std::vector<Finding>& out) {
  for (std::size_t d = 0; d < plan.days.size(); ++d) {
    if (plan.days[d].open) continue;
    for (std::size_t s = 0; s < plan.staff.size(); ++s) {
      if (month.grid[s][d] == nullptr) continue;
      Finding f = about(severity::blocking, kind::closed_day_shift, plan, d);
      f.staff_id = plan.staff[s].staff.id;
      out.push_back(std::move(f));
    }
  }
}

void pattern_seats(const PlanInput& plan, const Month& month, std::vector<Finding>& out) {
  for (std::size_t d = 0; d < plan.days.size(); ++d) {
    std::vector<db::staffing::Worker> workers;
    for (std::size_t s = 0; s < plan.staff.size(); ++s) {
      if (const Assignment* duty = month.grid[s][d]) workers.push_back({&plan.staff[s], duty});
    }
    // (role, pattern) → (empty seats, all seats), ordered by role, then pattern.
    std::map<std::pair<std::int64_t, std::int64_t>, std::pair<std::int64_t, std::int64_t>> tally;
    // Seats of one need are alike and the filled ones are always its first ones, so seats past
    // the number of workers are counted without being laid out.
    const auto cap = static_cast<std::int64_t>(workers.size());
    std::vector<db::staffing::Seat> seats;
    for (const db::plan::PlanNeed& need : plan.needs) {
      if (need.day != d || need.count < 1) continue;
      auto& [empty, all] = tally[{need.role_id, need.pattern_id}];
      all = util::sat_add(all, need.count);
      const std::int64_t laid = std::min(need.count, cap);
      empty = util::sat_add(empty, need.count - laid);
      seats.insert(seats.end(), static_cast<std::size_t>(laid), db::staffing::Seat{need.role_id, need.pattern_id});
    }
    if (tally.empty()) continue;
    const auto owners = assign_roles(plan, workers, seats);
    for (std::size_t s = 0; s < seats.size(); ++s) {
      if (!owners[s]) ++tally[{seats[s].role_id, seats[s].pattern_id}].first;
    }
    for (const auto& [key, figures] : tally) {
      if (figures.first <= 0) continue;
      Finding f = about(severity::notice, kind::short_staff, plan, d);
      f.role_id = key.first;
      f.pattern_id = key.second;
      f.count = figures.first;
      f.count2 = figures.second;
      out.push_back(std::move(f));
    }
  }
}

// The person's longest run of worked days, joined with the runs across the month's edges.
void long_run(const PlanInput& plan, const PlanStaff& member, const std::vector<const Assignment*>& row,
              std::vector<Finding>& out) {
  const std::size_t n = row.size();
  if (n == 0) return;
  const std::int64_t limit = std::max<std::int64_t>(member.staff.max_consecutive.value_or(db::default_max_consecutive), 1);
  const auto [before, after] = plan.boundary_runs(member.staff.id);
  std::int64_t best = 0;
  std::size_t best_start = 0;
  for (std::size_t d = 0; d < n;) {
    if (row[d] == nullptr) {
      ++d;
      continue;
    }
    const std::size_t start = d;
    while (d < n && row[d] != nullptr) ++d;
    std::int64_t length = static_cast<std::int64_t>(d - start);
    if (start == 0) length = util::sat_add(length, before);
    if (d == n) length = util::sat_add(length, after);
    if (length > best) {
      best = length;
      best_start = start;
    }
  }
  if (best <= limit) return;
  Finding f = about(severity::notice, kind::long_run, plan, best_start);
  if (best_start == 0 && before >= 1) {
    // Only the previous month's part of the run says where it began; the whole run's length
    // would also count this month's days and the next month's.
    const db::YearMonth prev = db::prev_month({plan.year, plan.month});
    const auto days = static_cast<std::int64_t>(db::days_in_month(prev.year, prev.month));
    const std::int64_t first = std::max<std::int64_t>(days - before + 1, 1);
    f.date = db::date_str(prev.year, prev.month, static_cast<std::uint32_t>(first));
  }
  f.staff_id = member.staff.id;
  f.count = best;
  f.count2 = limit;
  out.push_back(std::move(f));
}

void overlap_prev_day(const PlanInput& plan, const PlanStaff& member, const std::vector<const Assignment*>& row,
                      std::vector<Finding>& out) {
  const std::size_t n = row.size();
  if (n == 0) return;
  const auto previous = plan.boundary_assignment(member.staff.id, true);
  const auto next = plan.boundary_assignment(member.staff.id, false);
  for (std::size_t j = 0; j <= n; ++j) {
    const Assignment* before = j == 0 ? (previous ? &*previous : nullptr) : row[j - 1];
    const Assignment* current = j == n ? (next ? &*next : nullptr) : row[j];
    if (before == nullptr || current == nullptr) continue;
    const auto a = plan.assignment_span(*before);
    const auto b = plan.assignment_span(*current);
    if (!a || !b) continue;
    const std::int64_t end_in_day = util::sat_sub(a->second, db::minutes_per_day);
    if (end_in_day <= b->first) continue;
    Finding f = j == n ? Finding::make(severity::blocking, kind::overlap_prev_day).on(current->date)
                       : about(severity::blocking, kind::overlap_prev_day, plan, j);
    f.staff_id = member.staff.id;
    f.count = end_in_day;
    f.count2 = b->first;
    out.push_back(std::move(f));
  }
}

// Paid minutes of a duty: its length less its break, never below zero.
std::int64_t worked_minutes(const PlanInput& plan, const Assignment& duty) {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::int64_t rest = 0;
  if (duty.kind == "pattern" && duty.pattern_id) {
    const auto* pattern = plan.find_pattern(*duty.pattern_id);
    if (pattern == nullptr) return 0;
    start = pattern->start_min;
    end = pattern->end_min;
    rest = pattern->break_min;
  } else if (duty.kind == "custom" && duty.from_min && duty.to_min) {
    start = *duty.from_min;
    end = *duty.to_min;
    rest = duty.break_min.value_or(0);
  } else {
    return 0;
  }
  return std::max<std::int64_t>(util::sat_sub(util::sat_sub(end, start), rest), 0);
}

void person(const PlanInput& plan, const db::constraints::Constraints& constraints, const PlanStaff& member,
            const std::vector<const Assignment*>& row, std::vector<Finding>& out) {
  const std::int64_t id = member.staff.id;
  const auto dated = [&](std::string_view sev, std::string_view code, std::size_t day) {
    Finding f = about(sev, code, plan, day);
    f.staff_id = id;
    return f;
  };
  const auto whole_month = [&](std::string_view code) {
    Finding f = Finding::make(severity::notice, code);
    f.staff_id = id;
    return f;
  };
  const std::size_t n = row.size();

  for (std::size_t d = 0; d < n; ++d) {
    if (row[d] == nullptr || db::plan::on_day(member.available_days, d)) continue;
    if (row[d]->over_must_rest) {
      out.push_back(dated(severity::notice, kind::must_rest_overridden, d));
    } else {
      out.push_back(dated(severity::blocking, kind::hard_broken, d));
    }
  }

  for (std::size_t d = 0; d < n; ++d) {
    if (row[d] == nullptr) continue;
    const auto span = plan.assignment_span(*row[d]);
    if (!span) continue;
    const auto [start, end] = *span;
    const auto timed = [&](std::string_view code) {
      Finding f = dated(severity::blocking, code, d);
      f.count = start;
      f.count2 = end;
      return f;
    };
    if (!constraints.time_ok_with_override(member.staff, d, start, end, row[d]->over_must_rest)) {
      out.push_back(timed(kind::outside_hours));
    }
    if (const auto wish = member.time_wish(d); wish && (start < wish->first || end > wish->second)) {
      out.push_back(timed(kind::outside_time_wish));
    }
  }

  for (std::size_t d = 0; d < n; ++d) {
    if (row[d] != nullptr && db::plan::on_day(member.prefer_rest_days, d)) {
      out.push_back(dated(severity::notice, kind::prefer_rest_broken, d));
    }
  }

  long_run(plan, member, row, out);

  for (std::size_t d = 0; d < n; ++d) {
    if (row[d] == nullptr && db::plan::on_day(member.fixed_days, d)) {
      out.push_back(dated(severity::notice, kind::fixed_day_missing, d));
    }
  }

  const auto worked = static_cast<std::int64_t>(
      std::count_if(row.begin(), row.end(), [](const Assignment* a) { return a != nullptr; }));
  const auto& desired_days = member.staff.desired_days;
  if (desired_days && (util::sat_sub(worked, *desired_days) > 3 || util::sat_sub(*desired_days, worked) > 3)) {
    Finding f = whole_month(kind::days_gap);
    f.count = worked;
    f.count2 = *desired_days;
    out.push_back(std::move(f));
  }

  const bool can_work =
      std::find(member.available_days.begin(), member.available_days.end(), true) != member.available_days.end();
  if (worked == 0 && can_work && desired_days != std::optional<std::int64_t>{0}) {
    out.push_back(whole_month(kind::no_shift_at_all));
  }

  overlap_prev_day(plan, member, row, out);

  if (const auto& desired_hours = member.staff.desired_hours) {
    // Whole minutes keep the comparison exact: 20 hours either way is 1200 minutes.
    std::int64_t minutes = 0;
    for (const Assignment* duty : row) {
      if (duty != nullptr) minutes = util::sat_add(minutes, worked_minutes(plan, *duty));
    }
    const std::int64_t desired = util::sat_mul(*desired_hours, 60);
    const std::int64_t gap = minutes >= desired ? util::sat_sub(minutes, desired) : util::sat_sub(desired, minutes);
    if (gap >= 1200) {
      Finding f = whole_month(kind::hours_gap);
      // Minutes are never negative, so rounding half away from zero is rounding half up.
      f.count = util::sat_add(minutes, 30) / 60;
      f.count2 = *desired_hours;
      out.push_back(std::move(f));
    }
  }
}

void coverage(const PlanInput& plan, const Month& month, std::vector<Finding>& out) {
  if (plan.coverage.empty() || plan.days.empty()) return;
  for (const db::CoverageGroup& group : plan.coverage) {
    for (std::size_t d = 0; d < plan.days.size(); ++d) {
      const db::plan::PlanDay& day = plan.days[d];
      if (!day.open) continue;
      const std::int64_t required = group.need_on(day.kind);
      if (required < 1) continue;
      std::int64_t present = 0;
      for (std::size_t s = 0; s < plan.staff.size(); ++s) {
        if (month.grid[s][d] == nullptr) continue;
        if (group.counts(plan.staff[s].staff.role_ids)) ++present;
      }
      if (required - present <= 0) continue;
      Finding f = about(severity::notice, kind::coverage_short, plan, d);
      f.group_id = group.id;
      f.count = required - present;
      f.count2 = required;
      out.push_back(std::move(f));
    }
  }
}

void weekends(const PlanInput& plan, const Month& month, std::vector<Finding>& out) {
  const auto weekend = [&](std::size_t d) { return db::plan::weekend(plan.days[d]); };
  std::vector<std::pair<std::int64_t, std::int64_t>> counts;  // (staff id, weekend days worked)
  for (std::size_t s = 0; s < plan.staff.size(); ++s) {
    bool free_at_weekends = false;
    std::int64_t worked = 0;
    for (std::size_t d = 0; d < plan.days.size(); ++d) {
      if (!weekend(d)) continue;
      if (db::plan::on_day(plan.staff[s].available_days, d)) free_at_weekends = true;
      if (month.grid[s][d] != nullptr) ++worked;
    }
    if (free_at_weekends) counts.emplace_back(plan.staff[s].staff.id, worked);
  }
  if (counts.size() < 2) return;
  const auto by_count = [](const auto& x, const auto& y) { return x.second < y.second; };
  // max_element gives the first of equals, which is the first in plan order.
  const auto most = *std::max_element(counts.begin(), counts.end(), by_count);
  const auto least = *std::min_element(counts.begin(), counts.end(), by_count);
  if (most.second - least.second < 4) return;
  Finding f = Finding::make(severity::notice, kind::weekend_gap);
  f.staff_id = most.first;
  f.count = most.second;
  f.count2 = least.second;
  out.push_back(std::move(f));
}

}  // namespace

std::vector<Finding> diagnose(const PlanInput& plan, const std::vector<Assignment>& assignments) {
  std::vector<Finding> out;
  const Month month(plan, assignments);
  // One index of the rules for the whole roster: every pair of duties is asked about.
  const db::constraints::Constraints constraints(plan);
  pair_conflicts(plan, constraints, month, out);
  time_bands(plan, assignments, out);
  closed_days(plan, month, out);
  pattern_seats(plan, month, out);
  for (std::size_t s = 0; s < plan.staff.size(); ++s) person(plan, constraints, plan.staff[s], month.grid[s], out);
  coverage(plan, month, out);
  weekends(plan, month, out);
  return out;
}

}  // namespace diagnose::post
