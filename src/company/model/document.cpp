/*
 * Does the time arithmetic of duties, the linear lookups over the company's lists and the JSON
 * round trip. Duties hold minutes relative to their own date; `rest_until` makes them absolute, so
 * that duties of different dates can be compared.
 */
#include "company/model/document.hpp"

#include <algorithm>

#include "company/model/policy.hpp"
#include "db/time_bands.hpp"
#include "util/numeric.hpp"

namespace company {

std::int64_t Duty::rest_until() const {
  const std::int64_t base = policy::day_number(date) * 1440;
  const std::int64_t end = base + to_min;
  // One minute is taken off so that an end at exactly midnight still belongs to the day before:
  // with base 0, an end of 1440 gives 2880, an end of 1441 gives 4320.
  if (rest_after == "after_end") return util::floor_div(end - 1, 1440) * 1440 + 2880;
  if (rest_after == "next_day") return util::floor_div(base + from_min, 1440) * 1440 + 2880;
  return end;
}

bool Duty::sound_times() const {
  // The bounds on both times are tested before they are subtracted, so the difference cannot
  // overflow. The break must be strictly shorter than the span, which leaves at least one working
  // minute.
  return db::scheduling::valid_date(date) && from_min >= 0 && from_min <= 1439 && to_min > from_min && to_min <= 2880 &&
         break_min >= 0 && break_min < to_min - from_min && break_start_min >= from_min &&
         util::sum_at_most(break_start_min, break_min, to_min) &&
         (rest_after == "after_end" || rest_after == "next_day" || rest_after == "none");
}

Result<Company> company_from_json(std::string_view text) { return util::json::read_text<Company>(text); }

std::string company_to_json(const Company& company) { return util::json::write_text(company); }

// The pointer leads into the caller's list and is good only until that list changes or goes away.
const Person* find_person(const std::vector<Person>& people, std::int64_t id) {
  for (const Person& p : people)
    if (p.staff.id == id) return &p;
  return nullptr;
}

std::optional<std::int64_t> person_of_source(const Company& company, std::int64_t store_id, std::int64_t staff_id) {
  for (const SourceLink& link : company.sources)
    if (link.store_id == store_id && link.staff_id == staff_id) return link.person_id;
  return std::nullopt;
}

bool has_store(const Company& company, std::int64_t id) {
  return std::ranges::any_of(company.stores, [&](const Branch& b) { return b.id == id; });
}

}  // namespace company
