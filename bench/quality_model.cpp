/*
 * Builds a linear program from a month's slots, writes it as text for the solver and turns the
 * solver's values back into placements. The constructor prepares the tables: slots grouped by
 * duty, one yes/no variable per candidate of a duty, and the pairs that exclude each other. The
 * methods that build programs read those tables and add rows and costs, which lp_text() then
 * prints. Variables are known to the solver by name alone, built from a prefix and indexes, so
 * rows, pins and the reading back must form the same name from the same index. Beside this,
 * terms() prices a filled state directly in whole numbers; it and add_score() must follow the same
 * pricing rules, since the bench holds both against the search's score.
 */
#include "quality_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace quality {

namespace {

using db::plan::PlanInput;

// The score's weights, as the search's score uses them.
constexpr double kEmptySlot = 10000;
// Charged per missing person and day. terms() repeats this and most of the other weights as plain
// numbers, so a changed weight has to be changed there as well.
constexpr double kCoverageShort = 3000;
// With e days over the limit the cost is 300 · e · (e + 1): 600 for one day over, 1800 for two,
// 3600 for three.
constexpr std::int64_t kRunExcess = 300;
constexpr double kFixedMissed = 120;
constexpr double kRestBroken = 60;
constexpr double kKeptNotWorked = 45;
constexpr double kKeptOtherPattern = 30;
constexpr double kNoTwoDaysOff = 40;
constexpr double kDesiredDay = 25;
// Used by spread() alone. Fairness squares deviations from a mean, which linear rows cannot say,
// so the program has no such term.
constexpr double kFairness = 12.0;
// The limit for staff without one of their own; the program and terms() both fall back to it.
constexpr std::int64_t kDefaultMaxConsecutive = 6;
// Minutes per unit of the desired-hours term: 2 per hour off is 1 per 30 minutes.
constexpr double kMinutesPerPoint = 30;

// Twelve significant digits without trailing zeros, so the whole-number weights come out as plain
// integers: 10000 is written "10000".
std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.12g", value);
  return text;
}

// Built by appending: g++ 12 warns falsely about `const char* + std::string` here.
std::string name(const char* prefix, std::size_t a) {
  std::string out(prefix);
  out += std::to_string(a);
  return out;
}
// The underscore keeps index pairs apart: (1, 12) gives w1_12 and (11, 2) gives w11_2, where plain
// joining would make both w112 and merge two variables into one.
std::string name(const char* prefix, std::size_t a, std::size_t b) {
  std::string out = name(prefix, a);
  out += '_';
  out += std::to_string(b);
  return out;
}

// Terms on one line each few, so that no reader meets an endless line. A variable named twice
// (a day that is both a rest wish and a fixed day) is summed into one term: the format allows
// each variable once per row.
void write_terms(std::string& out, const std::vector<Term>& given) {
  std::vector<Term> terms;
  // The keys are views into the strings of `given`, which outlives the map. Views into `terms`
  // would dangle when that vector grows.
  std::map<std::string_view, std::size_t> seen;
  for (const Term& term : given) {
    // emplace leaves an existing entry alone, so `at` points to the variable's first place in
    // `terms`. A rest wish (+60) and a fixed day (−120) on the same w thus become one term of −60.
    const auto [at, fresh] = seen.emplace(term.var, terms.size());
    if (fresh) terms.push_back(term);
    else terms[at->second].coef += term.coef;
  }
  std::size_t on_line = 0;
  for (const Term& term : terms) {
    if (term.coef == 0) continue;
    out += term.coef < 0 ? " - " : " + ";
    // A coefficient of 1 is implied by the format, so only the sign and the name are written.
    if (std::abs(term.coef) != 1) out += number(std::abs(term.coef)) + " ";
    out += term.var;
    if (++on_line % 8 == 0) out += "\n ";
  }
}

// Sums 12 · deviation² over the values, each part truncated before it is added. For {1, 2, 2} the
// mean is 5/3 and the parts are 5.33, 1.33 and 1.33, which give 5 + 1 + 1 = 7; truncating the
// total instead would give 8. No values cost nothing.
std::int64_t spread(const std::vector<std::int64_t>& values) {
  if (values.empty()) return 0;
  std::int64_t sum = 0;
  for (const std::int64_t v : values) sum += v;
  const double mean = static_cast<double>(sum) / static_cast<double>(values.size());
  std::int64_t total = 0;
  for (const std::int64_t v : values) {
    const double deviation = static_cast<double>(v) - mean;
    total += static_cast<std::int64_t>(std::trunc(deviation * (deviation * kFairness)));
  }
  return total;
}

}  // namespace

