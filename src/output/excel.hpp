#pragma once

// The month's roster as a spreadsheet: one sheet with a title, a header row of days, one row
// per staff member with the full name or times of each day's duty and his month's totals, and
// the people at work and needed per day. It reads the same inputs as the SVG page and counts
// the totals the same way, so the two never disagree on a figure.

#include <span>
#include <string>
#include <string_view>

#include "db/plan.hpp"
#include "db/shift.hpp"
#include "util/result.hpp"

namespace output::excel {

// The bytes of one XLSX file holding the roster of `plan`'s month drawn from `assignments`;
// `store_name` goes into the title when it is not empty. A cell or width the writer refuses
// ends the call with the writer's own description of the problem; a workbook that cannot be
// saved ends it with the Japanese sentence for the user. Nothing partial is ever returned, and
// the temporary file the writer needs is gone when the call returns, whatever happened.
[[nodiscard]] Result<std::string> build_with(const db::plan::PlanInput& plan,
                                             std::span<const db::Assignment> assignments, std::string_view store_name);

}  // namespace output::excel
