/*
 * Runs the solver as a child process and turns the text it leaves behind into an Answer. The model
 * goes out as an LP file, the child's output goes to a log, and the solution file gives status,
 * objective and values, while the log gives the improvements and, without a proof of optimality,
 * the bound. The three files share one stem, so two runs at once need different stems or folders.
 */
#include "cbc.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace cbc {

namespace {

using Clock = std::chrono::steady_clock;

// Starts the program with its output to `log` (nothing read from standard input) and waits
// for it; a run that overstays `deadline` seconds is killed. Answers the exit status, or -1
// when it could not be started or had to be killed.
int run(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& log,
        double deadline) {
  std::vector<char*> argv;
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  // argv points into the strings of `all`, so it is filled only once `all` has its final size; a
  // later insertion could move them and leave the pointers dangling.
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. The parent then sees an ordinary exit with status 127, not
    // -1, so callers compare with 0.
    _exit(127);
  }

  const auto start = Clock::now();
  int status = 0;
  for (;;) {
    // WNOHANG keeps the wait from blocking, so the deadline is checked about every 2 ms; the
    // measured time can run over by about that much.
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return -1;
    if (std::chrono::duration<double>(Clock::now() - start).count() > deadline) {
      kill(child, SIGKILL);
      // Reaps the killed child, which would otherwise stay behind as a zombie.
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The number after `label` on a line of `text` that starts with it.
std::optional<double> after(const std::string& text, const std::string& label) {
  const auto at = text.find("\n" + label);
  if (at == std::string::npos) return std::nullopt;
  // The 1 steps over the newline that was part of the search.
  return std::strtod(text.c_str() + at + 1 + label.size(), nullptr);
}

// "Integer solution of 1234 found by … (0.52 seconds)": every better solution the log tells of.
std::vector<std::pair<double, double>> improvements(const std::string& log) {
  std::vector<std::pair<double, double>> out;
  std::istringstream lines(log);
  std::string line;
  static const std::string marker = "Integer solution of ";
  while (std::getline(lines, line)) {
    const auto at = line.find(marker);
    const auto open_paren = line.rfind('(');
    const auto unit = line.rfind(" seconds)");
    if (at == std::string::npos || open_paren == std::string::npos || unit == std::string::npos || unit < open_paren) {
      continue;
    }
    const double objective = std::strtod(line.c_str() + at + marker.size(), nullptr);
    const double seconds = std::strtod(line.c_str() + open_paren + 1, nullptr);
    // Keeps only strict improvements of a minimisation: objectives 120, 120, 115 leave the entries
    // for the first 120 and for 115.
    if (out.empty() || objective < out.back().second) out.emplace_back(seconds, objective);
  }
  return out;
}

}  // namespace

bool available(const std::string& program) {
  // The process id in the name keeps probes of different processes from sharing a log.
  const auto log = std::filesystem::temp_directory_path() / ("cbc-probe-" + std::to_string(getpid()) + ".log");
  const int status = run(program, {"-quit"}, log, 30);
  std::filesystem::remove(log);
  return status == 0;
}

Result<Answer> solve(const std::string& program, const std::filesystem::path& folder, const std::string& stem,
                     const std::string& lp, double time_limit) {
  const auto model = folder / (stem + ".lp");
  const auto solution = folder / (stem + ".sol");
  const auto log = folder / (stem + ".log");
  {
    std::ofstream out(model);
    out << lp;
    if (!out) return util::fail("cannot write " + model.string());
  }
  // A solution left from an earlier run with this stem would otherwise be read as this run's
  // answer.
  std::filesystem::remove(solution);

  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", time_limit);
  const auto start = Clock::now();
  // The solver's own limit ends the search; the deadline only catches a solver that hangs.
  const int status = run(program,
                         {model.string(), "-timeMode", "elapsed", "-threads", "0", "-sec", limit, "-solve", "-solu",
                          solution.string()},
                         log, time_limit * 2 + 60);
  Answer answer;
  answer.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (status != 0) return util::fail("cbc did not finish on " + model.string() + " (see " + log.string() + ")");

  const std::string text = read_all(log);
  const std::string values = read_all(solution);
  if (values.empty()) return util::fail("cbc wrote no solution file for " + model.string());

  std::istringstream lines(values);
  std::string status_line;
  std::getline(lines, status_line);
  answer.optimal = status_line.starts_with("Optimal");
  const auto objective_at = status_line.find("objective value");
  // An objective in the status line is not enough, since an infeasible model can report one too.
  // "Stopped on time - objective value 12" gives a solution with objective 12 that is not optimal.
  answer.has_solution = objective_at != std::string::npos && status_line.find("Infeasible") == std::string::npos &&
                        status_line.find("no integer") == std::string::npos;
  // 15 is the length of "objective value"; strtod skips the spaces after it.
  if (answer.has_solution) answer.objective = std::strtod(status_line.c_str() + objective_at + 15, nullptr);

  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string index;
    std::string name;
    double value = 0;
    // A line that does not read as index, name and number is skipped; further columns are ignored.
    if (fields >> index >> name >> value) answer.values[name] = value;
  }

  answer.improvements = improvements(text);
  // At a proven optimum bound and objective coincide. Otherwise the bound comes from the log and
  // stays empty when the log has none.
  if (answer.optimal) {
    answer.bound = answer.objective;
  } else if (const auto bound = after(text, "Lower bound:")) {
    answer.bound = *bound;
  }
  return answer;
}

}  // namespace cbc
