/*
 * Decides whether one duty may stand and answers with nothing or with the sentence of the first
 * rule broken. The rules on the duty alone are written once, as a template over a lookup object,
 * so that list walks and prepared indexes run them in the same order. `Checker::check` starts with
 * those rules, whose success means its later `at` lookups find the person and the store. It then
 * compares the duty with others on one line of absolute minutes, and ends with totals, day runs,
 * blocks and the late task. Four structures mirror the duty list and change together: `placed_`,
 * `by_person_`, `days_` and `months_`.
 */
#include "company/planning/checks.hpp"

#include <algorithm>

#include "company/model/policy.hpp"
#include "company/planning/late_tasks.hpp"
#include "db/time_bands.hpp"

namespace company::planning {

namespace {

Result<void> refuse(std::string_view sentence) { return util::fail(std::string(sentence)); }

// The value the map keeps under the key, or nullptr.
template <class Map, class Key>
auto value_of(const Map& map, const Key& key) -> decltype(&map.begin()->second) {
  // The pointer leads into the map's own entry, so it may be used only while that entry stays in
  // the map.
  const auto found = map.find(key);
  return found == map.end() ? nullptr : &found->second;
}

// The questions `basic` asks of the document and the plans, answered by walking the lists.
struct Walk {
  const std::vector<Person>& people;
  const Plans& plans;

