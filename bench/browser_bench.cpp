// How long the browser face takes to answer the page's command while a local process holds
// many connections open with half a request head sent each: 0, 300 and 1,500 such stalled
// connections, then 50 commands (`storage_info`, each on a connection of its own, as the page
// sends them), one after the other. Shows the median and slowest answer of the 50.
//
//   browser_bench

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/startup.hpp"
#include "platform/browser.hpp"
#include "platform/desktop_services.hpp"

namespace {

constexpr int commands = 50;

// A connection that sent the start of a head and nothing more; -1 when it could not connect.
int stalled_connection(int port, const std::string& head) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(head.size())) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int main() {
  char folder[] = "/tmp/nemorika-browser-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  int status = 0;
  {
    auto shared = lib::setup_app(folder);
    if (!shared) {
      std::fprintf(stderr, "start-up failed: %s\n", shared.error().c_str());
      return 1;
    }
    platform::DesktopServices services;
    platform::BrowserServer server(*shared, services);
    if (auto started = server.start(0); !started) {
      std::fprintf(stderr, "the server did not start: %s\n", started.error().c_str());
      return 1;
    }
    const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    std::printf("| stalled | median ms | slowest ms |\n|--------:|----------:|-----------:|\n");
    for (const int count : {0, 300, 1500}) {
      std::vector<int> stalled;
      for (int i = 0; i < count; ++i) {
        const int fd = stalled_connection(server.port(), head);
        if (fd >= 0) stalled.push_back(fd);
      }
      std::vector<double> ms;
      for (int i = 0; i < commands; ++i) {
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(60);
        const auto start = std::chrono::steady_clock::now();
        const auto answer =
            client.Post("/invoke/storage_info", {{"X-Nemorika-Token", server.token()}}, "{}", "application/json");
        const auto end = std::chrono::steady_clock::now();
        if (!answer || answer->status != 200) status = 1;
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
      }
      std::sort(ms.begin(), ms.end());
      std::printf("| %7zu | %9.2f | %10.2f |\n", stalled.size(), ms[ms.size() / 2], ms.back());
      for (const int fd : stalled) ::close(fd);
    }
  }
  std::filesystem::remove_all(folder);
  return status;
}