// Writes the LP text format, whose sections must come in this order. A variable without an entry
// under Bounds or Binaries ranges from 0 upwards without limit, and the shortage and excess
// variables of add_score() rely on that lower bound of 0.
std::string lp_text(const Program& program) {
  std::string out = "Minimize\n obj:";
  write_terms(out, program.objective);
  out += "\nSubject To\n";
  for (const Row& row : program.rows) {
    out += " " + row.name + ":";
    write_terms(out, row.terms);
    out += " " + row.sense + " " + number(row.rhs) + "\n";
  }
  out += "Bounds\n";
  for (const auto& [var, bound] : program.upper) out += " " + var + " <= " + number(bound) + "\n";
  for (const std::string& var : program.fixed_to_one) out += " " + var + " = 1\n";
  if (!program.integers.empty()) {
    out += "Generals\n";
    for (const std::string& var : program.integers) out += " " + var + "\n";
  }
  if (!program.binaries.empty()) {
    out += "Binaries\n";
    for (const std::string& var : program.binaries) out += " " + var + "\n";
  }
  out += "End\n";
  return out;
}

// Slots with the same day, role and pattern are interchangeable, so they share one group with a
// capacity. Three such slots with five candidates need five variables instead of fifteen, and the
// solver does not have to tell apart rosters that merely swap slots. The candidates are read from
// the first slot of a group, so slots of one duty must have the same candidates.
Model::Model(const db::constraints::Constraints& rules, const engine::heuristic::Work& work)
    : rules_(rules), work_(work) {
  const PlanInput& plan = rules.plan();
  const std::size_t days = plan.days.size();
  const std::size_t staff = plan.staff.size();

  std::map<std::tuple<std::uint32_t, std::int64_t, std::int64_t>, std::size_t> by_duty;
  for (std::size_t t = 0; t < work.slots.size(); ++t) {
    const auto& slot = work.slots[t];
    const auto key = std::tuple{slot.day, slot.role_id, slot.pattern_id};
    auto found = by_duty.find(key);
    if (found == by_duty.end()) {
      // The size before the push below is the index the new group will get; the variables rely on
      // the same order with vars_.size().
      found = by_duty.emplace(key, groups_.size()).first;
      groups_.push_back(Group{.day = slot.day, .role_id = slot.role_id, .pattern_id = slot.pattern_id,
                              .capacity = 0, .vars = {}});
      for (const std::size_t s : work.candidates[t]) {
        groups_.back().vars.push_back(vars_.size());
        vars_.push_back(Var{.staff = s, .group = groups_.size() - 1});
      }
    }
    // Runs for the first slot of a group too, which is why a new group starts at capacity 0.
    ++groups_[found->second].capacity;
  }

  // cells_[s][day] lists the variables that would put staff member s to work on that day, across
  // roles and patterns.
  cells_.assign(staff, std::vector<std::vector<std::size_t>>(days));
  for (std::size_t v = 0; v < vars_.size(); ++v) cells_[vars_[v].staff][groups_[vars_[v].group].day].push_back(v);

  // Every two placements within two days of each other, in different cells (a cell is one staff
  // member's day: within it the one-a-day row already excludes all pairs).
  std::vector<db::Assignment> entries;
  std::vector<db::Placement> placements;
  for (const Var& var : vars_) {
    const Group& group = groups_[var.group];
    placements.push_back(db::Placement{.staff_id = plan.staff[var.staff].staff.id,
                                       .day = group.day,
                                       .pattern_id = group.pattern_id,
                                       .role_id = group.role_id});
    // Entry v describes variable v; the pair loop below indexes both by the same number.
    entries.push_back(db::constraints::assignment(plan, placements.back()));
  }
  // A pair is stored once, under the variable with the earlier day or, on the same day, the lower
  // staff index. Whoever reads the list must not expect to find a under b as well.
  conflicts_.assign(vars_.size(), {});
  for (std::size_t a = 0; a < vars_.size(); ++a) {
    const std::size_t day = groups_[vars_[a].group].day;
    const std::size_t staff_a = vars_[a].staff;
    for (std::size_t other_day = day; other_day <= day + 2 && other_day < days; ++other_day) {
      // On the same day, starting after staff_a skips his own cell and meets each pair once. On
      // the later days the loop starts at 0, because his own placements there can conflict too.
      for (std::size_t s = other_day == day ? staff_a + 1 : 0; s < staff; ++s) {
        for (const std::size_t b : cells_[s][other_day]) {
          // The rule is asked in both directions because a pair is excluded if either order is
          // refused. Disagreements are counted so that the bench can report them.
          const bool ab = rules.conflict(entries[a], entries[b]).has_value();
          const bool ba = rules.conflict(entries[b], entries[a]).has_value();
          if (ab != ba) ++one_sided_pairs_;
          if (ab || ba) conflicts_[a].push_back(b);
        }
      }
    }
  }
}

