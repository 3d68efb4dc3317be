#pragma once

// The browser face: the interface served to a browser on this machine over loopback HTTP.
// The page comes from the embedded files; commands come in as POST /invoke/<name> with a JSON
// object of arguments and run one at a time, in arrival order, on one worker thread.
//
// Only this user's own browser should be able to drive the program, so every command request
// must carry the per-run token (header X-Nemorika-Token, handed over in the address's fragment,
// which browsers never send to a server), and a request whose Host or Origin names anything but
// this server is refused before it reaches a command: a foreign web page cannot learn the token,
// and a rebound host name cannot pass for ours. Those checks, and the refusal of a body larger
// than any real argument (413, for a chunked body as soon as it runs past the limit), come
// before a byte of the body is read, as soon as the head is in. A request must arrive whole
// within a few seconds (of the connection's acceptance, or of the answer before it on the same
// connection); it gets a thread only once it has, so that no local process can hold the page's
// requests up by stalling connections or sending slowly. Requests sent one after another on one
// connection are answered in order. The process's open-file limit is raised as far as it goes
// when the server starts, and a share of it is kept for the rest of the program: past that,
// the oldest connection still waiting for its request makes room for the newest.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "lib/services.hpp"
#include "lib/startup.hpp"
#include "util/result.hpp"

namespace platform {

class BrowserServer {
 public:
  // Serves commands over state that start-up has already published. The state and the services
  // must outlive the server. A fresh random token is made here.
  BrowserServer(lib::Shared& shared, lib::Services& services);
  ~BrowserServer();  // stops
  BrowserServer(const BrowserServer&) = delete;
  BrowserServer& operator=(const BrowserServer&) = delete;

  // Listens on 127.0.0.1 only: on the given port, or with 0 or none on a free one the system
  // picks. Returns once the server accepts connections. An error when the port cannot be bound
  // or the server is already started.
  [[nodiscard]] Result<void> start(std::optional<int> port = std::nullopt);

  // The bound port (0 before start), and the token that command requests must carry.
  int port() const;
  const std::string& token() const;

  // "http://127.0.0.1:PORT/#token=TOKEN": what the user opens.
  std::string address() const;

  // False once stopped, or when the listening ended on its own.
  bool running() const;

  // Stops accepting, lets the requests in flight get their answers, and ends the worker.
  // Safe to call more than once.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// `nemorika --serve [--port N]`: runs start-up on the data folder ("Failed to setup app: …" on
// the standard error stream and 1 when it fails), serves until SIGINT or SIGTERM, and returns
// the exit status (0 after a signal, 1 when the port cannot be bound). The address to open is
// printed as one line on standard output.
[[nodiscard]] int serve_browser(const std::filesystem::path& data_dir, std::optional<int> port);

}  // namespace platform
