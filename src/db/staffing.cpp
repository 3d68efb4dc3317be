/*
 * Builds a day's staffing report by seating people one by one and moving earlier ones where that
 * frees a seat. day_report fills the general figures and then, on an open day, hands the same
 * report to per_band if the day has time needs, otherwise to per_pattern. The pattern side runs
 * one matching for the whole day through assign_roles, try_place and fits; the band side runs
 * match_people::place afresh for each span of a band. In both, the seating in `owners` lasts
 * across all people of a matching, while the marks of tried seats must be cleared before each
 * person.
 */
#include "db/staffing.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "db/dates.hpp"
#include "util/numeric.hpp"

namespace db::staffing {

namespace {

// The date text of the day before `day`; none when the month's first date does not read.
std::optional<std::string> day_before(const plan::PlanInput& plan, std::size_t day) {
  if (day > 0) return plan.days[day - 1].date;
  // The first day has no predecessor in plan.days, so the date goes through a day count, which
  // carries across month and year ends: 1 March 2024 gives 29 February.
  const auto first = parse_date(plan.days[0].date);
  if (!first) return std::nullopt;
  const Date before = civil_from_days(days_from_civil(*first) - 1);
  return date_str(before.year, before.month, before.day);
}

// A stretch of somebody's work within the day's minutes.
struct Interval {
  std::int64_t staff_id = 0;
  // Minutes from the reported day's midnight. Work of the day before is shifted back and may start
  // below 0: 1320 to 1800 becomes -120 to 360.
  std::int64_t start = 0;
  std::int64_t end = 0;
};

// The break of a pattern duty starts where the rules pin it for that pattern, if they do.
std::optional<std::int64_t> pinned_break_start(const SchedulingRules& rules, std::int64_t pattern_id) {
  // The first rule that pins a break for this pattern wins; rules for it without a break start are
  // passed over.
  const auto rule = std::ranges::find_if(rules.pattern_rules, [&](const PatternRule& r) {
    return r.pattern_id == pattern_id && r.break_start_min.has_value();
  });
  if (rule == rules.pattern_rules.end()) return std::nullopt;
  return rule->break_start_min;
}

// The entry's work as one or two intervals (the break cut out), shifted by `shift` minutes.
void add_work(const plan::PlanInput& plan, const Assignment& entry, std::int64_t shift, std::vector<Interval>& out) {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::int64_t break_min = 0;
  std::optional<std::int64_t> pinned;
  // An entry without the fields its kind needs, or with a pattern the plan lacks, adds no
  // interval, so its person is present in no band even where at_work counts him.
  if (entry.kind == "pattern" && entry.pattern_id) {
    const auto* pattern = plan.find_pattern(*entry.pattern_id);
    if (pattern == nullptr) return;
    start = pattern->start_min;
    end = pattern->end_min;
    break_min = pattern->break_min;
    pinned = pinned_break_start(plan.rules, pattern->id);
  } else if (entry.kind == "custom" && entry.from_min && entry.to_min) {
    start = *entry.from_min;
    end = *entry.to_min;
    break_min = entry.break_min.value_or(0);
  } else {
    return;
  }

  // The shift comes last, so the break is worked out in the duty's own minutes.
  auto push = [&](std::int64_t from, std::int64_t to) {
    out.push_back(Interval{entry.staff_id, util::sat_add(from, shift), util::sat_add(to, shift)});
  };
  // An end before the start gives length 0 and the interval goes out uncut; it can cover no span
  // in per_band.
  const std::int64_t length = std::max(util::sat_sub(end, start), std::int64_t{0});
  // A break longer than the duty is cut down to it, and then no work is left to push.
  const std::int64_t h = std::min(break_min, length);
  if (break_min < 0 || h <= 0) {
    push(start, end);
    return;
  }
  // Unless the rules pin it, the break sits in the middle of the duty, on the quarter hour.
  const std::int64_t spare = std::max(util::sat_sub(util::sat_sub(end, h), start), std::int64_t{0});
  // Half the spare time, rounded down to a multiple of 15 from the start. For 540 to 1030 with a
  // break of 60, spare is 430, 430 / 30 is 14, and the break starts at 540 + 210 = 750.
  std::int64_t break_start = pinned.value_or(util::sat_add(start, 15 * (spare / 30)));
  // A pinned start may lie outside the duty, so it is moved to where the whole break fits. The
  // inner max keeps the upper bound from falling below the lower one, which std::clamp requires.
  break_start = std::clamp(break_start, start, std::max(util::sat_sub(end, h), start));
  const std::int64_t break_end = util::sat_add(break_start, h);
  if (start < break_start) push(start, break_start);
  if (break_end < end) push(break_end, end);
}

// Whether two rows tell the same story, so that the later one may extend the earlier.
bool same_figures(const StaffingRow& a, const StaffingRow& b) {
  // The roles include the staff ids, so equal counts with different people seated stay apart. The
  // times are left out, since they differ between spans.
  return a.need == b.need && a.have == b.have && a.missing == b.missing && a.roles == b.roles &&
         a.pattern_id == b.pattern_id;
}

// Seats of all patterns go into one matching, so a custom duty that covers two patterns fills a
// seat in only one of them. The rows are then read back from that seating, pattern by pattern.
void per_pattern(const plan::PlanInput& plan, const std::vector<Assignment>& assignments, std::size_t day,
                 DayStaffing& report) {
  const std::string& date = plan.days[day].date;
  std::vector<Worker> workers;
  for (const Assignment& entry : assignments) {
    if (entry.date != date || !at_work(plan, entry)) continue;
    workers.push_back(Worker{plan.find_staff(entry.staff_id), &entry});
  }

  // Seats of one need are alike, and the filled ones of such a run are always its first ones;
  // seats past the number of workers can never be filled, so they are not laid out at all.
  const auto cap = static_cast<std::int64_t>(workers.size());
  std::vector<Seat> seats;
  for (const plan::PlanNeed& need : plan.needs) {
    if (need.day != day || need.count <= 0) continue;
    // Only the layout is capped. The row takes its need from need.count, so a count of 5 with 2
    // workers lays out 2 seats and still reports at least 3 missing.
    seats.insert(seats.end(), static_cast<std::size_t>(std::min(need.count, cap)), Seat{need.role_id, need.pattern_id});
  }
  const auto owners = assign_roles(plan, workers, seats);

  for (const conditions::Pattern& pattern : plan.patterns) {
    StaffingRow row;
    bool needed = false;
    for (const plan::PlanNeed& need : plan.needs) {
      if (need.day != day || need.pattern_id != pattern.id) continue;
      needed = true;
      RoleCount role{need.role_id, need.count, 0, {}};
      for (std::size_t s = 0; s < seats.size(); ++s) {
        if (owners[s] && seats[s].role_id == need.role_id && seats[s].pattern_id == need.pattern_id) {
          role.staff_ids.push_back(workers[*owners[s]].staff->staff.id);
        }
      }
      role.have = static_cast<std::int64_t>(role.staff_ids.size());
      row.need = util::sat_add(row.need, role.need);
      row.have = util::sat_add(row.have, role.have);
      row.roles.push_back(std::move(role));
    }
    if (!needed) continue;
    row.start_min = pattern.start_min;
    row.end_min = pattern.end_min;
    row.pattern_id = pattern.id;
    row.missing = util::sat_sub(row.need, row.have);
    report.need = util::sat_add(report.need, row.need);
    report.missing = util::sat_add(report.missing, row.missing);
    report.rows.push_back(std::move(row));
  }
}

// Puts the work of both days on one minute axis, cuts each band into spans in which presence is
// constant, and matches each span on its own, so a person may hold different seats at different
// times.
void per_band(const plan::PlanInput& plan, const std::vector<Assignment>& assignments, std::size_t day,
              const std::vector<TimeNeed>& bands, DayStaffing& report) {
  const std::string& date = plan.days[day].date;
  const auto before = day_before(plan, day);
  std::vector<Interval> work;
  // On the first of the month the evening before lies in the adjacent month, so both lists are
  // searched.
  for (const auto* list : {&assignments, &plan.adjacent_assignments}) {
    for (const Assignment& entry : *list) {
      const bool today = entry.date == date;
      // If the previous date could not be read, `before` is empty and equals no date, so only
      // today's entries remain.
      if (!today && entry.date != before) continue;
      if (!at_work(plan, entry)) continue;
      add_work(plan, entry, today ? 0 : -minutes_per_day, work);
    }
  }

  for (const TimeNeed& band : bands) {
    // Who is present can only change where somebody's work starts or ends.
    std::vector<std::int64_t> cuts{band.start_min, band.end_min};
    for (const Interval& w : work) {
      for (const std::int64_t t : {w.start, w.end}) {
        // Strict comparisons keep the cuts inside the band, whose own ends are already listed. A
        // band of 540 to 720 with work starting at 600 gives the spans 540 to 600 and 600 to 720.
        if (band.start_min < t && t < band.end_min) cuts.push_back(t);
      }
    }
    std::ranges::sort(cuts);
    // A repeated cut would make a span of no length.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    std::int64_t role_seats = 0;
    for (const RoleNeed& r : band.roles) {
      if (r.count > 0) role_seats = util::sat_add(role_seats, r.count);
    }
    // Seats beyond the role seats are open to anyone: total 5 with 3 role seats leaves 2 open.
    // With total 2 and 3 role seats none are open, and all_seats stays 3.
    const std::int64_t open_seats = std::max(util::sat_sub(band.total, role_seats), std::int64_t{0});
    const std::int64_t all_seats = util::sat_add(role_seats, open_seats);

    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
      const std::int64_t a = cuts[c];
      const std::int64_t b = cuts[c + 1];
      std::vector<std::int64_t> ids;
      for (const Interval& w : work) {
        // No work edge falls inside a span, so a person is there for all of it or none of it.
        if (w.start <= a && w.end >= b) ids.push_back(w.staff_id);
      }
      std::ranges::stable_sort(ids);
      // Somebody whose entries of both days overlap here would otherwise count twice. The sort
      // puts equal ids side by side for std::unique and fixes the order of seating.
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
      std::vector<const plan::PlanStaff*> people;
      people.reserve(ids.size());
      for (const std::int64_t id : ids) people.push_back(plan.find_staff(id));

      // As with patterns: the filled seats of a run of alike seats are its first ones, so no run
      // needs more seats than there are people.
      const auto cap = static_cast<std::int64_t>(people.size());
      std::vector<std::optional<std::int64_t>> seats;
      for (const RoleNeed& r : band.roles) {
        if (r.count > 0) seats.insert(seats.end(), static_cast<std::size_t>(std::min(r.count, cap)), r.role_id);
      }
      // Open seats go last, so place tries the role seats a person fits before them.
      seats.insert(seats.end(), static_cast<std::size_t>(std::min(open_seats, cap)), std::nullopt);

      std::vector<std::optional<std::size_t>> owners(seats.size());
      std::vector<bool> visited(seats.size());
      std::int64_t seated = 0;
      for (std::size_t p = 0; p < people.size(); ++p) {
        // Marks left from a successful attempt would hide seats that the next person could still
        // take.
        visited.assign(seats.size(), false);
        if (match_people::place(p, people, seats, owners, visited)) ++seated;
      }

      StaffingRow row;
      row.start_min = a;
      row.end_min = b;
      row.need = band.total;
      row.have = static_cast<std::int64_t>(people.size());
      // Counted against the uncapped seats: 5 open seats and 2 people give 3 missing, though only
      // 2 were laid out.
      row.missing = util::sat_sub(all_seats, seated);
      for (const RoleNeed& r : band.roles) {
        RoleCount role{r.role_id, r.count, 0, {}};
        for (std::size_t s = 0; s < seats.size(); ++s) {
          // An open seat holds no role and so never equals a role id; its holder shows only in
          // `have`.
          if (owners[s] && seats[s] == r.role_id) role.staff_ids.push_back(people[*owners[s]]->staff.id);
        }
        role.have = static_cast<std::int64_t>(role.staff_ids.size());
        row.roles.push_back(std::move(role));
      }

      // Rows also join across two adjoining bands, and where one unseated person replaces another.
      if (!report.rows.empty() && report.rows.back().end_min == a && same_figures(report.rows.back(), row)) {
        report.rows.back().end_min = b;
      } else {
        report.rows.push_back(std::move(row));
      }
    }
  }

