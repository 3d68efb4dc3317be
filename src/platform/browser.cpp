#include "platform/browser.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "lib/commands/shell.hpp"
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


// The library compresses a body it holds afresh on every request whose caller accepts it: on
// the loopback that gains nothing and costs time (the page's script took over a second in
// brotli). A body handed over as a provider of known length goes out as it is. `bytes` must
// outlive the response; `owner`, when given, keeps them alive until it is sent.
void send_as_is(httplib::Response& res, std::string_view bytes, const std::string& type,
                std::shared_ptr<const std::string> owner = nullptr) {
  if (bytes.empty()) {
    res.set_content(std::string(), type);
    return;
  }
  res.set_content_provider(bytes.size(), type,
                           [bytes, owner = std::move(owner)](size_t offset, size_t length, httplib::DataSink& sink) {
                             return sink.write(bytes.data() + offset, length);
                           });
}

void send_as_is(httplib::Response& res, std::string body, const std::string& type) {
  auto owner = std::make_shared<const std::string>(std::move(body));
  const std::string_view bytes = *owner;
  send_as_is(res, bytes, type, std::move(owner));
}

// Refusals take the answer's shape too, so the page's bridge reads every reply the same way.
void refuse(httplib::Response& res, int status, std::string_view why) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  send_as_is(res, lib::wire_text(lib::Answer::failure(std::string(why))), json_type);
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

// ---- connections ----
//
// A connection carries one request. Until its request line and headers are in, it waits on
// one thread that watches every such connection; only then does it get a thread of its own.
// The request must arrive whole (head and body) within a few seconds of the connection's
// acceptance, however slowly its bytes trickle in: a local process that opens connections and
// stalls them half way holds no thread and nothing for long, and never keeps the page's own
// requests waiting. The command's own time is not bounded here; only the arrival is.

using Clock = std::chrono::steady_clock;

constexpr auto arrival_limit = std::chrono::seconds(5);
// The request line and headers of our page's requests are a few hundred bytes.
constexpr std::size_t max_head_bytes = 64 * 1024;
// Above any real argument (the largest are a document or a file's text given whole).
constexpr std::size_t max_body_bytes = 16 * 1024 * 1024;
// Connections whose heads are in, served at once; more wait for a thread, each within its own
// arrival time.
constexpr std::size_t max_connection_threads = 256;
// After the answer, the rest of a refused body is read and dropped for at most this long, so
// that the client reads the refusal instead of a reset connection.
constexpr auto drain_limit = std::chrono::seconds(1);

constexpr std::string_view too_large = "refused: the request is too large";

// An accepted connection, with what has arrived of its request so far.
struct Arrival {
  socket_t sock = INVALID_SOCKET;
  Clock::time_point deadline;
  std::string head;  // the request line and headers, and whatever came right after them
};

// A connection's socket as the library reads and writes it. Reading ends at the arrival
// deadline and after a byte budget: the head's until the headers are in, then the body's.
// Writing waits at most the transfer time-out for room, like the library's own stream.
class ArrivalStream final : public httplib::Stream {
 public:
  ArrivalStream(Arrival arrival, std::function<bool()> stopping)
      : sock_(arrival.sock),
        deadline_(arrival.deadline),
        stopping_(std::move(stopping)),
        arrived_(std::move(arrival.head)),
        budget_(max_head_bytes - std::min(max_head_bytes, arrived_.size())) {}

  // The headers are in: from here on the body may come, up to its limit.
  void allow_body() {
    budget_ = max_body_bytes;
    body_allowed_ = true;
  }

  // Whether the body went on past its limit (a chunked one, whose length nobody declared).
  bool body_overran() const { return overran_; }

  bool is_readable() const override {
    if (taken_ < arrived_.size() || buffered_ < filled_) return true;
    // In short waits, so that a stopping server does not wait out a silent client.
    for (;;) {
      if (stopping_()) return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
      if (left <= 0) return false;
      const int ready = wait_for(POLLIN, static_cast<int>(std::min<long long>(left, 100)));
      if (ready != 0) return ready > 0;
    }
  }

  bool is_writable() const override { return wait_for(POLLOUT, static_cast<int>(io_timeout_seconds * 1000)) > 0; }

