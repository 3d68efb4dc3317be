// How long the program takes to answer one command from a script, as a process from start to
// end, and how much memory that process takes at its peak: what every script, test and
// benchmark that calls the program pays per call. The store is the generated 30-staff shop
// (seed 1); each row runs its command ten times and shows the median; /bin/true is the floor
// that starting any process costs.
//
//   command_bench [PROGRAM]      (default: the nemorika of this build)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db/open.hpp"
#include "shops.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int runs = 10;

struct Sample {
  double ms = 0;
  double peak_mb = 0;
};

// One run of `args` with its output thrown away; none when it cannot start or does not end with 0.
std::optional<Sample> run_once(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return Sample{.ms = std::chrono::duration<double, std::milli>(end - start).count(),
                .peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0};
}

struct Row {
  std::string name;
  std::vector<std::string> args;
};

}  // namespace

int main(int argc, char** argv) {
  const fs::path program = argc > 1 ? fs::path(argv[1]) : fs::path(NEMORIKA_BINARY);
  std::string pattern = (fs::temp_directory_path() / "nemorika-command-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path dir = pattern;
  const std::string data = dir / "data";
  const auto call = [&](std::string name, std::string args = "{}") {
    return std::vector<std::string>{program.string(), "--data-dir", data, "call", std::move(name), std::move(args)};
  };

  // Start-up makes the store (and takes the day's backup, which later runs then skip); the
  // shop is written into it afterwards, through the same code the property tests use.
  if (!run_once(call("storage_info"))) {
    std::fprintf(stderr, "%s does not start\n", program.c_str());
    return 1;
  }
  shops::Month month;
  {
    auto conn = db::open(fs::path(data) / db::store_file_name);
    auto written = conn ? shops::write_shop(*conn, {.staff = 30, .needs = shops::Needs::slots, .seed = 1})
                        : Result<shops::Month>(util::fail(conn.error()));
    if (!written) {
      std::fprintf(stderr, "cannot write the shop: %s\n", written.error().c_str());
      return 1;
    }
    month = *written;
  }
  const std::string when =
      "\"year\":" + std::to_string(month.year) + ",\"month\":" + std::to_string(month.month);
  const auto export_to = [&](const char* kind, const char* extension) {
    return call("export_shift", "{" + when + ",\"kind\":\"" + kind + "\",\"path\":\"" +
                                    (dir / (std::string("roster.") + extension)).string() + "\"}");
  };

  const std::vector<Row> rows = {
      {"/bin/true (floor)", {"/bin/true"}},
      {"--version", {program.string(), "--version"}},
      {"get_store", call("get_store")},
      {"list_staff", call("list_staff", R"({"includeRetired":false})")},
      {"make_shift (30 staff)", call("make_shift", "{" + when + "}")},
      {"export_shift excel", export_to("excel", "xlsx")},
      {"export_shift png", export_to("png", "png")},
      {"export_shift pdf", export_to("pdf", "pdf")},
  };

  std::printf("| command | median ms | min ms | max ms | peak MB |\n");
  std::printf("|---|---:|---:|---:|---:|\n");
  int failed = 0;
  for (const Row& row : rows) {
    std::vector<double> times;
    double peak = 0;
    for (int i = 0; i < runs; ++i) {
      const auto sample = run_once(row.args);
      if (!sample) break;
      times.push_back(sample->ms);
      peak = std::max(peak, sample->peak_mb);
    }
    if (times.size() != runs) {
      std::printf("| %s | failed | | | |\n", row.name.c_str());
      ++failed;
      continue;
    }
    std::sort(times.begin(), times.end());
    const double median = (times[runs / 2 - 1] + times[runs / 2]) / 2;
    std::printf("| %s | %.1f | %.1f | %.1f | %.1f |\n", row.name.c_str(), median, times.front(), times.back(), peak);
    std::fflush(stdout);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return failed == 0 ? 0 : 1;
}
