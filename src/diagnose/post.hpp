#pragma once

// The look at a month's roster once it exists, made or edited: the hard rules it breaks
// (clashing duties, duties on closed or unavailable days, outside a person's hours) and what
// the manager should look at (empty seats, broken wishes, long runs, days and hours far from
// what people asked for, thin coverage, unfair weekends). It reads only the planning input and
// the roster it is given, so the make and carry commands can run it on a roster they have not
// stored yet.

#include <vector>

#include "db/plan.hpp"
#include "db/shift.hpp"
#include "db/staffing.hpp"
#include "diagnose/finding.hpp"

namespace diagnose::post {

// The seating of people on a day's pattern seats is the staffing report's own, so that the
// diagnosis and the report never count a day differently.
using db::staffing::assign_roles;
using db::staffing::try_place;

// The roster's findings, in the order they are found: clashing pairs of duties, short time
// bands, duties on closed days, empty pattern seats, then person by person (unavailable days,
// hours and time wishes, rest wishes, the longest run, fixed weekdays, days, no duty at all,
// overlap with the day before, hours), then coverage groups and the weekend balance. Rest
// entries take part in nothing. Never fails; an empty list means nothing to report.
[[nodiscard]] std::vector<Finding> diagnose(const db::plan::PlanInput& plan,
                                            const std::vector<db::Assignment>& assignments);

}  // namespace diagnose::post