  ssize_t read(char* ptr, size_t size) override {
    if (taken_ < arrived_.size()) {
      const std::size_t n = std::min(size, arrived_.size() - taken_);
      std::memcpy(ptr, arrived_.data() + taken_, n);
      taken_ += n;
      return static_cast<ssize_t>(n);
    }
    if (buffered_ == filled_) {
      const std::size_t want = std::min(buffer_.size(), budget_);
      if (want == 0) {
        overran_ = body_allowed_;
        return -1;
      }
      if (!is_readable()) return -1;
      const ssize_t n = retry([&] { return ::recv(sock_, buffer_.data(), want, 0); });
      if (n <= 0) return n;
      budget_ -= static_cast<std::size_t>(n);
      buffered_ = 0;
      filled_ = static_cast<std::size_t>(n);
    }
    const std::size_t n = std::min(size, filled_ - buffered_);
    std::memcpy(ptr, buffer_.data() + buffered_, n);
    buffered_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    return retry([&] { return ::send(sock_, ptr, size, MSG_NOSIGNAL); });
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { name_of(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { name_of(::getsockname, ip, port); }
  socket_t socket() const override { return sock_; }

 private:
  int wait_for(short events, int timeout_ms) const {
    pollfd fd{sock_, events, 0};
    for (;;) {
      const int n = ::poll(&fd, 1, timeout_ms);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

  template <class Call>
  static ssize_t retry(Call call) {
    for (;;) {
      const ssize_t n = call();
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

  template <class Query>
  void name_of(Query query, std::string& ip, int& port) const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    char text[INET_ADDRSTRLEN] = {};
    if (query(sock_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET ||
        ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr) {
      return;
    }
    ip = text;
    port = ntohs(address.sin_port);
  }

  socket_t sock_;
  Clock::time_point deadline_;
  std::function<bool()> stopping_;
  std::string arrived_;    // read before this connection had a thread
  std::size_t taken_ = 0;  // handed out so far of `arrived_`
  std::size_t budget_;
  bool body_allowed_ = false;
  bool overran_ = false;
  std::array<char, 4096> buffer_{};
  std::size_t buffered_ = 0;  // handed out so far of what is in the buffer
  std::size_t filled_ = 0;
};

// A thread per connection, up to a limit; the library's fixed pool would let a handful of
// stalled connections keep every other request waiting.
class ConnectionThreads final : public httplib::TaskQueue {
 public:
  ConnectionThreads() = default;
  ConnectionThreads(const ConnectionThreads&) = delete;
  ConnectionThreads& operator=(const ConnectionThreads&) = delete;
  ~ConnectionThreads() override { shutdown(); }

  void enqueue(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    reap();
    if (running_ >= max_connection_threads) {
      waiting_.push_back(std::move(fn));
      return;
    }
    ++running_;
    auto done = std::make_shared<std::atomic<bool>>(false);
    threads_.push_back({std::thread([this, fn = std::move(fn), done]() mutable { work(std::move(fn), *done); }), done});
  }

  // Waits for every connection, the waiting ones included, to be served.
  void shutdown() override {
    std::list<Worker> all;
    {
      std::unique_lock lock(mutex_);
      idle_.wait(lock, [this] { return running_ == 0; });
      all.swap(threads_);
    }
    for (Worker& worker : all) worker.thread.join();
  }

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void work(std::function<void()> fn, std::atomic<bool>& done) {
    for (;;) {
      fn();
      std::lock_guard lock(mutex_);
      if (waiting_.empty()) {
        --running_;
        done = true;
        idle_.notify_all();
        return;
      }
      fn = std::move(waiting_.front());
      waiting_.pop_front();
    }
  }

  // Joins the threads that have finished; called with the mutex held.
  void reap() {
    for (auto it = threads_.begin(); it != threads_.end();) {
      if (*it->done) {
        it->thread.join();
        it = threads_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable idle_;
  std::list<Worker> threads_;
  std::deque<std::function<void()>> waiting_;
  std::size_t running_ = 0;
};

// Watches every accepted connection whose head is still on its way, on one thread, and hands
// it to a connection thread once the head is in (or its budget is spent: the library then
// refuses it as it would). A connection whose arrival time passes first is closed unread.
// The library calls enqueue() on its listening thread right after accepting; the task it
// gives runs at once and only registers the socket here.
class Intake final : public httplib::TaskQueue {
 public:
  explicit Intake(std::function<void(Arrival)> serve)
      : serve_(std::move(serve)), wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), watcher_([this] { watch(); }) {}
  Intake(const Intake&) = delete;
  Intake& operator=(const Intake&) = delete;
  ~Intake() override { shutdown(); }

  void enqueue(std::function<void()> fn) override { fn(); }

  // Takes a connection the library has just accepted; its arrival time starts now.
  void arrive(socket_t sock) {
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(Arrival{sock, Clock::now() + arrival_limit, {}});
    }
    wake();
  }

  // Closes the connections still waiting for their heads, then waits for every connection
  // that has a thread to be served.
  void shutdown() override {
    if (watcher_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        stopping_ = true;
      }
      wake();
      watcher_.join();
      if (wake_ >= 0) ::close(wake_);
      wake_ = -1;
    }
    threads_.shutdown();
  }

 private:
  enum class Progress { waiting, head_in, gone };

  void wake() const {
    const std::uint64_t one = 1;
    if (wake_ >= 0) (void)!::write(wake_, &one, sizeof one);
  }

  void watch() {
    std::vector<Arrival> waiting;
    std::vector<pollfd> fds;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) break;
        std::move(incoming_.begin(), incoming_.end(), std::back_inserter(waiting));
        incoming_.clear();
      }
      fds.assign(1, pollfd{wake_, POLLIN, 0});
      auto soonest = Clock::now() + std::chrono::seconds(1);
      for (const Arrival& a : waiting) {
        fds.push_back(pollfd{a.sock, POLLIN, 0});
        soonest = std::min(soonest, a.deadline);
      }
      const auto wait_ms = std::chrono::ceil<std::chrono::milliseconds>(soonest - Clock::now()).count();
      const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(wait_ms, 0)));
      // Nothing is ready after a failed wait; the deadlines below still hold.
      if (ready < 0 && errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (fds[0].revents != 0) {
        std::uint64_t count = 0;
        (void)!::read(wake_, &count, sizeof count);
      }
      const auto now = Clock::now();
      std::size_t kept = 0;
      for (std::size_t i = 0; i < waiting.size(); ++i) {
        Arrival& a = waiting[i];
        const Progress progress = fds[i + 1].revents != 0 ? read_more(a) : Progress::waiting;
        if (progress == Progress::head_in) {
          threads_.enqueue([this, a = std::move(a)]() mutable { serve_(std::move(a)); });
        } else if (progress == Progress::gone || now >= a.deadline) {
          ::close(a.sock);
        } else {
          if (kept != i) waiting[kept] = std::move(a);
          ++kept;
        }
      }
      waiting.resize(kept);
    }
    std::lock_guard lock(mutex_);
    for (const Arrival& a : waiting) ::close(a.sock);
    for (const Arrival& a : incoming_) ::close(a.sock);
    incoming_.clear();
  }

  // Reads what the connection has sent so far, without waiting.
  static Progress read_more(Arrival& a) {
    std::array<char, 4096> chunk{};
    const std::size_t want = std::min(chunk.size(), max_head_bytes - a.head.size());
    ssize_t n = 0;
    do {
      n = ::recv(a.sock, chunk.data(), want, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? Progress::waiting : Progress::gone;
    if (n == 0) return Progress::gone;
    const std::size_t from = a.head.size() < 3 ? 0 : a.head.size() - 3;
    a.head.append(chunk.data(), static_cast<std::size_t>(n));
    if (a.head.find("\r\n\r\n", from) != std::string::npos || a.head.size() >= max_head_bytes) {
      return Progress::head_in;
    }
    return Progress::waiting;
  }

  std::function<void(Arrival)> serve_;
  int wake_;
  std::mutex mutex_;
  std::vector<Arrival> incoming_;
  bool stopping_ = false;
  ConnectionThreads threads_;
  std::thread watcher_;  // last, so that it starts on a fully built intake
};

// The library's server with our own handling of a connection: its head taken in by the
// intake, then one request read through an ArrivalStream and answered with
// "Connection: close".
class GuardedServer final : public httplib::Server {
 public:
  GuardedServer() {
    new_task_queue = [this] {
      intake_ = new Intake([this](Arrival arrival) { serve(std::move(arrival)); });
      return intake_;
    };
    // A chunked body has no declared length to refuse before it is read: the one that runs
    // past the limit gets the same answer as one that declares too much.
    set_error_handler(HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
      if (res.status == 400 && serving_ != nullptr && serving_->body_overran()) {
        refuse(res, 413, too_large);
        return HandlerResponse::Handled;
      }
      return HandlerResponse::Unhandled;
    }));
  }

  // The library listens with a backlog of 5: a burst of connections beyond that has the
  // page's next one wait a second for the system to retry it. Linux takes a second listen()
  // on the bound socket as a new backlog.
  bool widen_backlog() { return ::listen(svr_sock_, SOMAXCONN) == 0; }

 private:
  bool process_and_close_socket(socket_t sock) override {
    intake_->arrive(sock);
    return true;
  }

  // On a connection thread of its own, once the head is in.
  void serve(Arrival arrival) {
    const socket_t sock = arrival.sock;
    ArrivalStream stream(std::move(arrival), [this] { return svr_sock_ == INVALID_SOCKET; });
    serving_ = &stream;
    bool connection_closed = false;
    (void)process_request(stream, true, connection_closed, [&](httplib::Request&) { stream.allow_body(); });
    serving_ = nullptr;
    drain_and_close(sock);
  }

  static void drain_and_close(socket_t sock) {
    ::shutdown(sock, SHUT_WR);
    const auto until = Clock::now() + drain_limit;
    std::array<char, 4096> sink{};
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) break;
      pollfd fd{sock, POLLIN, 0};
      const int ready = ::poll(&fd, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      const ssize_t n = ::recv(sock, sink.data(), sink.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
    }
    ::close(sock);
  }

  // The connection this thread is serving, for the error handler.
  static thread_local const ArrivalStream* serving_;
  Intake* intake_ = nullptr;
};

thread_local const ArrivalStream* GuardedServer::serving_ = nullptr;

// The declared length of a request's body; none when it has no body or says nothing.
std::optional<std::uint64_t> declared_length(const httplib::Request& req) {
  if (!req.has_header("Content-Length")) return std::nullopt;
  const std::string value = req.get_header_value("Content-Length");
  std::uint64_t length = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
  if (error != std::errc() || end != value.data() + value.size()) return std::numeric_limits<std::uint64_t>::max();
  return length;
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
  GuardedServer server;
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
      send_as_is(res, std::string_view("Not Found"), "text/plain; charset=utf-8");
      return;
    }
    res.status = 200;
    // A new build may change any file; the page is small and local, so always ask again.
    res.set_header("Cache-Control", "no-cache");
    send_as_is(res, file->bytes, std::string(file->content_type));
  }

  // The manager is already in a browser: the manual's pages open in a tab of it, served from the
  // resource folder's manual/ like the page's own files. "/manual" (with "?mode=company") leads to
  // the page that the window would open for the same mode.
  void serve_manual_for_mode(const httplib::Request& req, httplib::Response& res) const {
    std::optional<std::string> mode;
    if (req.has_param("mode")) mode = req.get_param_value("mode");
    const auto page = lib::commands::manual_page(mode);
    if (!page) return send_text(res, 404, page.error());
    res.status = 303;
    res.set_header("Location", "/manual/" + std::string(*page));
    res.set_header("Cache-Control", "no-store");
  }

  void serve_manual_file(const httplib::Request& req, httplib::Response& res) const {
    // One plain name of that folder: no other folder and no hidden file is reachable.
    const std::string name = req.matches[1].str();
    const bool plain = !name.empty() && name.front() != '.' && std::all_of(name.begin(), name.end(), [](unsigned char c) {
      return std::isalnum(c) || c == '.' || c == '-' || c == '_';
    });
    const auto resources = app.services.resource_dir();
    std::string bytes;
    if (plain && resources) {
      const std::filesystem::path file = *resources / "manual" / name;
      std::error_code ec;
      if (std::filesystem::is_regular_file(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.bad()) {
          res.status = 200;
          res.set_header("Cache-Control", "no-cache");
          return send_as_is(res, std::move(bytes), std::string(content_type_for(name)));
        }
      }
    }
    send_text(res, 404, lib::commands::manual_missing);
  }

  static void send_text(httplib::Response& res, int status, std::string_view text) {
    res.status = status;
    send_as_is(res, std::string(text), "text/plain; charset=utf-8");
  }

  bool trusted_caller(const httplib::Request& req) const {
    const auto given = single_header(req, token_header);
    return given && same_secret(*given, token);
  }

  void invoke(const httplib::Request& req, httplib::Response& res) {
    auto args = util::json::parse(req.body);
    if (!args) return refuse(res, 400, "the request body is not JSON: " + args.error());
    if (!args->is_object()) return refuse(res, 400, "the request body must be a JSON object");
    const std::string name = req.matches[1].str();
    const lib::Answer answer =
        name == "apply_update" ? off_queue([&](auto reply) { lib::update::start_apply_update(*background, app, reply); })
                               : queue->submit(name, std::move(*args)).get();
    res.status = 200;
    res.set_header("Cache-Control", "no-store");
    send_as_is(res, lib::wire_text(answer), json_type);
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
  void check_update(const httplib::Request&, httplib::Response& res) {
    const lib::Answer answer =
        off_queue([&](auto reply) { lib::update::start_update_check(*background, app.services, reply); });
    res.status = 200;
    res.set_header("Cache-Control", "no-store");
    send_as_is(res, lib::wire_text(answer), json_type);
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
      // Before a byte of the body is read: a caller without the token, or with more than any
      // real argument, costs us nothing but the headers.
      if (req.method != "GET" && req.method != "HEAD" && !trusted_caller(req)) {
        refuse(res, 403, "refused: missing or wrong token");
        return httplib::Server::HandlerResponse::Handled;
      }
      if (const auto length = declared_length(req); length && *length > max_body_bytes) {
        refuse(res, 413, too_large);
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Get("/manual/?", [this](const httplib::Request& req, httplib::Response& res) { serve_manual_for_mode(req, res); });
    server.Get("/manual/([^/]+)", [this](const httplib::Request& req, httplib::Response& res) { serve_manual_file(req, res); });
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
    // Belt and braces: the library's own reading of a body refuses what it would not hold.
    server.set_payload_max_length(max_body_bytes);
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

  if (!s.server.widen_backlog()) return util::fail(std::string("cannot listen on ") + loopback);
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