  [[nodiscard]] const db::plan::PlanInput* plan(std::int64_t store_id) const { return value_of(plans, store_id); }
  [[nodiscard]] std::optional<std::size_t> day(std::int64_t /*store_id*/, const db::plan::PlanInput& plan,
                                                std::string_view date) const {
    // The first day with the date wins, as it does in the index, where `try_emplace` ignores later
    // ones.
    for (std::size_t d = 0; d < plan.days.size(); ++d) {
      if (plan.days[d].date == date) return d;
    }
    return std::nullopt;
  }
  [[nodiscard]] const Person* person(std::int64_t person_id) const { return find_person(people, person_id); }
  [[nodiscard]] const db::plan::PlanStaff* member(std::int64_t /*store_id*/, const db::plan::PlanInput& plan,
                                              std::int64_t person_id) const {
    const auto found = std::ranges::find(plan.staff, person_id, [](const db::plan::PlanStaff& s) { return s.staff.id; });
    return found == plan.staff.end() ? nullptr : &*found;
  }
  [[nodiscard]] bool time_ok(std::int64_t /*store_id*/, const db::plan::PlanInput& plan, const db::Staff& staff,
                             std::size_t day, std::int64_t from, std::int64_t to) const {
    return db::constraints::time_ok_with_override(plan, staff, day, from, to, false);
  }
};

// `basic` on any way of looking things up; the answers may not depend on the way.
template <class Look>
Result<void> basic_with(const Look& look, const Duty& duty) {
  // The order is part of the answer, and later steps lean on earlier ones: the day is looked up in
  // the plan just found, and the indexed lookups use `at` on the store, which would throw if the
  // plan had not been found first.
  if (!duty.sound_times()) return refuse(times_refused);
  const db::plan::PlanInput* plan = look.plan(duty.store_id);
  if (plan == nullptr) return refuse(store_refused);
  const auto day = look.day(duty.store_id, *plan, duty.date);
  if (!day) return refuse(date_refused);
  if (!plan->days[*day].open) return refuse(closed_refused);
  const Person* person = look.person(duty.person_id);
  if (person == nullptr) return refuse(person_refused);
  if (!person->conditions_confirmed) return refuse(unconfirmed_refused);
  const db::plan::PlanStaff* member = look.member(duty.store_id, *plan, duty.person_id);
  if (member == nullptr) return refuse(not_member_refused);
  if (person->staff.status != "active") return refuse(inactive_refused);
  // The day is closed to him by his start date alone: the weekday, hours and wishes sentence
  // would send the manager looking where nothing is wrong.
  if (!db::plan::started_by(member->staff, duty.date)) return refuse(not_started_refused);
  if (!db::plan::on_day(member->available_days, *day) ||
      !look.time_ok(duty.store_id, *plan, member->staff, *day, duty.from_min, duty.to_min)) {
    return refuse(unavailable_refused);
  }
  return {};
}

}  // namespace

// Builds no index, so it needs only the people and the plans, not a whole company.
Result<void> basic(const std::vector<Person>& people, const Plans& plans, const Duty& duty) {
  return basic_with(Walk{people, plans}, duty);
}

Result<void> validate_duty(const Company& company, const Plans& plans, const Duty& duty,
                           std::optional<std::int64_t> leave_out) {
  return Checker(company, plans).check(duty, leave_out);
}

// ---- Checker ----

namespace {

Checker::Placed placed_of(const Duty& duty) {
  Checker::Placed p;
  p.person = duty.person_id;
  p.early = duty.early;
  p.day = policy::day_number(duty.date);
  // Duty times count from midnight of the duty's date, so one that runs past midnight compares
  // correctly with the next day's. On day 100, 1320 to 1800 becomes 145320 to 145800, across the
  // midnight at 145440.
  p.start = p.day * 1440 + duty.from_min;
  p.end = p.day * 1440 + duty.to_min;
  p.rest_until = duty.rest_until();
  p.minutes = duty.to_min - duty.from_min - duty.break_min;
  // A duty counts wholly for the month of its date, even when it ends in the next one:
  // "2024-03-31" gives "2024-03".
  p.month = duty.date.substr(0, 7);
  return p;
}

// Gives both directions of a store pair one key: (5, 2) and (2, 5) both become (2, 5).
std::pair<std::int64_t, std::int64_t> unordered(std::int64_t a, std::int64_t b) { return {std::min(a, b), std::max(a, b)}; }

}  // namespace

Checker::Checker(const Company& company, const Plans& plans) : company_(company), plans_(plans) {
  for (std::size_t i = 0; i < company.people.size(); ++i) people_.try_emplace(company.people[i].staff.id, i);
  for (const auto& [store_id, plan] : plans) {
    PlanIndex& index = stores_[store_id];
    index.plan = &plan;
    // The keys are views of the plan's own date strings, so those strings must stay unchanged
    // while the index is in use.
    for (std::size_t d = 0; d < plan.days.size(); ++d) index.days.try_emplace(plan.days[d].date, d);
    for (std::size_t s = 0; s < plan.staff.size(); ++s) index.members.try_emplace(plan.staff[s].staff.id, s);
    for (const db::StaffPair& pair : plan.rules.pairs) {
      if (pair.staff_a == pair.staff_b) continue;  // the pair rule is about two people
      // Each pair is entered under both people, so a question about either one finds the other
      // without a second search.
      index.partners[pair.staff_a].emplace_back(pair.staff_b, pair.same_day);
      index.partners[pair.staff_b].emplace_back(pair.staff_a, pair.same_day);
    }
    index.constraints.emplace(plan);
  }
  // When a pair of stores is listed twice, in either direction, the first entry counts.
  for (const Travel& t : company.travel) travel_.try_emplace(unordered(t.store_a, t.store_b), t.minutes);
  placed_.reserve(company.duties.size());
  for (std::size_t i = 0; i < company.duties.size(); ++i) index_duty(i);
}

// The position must equal the size of `placed_` on entry, because `placed_[i]` has to describe
// `company_.duties[i]`.
void Checker::index_duty(std::size_t position) {
  const Placed& p = placed_.emplace_back(placed_of(company_.duties[position]));
  by_person_[p.person].push_back(position);
  ++days_[p.person][p.day];
  auto& month = months_[p.person][p.month];
  month.first += p.minutes;
  month.second += p.early ? 1 : 0;
}

bool Checker::touches(std::int64_t changed, std::int64_t store_id, std::int64_t person) const {
  if (changed == person) return true;
  const auto store = stores_.find(store_id);
  // False is enough for a store without a plan: `basic` refuses every duty there, whatever other
  // duties exist.
  if (store == stores_.end()) return false;
  const std::vector<std::pair<std::int64_t, bool>>* partners = value_of(store->second.partners, person);
  return partners != nullptr &&
         std::ranges::any_of(*partners, [&](const std::pair<std::int64_t, bool>& p) { return p.first == changed; });
}

// Until this runs `placed_` is one entry short of the duty list, so its size is the new duty's
// position.
void Checker::appended() { index_duty(placed_.size()); }

// The duty has already left the document, so what to subtract is read from its `placed_` entry.
// Positions ascend in each person's list, so the last duty of the document is also the last of its
// person's. The entry itself goes last, since `p` refers to it.
void Checker::removed_last() {
  const Placed& p = placed_.back();
  by_person_[p.person].pop_back();
  auto& days = days_[p.person];
  if (--days[p.day] == 0) days.erase(p.day);
  auto& month = months_[p.person][p.month];
  month.first -= p.minutes;
  month.second -= p.early ? 1 : 0;
  placed_.pop_back();
}

std::int64_t Checker::travel_minutes(std::int64_t a, std::int64_t b) const {
  const std::int64_t* minutes = value_of(travel_, unordered(a, b));
  // Only an unlisted pair gets the default; a listed 0 stays 0.
  return minutes == nullptr ? company_.default_travel_minutes : *minutes;
}

Result<void> Checker::basic(const Duty& duty) const {
  // The indexes answer as the walk does: each keeps the first entry of its key.
  struct Indexed {
    const Checker& c;
    [[nodiscard]] const db::plan::PlanInput* plan(std::int64_t store_id) const {
      const auto found = c.stores_.find(store_id);
      return found == c.stores_.end() ? nullptr : found->second.plan;
    }
    [[nodiscard]] std::optional<std::size_t> day(std::int64_t store_id, const db::plan::PlanInput& /*plan*/,
                                                  std::string_view date) const {
      const auto& days = c.stores_.at(store_id).days;
      const auto found = days.find(date);
      if (found == days.end()) return std::nullopt;
      return found->second;
    }
    [[nodiscard]] const Person* person(std::int64_t person_id) const {
      const auto found = c.people_.find(person_id);
      return found == c.people_.end() ? nullptr : &c.company_.people[found->second];
    }
    [[nodiscard]] const db::plan::PlanStaff* member(std::int64_t store_id, const db::plan::PlanInput& plan,
                                                std::int64_t person_id) const {
      const auto& members = c.stores_.at(store_id).members;
      const auto found = members.find(person_id);
      return found == members.end() ? nullptr : &plan.staff[found->second];
    }
    [[nodiscard]] bool time_ok(std::int64_t store_id, const db::plan::PlanInput& /*plan*/, const db::Staff& staff,
                               std::size_t day, std::int64_t from, std::int64_t to) const {
      return c.stores_.at(store_id).constraints->time_ok_with_override(staff, day, from, to, false);
    }
  };
  return basic_with(Indexed{*this}, duty);
}

Result<void> Checker::check(const Duty& duty, std::optional<std::int64_t> leave_out) const {
  if (auto alone = basic(duty); !alone) return alone;
  const Person& person = company_.people[people_.at(duty.person_id)];
  const PlanIndex& store = stores_.at(duty.store_id);
  // The checked duty is not taken from the index. If it already stands in the document,
  // `leave_out` must name it, or it would overlap its own entry.
  const Placed me = placed_of(duty);
  const auto& duties = company_.duties;

  static const std::vector<std::size_t> none;
  const std::vector<std::size_t>* own_found = value_of(by_person_, duty.person_id);
  const std::vector<std::size_t>& own = own_found == nullptr ? none : *own_found;

  // The duties that can collide with this one, in document order: the person's own, and those
  // at this store of the people he must not work beside.
  const std::vector<std::pair<std::int64_t, bool>>* partners = value_of(store.partners, duty.person_id);
  std::vector<std::size_t> merged;
  if (partners != nullptr) {
    merged = own;
    for (const auto& [other, same_day] : *partners) {
      if (other == duty.person_id) continue;
      const std::vector<std::size_t>* theirs = value_of(by_person_, other);
      if (theirs == nullptr) continue;
      for (const std::size_t i : *theirs) {
        if (duties[i].store_id == duty.store_id) merged.push_back(i);
      }
    }
    // People's positions were added one after another, so sorting restores document order, which
    // decides the sentence: own {2, 7} and a partner's {4} become {2, 4, 7}. A partner named by
    // two pairs adds his positions twice, hence the `unique`.
    std::ranges::sort(merged);
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  }
  const std::vector<std::size_t>& candidates = partners != nullptr ? merged : own;

  std::vector<std::size_t> left_out;  // the person's duties that take no part
  for (const std::size_t i : candidates) {
    const Duty& other = duties[i];
    if (leave_out && other.id == *leave_out) {
      // The month totals and day counts below still include this duty, so it is remembered for
      // subtraction. A partner's duty is in neither figure and is just skipped.
      if (other.person_id == duty.person_id) left_out.push_back(i);
      continue;
    }
    const Placed& them = placed_[i];
    // Both comparisons are strict, so duties that only touch, such as 540 to 1080 and 1080 to
    // 1200, do not overlap.
    const bool overlap = them.start < me.end && me.start < them.end;
    if (other.person_id == duty.person_id) {
      if (overlap) return refuse(overlap_refused);
      // The new duty may lie before or after the existing one, so the two are ordered first; the
      // rest and travel rules then hold in both directions.
      const Placed& earlier = them.start < me.start ? them : me;
      const Placed& later = them.start < me.start ? me : them;
      if (later.start < earlier.rest_until) return refuse(rest_refused);
      if (other.store_id != duty.store_id &&
          later.start - earlier.end < travel_minutes(other.store_id, duty.store_id)) {
        return refuse(travel_refused);
      }
      continue;
    }
    bool paired = false;
    bool same_day = false;
    // Other people's duties get into the candidates only through `partners`, so it is not null
    // here. Several pairs may name the same partner, and one whole-day pair among them is enough
    // to forbid the shared date even without shared time.
    for (const auto& [mate, whole_day] : *partners) {
      if (mate != other.person_id) continue;
      paired = true;
      same_day = same_day || whole_day;
    }
    if ((overlap && paired) || (same_day && other.date == duty.date)) return refuse(pair_refused);
  }

  // Month limits over every store.
  if (person.max_month_minutes || person.max_early_count) {
    std::int64_t minutes = 0;
    std::int64_t early = 0;
    if (const auto* months = value_of(months_, duty.person_id)) {
      if (const auto* month = value_of(*months, me.month)) {
        minutes = month->first;
        early = month->second;
      }
    }
    // Takes the left-out duty back out of the totals, if it falls in this month. With 9000 minutes
    // recorded, 480 of them left out and 540 new, the sum is 9060, which a limit of 9060 still
    // allows.
    for (const std::size_t i : left_out) {
      if (placed_[i].month != me.month) continue;
      minutes -= placed_[i].minutes;
      early -= placed_[i].early ? 1 : 0;
    }
    if (person.max_month_minutes && minutes + me.minutes > *person.max_month_minutes) {
      return refuse(month_minutes_refused);
    }
    if (person.max_early_count && early + (duty.early ? 1 : 0) > *person.max_early_count) {
      return refuse(month_early_refused);
    }
  }

  // Days with another duty of the person, at any store, in any month.
  const auto* days_worked = value_of(days_, duty.person_id);
  auto worked = [&](std::int64_t day) {
    const std::int64_t* duties_that_day = days_worked == nullptr ? nullptr : value_of(*days_worked, day);
    if (duties_that_day == nullptr) return false;
    // A day with two duties, one of them left out, is still worked (2 > 1); with a single duty
    // left out it is free (1 > 1 fails).
    const auto gone = std::ranges::count_if(left_out, [&](std::size_t i) { return placed_[i].day == day; });
    return *duties_that_day > gone;
  };

  const policy::PlanningPolicy& rules = company_.planning_policy;
  std::optional<std::int64_t> limit = person.staff.max_consecutive;
  if (rules.enabled && rules.max_consecutive > 0) {
    const std::int64_t cap = rules.max_consecutive;
    // The stricter of the person's own limit and the policy's applies; a policy value of 0 sets no
    // cap.
    limit = limit ? std::min(*limit, cap) : cap;
  }
  if (limit) {
    // Counts the checked day itself, then goes outwards to the first free day on each side. With
    // days 10, 11 and 13 worked, a duty on day 12 makes a run of 4.
    std::int64_t run = 1;
    for (std::int64_t d = me.day - 1; worked(d); --d) ++run;
    for (std::int64_t d = me.day + 1; worked(d); ++d) ++run;
    if (run > *limit) return refuse(consecutive_refused);
  }

  if (rules.enabled && rules.rest_days_per_block > 0) {
    const auto [first, end] = policy::block(duty.date);
    std::int64_t days = 0;
    for (std::int64_t d = first; d < end; ++d) {
      // The checked day counts once, whether or not the person already works then. With 2 rest
      // days required, 5 worked days pass and a sixth is refused.
      if (d == me.day || worked(d)) ++days;
    }
    if (days > 7 - static_cast<std::int64_t>(rules.rest_days_per_block)) return refuse(block_rest_refused);
  }

  if (duty.late_task && rules.enabled && rules.assign_late_tasks) {
    // A person without a profile cannot take a late task. With the policy or its late-task
    // assignment switched off, the task is not questioned at all.
    const policy::PersonProfile* profile = policy::profile_of(rules, duty.person_id);
    const bool able = profile && policy::can_take(*profile, *duty.late_task);
    if (!is_late_duty(rules, duty) || !able) return refuse(late_task_refused);
  }
  return {};
}

}  // namespace company::planning
