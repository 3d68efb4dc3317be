#include "company/planning/plans.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "company/model/policy.hpp"
#include "company/model/storage.hpp"
#include "db/dates.hpp"

namespace company::planning {

namespace {

bool bit_set(std::int64_t mask, std::uint32_t bit) { return bit < 63 && ((mask >> bit) & 1) != 0; }

using WishDays = std::set<std::pair<std::int64_t, std::string_view>>;  // (person, date)

// The person as a member of one store: the membership's roles, and availability from the
// person's own conditions and the company's wishes. A store's closed days are the day report's
// and the checks' business, so they do not make a person unavailable here.
db::plan::PlanStaff member_of(const Person& person, const Membership& membership, const std::vector<db::plan::PlanDay>& days,
                          const WishDays& must_rest, const WishDays& prefer_rest) {
  const db::Staff& staff = person.staff;
  db::plan::PlanStaff out;
  out.staff = staff;
  out.staff.role_ids = membership.role_ids;
  const bool able = person.conditions_confirmed && staff.status == "active";
  for (const db::plan::PlanDay& day : days) {
    const bool started = !staff.started_on || !(day.date < *staff.started_on);
    bool weekday_open = bit_set(staff.available_weekdays, day.weekday);
    if (staff.weekly_hours && day.weekday < staff.weekly_hours->size() && (*staff.weekly_hours)[day.weekday]) {
      weekday_open = !(*staff.weekly_hours)[day.weekday]->empty();
    }
    const bool resting = must_rest.contains({staff.id, day.date});
    out.available_days.push_back(able && started && weekday_open && !resting);
    out.fixed_days.push_back(bit_set(staff.fixed_weekdays, day.weekday));
    out.prefer_rest_days.push_back(prefer_rest.contains({staff.id, day.date}));
    out.time_wishes.emplace_back(std::nullopt);
  }
  return out;
}

// What the staffing report needs of a plan, without what it never reads (the wishes, which
// in company mode are the whole document's) and without the adjacent months' entries, which
// company mode does not count.
db::plan::PlanInput report_copy(const db::plan::PlanInput& plan) {
  db::plan::PlanInput copy;
  copy.rules = plan.rules;
  copy.year = plan.year;
  copy.month = plan.month;
  copy.days = plan.days;
  copy.roles = plan.roles;
  copy.patterns = plan.patterns;
  copy.staff = plan.staff;
  copy.needs = plan.needs;
  copy.coverage = plan.coverage;
  return copy;
}

// Whether the text is a date in the form the plans write (four-digit year, two-digit month and
// day, a day the month has): then no other text names the same day.
bool proper_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int value[3] = {0, 0, 0};
  const int starts[3] = {0, 5, 8};
  const int lengths[3] = {4, 2, 2};
  for (int part = 0; part < 3; ++part) {
    for (int i = 0; i < lengths[part]; ++i) {
      const char c = text[static_cast<std::size_t>(starts[part] + i)];
      if (c < '0' || c > '9') return false;
      value[part] = value[part] * 10 + (c - '0');
    }
  }
  return value[1] >= 1 && value[1] <= 12 && value[2] >= 1 &&
         static_cast<std::uint32_t>(value[2]) <= db::days_in_month(value[0], static_cast<std::uint32_t>(value[1]));
}

std::vector<const Duty*> pointers(const std::vector<Duty>& duties) {
  std::vector<const Duty*> out;
  out.reserve(duties.size());
  for (const Duty& duty : duties) out.push_back(&duty);
  return out;
}

}  // namespace

