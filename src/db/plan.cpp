/*
 * Gathers what planning one month's roster needs into a single PlanInput, then answers questions
 * about it from memory. `build` does the database reads: rules, roles, patterns, calendar and
 * wishes come first, then the days, because the needs and the per-staff flags are worked out day
 * by day from them. Lists tied to a day share one index, the day of the month less one, so their
 * order and length must stay in step with `days`. Rows of the neighbouring months are kept apart
 * from the month's own days and serve the checks at its two edges. The first read that fails ends
 * the build with its error, so no half-filled input comes back.
 */
#include "db/plan.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "db/dates.hpp"
#include "db/needs.hpp"
#include "db/store.hpp"
#include "util/numeric.hpp"

namespace db::plan {

namespace {

// The months on either side. A month outside 1..12 gets a neighbour outside it too, which
// simply has no days and no rows; only the month-turn cases wrap the year.
YearMonth previous_of(std::int32_t year, std::uint32_t month) {
  return month == 1 ? YearMonth{year - 1, 12} : YearMonth{year, month - 1};
}

YearMonth next_of(std::int32_t year, std::uint32_t month) {
  return month == 12 ? YearMonth{year + 1, 1} : YearMonth{year, month + 1};
}

std::string last_date_of(YearMonth ym) { return date_str(ym.year, ym.month, days_in_month(ym.year, ym.month)); }

std::string first_date_of(YearMonth ym) { return date_str(ym.year, ym.month, 1); }

// `bit` must be below 64, since a wider shift is undefined. With mask 5 (binary 101), bits 0 and 2
// are set and bit 1 is not.
bool bit_set(std::int64_t mask, std::uint32_t bit) { return ((mask >> bit) & 1) != 0; }

// A weekday list of the rules or of weekly hours: the entry when the list reaches that far and
// the entry is not null.
template <class T>
const T* weekday_entry(const std::vector<std::optional<T>>& week, std::uint32_t weekday) {
  // An entry that is present but empty still gives a non-null pointer, and callers depend on the
  // difference: null means the list is silent and another source decides, while an empty list is
  // itself an answer, such as closed all day. The pointer goes into `week` and is valid only while
  // that vector is unchanged.
  if (weekday >= week.size() || !week[weekday]) return nullptr;
  return &*week[weekday];
}

bool working(const Assignment& entry) { return entry.kind != "rest"; }

// Turns the calendar entry's kind into the day's kind and opening.
void apply_calendar(PlanDay& day, const conditions::CalendarDay* entry) {
  // `day.open` must already hold the weekday's answer, because "busy", "quiet" and unknown kinds
  // leave it as it is. "open" and "closed" override it and keep the day kind "normal", so such a
  // day draws on the normal needs.
  day.kind = "normal";
  if (entry == nullptr) return;
  day.note = entry->note;
  if (entry->kind == "open") {
    day.open = true;
  } else if (entry->kind == "closed") {
    day.open = false;
  } else if (entry->kind == "busy" || entry->kind == "quiet") {
    day.kind = entry->kind;
  }
}

std::vector<PlanDay> make_days(std::int32_t year, std::uint32_t month, std::int64_t open_weekdays,
                               const SchedulingRules& rules, const std::vector<conditions::CalendarDay>& calendar) {
  std::vector<PlanDay> days;
  const std::uint32_t count = days_in_month(year, month);
  days.reserve(count);
  for (std::uint32_t n = 1; n <= count; ++n) {
    PlanDay day;
    day.index = n - 1;
    day.date = date_str(year, month, n);
    day.weekday = static_cast<std::uint32_t>(weekday(days_from_civil(Date{year, month, n})));
    const auto* hours = weekday_entry(rules.opening_hours, day.weekday);
    // The rules' opening hours for this weekday win over the store's weekday mask, even when the
    // mask has the bit set: an empty list of hours closes the day, and the mask is asked when the
    // rules have no entry. The calendar is applied afterwards and so has the last word.
    day.open = hours != nullptr ? !hours->empty() : bit_set(open_weekdays, day.weekday);
    const auto entry = std::find_if(calendar.begin(), calendar.end(),
                                    [&](const conditions::CalendarDay& c) { return c.date == day.date; });
    apply_calendar(day, entry == calendar.end() ? nullptr : &*entry);
    days.push_back(std::move(day));
  }
  return days;
}

Result<std::vector<PlanNeed>> make_needs(Connection& conn, const std::vector<PlanDay>& days,
                                         const SchedulingRules& rules) {
  std::vector<PlanNeed> needs;
  // The cells of a day kind do not change during the build; read each kind once.
  std::map<std::string, std::vector<conditions::NeedCell>, std::less<>> kind_cells;
  for (const PlanDay& day : days) {
    // Closed days need nobody. A day with time bands is skipped as well, even when its band list
    // is empty, so its staffing is never counted by pattern and by band at once.
    if (!day.open || time_band_needs(rules, day.date, day.weekday) != nullptr) continue;
    auto cached = kind_cells.find(day.kind);
    if (cached == kind_cells.end()) {
      auto cells = conditions::get_needs(conn, day.kind);
      if (!cells) return util::fail(std::move(cells.error()));
      cached = kind_cells.emplace(day.kind, std::move(*cells)).first;
    }
    auto dated = conditions::get_need_override(conn, day.date);
    if (!dated) return util::fail(std::move(dated.error()));

    // Makes a predicate that matches role and pattern together. It holds `a` by reference, so it
    // has to be used while that cell is still alive, as both loops below do.
    auto same_cell = [](const conditions::NeedCell& a) {
      return [&a](const conditions::NeedCell& b) { return a.role_id == b.role_id && a.pattern_id == b.pattern_id; };
    };
    // A dated cell replaces the count of the same cell in the day kind, it does not add to it. If
    // the kind asks for 3 and the date says 5, the need is 5; if the date says 0, the cell is
    // dropped for that day.
    for (const auto& cell : cached->second) {
      std::int64_t count = cell.count;
      if (auto it = std::find_if(dated->begin(), dated->end(), same_cell(cell)); it != dated->end()) count = it->count;
      if (count >= 1) needs.push_back(PlanNeed{day.index, cell.role_id, cell.pattern_id, count});
    }
    // Cells that exist for the date alone have nothing to replace and are appended here. Those
    // already matched above are passed over, or they would be counted twice.
    for (const auto& cell : *dated) {
      const bool in_kind = std::any_of(cached->second.begin(), cached->second.end(), same_cell(cell));
      if (!in_kind && cell.count >= 1) needs.push_back(PlanNeed{day.index, cell.role_id, cell.pattern_id, cell.count});
    }
  }
  return needs;
}

// Fills four lists with one element per day, in the order of `days`, so each can be read by day
// index. The wish values are copied out, which leaves nothing in the result pointing into
// `wishes`.
PlanStaff make_staff(Staff member, const std::vector<PlanDay>& days,
                     const std::map<std::pair<std::int64_t, std::string_view>, const DayWish*>& wishes) {
  PlanStaff out;
  out.available_days.reserve(days.size());
  out.fixed_days.reserve(days.size());
  out.prefer_rest_days.reserve(days.size());
  out.time_wishes.reserve(days.size());
  for (const PlanDay& day : days) {
    const auto found = wishes.find({member.id, std::string_view(day.date)});
    const DayWish* wish = found == wishes.end() ? nullptr : found->second;
    const bool started = started_by(member, day.date);
    const std::vector<TimeRange>* hours =
        member.weekly_hours ? weekday_entry(*member.weekly_hours, day.weekday) : nullptr;
    // Weekly hours for this weekday take the place of the weekday mask: an empty list makes the
    // member unavailable even if the mask bit is set. Without an entry the mask decides.
    const bool weekday_ok = hours != nullptr ? !hours->empty() : bit_set(member.available_weekdays, day.weekday);
    const bool must_rest = wish != nullptr && wish->kind == "must_rest";

    out.available_days.push_back(day.open && started && !must_rest && weekday_ok);
    // Neither wishes nor weekly hours are looked at here, so a day can be fixed and unavailable at
    // the same time; readers have to consult both lists.
    out.fixed_days.push_back(day.open && started && bit_set(member.fixed_weekdays, day.weekday));
    out.prefer_rest_days.push_back(wish != nullptr && wish->kind == "prefer_rest");
    // A "time" wish lacking either end is stored as no time wish, and it still leaves the day
    // available.
    if (wish != nullptr && wish->kind == "time" && wish->from_min && wish->to_min) {
      out.time_wishes.emplace_back(std::vector<std::int64_t>{*wish->from_min, *wish->to_min});
    } else {
      out.time_wishes.emplace_back(std::nullopt);
    }
  }
  // Moved last, because the loop reads the member's id, hours and weekday masks on every pass.
  out.staff = std::move(member);
  return out;
}

}  // namespace

const std::vector<TimeNeed>* time_band_needs(const SchedulingRules& rules, std::string_view date,
                                             std::uint32_t weekday) {
  // An entry for the exact date hides the weekday's bands completely, even when its own list is
  // empty. The result points into `rules`, so it must not outlive them.
  const auto dated = std::find_if(rules.date_needs.begin(), rules.date_needs.end(),
                                  [&](const DateNeeds& entry) { return entry.date == date; });
  if (dated != rules.date_needs.end()) return &dated->needs;
  return weekday_entry(rules.weekday_needs, weekday);
}

std::optional<Span> PlanStaff::time_wish(std::size_t day) const {
  if (day >= time_wishes.size() || !time_wishes[day] || time_wishes[day]->size() != 2) return std::nullopt;
  return Span{(*time_wishes[day])[0], (*time_wishes[day])[1]};
}

// `day` is not range-checked here or in `need_for_day`; it must be below `days.size()`.
const std::vector<TimeNeed>* PlanInput::time_needs(std::size_t day) const {
  return time_band_needs(rules, days[day].date, days[day].weekday);
}

std::int64_t PlanInput::need_for_day(std::size_t day) const {
  if (!days[day].open) return 0;
  if (const auto* bands = time_needs(day)) {
    // Bands give the largest single total, not their sum: totals of 2, 4 and 3 make 4. Pattern
    // needs further down are added up instead, so 2 and 3 make 5.
    std::int64_t peak = 0;
    for (const TimeNeed& band : *bands) peak = std::max(peak, band.total);
    return peak;
  }
  std::int64_t sum = 0;
  for (const PlanNeed& need : needs) {
    if (need.day == day) sum = util::sat_add(sum, need.count);
  }
  return sum;
}

std::int64_t PlanInput::total_need() const {
  std::int64_t sum = 0;
  for (std::size_t d = 0; d < days.size(); ++d) sum = util::sat_add(sum, need_for_day(d));
  return sum;
}

// Counts the unbroken working days that touch the month on each side. With work on the 28th, 29th
// and 30th of a 30-day previous month and none on the 27th, `before` is 3. A rest row ends a run
// just as a missing row does, and a run is never counted beyond the neighbouring month.
std::pair<std::int64_t, std::int64_t> PlanInput::boundary_runs(std::int64_t staff_id) const {
  std::set<std::string, std::less<>> worked;
  for (const Assignment& entry : adjacent_assignments) {
    if (entry.staff_id == staff_id && working(entry)) worked.insert(entry.date);
  }
  const YearMonth prev = previous_of(year, month);
  const YearMonth next = next_of(year, month);

  std::int64_t before = 0;
  for (std::uint32_t n = days_in_month(prev.year, prev.month); n >= 1; --n) {
    if (!worked.contains(date_str(prev.year, prev.month, n))) break;
    ++before;
  }
  std::int64_t after = 0;
  const std::uint32_t next_days = days_in_month(next.year, next.month);
  for (std::uint32_t n = 1; n <= next_days; ++n) {
    if (!worked.contains(date_str(next.year, next.month, n))) break;
    ++after;
  }
  return {before, after};
}

// Gives nothing for a rest, a custom entry missing an end, or a pattern that is not in `patterns`.
// `boundary_time_ok` then sets no limit on that side.
std::optional<Span> PlanInput::assignment_span(const Assignment& entry) const {
  if (entry.kind == "custom" && entry.from_min && entry.to_min) return Span{*entry.from_min, *entry.to_min};
  if (entry.kind == "pattern" && entry.pattern_id) {
    if (const auto* pattern = find_pattern(*entry.pattern_id)) return Span{pattern->start_min, pattern->end_min};
  }
  return std::nullopt;
}

std::optional<Assignment> PlanInput::boundary_assignment(std::int64_t staff_id, bool previous) const {
  const std::string date = previous ? last_date_of(previous_of(year, month)) : first_date_of(next_of(year, month));
  const auto it = std::find_if(adjacent_assignments.begin(), adjacent_assignments.end(), [&](const Assignment& a) {
    return a.staff_id == staff_id && a.date == date && working(a);
  });
  if (it == adjacent_assignments.end()) return std::nullopt;
  return *it;
}

// Suppose the previous duty ran from 1320 to 1800: it ends at 360 in this day's minutes, so a
// start of 360 passes and 300 is refused. On the last day, with the next duty starting at 480, an
// end of 1920 passes and 1921 is refused. Days inside the month always pass, as no neighbouring
// month touches them.
bool PlanInput::boundary_time_ok(std::int64_t staff_id, std::size_t day, std::int64_t start,
                                 std::int64_t end) const {
  if (day == 0) {
    if (const auto before = boundary_assignment(staff_id, true)) {
      // The previous evening's duty, counted in this day's minutes, ends 1440 earlier.
      if (const auto span = assignment_span(*before); span && start < span->second - minutes_per_day) return false;
    }
  }
  // The empty check comes first because `days.size() - 1` would wrap around to a huge index.
  if (!days.empty() && day == days.size() - 1) {
    if (const auto after = boundary_assignment(staff_id, false)) {
      // The window's end, counted in the next day's minutes, must not pass the next duty's start.
      if (const auto span = assignment_span(*after)) return span->first >= end - minutes_per_day;
    }
  }
  return true;
}

// `build` keeps active members alone, so the id of anyone else gives null. The pointer is lost
// once `staff` is changed.
const PlanStaff* PlanInput::find_staff(std::int64_t staff_id) const {
  const auto it = std::find_if(staff.begin(), staff.end(), [&](const PlanStaff& s) { return s.staff.id == staff_id; });
  return it == staff.end() ? nullptr : &*it;
}

const conditions::Pattern* PlanInput::find_pattern(std::int64_t pattern_id) const {
  const auto it = std::find_if(patterns.begin(), patterns.end(),
                               [&](const conditions::Pattern& p) { return p.id == pattern_id; });
  return it == patterns.end() ? nullptr : &*it;
}

Result<PlanInput> build(Connection& conn, std::int32_t year, std::uint32_t month) {
  PlanInput input;
  input.year = year;
  input.month = month;

  auto store = conditions::get_store(conn);
  if (!store) return util::fail(std::move(store.error()));
  auto rules = scheduling::load(conn);
  if (!rules) return util::fail(std::move(rules.error()));
  // Stored before the days and needs are made, since both are worked out from `input.rules`.
  input.rules = std::move(*rules);

  auto roles = staff::list_roles(conn);
  if (!roles) return util::fail(std::move(roles.error()));
  input.roles = std::move(*roles);
  auto patterns = conditions::list_patterns(conn);
  if (!patterns) return util::fail(std::move(patterns.error()));
  input.patterns = std::move(*patterns);
  auto calendar = conditions::list_calendar(conn, year, month);
  if (!calendar) return util::fail(std::move(calendar.error()));
  auto month_wishes = wishes::list_wishes(conn, year, month);
  if (!month_wishes) return util::fail(std::move(month_wishes.error()));
  auto members = staff::list_staff(conn, true);
  if (!members) return util::fail(std::move(members.error()));

  input.days = make_days(year, month, store->open_weekdays, input.rules, *calendar);

  auto needs = make_needs(conn, input.days, input.rules);
  if (!needs) return util::fail(std::move(needs.error()));
  input.needs = std::move(*needs);

  // Only the month's own wishes decide the per-day flags; the first wish of a staff member and
  // date wins, as the table holds one at most anyway.
  std::map<std::pair<std::int64_t, std::string_view>, const DayWish*> first_wish;
  for (const DayWish& wish : *month_wishes) first_wish.try_emplace({wish.staff_id, std::string_view(wish.date)}, &wish);
  for (Staff& member : *members) {
    if (member.status != "active") continue;
    input.staff.push_back(make_staff(std::move(member), input.days, first_wish));
  }

  auto groups = coverage::list_groups(conn);
  if (!groups) return util::fail(std::move(groups.error()));
  input.coverage = std::move(*groups);

  const YearMonth prev = previous_of(year, month);
  const YearMonth next = next_of(year, month);
  auto prev_rows = shift::list_assignments(conn, prev.year, prev.month);
  if (!prev_rows) return util::fail(std::move(prev_rows.error()));
  auto next_rows = shift::list_assignments(conn, next.year, next.month);
  if (!next_rows) return util::fail(std::move(next_rows.error()));
  // The previous month's rows come first, then the next month's. The month's own assignments are
  // not loaded into the input.
  input.adjacent_assignments = std::move(*prev_rows);
  input.adjacent_assignments.insert(input.adjacent_assignments.end(), next_rows->begin(), next_rows->end());

  auto prev_wishes = wishes::list_wishes(conn, prev.year, prev.month);
  if (!prev_wishes) return util::fail(std::move(prev_wishes.error()));
  auto next_wishes = wishes::list_wishes(conn, next.year, next.month);
  if (!next_wishes) return util::fail(std::move(next_wishes.error()));
  // first_wish points into the month's list; it is not used past this point.
  input.all_wishes = std::move(*month_wishes);
  // The month's own wishes stay at the front, followed by those of the previous and then the next
  // month, so a reader wanting one month has to filter by date.
  input.all_wishes.insert(input.all_wishes.end(), prev_wishes->begin(), prev_wishes->end());
  input.all_wishes.insert(input.all_wishes.end(), next_wishes->begin(), next_wishes->end());
  return input;
}

}  // namespace db::plan