  for (const StaffingRow& row : report.rows) {
    report.need = std::max(report.need, row.need);
    report.missing = std::max(report.missing, row.missing);
  }
}

}  // namespace

bool fits(const plan::PlanInput& plan, const Worker& worker, const Seat& seat) {
  if (!worker.staff->staff.has_role(seat.role_id)) return false;
  const Assignment& entry = *worker.assignment;
  // An entry without a pattern id equals no seat's pattern and fits nowhere.
  if (entry.kind == "pattern") return entry.pattern_id == seat.pattern_id;
  if (entry.kind == "custom" && entry.from_min && entry.to_min) {
    const auto* pattern = plan.find_pattern(seat.pattern_id);
    return pattern != nullptr && *entry.from_min <= pattern->start_min && *entry.to_min >= pattern->end_min;
  }
  return false;
}

// `owners` is written only as a successful chain unwinds, so a failed attempt leaves the seating
// as it was. Say worker 0 fits seats 0 and 1, and worker 1 only seat 0: worker 0 takes seat 0,
// then worker 1 asks for it, worker 0 moves to seat 1, and both sit.
bool try_place(const plan::PlanInput& plan, const std::vector<Worker>& workers, const std::vector<Seat>& seats,
               std::size_t worker, std::vector<std::optional<std::size_t>>& owners, std::vector<bool>& tried) {
  for (std::size_t s = 0; s < seats.size(); ++s) {
    if (tried[s] || !fits(plan, workers[worker], seats[s])) continue;
    // Marked before the recursion; otherwise the displaced holder would try this same seat again
    // without end.
    tried[s] = true;
    if (!owners[s] || try_place(plan, workers, seats, *owners[s], owners, tried)) {
      owners[s] = worker;
      return true;
    }
  }
  return false;
}

