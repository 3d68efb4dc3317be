// How long the browser face takes to answer the page's command while another local process holds
// many connections open against it: connections that only connect, that send half a request
// head, or that send a whole head and half the body it announces (with the token, and without
// it). For each, 50 commands (`storage_info`, each on a connection of its own, as the page sends
// them) one after the other; the median and the slowest answer of the 50. The anchor is the same
// command with no other connections, in the same run.
//
// Everything runs twice: first with this process's open-file limit at a session's usual 1,024
// (which the server raises as far as the hard limit lets it), then with the hard limit itself
// at 1,024, so that the server has to keep room for the page within it.
//
//   browser_bench

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/startup.hpp"
#include "platform/browser.hpp"
#include "platform/desktop_services.hpp"

namespace {

constexpr int commands = 50;
constexpr int most_connections = 3000;

enum class Kind : int { bare, half_head, half_body_with_token, half_body_without_token };

struct Order {
  Kind kind;
  int count;
  int port;
  char token[65];
};

// What the other process measured while holding its connections.
struct Report {
  int holding = 0;
  int failed = 0;  // commands without their answer
  std::array<double, commands> ms{};
};

struct Case {
  const char* what;
  Kind kind;
  int count;
};

constexpr Case cases[] = {
    {"none (anchor)", Kind::bare, 0},
    {"bare connections", Kind::bare, 3000},
    {"half-sent heads", Kind::half_head, 3000},
    {"half-sent bodies, token", Kind::half_body_with_token, 300},
    {"half-sent bodies, token", Kind::half_body_with_token, 1500},
    {"half-sent bodies, no token", Kind::half_body_without_token, 1500},
};

// The answers to the page's command, each on a connection of its own.
void measure(int port, const char* token, Report& report) {
  for (double& ms : report.ms) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60);
    const auto start = std::chrono::steady_clock::now();
    const auto answer = client.Post("/invoke/storage_info", {{"X-Nemorika-Token", token}}, "{}", "application/json");
    const auto end = std::chrono::steady_clock::now();
    if (!answer || answer->status != 200) ++report.failed;
    ms = std::chrono::duration<double, std::milli>(end - start).count();
  }
}

// The other process, as the page's browser and another local program at once: opens the
// connections it is told to, sends the page's commands while it holds them, then lets them go.
// Forked before any thread starts and before this process lowers its limits, so that its own
// open files never count against the server's.
[[noreturn]] void other_side(int orders, int replies) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  static std::array<int, most_connections> held;
  Order order{};
  while (read(orders, &order, sizeof order) == static_cast<ssize_t>(sizeof order)) {
    Report report;
    char head[512];
    const char* token_line = order.kind == Kind::half_body_with_token ? "X-Nemorika-Token: " : "X-Other: ";
    if (order.kind == Kind::half_head) {
      std::snprintf(head, sizeof head, "GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n", order.port);
    } else {
      std::snprintf(head, sizeof head,
                    "POST /invoke/storage_info HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n%s%s\r\n"
                    "Content-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"padding\":\"",
                    order.port, token_line, order.token);
    }
    const std::size_t length = order.kind == Kind::bare ? 0 : std::strlen(head);
    for (int i = 0; i < order.count && i < most_connections; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(order.port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
          (length > 0 && send(fd, head, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length))) {
        if (fd >= 0) close(fd);
        continue;
      }
      held[report.holding++] = fd;
    }
    measure(order.port, order.token, report);
    for (int i = 0; i < report.holding; ++i) close(held[i]);
    if (write(replies, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) break;
  }
  _exit(0);
}

struct OtherSide {
  int orders = -1;
  int replies = -1;
  pid_t pid = -1;

  std::optional<Report> run(const Case& c, int port, const std::string& token) {
    Order order{c.kind, c.count, port, {}};
    std::snprintf(order.token, sizeof order.token, "%s", token.c_str());
    Report report;
    if (write(orders, &order, sizeof order) != static_cast<ssize_t>(sizeof order) ||
        read(replies, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) {
      return std::nullopt;
    }
    return report;
  }
};

// Runs every case against a fresh server; false when a command was not answered.
bool run_all(OtherSide& other, const char* limit_name) {
  char folder[] = "/tmp/nemorika-browser-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return false;
  bool ok = true;
  {
    auto shared = lib::setup_app(folder);
    if (!shared) {
      std::fprintf(stderr, "start-up failed: %s\n", shared.error().c_str());
      return false;
    }
    platform::DesktopServices services;
    platform::BrowserServer server(*shared, services);
    if (auto started = server.start(0); !started) {
      std::fprintf(stderr, "the server did not start: %s\n", started.error().c_str());
      return false;
    }
    for (const Case& c : cases) {
      auto report = other.run(c, server.port(), server.token());
      if (!report) return false;
      std::sort(report->ms.begin(), report->ms.end());
      std::printf("| %-11s | %-26s | %5d | %9.2f | %10.2f | %6d |\n", limit_name, c.what, report->holding,
                  report->ms[commands / 2], report->ms.back(), report->failed);
      std::fflush(stdout);
      ok = ok && report->failed == 0;
    }
  }
  std::filesystem::remove_all(folder);
  return ok;
}

}  // namespace

int main() {
  int orders[2];
  int replies[2];
  if (pipe(orders) != 0 || pipe(replies) != 0) return 1;
  OtherSide other;
  other.pid = fork();
  if (other.pid < 0) return 1;
  if (other.pid == 0) {
    close(orders[1]);
    close(replies[0]);
    other_side(orders[0], replies[1]);
  }
  close(orders[0]);
  close(replies[1]);
  other.orders = orders[1];
  other.replies = replies[0];

  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1024);
  setrlimit(RLIMIT_NOFILE, &limit);

  std::printf(
      "| open files  | other connections          | count | median ms | slowest ms | failed |\n"
      "|-------------|----------------------------|------:|----------:|-----------:|-------:|\n");
  bool ok = run_all(other, "soft 1,024");
  limit.rlim_max = limit.rlim_cur;
  setrlimit(RLIMIT_NOFILE, &limit);
  ok = run_all(other, "hard 1,024") && ok;

  close(other.orders);
  waitpid(other.pid, nullptr, 0);
  return ok ? 0 : 1;
}