Result<Plans> plans(const Company& company, std::int32_t year, std::uint32_t month) {
  WishDays must_rest;
  WishDays prefer_rest;
  for (const db::DayWish& wish : company.wishes) {
    if (wish.kind == "must_rest") must_rest.emplace(wish.staff_id, wish.date);
    if (wish.kind == "prefer_rest") prefer_rest.emplace(wish.staff_id, wish.date);
  }

  Plans out;
  for (const Branch& branch : company.stores) {
    auto conn = storage::materialize(branch);
    if (!conn) return util::fail(std::move(conn.error()));
    auto input = db::plan::build(*conn, year, month);
    if (!input) return util::fail(input.error());

    input->all_wishes = company.wishes;
    input->adjacent_assignments.clear();

    std::vector<db::StaffPair> pairs;
    for (const db::StaffPair& pair : input->rules.pairs) {
      const auto a = person_of_source(company, branch.id, pair.staff_a);
      const auto b = person_of_source(company, branch.id, pair.staff_b);
      if (!a || !b || *a == *b) continue;
      pairs.push_back(db::StaffPair{*a, *b, pair.same_day});
    }
    input->rules.pairs = std::move(pairs);

    input->staff.clear();
    for (const Person& person : company.people) {
      const auto membership = std::ranges::find(person.memberships, branch.id, &Membership::store_id);
      if (membership == person.memberships.end()) continue;
      input->staff.push_back(member_of(person, *membership, input->days, must_rest, prefer_rest));
    }

    out.insert_or_assign(branch.id, std::move(*input));
  }
  return out;
}

DayReporter::DayReporter(const db::plan::PlanInput& plan, std::int64_t store_id)
    : plan_(report_copy(plan)),
      store_id_(store_id),
      patterns_(plan_.patterns.size()),
      rules_(plan_.rules.pattern_rules.size()) {
  day_numbers_.reserve(plan_.days.size());
  day_before_.reserve(plan_.days.size());
  for (const db::plan::PlanDay& day : plan_.days) {
    day_numbers_.push_back(policy::day_number(day.date));
    const db::Date before = db::civil_from_days(day_numbers_.back() - 1);
    day_before_.push_back(db::date_str(before.year, before.month, before.day));
  }
  day_needs_.resize(plan_.days.size());
  for (const db::plan::PlanNeed& need : plan_.needs) {
    if (need.day < day_needs_.size()) day_needs_[need.day].push_back(need);
  }
}

db::staffing::DayStaffing DayReporter::report(std::span<const Duty* const> duties, std::size_t day) {
  const db::plan::PlanDay& today = plan_.days[day];
  const bool timed = plan_.has_time_needs(day);

  // The duties become roster entries of the single store. On a day of time bands each one gets
  // a pattern of its own (negative ids cannot meet a stored pattern), with a rule that puts
  // the break where the duty has it; elsewhere a custom entry covers the pattern needs whose
  // hours it spans.
  std::vector<db::Assignment> entries;
  for (const Duty* duty : duties) {
    if (duty->store_id != store_id_) continue;
    // A date written the one proper way names the day or the day before only by its text;
    // any other text is read the lenient way the day numbers are.
    if (duty->date != today.date && duty->date != day_before_[day]) {
      if (proper_date(duty->date)) continue;
      const std::int64_t offset = policy::day_number(duty->date) - day_numbers_[day];
      if (offset != 0 && offset != -1) continue;
    }
    db::Assignment entry;
    entry.staff_id = duty->person_id;
    entry.date = duty->date;
    entry.from_min = duty->from_min;
    entry.to_min = duty->to_min;
    entry.break_min = duty->break_min;
    if (timed) {
      const auto id = -static_cast<std::int64_t>(entries.size() + 1);
      entry.kind = "pattern";
      entry.pattern_id = id;
      plan_.patterns.push_back(db::conditions::Pattern{id, duty->label, duty->from_min, duty->to_min, duty->break_min, 0});
      plan_.rules.pattern_rules.push_back(db::PatternRule{id, duty->break_start_min, duty->rest_after});
    } else {
      entry.kind = "custom";
    }
    entries.push_back(std::move(entry));
  }
  // The report reads only the day's own needs.
  std::swap(plan_.needs, day_needs_[day]);
  db::staffing::DayStaffing report = db::staffing::day_report(plan_, entries, day);
  std::swap(plan_.needs, day_needs_[day]);
  plan_.patterns.resize(patterns_);
  plan_.rules.pattern_rules.resize(rules_);

  std::vector<std::int64_t> people;
  for (const Duty* duty : duties) {
    if (duty->store_id == store_id_ && duty->date == today.date) people.push_back(duty->person_id);
  }
  std::ranges::sort(people);
  report.assigned = static_cast<std::int64_t>(std::ranges::unique(people).begin() - people.begin());

  if (today.open) report.missing = std::max(report.missing, coverage_group_missing(duties, plan_, store_id_, day));
  return report;
}

