/*
 * Works out a month's staffing figures from its plan and stored roster. `staffing_detail` and
 * `day_summary` start alike: check the month, take the lock, and let `read_month` load the plan
 * and the rows together. From these the first makes a report for each day, while the second turns
 * the date into an index and picks two counts with it. Nothing is written.
 */
#include "lib/commands/staffing.hpp"

#include <algorithm>

#include "db/plan.hpp"
#include "db/shift.hpp"
#include "lib/error_mapper.hpp"
#include "lib/guards.hpp"

namespace lib::commands {

namespace {

struct Month {
  db::plan::PlanInput plan;
  std::vector<db::Assignment> rows;
};

// The month's input and its roster, read under the lock the caller holds.
Result<Month> read_month(db::Connection& conn, std::int32_t year, std::uint32_t month) {
  // Errors are mapped here, so the callers pass them on as they are and must not map them again.
  auto plan = db::plan::build(conn, year, month);
  if (!plan) return util::fail(err(plan.error()));
  auto rows = db::shift::list_assignments(conn, year, month);
  if (!rows) return util::fail(err(rows.error()));
  return Month{std::move(*plan), std::move(*rows)};
}

}  // namespace

Result<std::vector<db::staffing::DayStaffing>> staffing_detail(Db& db, std::int32_t year, std::uint32_t month) {
  if (auto ok = month_guard(year, month); !ok) return util::fail(std::move(ok.error()));
  auto lock = db.lock();
  auto read = read_month(lock.conn(), year, month);
  if (!read) return util::fail(std::move(read.error()));
  std::vector<db::staffing::DayStaffing> reports;
  reports.reserve(read->plan.days.size());
  for (std::size_t d = 0; d < read->plan.days.size(); ++d) {
    reports.push_back(db::staffing::day_report(read->plan, read->rows, d));
  }
  return reports;
}

Result<std::vector<std::uint64_t>> day_summary(Db& db, std::int32_t year, std::uint32_t month,
                                               const std::string& date) {
  if (auto ok = month_guard(year, month); !ok) return util::fail(std::move(ok.error()));
  auto lock = db.lock();
  auto read = read_month(lock.conn(), year, month);
  if (!read) return util::fail(std::move(read.error()));
  const auto& days = read->plan.days;
  const auto day = std::ranges::find_if(days, [&](const db::plan::PlanDay& d) { return d.date == date; });
  // Has to return before the index is used: the end position would point one past the last day's
  // count.
  if (day == days.end()) return std::vector<std::uint64_t>{0, 0};
  const auto index = static_cast<std::size_t>(day - days.begin());
  // The same count as the grid's row under the cell: people on leave or retired count in neither.
  const std::int64_t working = db::staffing::at_work_by_day(read->plan, read->rows)[index];
  const std::int64_t needed = read->plan.need_for_day(index);
  // A negative need is raised to 0 before the cast, since -1 as an unsigned 64-bit number would
  // read 18446744073709551615. Two people at work on a day that needs three give [2, 3].
  return std::vector<std::uint64_t>{static_cast<std::uint64_t>(working),
                                    static_cast<std::uint64_t>(std::max(needed, std::int64_t{0}))};
}

}  // namespace lib::commands
