/*
 * Keeps the record of work actually done and derives hours, overtime, cost and the labour-law
 * report from it or from the roster, as the basis asks. `records_of` turns one month into work
 * records, `month_totals` joins three such months for overtime, and the two reports build on
 * these. The commands take the lock and refuse company mode, while the two helpers work on a
 * connection their caller already holds, so a report reads its parts under one lock. Failures that
 * went through `mapped` are passed on as they are.
 */
#include "lib/commands/records.hpp"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "db/dates.hpp"
#include "db/plan.hpp"
#include "db/shift.hpp"
#include "db/staff.hpp"
#include "lib/error_mapper.hpp"
#include "lib/guards.hpp"
#include "util/numeric.hpp"
#include "util/text.hpp"

namespace lib::commands {

namespace {

// Changes the record in place, so that what goes on to the store is either an absence without
// times or a span whose end is after its start.
Result<void> tidy(db::ActualWork& actual) {
  if (!actual.worked) {
    // An absence has no times; whatever the face sent along with it is meaningless.
    actual.start_min.reset();
    actual.end_min.reset();
    actual.break_min.reset();
    return {};
  }
  if (!actual.start_min || !actual.end_min) return util::fail(std::string(worked_times_missing));
  // Equal times are refused too, which keeps the span below above zero; `std::clamp` needs its
  // lower bound to be no greater than the upper one.
  if (*actual.start_min >= *actual.end_min) return util::fail(std::string(worked_end_first));
  if (actual.break_min) {
    const std::int64_t span = util::sat_sub(*actual.end_min, *actual.start_min);
    // A start of 540 and an end of 1020 give a span of 480: a break of 600 becomes 480 and one of
    // -5 becomes 0. A break that was not given stays empty.
    actual.break_min = std::clamp<std::int64_t>(*actual.break_min, 0, span);
  }
  return {};
}

}  // namespace

Result<void> set_actual(Db& db, db::ActualWork actual) {
  if (auto ok = tidy(actual); !ok) return ok;
  // The note is checked for absences as well, since `tidy` clears only the times.
  if (util::holds_control(actual.note, util::Lines::many)) return refuse(note_refused);
  auto lock = db.lock();
  auto& conn = lock.conn();
  if (auto guard = company_guard(conn); !guard) return guard;
  if (auto stored = db::actual::set(conn, actual); !stored) return util::fail(err(stored.error()));
  return {};
}

Result<void> clear_actual(Db& db, std::int64_t staff_id, const std::string& date) {
  auto lock = db.lock();
  auto& conn = lock.conn();
  if (auto guard = company_guard(conn); !guard) return guard;
  if (auto cleared = db::actual::clear(conn, staff_id, date); !cleared) return util::fail(err(cleared.error()));
  return {};
}

Result<std::vector<db::ActualWork>> list_actual(Db& db, std::int32_t year, std::uint32_t month) {
  if (auto guard = month_guard(year, month); !guard) return util::fail(std::move(guard.error()));
  auto lock = db.lock();
  auto& conn = lock.conn();
  if (auto guard = company_guard(conn); !guard) return util::fail(std::move(guard.error()));
  return mapped(db::actual::list(conn, year, month));
}

Result<std::vector<db::cost::WorkRecord>> records_of(db::Connection& conn, std::int32_t year, std::uint32_t month,
                                                     db::cost::Basis basis, std::int64_t night_from,
                                                     std::int64_t night_to, Kept kept) {
  auto input = mapped(db::plan::build(conn, year, month));
  if (!input) return util::fail(std::move(input.error()));
  auto rows = mapped(db::shift::list_assignments(conn, year, month));
  if (!rows) return util::fail(std::move(rows.error()));
  // Stays empty on another basis; `build_records` is told the basis along with it.
  std::vector<db::ActualWork> actual;
  if (basis == db::cost::Basis::actual) {
    auto read = mapped(db::actual::list(conn, year, month));
    if (!read) return util::fail(std::move(read.error()));
    actual = std::move(*read);
  }
  // The planning input holds only the staff active today; someone on leave or retired since
  // still worked the months before and must keep those days.
  auto everyone = mapped(db::staff::list_staff(conn, true));
  if (!everyone) return util::fail(std::move(everyone.error()));
  auto records = db::cost::build_records(*input, *rows, actual, night_from, night_to, basis, *everyone);
  if (kept == Kept::pay_owed) {
    // Dropped after the records are built, because `payable` judges a finished record against the
    // planning input.
    std::erase_if(records, [&](const db::cost::WorkRecord& r) { return !db::cost::payable(*input, r); });
  }
  return records;
}

Result<std::vector<legal::totals::MonthTotal>> month_totals(db::Connection& conn, std::int32_t year,
                                                            std::uint32_t month, db::cost::Basis basis,
                                                            const db::legal::LegalSettings& settings) {
  const db::YearMonth here{year, month};
  // For January 2026 the three months are December 2025 to February 2026. The neighbours are read
  // so that the totals are worked out with the days on both sides of the month's edges at hand.
  const db::YearMonth before = db::prev_month(here);
  const db::YearMonth after = db::next_month(here);
  std::vector<legal::totals::DayWork> works;
  for (const db::YearMonth& ym : {before, here, after}) {
    // Only the payable days make overtime that is paid: those only planned for someone no
    // longer active would otherwise add a premium on days he is not paid for.
    auto records =
        records_of(conn, ym.year, ym.month, basis, settings.night_from_min, settings.night_to_min, Kept::pay_owed);
    if (!records) return util::fail(std::move(records.error()));
    auto day_works = legal::totals::to_day_works(*records, settings);
    works.insert(works.end(), std::make_move_iterator(day_works.begin()), std::make_move_iterator(day_works.end()));
  }
  const auto range = legal::totals::Range::of_months(before.year, before.month, after.year, after.month);
  auto lines = legal::totals::months(works, settings, range.from, range.to);
  // Lines of the neighbouring months are dropped only now, after their days have served the
  // calculation.
  std::erase_if(lines, [&](const legal::totals::MonthTotal& line) { return line.year != year || line.month != month; });
  return lines;
}

Result<WorkReport> work_report(Db& db, std::int32_t year, std::uint32_t month, const std::string& basis) {
  if (auto guard = month_guard(year, month); !guard) return util::fail(std::move(guard.error()));
  auto lock = db.lock();
  auto& conn = lock.conn();
  if (auto guard = company_guard(conn); !guard) return util::fail(std::move(guard.error()));

  const db::cost::Basis on = db::cost::basis_of(basis);
  auto input = mapped(db::plan::build(conn, year, month));
  if (!input) return util::fail(std::move(input.error()));
  auto rows = mapped(db::shift::list_assignments(conn, year, month));
  if (!rows) return util::fail(std::move(rows.error()));
  auto actual = mapped(db::actual::list(conn, year, month));
  if (!actual) return util::fail(std::move(actual.error()));
  auto settings = mapped(db::legal::get(conn));
  if (!settings) return util::fail(std::move(settings.error()));
  auto rates = mapped(db::cost::get_rates(conn));
  if (!rates) return util::fail(std::move(rates.error()));
  auto everyone = mapped(db::staff::list_staff(conn, true));
  if (!everyone) return util::fail(std::move(everyone.error()));

  WorkReport report;
  // Built without the `payable` filter, so the list can hold days that are not paid, while the
  // overtime below is worked out from payable days alone.
  report.records = db::cost::build_records(*input, *rows, *actual, settings->night_from_min, settings->night_to_min,
                                           on, *everyone);
  auto totals = month_totals(conn, year, month, on, *settings);
  if (!totals) return util::fail(std::move(totals.error()));
  const auto overtime = legal::totals::month_overtime(*totals, *settings);
  // Needs `report.records` filled and the overtime worked out first. It takes the basis as the
  // received text, where the steps above use the value read from it.
  report.cost = db::cost::summarize(*input, report.records, *rates, basis, overtime, *everyone);
  return report;
}

Result<legal::check::LegalReport> legal_report(Db& db, std::int32_t year, std::uint32_t month,
                                               const std::string& basis) {
  if (auto guard = month_guard(year, month); !guard) return util::fail(std::move(guard.error()));
  auto lock = db.lock();
  auto& conn = lock.conn();
  if (auto guard = company_guard(conn); !guard) return util::fail(std::move(guard.error()));

  auto settings = mapped(db::legal::get(conn));
  if (!settings) return util::fail(std::move(settings.error()));
  auto staff = mapped(db::staff::list_staff(conn, true));
  if (!staff) return util::fail(std::move(staff.error()));
  const db::cost::Basis on = db::cost::basis_of(basis);

  // Handed to `assemble`, which asks it for records month by month. It captures `conn`, `settings`
  // and `on` by reference, so it must not be kept beyond this function.
  const legal::check::RecordsOf read = [&](db::YearMonth ym) {
    // The labour-law report is about the hours themselves, so it keeps every day of everyone.
    return records_of(conn, ym.year, ym.month, on, settings->night_from_min, settings->night_to_min, Kept::all);
  };
  // `staff` is moved away here; `read` does not depend on it, since `records_of` lists the staff
  // anew.
  auto input = legal::check::assemble(year, month, *settings, std::move(*staff), read);
  if (!input) return util::fail(std::move(input.error()));
  return legal::check::run(*input, *settings);
}

// Only reads, yet is refused in company mode like `list_actual` and the two reports.
Result<util::json::Json> get_wage_rates(Db& db) {
  auto lock = db.lock();
  auto& conn = lock.conn();
  if (auto guard = company_guard(conn); !guard) return util::fail(std::move(guard.error()));
  auto rates = db::cost::get_rates(conn);
  if (!rates) return util::fail(err(rates.error()));
  return db::cost::rates_json(*rates);
}

}  // namespace lib::commands
