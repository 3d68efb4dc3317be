#pragma once

// A loopback https server for tests, with a certificate authority of its own made on the spot
// by the openssl command (nothing secret lives in the repository). The authority is made once
// per test run and trusted only by clients that are handed its file.

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "test_support/temp_dir.hpp"

namespace test_support {

// A test authority and two server certificates it signed: one for 127.0.0.1, and one for a
// name that is not this host's.
class TestCa {
 public:
  static const TestCa& get() {
    static const TestCa ca;
    return ca;
  }

  std::filesystem::path ca_file() const { return dir_.path() / "ca.pem"; }
  std::filesystem::path cert_file() const { return dir_.path() / "server.pem"; }
  std::filesystem::path key_file() const { return dir_.path() / "server.key"; }
  std::filesystem::path other_cert_file() const { return dir_.path() / "other.pem"; }
  std::filesystem::path other_key_file() const { return dir_.path() / "other.key"; }

 private:
  TestCa() {
    const std::string d = "'" + dir_.path().string() + "'";
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    run("openssl req -x509" + key + "-keyout " + d + "/ca.key -out " + d +
        "/ca.pem -days 2 -subj '/CN=nemorika test authority'"
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
    issue(d, "server", "IP:127.0.0.1");
    issue(d, "other", "DNS:elsewhere.invalid");
  }

  void issue(const std::string& d, const std::string& name, const std::string& alt) {
    std::ofstream(dir_.path() / (name + ".ext"))
        << "subjectAltName=" << alt << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
    run("openssl req" + std::string(" -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ") + "-keyout " + d +
        "/" + name + ".key -out " + d + "/" + name + ".csr -subj '/CN=" + name + "'");
    run("openssl x509 -req -in " + d + "/" + name + ".csr -CA " + d + "/ca.pem -CAkey " + d +
        "/ca.key -CAcreateserial -days 2 -extfile " + d + "/" + name + ".ext -out " + d + "/" + name + ".pem");
  }

  static void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
      throw std::runtime_error("making the test authority failed (is openssl installed?): " + command);
    }
  }

  TempDir dir_;
};

// An https server on 127.0.0.1 and a free port, serving in a thread of its own. Register the
// handlers on `server` before start(). Counts every request that reaches it.
class HttpsServer {
 public:
  explicit HttpsServer(bool other_name = false)
      : server(other_name ? TestCa::get().other_cert_file().c_str() : TestCa::get().cert_file().c_str(),
               other_name ? TestCa::get().other_key_file().c_str() : TestCa::get().key_file().c_str()) {
    server.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
      ++requests;
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;
  ~HttpsServer() { stop(); }

  void start() {
    port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("cannot bind the test server");
    listener = std::thread([this] { server.listen_after_bind(); });
    for (int i = 0; i < 500 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  void stop() {
    server.stop();
    if (listener.joinable()) listener.join();
  }

  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port); }
  std::string url(const std::string& path) const { return origin() + path; }

  httplib::SSLServer server;
  std::thread listener;
  int port = 0;
  std::atomic<int> requests{0};
};

// A port on 127.0.0.1 where nothing listens (bound a moment ago and let go).
inline int closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

}  // namespace test_support