std::vector<std::optional<std::size_t>> assign_roles(const plan::PlanInput& plan, const std::vector<Worker>& workers,
                                                     const std::vector<Seat>& seats) {
  std::vector<std::optional<std::size_t>> owners(seats.size());
  std::vector<bool> tried(seats.size());
  for (std::size_t w = 0; w < workers.size(); ++w) {
    // One attempt per worker is enough: whoever finds no seat now would find none after later
    // placements either, and a seated worker may be moved but never loses his place.
    tried.assign(seats.size(), false);
    (void)try_place(plan, workers, seats, w, owners, tried);
  }
  return owners;
}

namespace match_people {

// The same search as try_place, but only roles decide, because everyone in `people` is present for
// the whole span.
bool place(std::size_t person, const std::vector<const plan::PlanStaff*>& people,
           const std::vector<std::optional<std::int64_t>>& seats, std::vector<std::optional<std::size_t>>& owners,
           std::vector<bool>& visited) {
  for (std::size_t s = 0; s < seats.size(); ++s) {
    if (visited[s] || (seats[s] && !people[person]->staff.has_role(*seats[s]))) continue;
    visited[s] = true;
    if (!owners[s] || place(*owners[s], people, seats, owners, visited)) {
      owners[s] = person;
      return true;
    }
  }
  return false;
}

}  // namespace match_people

