#pragma once

// The slot search's month problem as a mixed-integer program, for an exact solver to answer
// what the best roster under the score could be.
//
// Slots of one day, role and pattern are interchangeable, so the program has one binary per
// staff member and such group of slots (he takes one of its slots or none; he can never take
// two, both being on one day) and a capacity of the group's slot count. That is the same
// problem as a binary per staff member and slot, without the slots' symmetry that would make
// the solver prove every optimum once per permutation.
//
// Hard rules: a group holds at most its slots; a staff member works at most one group a day;
// two placements that the rules refuse side by side (overlaps, rest after a shift, pairs; asked
// of `db::constraints` for every two candidate placements within two days of each other) are
// never both made. Availability, time wishes and the months beside are in the candidate lists
// already. The objective holds every score term that is linear or can be made so, with the
// score's weights; the two fairness terms are left out. They never go below 0, so the
// program's optimum is a lower bound on the best score, and for any roster
// score = program's objective + fairness exactly.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "db/constraints.hpp"
#include "db/plan.hpp"
#include "engine/state.hpp"

namespace quality {

// One linear row or objective term: coefficient and variable name.
struct Term {
  double coef = 0;
  std::string var;
};

struct Row {
  std::string name;
  std::vector<Term> terms;
  std::string sense;  // "<=", ">=" or "="
  double rhs = 0;
};

// A mixed-integer program as the LP file format spells it: every variable is at least 0; the
// upper bounds listed are the only ones.
struct Program {
  std::vector<Term> objective;  // minimised
  std::vector<Row> rows;
  std::vector<std::pair<std::string, double>> upper;  // variable, upper bound
  std::vector<std::string> fixed_to_one;              // variables whose value is 1
  std::vector<std::string> binaries;
  std::vector<std::string> integers;
};

// The program in LP file format.
[[nodiscard]] std::string lp_text(const Program& program);

// What a program should ask.
enum class Goal : std::uint8_t {
  score,  // the score without its fairness terms, minimised
  fill,   // as many slots filled as the hard rules allow (the objective is minus that count)
};

class Model {
 public:
  // `work` is `engine::heuristic::prepare`'s state for the input of `rules`, nothing placed.
  Model(const db::constraints::Constraints& rules, const engine::heuristic::Work& work);

  [[nodiscard]] Program program(Goal goal) const;

  // The score program with every placement decision pinned to the roster's, so that the solver
  // only prices that roster: its objective must be the roster's score less its fairness.
  [[nodiscard]] Program pinned(std::span<const db::Placement> roster) const;

  // The roster of a solution: the placements of the binaries set to 1, by group in slot order.
  [[nodiscard]] std::vector<db::Placement> roster(const std::map<std::string, double>& values) const;

  // Placements of a roster that the program has no binary for (a staff member placed where he
  // is no candidate): a roster made elsewhere that the program could not express.
  [[nodiscard]] std::size_t unexpressed(std::span<const db::Placement> roster) const;

  // Pairs of placements of which the rules refuse one order and allow the other; each counts as
  // a conflict in the program, since a roster must pass the question both ways.
  [[nodiscard]] std::size_t one_sided_pairs() const { return one_sided_pairs_; }

 private:
  struct Group {
    std::uint32_t day = 0;
    std::int64_t role_id = 0;
    std::int64_t pattern_id = 0;
    std::int64_t capacity = 0;
    std::vector<std::size_t> vars;
  };
  struct Var {
    std::size_t staff = 0;
    std::size_t group = 0;
  };

  void add_hard_rows(Program& program) const;
  void add_score(Program& program) const;
  [[nodiscard]] bool has_cell(std::size_t staff, std::size_t day) const { return !cells_[staff][day].empty(); }
  [[nodiscard]] std::size_t var_of(const db::Placement& placement) const;  // vars_.size() when none

  const db::constraints::Constraints& rules_;
  const engine::heuristic::Work& work_;
  std::vector<Group> groups_;
  std::vector<Var> vars_;
  std::vector<std::vector<std::vector<std::size_t>>> cells_;  // per staff, per day: his vars
  std::vector<std::vector<std::size_t>> conflicts_;           // per var: the later vars it excludes
  std::size_t one_sided_pairs_ = 0;
};

// A state's score term by term, worked out afresh from the state, to show where two rosters
// differ. `fairness` (weekend days and workload spread, 12 × squared deviation per person, each
// truncated) is what the program leaves out.
struct Terms {
  std::int64_t empty = 0;
  std::int64_t desired_days = 0;
  std::int64_t desired_hours = 0;
  std::int64_t runs = 0;
  std::int64_t rest = 0;
  std::int64_t fixed = 0;
  std::int64_t days_off = 0;
  std::int64_t kept = 0;
  std::int64_t coverage = 0;
  std::int64_t fairness = 0;

  [[nodiscard]] std::int64_t total() const {
    return empty + desired_days + desired_hours + runs + rest + fixed + days_off + kept + coverage + fairness;
  }
};

[[nodiscard]] Terms terms(const db::plan::PlanInput& plan, const engine::heuristic::Work& work);

}  // namespace quality
