#include "lib/commands/replacement.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include "db/constraints.hpp"
#include "lib/error_mapper.hpp"
#include "lib/guards.hpp"

namespace lib::commands {

namespace {

constexpr std::string_view no_such_day = "その日が見つかりません";

// The weights add up, so several smaller drawbacks can outweigh a larger one. Lacking the role and
// the hours gives 50 + 40 = 90, still ahead of somebody merely unavailable at 100; being at work
// already makes it 110 and puts him behind.
std::int64_t penalty(const Candidate& c) {
  std::int64_t sum = 0;
  if (!c.available) sum += 100;
  if (!c.can_role) sum += 50;
  if (!c.time_ok) sum += 40;
  if (c.now == "working") sum += 20;
  if (c.wish) sum += 10;
  // Reaching the limit costs nothing, only passing it: with a limit of 5, a run of 5 adds 0 and a
  // run of 6 adds 5.
  if (c.run_if_placed > c.max_consecutive) sum += 5;
  return sum;
}

}  // namespace

Result<std::vector<Candidate>> rank_replacements(const db::plan::PlanInput& plan, std::span<const db::Assignment> rows,
                                                 std::span<const db::DayWish> wishes, const std::string& date,
                                                 std::int64_t pattern_id, const std::vector<std::int64_t>& role_ids) {
  const auto found =
      std::find_if(plan.days.begin(), plan.days.end(), [&](const db::plan::PlanDay& day) { return day.date == date; });
  if (found == plan.days.end()) return util::fail(std::string(no_such_day));
  // The day's position in `plan.days`, which the per-day lookups below take instead of the date.
  const auto d = static_cast<std::size_t>(found - plan.days.begin());
  const std::size_t days = plan.days.size();
  const db::conditions::Pattern* pattern = plan.find_pattern(pattern_id);

  std::vector<Candidate> out;
  out.reserve(plan.staff.size());
  for (const db::plan::PlanStaff& member : plan.staff) {
    const db::Staff& staff = member.staff;
    Candidate c;
    c.staff_id = staff.id;

    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const db::Assignment& a) { return a.staff_id == staff.id && a.date == date; });
    if (row == rows.end()) {
      c.now = "none";
    } else {
      c.now = row->kind == "rest" ? "rest" : row->kind == "pattern" || row->kind == "custom" ? "working" : "none";
      c.now_pattern_id = row->pattern_id;
    }

    c.time_ok = true;
    if (pattern != nullptr) {
      const std::int64_t start = pattern->start_min;
      const std::int64_t end = pattern->end_min;
      const auto wish = member.time_wish(d);
      // All three tests must pass. The wished span includes its ends: with a wish of 540 to 1020,
      // a duty of 540 to 1020 fits and one starting at 530 does not. Without a time wish the
      // middle test passes.
      c.time_ok = db::constraints::time_ok_with_override(plan, staff, d, start, end, false) &&
                  (!wish || (start >= wish->first && end <= wish->second)) &&
                  plan.boundary_time_ok(staff.id, d, start, end);
    }

    // A day without an entry stays false, just as a rest day does.
    std::vector<bool> working(days, false);
    for (std::size_t day = 0; day < days; ++day) {
      working[day] = std::any_of(rows.begin(), rows.end(), [&](const db::Assignment& a) {
        return a.staff_id == staff.id && a.date == plan.days[day].date && a.kind != "rest";
      });
    }
    c.run_if_placed = db::plan::run_through(d, days, plan.boundary_runs(staff.id),
                                            [&](std::size_t day) { return static_cast<bool>(working[day]); });

    c.available = db::plan::on_day(member.available_days, d);
    // An empty role list asks for nothing and passes everybody; otherwise one matching role is
    // enough.
    c.can_role = role_ids.empty() ||
                 std::any_of(role_ids.begin(), role_ids.end(), [&](std::int64_t role) { return staff.has_role(role); });
    const auto wish = std::find_if(wishes.begin(), wishes.end(),
                                   [&](const db::DayWish& w) { return w.staff_id == staff.id && w.date == date; });
    if (wish != wishes.end()) c.wish = wish->kind;
    c.max_consecutive = staff.max_consecutive.value_or(db::default_max_consecutive);
    out.push_back(std::move(c));
  }

  std::stable_sort(out.begin(), out.end(),
                   [](const Candidate& a, const Candidate& b) { return penalty(a) < penalty(b); });
  return out;
}

Result<std::vector<Candidate>> replacement_candidates(Db& db, std::int32_t year, std::uint32_t month,
                                                      const std::string& date, std::int64_t pattern_id,
                                                      const std::vector<std::int64_t>& role_ids) {
  if (auto ok = month_guard(year, month); !ok) return util::fail(std::move(ok.error()));
  // Held until the return, so the three reads below describe the same state of the store.
  auto lock = db.lock();
  auto plan = db::plan::build(lock.conn(), year, month);
  if (!plan) return util::fail(err(plan.error()));
  auto rows = db::shift::list_assignments(lock.conn(), year, month);
  if (!rows) return util::fail(err(rows.error()));
  auto wishes = db::wishes::list_wishes(lock.conn(), year, month);
  if (!wishes) return util::fail(err(wishes.error()));
  return rank_replacements(*plan, *rows, *wishes, date, pattern_id, role_ids);
}

}  // namespace lib::commands