// Returns vars_.size() when no variable stands for the placement; callers must test for that
// before using the result as an index.
std::size_t Model::var_of(const db::Placement& placement) const {
  const PlanInput& plan = rules_.plan();
  for (std::size_t v = 0; v < vars_.size(); ++v) {
    const Group& group = groups_[vars_[v].group];
    if (plan.staff[vars_[v].staff].staff.id == placement.staff_id && group.day == placement.day &&
        group.role_id == placement.role_id && group.pattern_id == placement.pattern_id) {
      return v;
    }
  }
  return vars_.size();
}

void Model::add_hard_rows(Program& program) const {
  const std::size_t days = rules_.plan().days.size();
  // The y are the decisions. The w below need no such declaration: each equals a sum of y, so it
  // is whole whenever they are.
  for (std::size_t v = 0; v < vars_.size(); ++v) program.binaries.push_back(name("y", v));

  for (std::size_t g = 0; g < groups_.size(); ++g) {
    const Group& group = groups_[g];
    // With no more candidates than slots the group cannot be overfilled, so the row would say
    // nothing.
    if (static_cast<std::int64_t>(group.vars.size()) <= group.capacity) continue;
    Row row{.name = name("cap", g), .terms = {}, .sense = "<=", .rhs = static_cast<double>(group.capacity)};
    for (const std::size_t v : group.vars) row.terms.push_back({1, name("y", v)});
    program.rows.push_back(std::move(row));
  }

  // w(s, d) is whether he works that day: at most one of his placements of the day.
  for (std::size_t s = 0; s < cells_.size(); ++s) {
    for (std::size_t day = 0; day < days; ++day) {
      // A w exists only where he has a placement variable that day. Later rows test has_cell()
      // before naming one, since an unknown name in the LP text would create a new variable tied
      // to no placement.
      if (!has_cell(s, day)) continue;
      // Reads w − Σ y = 0. Together with the upper bound of 1 on w, this is the
      // one-placement-a-day rule.
      Row row{.name = name("day", s, day), .terms = {{1, name("w", s, day)}}, .sense = "=", .rhs = 0};
      for (const std::size_t v : cells_[s][day]) row.terms.push_back({-1, name("y", v)});
      program.rows.push_back(std::move(row));
      program.upper.emplace_back(name("w", s, day), 1);
    }
  }

  // The placements of one cell that one placement excludes are themselves exclusive, so one
  // row per placement and cell says all its pairs at once.
  for (std::size_t a = 0; a < vars_.size(); ++a) {
    std::map<std::pair<std::size_t, std::size_t>, std::vector<std::size_t>> by_cell;
    for (const std::size_t b : conflicts_[a]) by_cell[{groups_[vars_[b].group].day, vars_[b].staff}].push_back(b);
    std::size_t k = 0;
    for (const auto& [cell, excluded] : by_cell) {
      // For b and c in one cell this gives y(a) + y(b) + y(c) ≤ 1. Separate pair rows would allow
      // all three at one half, a sum of 1.5, so the joint row also gives the solver a tighter
      // bound.
      Row row{.name = name("x", a, k++), .terms = {{1, name("y", a)}}, .sense = "<=", .rhs = 1};
      for (const std::size_t b : excluded) row.terms.push_back({1, name("y", b)});
      program.rows.push_back(std::move(row));
    }
  }
}

