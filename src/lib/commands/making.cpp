/*
 * Turns a month's planning input into a written roster. Both making commands check the month, take
 * the lock, refuse company mode, build the plan, diagnose it, run the search, replace the month
 * and diagnose the result; the carry-over also drafts last month's duties and gives them to the
 * search to keep. The plan built at the start is used to the end, because placements name days by
 * their index in it. The preview shares the draft step but neither searches nor writes.
 */
#include "lib/commands/making.hpp"

#include <algorithm>
#include <cstddef>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "db/carry.hpp"
#include "db/constraints.hpp"
#include "db/dates.hpp"
#include "db/plan.hpp"
#include "db/shift.hpp"
#include "diagnose/post.hpp"
#include "diagnose/pre.hpp"
#include "engine/engine.hpp"
#include "engine/heuristic.hpp"
#include "lib/error_mapper.hpp"
#include "lib/guards.hpp"

namespace lib::commands {

namespace {

constexpr std::string_view no_staff = "まず、スタッフを追加してください";
constexpr std::string_view nothing_carried =
    "先月をもとにしても、今月に入れられる勤務がありませんでした。今月のシフトはそのままです";
constexpr std::string_view make_label = "シフトを作る";
constexpr std::string_view carry_label = "先月をもとに作る";
// One seed for every run, so that making the same month twice gives the same roster.
constexpr std::uint64_t make_seed = 20260901;

// `placement.day` is an index into `plan.days`, so the placement must come from a search on this
// same plan. The minute fields stay empty: the row names its pattern and carries no hours of its
// own.
db::Assignment duty(const db::plan::PlanInput& plan, const db::Placement& placement) {
  return db::Assignment{.staff_id = placement.staff_id,
                        .date = plan.days[placement.day].date,
                        .kind = "pattern",
                        .pattern_id = placement.pattern_id,
                        .from_min = std::nullopt,
                        .to_min = std::nullopt,
                        .break_min = std::nullopt,
                        .over_must_rest = false};
}

// The search's duties, then an explicit rest on every open day a staff member has no duty:
// a written rest tells the staff room that the day off is decided, not forgotten. Closed days
// stay empty.
std::vector<db::Assignment> month_rows(const db::plan::PlanInput& plan, std::span<const db::Placement> placements) {
  std::vector<db::Assignment> rows;
  // The views point at the date texts inside `plan`, so the set must not outlive it.
  std::set<std::pair<std::int64_t, std::string_view>> taken;
  for (const db::Placement& p : placements) {
    rows.push_back(duty(plan, p));
    taken.emplace(p.staff_id, plan.days[p.day].date);
  }
  // With 30 open days and 20 of them taken by duties, a member gets 10 rest rows; a member without
  // placements gets a rest on each open day.
  for (const auto& member : plan.staff) {
    for (const auto& day : plan.days) {
      if (!day.open || taken.contains({member.staff.id, day.date})) continue;
      rows.push_back(db::Assignment{.staff_id = member.staff.id,
                                    .date = day.date,
                                    .kind = "rest",
                                    .pattern_id = std::nullopt,
                                    .from_min = std::nullopt,
                                    .to_min = std::nullopt,
                                    .break_min = std::nullopt,
                                    .over_must_rest = false});
      taken.emplace(member.staff.id, day.date);
    }
  }
  return rows;
}

// The month problem of a writing command, with the store refused when nobody could be placed.
Result<db::plan::PlanInput> staffed_plan(db::Connection& conn, std::int32_t year, std::uint32_t month) {
  auto plan = db::plan::build(conn, year, month);
  if (!plan) return util::fail(err(plan.error()));
  // Checked before the search, so a store without staff keeps its month instead of having it
  // replaced by an empty one.
  if (plan->staff.empty()) return util::fail(std::string(no_staff));
  return plan;
}

engine::Solution search(const db::plan::PlanInput& plan, std::span<const db::Placement> kept, std::uint64_t seed) {
  const engine::Limits limits = engine::Limits::for_problem(plan);
  return engine::heuristic::Heuristic{}.solve_keeping(plan, kept, limits.budget_ms, limits.stall_limit, seed);
}

// Replaces the month with the search's duties and the rests beside them, keeping the old
// month as a backup under `label`; answers the rows as written.
Result<std::vector<db::Assignment>> write_month(db::Connection& conn, std::int32_t year, std::uint32_t month,
                                                const db::plan::PlanInput& plan, const engine::Solution& solution,
                                                std::string_view label) {
  std::vector<db::Assignment> rows = month_rows(plan, solution.placements);
  if (auto written = db::shift::replace_month(conn, year, month, rows, label); !written) {
    return util::fail(err(written.error()));
  }
  return rows;
}

MakeShiftResult reply(const db::plan::PlanInput& plan, std::vector<diagnose::Finding> before,
                      std::vector<diagnose::Finding> after, const engine::Solution& solution) {
  // `filled` counts placements alone, so the rests added by `month_rows` do not raise it: 50
  // placements against a need of 60 give 50 of 60, however many rests were written.
  return MakeShiftResult{.before = std::move(before),
                         .after = std::move(after),
                         .filled = static_cast<std::int64_t>(solution.placements.size()),
                         .total = plan.total_need(),
                         .elapsed_ms = solution.elapsed_ms};
}

}  // namespace

Result<MakeShiftResult> make_shift(Db& db, std::int32_t year, std::uint32_t month) {
  if (auto ok = month_guard(year, month); !ok) return util::fail(std::move(ok.error()));
  // Held through the search: nothing may change the month between reading and writing it.
  auto lock = db.lock();
  if (auto guard = company_guard(lock.conn()); !guard) return util::fail(std::move(guard.error()));
  auto plan = staffed_plan(lock.conn(), year, month);
  if (!plan) return util::fail(std::move(plan.error()));

  auto before = diagnose::pre::diagnose(*plan);
  // The empty list means that no duty is held over from an earlier roster.
  const engine::Solution solution = search(*plan, {}, make_seed);
  auto rows = write_month(lock.conn(), year, month, *plan, solution, make_label);
  if (!rows) return util::fail(std::move(rows.error()));
  return reply(*plan, std::move(before), diagnose::post::diagnose(*plan, *rows), solution);
}

Result<MakeShiftResult> carry_last_month(Db& db, std::int32_t year, std::uint32_t month) {
  if (auto ok = month_guard(year, month); !ok) return util::fail(std::move(ok.error()));
  auto lock = db.lock();
  if (auto guard = company_guard(lock.conn()); !guard) return util::fail(std::move(guard.error()));

  // For January this is December of the year before, which is why the year travels along with the
  // month.
  const db::YearMonth from = db::prev_month({year, month});
  auto last = db::shift::list_assignments(lock.conn(), from.year, from.month);
  if (!last) return util::fail(err(last.error()));
  // An empty list and a month of nothing but rests both give false, so both are refused with the
  // sentence below. This comes before the plan is built, so a missing last month is reported ahead
  // of missing staff.
  const bool any_duty = std::any_of(last->begin(), last->end(), [](const db::Assignment& a) { return a.kind != "rest"; });
  if (!any_duty) return util::fail(fmt::format("{}月のシフトがまだありません", from.month));

  auto plan = staffed_plan(lock.conn(), year, month);
  if (!plan) return util::fail(std::move(plan.error()));

  auto before = diagnose::pre::diagnose(*plan);

  // The drafted duties become duties to keep where the rules allow; those of staff no longer
  // active, or of staff without a role to cover, are left to the search to replace.
  std::vector<db::Placement> kept;
  for (const db::Assignment& row : db::carry::draft(year, month, from.year, from.month, *last)) {
    const auto day = std::find_if(plan->days.begin(), plan->days.end(),
                                  [&](const db::plan::PlanDay& d) { return d.date == row.date; });
    const db::plan::PlanStaff* member = plan->find_staff(row.staff_id);
    // Left out are a date that is not among the plan's days, a duty without a pattern, and a
    // member the plan does not list. The role test also protects `front()` below, which must not
    // be called on an empty list.
    if (day == plan->days.end() || !row.pattern_id || member == nullptr || member->staff.role_ids.empty()) continue;
    // The drafted row gives no role here, so the member's first listed role is taken for the kept
    // duty.
    kept.push_back(db::Placement{.staff_id = row.staff_id,
                                 .day = day->index,
                                 .pattern_id = *row.pattern_id,
                                 .role_id = member->staff.role_ids.front()});
  }

  // Year and month side by side: September 2026 gives 2026 * 100 + 9 = 202609, so a repeated
  // carry-over into one month starts the search from the same number.
  const auto seed = static_cast<std::uint64_t>(year) * 100 + month;
  const engine::Solution solution = search(*plan, kept, seed);
  // Must stand before `write_month`, because without placements that would replace the month by
  // rests alone.
  if (solution.placements.empty()) return util::fail(std::string(nothing_carried));

  if (auto rows = write_month(lock.conn(), year, month, *plan, solution, carry_label); !rows) {
    return util::fail(std::move(rows.error()));
  }
  // Read back so that the diagnosis after the search judges the rows as the store holds them.
  auto stored = db::shift::list_assignments(lock.conn(), year, month);
  if (!stored) return util::fail(err(stored.error()));
  return reply(*plan, std::move(before), diagnose::post::diagnose(*plan, *stored), solution);
}

Result<CarryPreview> carry_preview(Db& db, std::int32_t year, std::uint32_t month) {
  if (auto ok = month_guard(year, month); !ok) return util::fail(std::move(ok.error()));
  auto lock = db.lock();
  const db::YearMonth from = db::prev_month({year, month});
  auto last = db::shift::list_assignments(lock.conn(), from.year, from.month);
  if (!last) return util::fail(err(last.error()));
  // `last_count` leaves out rests, while `draft_count` is the whole draft before the checks
  // `carry_last_month` makes on pattern, staff and role, so fewer duties than that may be kept.
  return CarryPreview{
      .from_year = from.year,
      .from_month = from.month,
      .last_count = std::count_if(last->begin(), last->end(), [](const db::Assignment& a) { return a.kind != "rest"; }),
      .draft_count = static_cast<std::int64_t>(db::carry::draft(year, month, from.year, from.month, *last).size())};
}

}  // namespace lib::commands
