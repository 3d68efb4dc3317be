#pragma once

// Month problems written by hand for the tests of the searches, the staffing report and the
// diagnoses: a month of open "normal" days and staff members free on every one of them, to
// which each test adds the patterns, needs and wishes it is about.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/dates.hpp"
#include "db/plan.hpp"

namespace test_support {

// Every day of the month open and "normal", weekdays from the calendar; nothing else.
inline db::plan::PlanInput open_month(std::int32_t year, std::uint32_t month) {
  db::plan::PlanInput plan;
  plan.year = year;
  plan.month = month;
  for (std::uint32_t n = 1; n <= db::days_in_month(year, month); ++n) {
    plan.days.push_back(db::plan::PlanDay{
        .index = n - 1,
        .date = db::date_str(year, month, n),
        .weekday = static_cast<std::uint32_t>(db::weekday(db::days_from_civil({year, month, n}))),
        .open = true,
        .kind = "normal",
        .note = ""});
  }
  return plan;
}

// A staff member free every day of the month, with those roles.
inline db::plan::PlanStaff& add_free_staff(db::plan::PlanInput& plan, std::int64_t id,
                                           std::vector<std::int64_t> roles = {1}) {
  db::plan::PlanStaff member;
  member.staff.id = id;
  member.staff.name = "人" + std::to_string(id);
  member.staff.role_ids = std::move(roles);
  member.available_days.assign(plan.days.size(), true);
  member.fixed_days.assign(plan.days.size(), false);
  member.prefer_rest_days.assign(plan.days.size(), false);
  member.time_wishes.assign(plan.days.size(), std::nullopt);
  plan.staff.push_back(std::move(member));
  return plan.staff.back();
}

}  // namespace test_support