// Adds the score's terms other than fairness. Many rows here bound a cost variable from below
// only; its value is right because the variable has a positive cost and the objective is
// minimised, which pulls it down to the bound.
void Model::add_score(Program& program) const {
  const PlanInput& plan = rules_.plan();
  const std::size_t days = plan.days.size();
  double offset = 0;
  const auto w = [](std::size_t s, std::size_t day) { return name("w", s, day); };

  // All slots are charged as empty at first, and each placement takes 10000 back: 10 slots with 8
  // filled come to 100000 − 80000 = 20000.
  offset += kEmptySlot * static_cast<double>(work_.slots.size());
  for (std::size_t v = 0; v < vars_.size(); ++v) program.objective.push_back({-kEmptySlot, name("y", v)});

  for (std::size_t s = 0; s < plan.staff.size(); ++s) {
    const db::plan::PlanStaff& member = plan.staff[s];
    const db::Staff& staff = member.staff;
    std::vector<std::size_t> worked;  // the days he could work
    for (std::size_t day = 0; day < days; ++day) {
      if (has_cell(s, day)) worked.push_back(day);
    }

    if (staff.desired_days) {
      // A wish of 0 days is priced as 1, as in terms().
      const auto target = std::max<std::int64_t>(*staff.desired_days, 1);
      // Reads days worked − ddp + ddm = target. Both cost 25, so at the minimum at most one is
      // above zero and their sum is the distance: 12 days against a target of 10 gives ddp = 2 and
      // a cost of 50.
      Row row{.name = name("dd", s), .terms = {{-1, name("ddp", s)}, {1, name("ddm", s)}}, .sense = "=",
              .rhs = static_cast<double>(target)};
      for (const std::size_t day : worked) row.terms.push_back({1, w(s, day)});
      program.rows.push_back(std::move(row));
      program.objective.push_back({kDesiredDay, name("ddp", s)});
      program.objective.push_back({kDesiredDay, name("ddm", s)});
    }

    // Twice the hours off, truncated, is the whole number of 30-minute steps off: z with
    // 30 z ≥ minutes off − 29 is that number at its least.
    if (staff.desired_hours) {
      Row minutes{.name = name("dh", s), .terms = {{-1, name("dhp", s)}, {1, name("dhm", s)}}, .sense = "=",
                  .rhs = 60.0 * static_cast<double>(*staff.desired_hours)};
      for (const auto& cell : cells_[s]) {
        for (const std::size_t v : cell) {
          const auto* pattern = plan.find_pattern(groups_[vars_[v].group].pattern_id);
          // A pattern that is not found counts as zero minutes, the same as in terms().
          const double length = pattern == nullptr ? 0.0 : static_cast<double>(pattern->work_minutes());
          if (length != 0) minutes.terms.push_back({length, name("y", v)});
        }
      }
      program.rows.push_back(std::move(minutes));
      // At 95 minutes off, 30 z ≥ 66 makes z = 3; at 20 minutes off, 30 z ≥ −9 leaves z = 0. Both
      // match whole-number division by 30.
      program.rows.push_back(Row{.name = name("dhz", s),
                                 .terms = {{kMinutesPerPoint, name("dhz", s)}, {-1, name("dhp", s)}, {-1, name("dhm", s)}},
                                 .sense = ">=",
                                 .rhs = 1 - kMinutesPerPoint});
      // Without whole values z would stop at 66 / 30 = 2.2 in the case of 95 minutes, below the
      // real cost.
      program.integers.push_back(name("dhz", s));
      program.objective.push_back({1, name("dhz", s)});
    }

    // The longest run, with the runs just across the month's edges as days always worked. A
    // window of m + k days all worked costs 300 k (k + 1); the run cost is the dearest such
    // window, so one cost variable at least as large as every window's price when full.
    if (!worked.empty()) {
      const std::int64_t limit = staff.max_consecutive.value_or(kDefaultMaxConsecutive);
      const auto [before, after] = work_.boundary[s];
      const auto n = static_cast<std::int64_t>(days);
      // Days before the month have negative numbers and days after it start at n, so one window
      // can reach over both edges.
      const std::int64_t first = -before;
      const std::int64_t end = n + after;
      std::size_t windows = 0;
      for (std::int64_t length = std::max<std::int64_t>(limit + 1, 1); length <= end - first; ++length) {
        const std::int64_t excess = length - limit;
        const auto price = static_cast<double>(kRunExcess * excess * (excess + 1));
        for (std::int64_t start = first; start + length <= end; ++start) {
          const std::int64_t lo = std::max<std::int64_t>(start, 0);
          const std::int64_t hi = std::min<std::int64_t>(start + length, n);
          // The run cost in terms() likewise starts from a worked day of the month, so the edge
          // days alone cost nothing.
          if (lo >= hi) continue;  // no day of the month: it is no run of his in this month
          bool possible = true;
          // A window with a day he can never work cannot be full, so its row would never demand
          // anything.
          for (std::int64_t day = lo; day < hi && possible; ++day) possible = has_cell(s, static_cast<std::size_t>(day));
          if (!possible) continue;
          // Says run ≥ price · (days worked in the window − its days in this month + 1). For a
          // price of 600 and 7 days, working all 7 demands 600, working 6 demands 0, and fewer
          // demand a negative amount, which has no effect. Edge days are left out of the count
          // because they are worked in any case.
          Row row{.name = name("run", s, windows++), .terms = {{1, name("run", s)}}, .sense = ">=",
                  .rhs = price * static_cast<double>(1 - (hi - lo))};
          for (std::int64_t day = lo; day < hi; ++day) row.terms.push_back({-price, w(s, static_cast<std::size_t>(day))});
          program.rows.push_back(std::move(row));
        }
      }
      if (windows > 0) program.objective.push_back({1, name("run", s)});
    }

    for (std::size_t day = 0; day < days; ++day) {
      if (db::plan::on_day(member.prefer_rest_days, day) && has_cell(s, day)) program.objective.push_back({kRestBroken, w(s, day)});
      if (db::plan::on_day(member.fixed_days, day)) {
        // Charged up front and given back when he works. A fixed day on which he has no placement
        // variable stays charged in every roster.
        offset += kFixedMissed;
        if (has_cell(s, day)) program.objective.push_back({-kFixedMissed, w(s, day)});
      }
    }

    // Two days off in a row: o(j) may be 1 only when days j and j + 1 are both off; q pays when
    // he works at all and no o is 1. Two days he can never work settle it for good.
    bool settled = worked.empty();
    for (std::size_t day = 0; day + 1 < days && !settled; ++day) settled = !has_cell(s, day) && !has_cell(s, day + 1);
    if (!settled) {
      // Neither q nor o needs to be declared whole: once the w are 0 or 1, the rows let o rise to
      // 0 or 1 and hold q at 0 or 1.
      program.objective.push_back({kNoTwoDaysOff, name("q", s)});
      for (std::size_t day = 0; day + 1 < days; ++day) {
        for (const std::size_t off : {day, day + 1}) {
          // A day without placement variables is off anyway, so it puts no limit on o.
          if (!has_cell(s, off)) continue;
          program.rows.push_back(Row{.name = name("o", s, day) + "_" + std::to_string(off - day),
                                     .terms = {{1, name("o", s, day)}, {1, w(s, off)}},
                                     .sense = "<=",
                                     .rhs = 1});
        }
        program.upper.emplace_back(name("o", s, day), 1);
      }
      for (const std::size_t day : worked) {
        // Reads q ≥ w(day) − Σ o. One worked day forces q to 1 unless some pair of days off lets
        // an o be 1; with no worked day q falls to 0.
        Row row{.name = name("q", s, day), .terms = {{1, name("q", s)}, {-1, w(s, day)}}, .sense = ">=", .rhs = 0};
        for (std::size_t j = 0; j + 1 < days; ++j) row.terms.push_back({1, name("o", s, j)});
        program.rows.push_back(std::move(row));
      }
    }

    // A kept duty: 45 unless he works the day; then 30 back unless it is the kept pattern.
    for (std::size_t day = 0; day < days && s < work_.kept.size(); ++day) {
      const auto& keep = work_.kept[s][day];
      if (!keep) continue;
      offset += kKeptNotWorked;
      if (!has_cell(s, day)) continue;
      // The terms for one kept day add up to 45 when he is off, 45 − 15 = 30 when he works another
      // pattern, and 30 − 30 = 0 when he works the kept one.
      program.objective.push_back({kKeptOtherPattern - kKeptNotWorked, w(s, day)});
      for (const std::size_t v : cells_[s][day]) {
        if (groups_[vars_[v].group].pattern_id == *keep) program.objective.push_back({-kKeptOtherPattern, name("y", v)});
      }
    }
  }

  for (std::size_t c = 0; c < plan.coverage.size(); ++c) {
    const db::CoverageGroup& group = plan.coverage[c];
    for (std::size_t day = 0; day < days; ++day) {
      if (!plan.days[day].open) continue;
      const std::int64_t need = group.need_on(plan.days[day].kind);
      if (need < 1) continue;
      // The cov variable makes up what the counted staff leave short: a need of 3 with one person
      // working gives cov = 2 and a cost of 6000. Staff beyond the need earn nothing, as cov
      // cannot go below 0.
      Row row{.name = name("cov", c, day), .terms = {{1, name("cov", c, day)}}, .sense = ">=",
              .rhs = static_cast<double>(need)};
      for (std::size_t s = 0; s < plan.staff.size(); ++s) {
        if (has_cell(s, day) && group.counts(plan.staff[s].staff.role_ids)) row.terms.push_back({1, w(s, day)});
      }
      program.rows.push_back(std::move(row));
      program.objective.push_back({kCoverageShort, name("cov", c, day)});
    }
  }

  // What every roster pays whatever it does rides on a variable pinned to 1, so that the
  // solver's objective and bound are scores as they stand.
  program.objective.push_back({offset, "one"});
  program.fixed_to_one.push_back("one");
}