// per_pattern and per_band use the result of find_staff without a null check of their own, relying
// on this test.
bool at_work(const plan::PlanInput& plan, const Assignment& entry) {
  return entry.kind != "rest" && plan.find_staff(entry.staff_id) != nullptr;
}

std::vector<std::int64_t> at_work_by_day(const plan::PlanInput& plan, std::span<const Assignment> entries) {
  // The keys are views into the plan's date strings, which outlive this local map.
  std::unordered_map<std::string_view, std::size_t> day_of;
  for (std::size_t d = 0; d < plan.days.size(); ++d) day_of.emplace(plan.days[d].date, d);
  std::vector<std::int64_t> counts(plan.days.size(), 0);
  for (const Assignment& entry : entries) {
    const auto day = day_of.find(entry.date);
    if (day != day_of.end() && at_work(plan, entry)) ++counts[day->second];
  }
  return counts;
}

DayStaffing day_report(const plan::PlanInput& plan, const std::vector<Assignment>& assignments, std::size_t day) {
  const plan::PlanDay& today = plan.days[day];
  DayStaffing report;
  report.day = today.index;
  report.date = today.date;
  const auto* bands = plan.time_needs(day);
  report.timed = bands != nullptr;
  for (const Assignment& entry : assignments) {
    if (entry.date == today.date && at_work(plan, entry)) ++report.assigned;
  }
  // The list of hours may be shorter than a week or empty; the day then has no hours.
  if (today.weekday < plan.rules.opening_hours.size()) report.opening_hours = plan.rules.opening_hours[today.weekday];
  const auto dated =
      std::ranges::find_if(plan.rules.date_needs, [&](const DateNeeds& entry) { return entry.date == today.date; });
  if (dated != plan.rules.date_needs.end()) report.profile_name = dated->profile_name;

  // Placed after the general figures, so a closed day still carries its assigned count, hours and
  // profile name.
  if (!today.open) return report;
  if (bands != nullptr) {
    per_band(plan, assignments, day, *bands, report);
  } else {
    per_pattern(plan, assignments, day, report);
  }
  return report;
}

}  // namespace db::staffing
