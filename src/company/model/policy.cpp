/*
 * Checks the planning policy against its company document, answers lookups in it and does the
 * calendar arithmetic for 7-day blocks. `validate` refuses duplicates, so in a policy that passed
 * it the first match of a lookup is also the only one. Dates become plain day numbers, which
 * `block` here and `Duty::rest_until` build on.
 */
#include "company/model/policy.hpp"

#include <set>

#include "company/model/document.hpp"
#include "legal/totals.hpp"
#include "util/numeric.hpp"
#include "util/text.hpp"

namespace company::policy {

namespace {

// A jinjer number lands in one CSV field of one line: no separator, no line break or other
// control character, and short.
bool fits_jinjer(std::string_view id) {
  // The limit counts bytes, not characters.
  return id.size() <= 80 && id.find(',') == std::string_view::npos && !util::holds_control(id);
}

}  // namespace

Result<void> PlanningPolicy::validate(const Company& company) const {
  // At most 6 rest days, so that a 7-day block keeps a day to work on.
  if (rest_days_per_block > 6 || max_consecutive > 31) return util::fail(std::string(limits_refused));
  std::set<std::int64_t> seen_people;
  for (const auto& profile : people) {
    const bool grade_ok = profile.grade == "senior" || profile.grade == "middle" || profile.grade == "junior" ||
                          profile.grade == "unspecified";
    // The insert both records the person and detects a repeat.
    if (!seen_people.insert(profile.person_id).second || find_person(company.people, profile.person_id) == nullptr || !grade_ok ||
        !fits_jinjer(profile.jinjer_id)) {
      return util::fail(std::string(profiles_refused));
    }
  }
  std::set<std::pair<std::int64_t, std::int64_t>> seen_classes;
  for (const auto& c : shift_classes) {
    // The kind is not part of the key, so one pattern listed as both early and late is refused as
    // a repeat.
    if (!seen_classes.emplace(c.store_id, c.pattern_id).second || (c.kind != "early" && c.kind != "late") ||
        !has_store(company, c.store_id)) {
      return util::fail(std::string(classes_refused));
    }
  }
  return {};
}

std::int64_t day_number(std::string_view date) {
  const auto parsed = ::legal::totals::parse_date(date);
  // An unreadable date gives the same number as 1970-01-01.
  if (!parsed) return 0;
  std::int64_t y = parsed->year;
  std::int64_t m = parsed->month;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year. 1970-01-01 becomes month 13 of 1969 and comes out as 0.
  if (m < 3) {
    y -= 1;
    m += 12;
  }
  return 365 * y + util::floor_div(y, 4) - util::floor_div(y, 100) + util::floor_div(y, 400) +
         util::floor_div(153 * m - 457, 5) + static_cast<std::int64_t>(parsed->day) - 719469;
}

std::pair<std::int64_t, std::int64_t> block(std::string_view date) {
  const std::int64_t n = day_number(date);
  const std::int64_t jan1 = day_number(std::string(date.substr(0, 4)) + "-01-01");
  // 2024-12-31 lies 365 days after 1 January; 365 / 7 gives 52, so its block starts at day 364, 30
  // December, and ends before 6 January.
  const std::int64_t start = jan1 + 7 * util::floor_div(n - jan1, 7);
  return {start, start + 7};
}

// The result points into the policy and must not outlive it.
const std::string* shift_kind(const PlanningPolicy& policy, std::int64_t store_id, std::int64_t pattern_id) {
  for (const auto& c : policy.shift_classes)
    if (c.store_id == store_id && c.pattern_id == pattern_id) return &c.kind;
  return nullptr;
}

const PersonProfile* profile_of(const PlanningPolicy& policy, std::int64_t person_id) {
  for (const auto& p : policy.people)
    if (p.person_id == person_id) return &p;
  return nullptr;
}

bool can_take(const PersonProfile& profile, std::string_view task) {
  return (task == "closing" && profile.can_close) || (task == "cleaning" && profile.can_clean);
}

}  // namespace company::policy