// For the fill goal each placement counts −1, so the minimum is minus the most slots that can be
// filled and the caller has to turn the sign. The hard rows are the same for both goals.
Program Model::program(Goal goal) const {
  Program program;
  add_hard_rows(program);
  if (goal == Goal::score) {
    add_score(program);
  } else {
    for (std::size_t v = 0; v < vars_.size(); ++v) program.objective.push_back({-1, name("y", v)});
  }
  return program;
}

// Fixes all y to the given roster, made or not, so the solver only works out the cost variables
// and its objective is the roster's price. A placement without a variable is passed over here;
// unexpressed() counts those and should be asked first.
Program Model::pinned(std::span<const db::Placement> roster) const {
  // The local variable hides the method of the same name, hence `this->`.
  Program program = this->program(Goal::score);
  std::vector<bool> made(vars_.size(), false);
  for (const db::Placement& p : roster) {
    if (const std::size_t v = var_of(p); v < vars_.size()) made[v] = true;
  }
  for (std::size_t v = 0; v < vars_.size(); ++v) {
    program.rows.push_back(
        Row{.name = name("pin", v), .terms = {{1, name("y", v)}}, .sense = "=", .rhs = made[v] ? 1.0 : 0.0});
  }
  return program;
}

std::vector<db::Placement> Model::roster(const std::map<std::string, double>& values) const {
  const PlanInput& plan = rules_.plan();
  std::vector<db::Placement> out;
  for (const Group& group : groups_) {
    for (const std::size_t v : group.vars) {
      const auto found = values.find(name("y", v));
      // Solvers return whole values with small errors, such as 0.999999, so one half is the
      // dividing line. A name missing from the values counts as 0.
      if (found == values.end() || found->second < 0.5) continue;
      out.push_back(db::Placement{.staff_id = plan.staff[vars_[v].staff].staff.id,
                                  .day = group.day,
                                  .pattern_id = group.pattern_id,
                                  .role_id = group.role_id});
    }
  }
  return out;
}

