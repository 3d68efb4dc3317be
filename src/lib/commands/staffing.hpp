#pragma once

// The month's staffing as the roster screen shows it: a report for every day, and the two
// counts of one day that the cell popover shows.

#include <cstdint>
#include <string>
#include <vector>

#include "db/staffing.hpp"
#include "lib/state.hpp"
#include "util/result.hpp"

namespace lib::commands {

// One report per day of the month, closed days included, from the month's stored roster.
// Only reads, so it answers in company mode too.
[[nodiscard]] Result<std::vector<db::staffing::DayStaffing>> staffing_detail(Db& db, std::int32_t year,
                                                                             std::uint32_t month);

// [people working on `date`, people needed on it]. A date that is not a day of the month gives
// [0, 0] rather than an error: the popover may ask while the month is changing.
[[nodiscard]] Result<std::vector<std::uint64_t>> day_summary(Db& db, std::int32_t year, std::uint32_t month,
                                                             const std::string& date);

}  // namespace lib::commands
