#pragma once

// Runs the command-line CBC solver on an LP file and reads what it found: the best solution's
// values, its objective and proven bound, and when each better solution turned up.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace cbc {

struct Answer {
  bool optimal = false;       // proven optimal (else it stopped on its time limit)
  bool has_solution = false;
  double objective = 0;       // the best solution's, when there is one
  std::optional<double> bound;  // the proven lower bound of a minimisation
  // Each better solution as it was found: (wall-clock seconds since the start, objective).
  std::vector<std::pair<double, double>> improvements;
  std::map<std::string, double> values;  // the nonzero values of the best solution
  double seconds = 0;                    // the whole run, wall clock
};

// Writes `lp` to `folder`/`stem`.lp, runs `program` on it with a time limit in seconds (wall
// clock, one thread) and reads its log and solution file, which stay in the folder. Fails when
// the solver cannot be started, dies, or leaves no answer it can read.
[[nodiscard]] Result<Answer> solve(const std::string& program, const std::filesystem::path& folder,
                                   const std::string& stem, const std::string& lp, double time_limit);

// Whether `program` can be started at all.
[[nodiscard]] bool available(const std::string& program);

}  // namespace cbc