std::size_t Model::unexpressed(std::span<const db::Placement> roster) const {
  return static_cast<std::size_t>(
      std::count_if(roster.begin(), roster.end(), [&](const db::Placement& p) { return var_of(p) == vars_.size(); }));
}

// Works from the slots as filled in `work`, where staff_days gives the slot index a staff member
// holds on a day, or nothing. It shares no step with the program, so agreement between the two is
// a real check.
Terms terms(const PlanInput& plan, const engine::heuristic::Work& work) {
  Terms out;
  const std::size_t days = plan.days.size();
  const auto empty = std::count_if(work.slot_staff.begin(), work.slot_staff.end(),
                                   [](const std::optional<std::size_t>& holder) { return !holder; });
  out.empty = 10000 * empty;

  std::vector<std::int64_t> weekend_days;
  std::vector<std::int64_t> diffs;
  for (std::size_t s = 0; s < plan.staff.size(); ++s) {
    const db::plan::PlanStaff& member = plan.staff[s];
    const db::Staff& staff = member.staff;
    const auto works = [&](std::size_t day) { return work.staff_days[s][day].has_value(); };
    std::int64_t worked = 0;
    std::int64_t weekends = 0;
    std::int64_t minutes = 0;
    bool weekend_available = false;
    bool two_off = false;
    for (std::size_t day = 0; day < days; ++day) {
      const bool on = works(day);
      if (on) {
        ++worked;
        const auto* pattern = plan.find_pattern(work.slots[*work.staff_days[s][day]].pattern_id);
        if (pattern != nullptr) minutes += pattern->work_minutes();
        if (db::plan::on_day(member.prefer_rest_days, day)) out.rest += 60;
      } else {
        if (db::plan::on_day(member.fixed_days, day)) out.fixed += 120;
        // Looks one day back, so the first day of the month cannot complete a pair by itself; days
        // off before the month do not count.
        if (day > 0 && !works(day - 1)) two_off = true;
      }
      if (db::plan::weekend(plan.days[day])) {
        if (on) ++weekends;
        if (db::plan::on_day(member.available_days, day)) weekend_available = true;
      }
      if (const auto& keep = work.kept[s][day]) {
        if (!on) out.kept += 45;
        else if (work.slots[*work.staff_days[s][day]].pattern_id != *keep) out.kept += 30;
      }
    }

    // The longest run as the days from each first working day, with the edges' runs added.
    const auto [before, after] = work.boundary[s];
    std::int64_t longest = 0;
    for (std::size_t day = 0; day < days; ++day) {
      // Goes on only from the first day of a run, so each run is measured once.
      if (!works(day) || (day > 0 && works(day - 1))) continue;
      std::size_t last = day;
      while (last + 1 < days && works(last + 1)) ++last;
      std::int64_t run = static_cast<std::int64_t>(last - day + 1);
      // The run before the month joins only if he works the first day, and the one after only if
      // he works the last. With 3 days before and days 0 to 3 worked the run is 7, which costs 600
      // at a limit of 6.
      if (day == 0) run += before;
      if (last + 1 == days) run += after;
      longest = std::max(longest, run);
    }
    const std::int64_t limit = staff.max_consecutive.value_or(kDefaultMaxConsecutive);
    if (longest > limit) out.runs += kRunExcess * (longest - limit) * (longest - limit + 1);

    // The default target serves the fairness figures alone; the desired-days term on the next line
    // needs a wish of his own.
    const std::int64_t target = std::max<std::int64_t>(staff.desired_days.value_or(work.default_target), 1);
    if (staff.desired_days) out.desired_days += 25 * std::abs(worked - target);
    // Whole-number division truncates, so 95 minutes off cost 3; the dhz row of the program
    // reproduces this.
    if (staff.desired_hours) out.desired_hours += std::abs(minutes - 60 * *staff.desired_hours) / 30;
    if (worked > 0 && !two_off) out.days_off += 40;
    // Staff without any work stay out of both fairness lists. The exit has to come after the terms
    // above, which charge them for missed wishes all the same.
    if (worked == 0) continue;
    // Someone who is available on no weekend day would pull the mean down without having had a
    // choice, so he is not compared.
    if (weekend_available) weekend_days.push_back(weekends);
    diffs.push_back(worked - target);
  }

  for (const db::CoverageGroup& group : plan.coverage) {
    for (std::size_t day = 0; day < days; ++day) {
      if (!plan.days[day].open) continue;
      const std::int64_t need = group.need_on(plan.days[day].kind);
      std::int64_t count = 0;
      for (std::size_t s = 0; s < plan.staff.size(); ++s) {
        if (work.staff_days[s][day] && group.counts(plan.staff[s].staff.role_ids)) ++count;
      }
      if (need >= 1 && count < need) out.coverage += 3000 * (need - count);
    }
  }
  out.fairness = spread(weekend_days) + spread(diffs);
  return out;
}

}  // namespace quality
