#include "platform/browser.hpp"

#include <httplib.h>
#include <signal.h>
#include <sodium.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "lib/dispatch.hpp"
#include "lib/update/apply.hpp"
#include "platform/desktop_services.hpp"
#include "platform/embedded_files.hpp"
#include "util/json.hpp"

namespace platform {

namespace {

constexpr const char* loopback = "127.0.0.1";
constexpr const char* token_header = "X-Nemorika-Token";
constexpr const char* json_type = "application/json; charset=utf-8";

// The socket timeouts bound a stalled transfer, not a command: a request waits for its answer
// however long the command runs. Generous all the same, so that a large answer written to a
// busy browser right after a long search is never cut off.
constexpr time_t io_timeout_seconds = 120;


// Refusals take the answer's shape too, so the page's bridge reads every reply the same way.
void refuse(httplib::Response& res, int status, std::string_view why) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(lib::wire_text(lib::Answer::failure(std::string(why))), json_type);
}

std::string make_token() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  std::string hex(sizeof bytes * 2 + 1, '\0');  // sodium_bin2hex writes a terminating NUL
  sodium_bin2hex(hex.data(), hex.size(), bytes, sizeof bytes);
  hex.pop_back();
  return hex;
}

// The token's length is no secret; its content is compared in constant time.
bool same_secret(std::string_view given, std::string_view expected) {
  return !expected.empty() && given.size() == expected.size() &&
         sodium_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The one header of that name, or none when it is missing or given twice (two Host headers
// are a smuggling attempt, not a request to guess about).
std::optional<std::string> single_header(const httplib::Request& req, const char* name) {
  if (req.get_header_value_count(name) != 1) return std::nullopt;
  return req.get_header_value(name);
}

// Commands run here, one at a time, in the order they arrive.
class CommandQueue {
 public:
  explicit CommandQueue(lib::App app) : app_(app), worker_([this] { run(); }) {}
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;

  // Runs whatever is still queued, then ends the worker.
  ~CommandQueue() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    wake_.notify_one();
    worker_.join();
  }

  std::future<lib::Answer> submit(std::string name, util::json::Json args) {
    std::packaged_task<lib::Answer()> job([this, name = std::move(name), args = std::move(args)] {
      auto answer = lib::dispatch_command(app_, name, args);
      return answer ? std::move(*answer) : lib::unknown_command(name);
    });
    auto answer = job.get_future();
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return answer;
  }

 private:
  void run() {
    for (;;) {
      std::packaged_task<lib::Answer()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  lib::App app_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<lib::Answer()>> jobs_;
  bool closing_ = false;
  std::thread worker_;  // last, so that it starts on a fully built queue
};

}  // namespace

struct BrowserServer::Impl {
  Impl(lib::Shared& shared, lib::Services& services) : app{*shared.db, shared.root, shared.startup, services} {}

  lib::App app;
  std::string token;
  int port = 0;
  std::optional<CommandQueue> queue;
  // Installing an update and the interface's check talk to the network for long: they run
  // beside the queue, so that other commands keep their answers coming.
  std::optional<lib::update::Background> background;
  httplib::Server server;
  std::thread listener;
  std::atomic<bool> listen_ended{false};
  bool started = false;
  bool stopped = false;

  // How browsers name this server: either loopback name with our port, which they leave out
  // when it is HTTP's default.
  std::vector<std::string> authorities() const {
    const std::string suffix = ":" + std::to_string(port);
    std::vector<std::string> names{loopback + suffix, "localhost" + suffix};
    if (port == 80) names.insert(names.end(), {loopback, "localhost"});
    return names;
  }

  bool trusted_host(const httplib::Request& req) const {
    const auto host = single_header(req, "Host");
    if (!host) return false;
    const std::string value = lowercase(*host);
    for (const std::string& authority : authorities()) {
      if (value == authority) return true;
    }
    return false;
  }

  // Browsers send Origin with every cross-site request that could change anything; our own page
  // either sends ours or none.
  bool trusted_origin(const httplib::Request& req) const {
    const auto count = req.get_header_value_count("Origin");
    if (count == 0) return true;
    if (count > 1) return false;
    const std::string value = lowercase(req.get_header_value("Origin"));
    for (const std::string& authority : authorities()) {
      if (value == "http://" + authority) return true;
    }
    return false;
  }

  void serve_file(const httplib::Request& req, httplib::Response& res) const {
    const auto file = find_embedded(req.path);
    if (!file) {
      res.status = 404;
      res.set_content("Not Found", "text/plain; charset=utf-8");
      return;
    }
    res.status = 200;
    // A new build may change any file; the page is small and local, so always ask again.
    res.set_header("Cache-Control", "no-cache");
    res.set_content(file->bytes.data(), file->bytes.size(), std::string(file->content_type));
  }

  void invoke(const httplib::Request& req, httplib::Response& res) {
    const auto given = single_header(req, token_header);
    if (!given || !same_secret(*given, token)) return refuse(res, 403, "refused: missing or wrong token");
    auto args = util::json::parse(req.body);
    if (!args) return refuse(res, 400, "the request body is not JSON: " + args.error());
    if (!args->is_object()) return refuse(res, 400, "the request body must be a JSON object");
    const std::string name = req.matches[1].str();
    const lib::Answer answer =
        name == "apply_update" ? off_queue([&](auto reply) { lib::update::start_apply_update(*background, app, reply); })
                               : queue->submit(name, std::move(*args)).get();
    res.status = 200;
    res.set_header("Cache-Control", "no-store");
    res.set_content(lib::wire_text(answer), json_type);
  }

  // Runs a background job and waits on this request's own thread for its answer. An update
  // that restarts the program never answers; the process is replaced meanwhile.
  template <class Start>
  lib::Answer off_queue(Start start) {
    auto promise = std::make_shared<std::promise<lib::Answer>>();
    auto answer = promise->get_future();
    start([promise](lib::Answer a) { promise->set_value(std::move(a)); });
    return answer.get();
  }

  // The interface's check for a newer version: a service of the bridge, not a command.
  void check_update(const httplib::Request& req, httplib::Response& res) {
    const auto given = single_header(req, token_header);
    if (!given || !same_secret(*given, token)) return refuse(res, 403, "refused: missing or wrong token");
    const lib::Answer answer =
        off_queue([&](auto reply) { lib::update::start_update_check(*background, app.services, reply); });
    res.status = 200;
    res.set_header("Cache-Control", "no-store");
    res.set_content(lib::wire_text(answer), json_type);
  }

  void install_routes() {
    // Applied to every response: the page runs under the policy, nothing is sniffed into
    // another type, and no other site may embed what we serve.
    server.set_default_headers({
        {"Content-Security-Policy", std::string(content_security_policy)},
        {"X-Content-Type-Options", "nosniff"},
        {"Cross-Origin-Resource-Policy", "same-origin"},
    });
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (!trusted_host(req)) {
        refuse(res, 403, "refused: foreign Host");
        return httplib::Server::HandlerResponse::Handled;
      }
      if (!trusted_origin(req)) {
        refuse(res, 403, "refused: foreign Origin");
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { serve_file(req, res); });
    server.Post("/invoke/([^/]+)",
                [this](const httplib::Request& req, httplib::Response& res) { invoke(req, res); });
    server.Post("/updater/check", [this](const httplib::Request& req, httplib::Response& res) { check_update(req, res); });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
      refuse(res, 500, "internal error");
    });
    // The library's default also sets SO_REUSEPORT, which would let a second server share our
    // port and take some of our connections, and would hide a port already in use. Reusing an
    // address still in TIME_WAIT is all a restart needs.
    server.set_socket_options([](socket_t sock) {
      const int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // An idle connection holds its thread until this runs out, and stopping waits for it: keep it
    // short, since a new connection over loopback costs next to nothing.
    server.set_keep_alive_timeout(1);
    server.set_read_timeout(io_timeout_seconds);
    server.set_write_timeout(io_timeout_seconds);
  }
};

BrowserServer::BrowserServer(lib::Shared& shared, lib::Services& services)
    : impl_(std::make_unique<Impl>(shared, services)) {}

BrowserServer::~BrowserServer() { stop(); }

Result<void> BrowserServer::start(std::optional<int> port) {
  Impl& s = *impl_;
  if (s.started) return util::fail("the server is already started");
  if (port && (*port < 0 || *port > 65535)) return util::fail("invalid port " + std::to_string(*port));
  if (sodium_init() < 0) return util::fail("libsodium could not be initialised");
  s.token = make_token();
  s.install_routes();

  const int wanted = port.value_or(0);
  if (wanted == 0) {
    s.port = s.server.bind_to_any_port(loopback);
    if (s.port < 0) return util::fail(std::string("cannot listen on ") + loopback);
  } else {
    if (!s.server.bind_to_port(loopback, wanted)) {
      return util::fail(std::string("cannot listen on ") + loopback + ":" + std::to_string(wanted));
    }
    s.port = wanted;
  }

  s.queue.emplace(s.app);
  s.background.emplace();
  s.started = true;
  s.listener = std::thread([&s] {
    s.server.listen_after_bind();
    s.listen_ended = true;
  });
  // stop() can only interrupt a server that has begun listening.
  while (!s.server.is_running() && !s.listen_ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!s.server.is_running()) {
    stop();
    return util::fail(std::string("cannot listen on ") + loopback + ":" + std::to_string(s.port));
  }
  return {};
}

int BrowserServer::port() const { return impl_->port; }

const std::string& BrowserServer::token() const { return impl_->token; }

std::string BrowserServer::address() const {
  return std::string("http://") + loopback + ":" + std::to_string(impl_->port) + "/#token=" + impl_->token;
}

bool BrowserServer::running() const { return impl_->started && !impl_->stopped && !impl_->listen_ended; }

void BrowserServer::stop() {
  Impl& s = *impl_;
  if (!s.started || s.stopped) return;
  s.stopped = true;
  // The listener returns once the requests in flight have their answers, which needs the queue;
  // only then does the queue go.
  s.server.stop();
  if (s.listener.joinable()) s.listener.join();
  s.background.reset();
  s.queue.reset();
}

int serve_browser(const std::filesystem::path& data_dir, std::optional<int> port) {
  // Taken by sigtimedwait below, never by a handler: blocked before any thread starts, so that
  // every thread inherits the mask and a signal cannot end the process half way through a command.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &stop_signals, &previous);
  struct RestoreMask {
    const sigset_t& mask;
    ~RestoreMask() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{previous};

  auto shared = lib::setup_app(data_dir);
  if (!shared) {
    std::fprintf(stderr, "Failed to setup app: %s\n", shared.error().c_str());
    return 1;
  }
  DesktopServices services;
  BrowserServer server(*shared, services);
  if (auto started = server.start(port); !started) {
    std::fprintf(stderr, "Failed to start the server: %s\n", started.error().c_str());
    return 1;
  }
  std::printf("%s\n", server.address().c_str());
  std::fflush(stdout);

  const timespec poll{0, 200'000'000};
  for (;;) {
    const int signal = sigtimedwait(&stop_signals, nullptr, &poll);
    if (signal == SIGINT || signal == SIGTERM) break;
    if (signal < 0 && errno != EAGAIN && errno != EINTR) break;
    if (!server.running()) {
      std::fprintf(stderr, "The server stopped unexpectedly\n");
      return 1;
    }
  }
  server.stop();
  return 0;
}

}  // namespace platform