db::staffing::DayStaffing DayReporter::report(const std::vector<Duty>& duties, std::size_t day) {
  return report(pointers(duties), day);
}

db::staffing::DayStaffing day_report(const Company& company, const db::plan::PlanInput& plan, std::int64_t store_id,
                                 std::size_t day) {
  return DayReporter(plan, store_id).report(company.duties, day);
}

std::int64_t coverage_group_missing(std::span<const Duty* const> duties, const db::plan::PlanInput& plan,
                                    std::int64_t store_id, std::size_t day) {
  const db::plan::PlanDay& today = plan.days[day];
  std::vector<std::int64_t> present;
  for (const Duty* duty : duties) {
    if (duty->store_id == store_id && duty->date == today.date) present.push_back(duty->person_id);
  }
  if (plan.coverage.empty()) return 0;
  std::ranges::sort(present);

  // The staff are looked up once, not once per group.
  std::vector<const db::Staff*> members;
  for (const db::plan::PlanStaff& member : plan.staff) {
    if (std::ranges::binary_search(present, member.staff.id)) members.push_back(&member.staff);
  }
  std::int64_t missing = 0;
  for (const db::CoverageGroup& group : plan.coverage) {
    std::int64_t have = 0;
    for (const db::Staff* member : members) {
      if (std::ranges::any_of(group.role_ids, [&](std::int64_t role) { return member->has_role(role); })) ++have;
    }
    missing += std::max<std::int64_t>(0, group.need_on(today.kind) - have);
  }
  return missing;
}

std::int64_t coverage_group_missing(const std::vector<Duty>& duties, const db::plan::PlanInput& plan,
                                    std::int64_t store_id, std::size_t day) {
  return coverage_group_missing(pointers(duties), plan, store_id, day);
}

std::vector<PersonSummary> summary(const Company& company, std::int32_t year, std::uint32_t month) {
  // The prefix ends in "-" so that a month prefix never matches a longer year or month.
  const std::string prefix = db::date_str(year, month, 1).substr(0, db::date_str(year, month, 1).size() - 2);
  std::vector<PersonSummary> out;
  out.reserve(company.people.size());
  for (const Person& person : company.people) {
    PersonSummary line;
    line.person_id = person.staff.id;
    std::set<std::string_view> dates;
    for (const Duty& duty : company.duties) {
      if (duty.person_id != line.person_id || !duty.date.starts_with(prefix)) continue;
      line.minutes += duty.to_min - duty.from_min - duty.break_min;
      if (duty.early) ++line.early_count;
      dates.insert(duty.date);
      if (duty.store_id != person.home_store_id) ++line.help_count;
    }
    line.days = dates.size();
    out.push_back(line);
  }
  return out;
}

std::vector<StoreCoverage> coverage(const Company& company, const Plans& plans) {
  const std::vector<const Duty*> duties = pointers(company.duties);
  std::vector<StoreCoverage> out;
  out.reserve(plans.size());
  for (const auto& [store_id, plan] : plans) {
    DayReporter reporter(plan, store_id);
    StoreCoverage store{store_id, {}};
    store.days.reserve(plan.days.size());
    for (std::size_t day = 0; day < plan.days.size(); ++day) store.days.push_back(reporter.report(duties, day));
    out.push_back(std::move(store));
  }
  return out;
}

}  // namespace company::planning
