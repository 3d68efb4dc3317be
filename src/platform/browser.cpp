#include "platform/browser.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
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
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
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
// One thread watches every connection until a whole request has arrived on it, head and body,
// within a few seconds of its acceptance however slowly the bytes trickle in. The head alone
// decides a refusal (a foreign Host or Origin, a missing token, a body larger than any argument):
// such a request is refused as soon as its head is in, and its body is never waited for. Only a
// whole request, or a refusal, gets a thread; that thread reads nothing more from the socket, so
// no sender, however slow, ever keeps a thread or the page's requests waiting. After its answer
// the connection is watched again for the next request, which may already have come (requests
// sent one after another on one connection are answered in order). The command's own time is
// not bounded here; only the arrival is.

using Clock = std::chrono::steady_clock;

constexpr auto arrival_limit = std::chrono::seconds(5);
// The request line and headers of our page's requests are a few hundred bytes.
constexpr std::size_t max_head_bytes = 64 * 1024;
// Above any real argument (the largest are a document or a file's text given whole).
constexpr std::size_t max_body_bytes = 16 * 1024 * 1024;
// Whole requests served at once; more wait for a thread, and each is served in microseconds
// unless its command runs long.
constexpr std::size_t max_connection_threads = 256;
// A connection is closed after this many answers, and after an answer the next request must
// come within the arrival limit: what a browser keeps idle is not kept for ever.
constexpr std::size_t max_requests_per_connection = 100;
// After a refusal, what the client still sends is read and dropped for at most this long, so
// that it reads the refusal instead of a reset connection.
constexpr auto drain_limit = std::chrono::seconds(1);
// Open files kept for the rest of the program (stores, backups, exports, the update) however
// many connections come; past what is left, the oldest connection still waiting for its request
// is closed to make room for the newest, which is what the page's next request comes on.
constexpr rlim_t reserved_files = 128;
// Also a bound on memory: every waiting connection may hold a head's worth of bytes.
constexpr std::size_t max_connections = 4096;

constexpr std::string_view too_large = "refused: the request is too large";
constexpr std::string_view malformed = "refused: malformed request";

// Why a request is refused, and with which status.
struct Refusal {
  int status = 0;
  std::string_view why;
};

// The declared length of a request's body; none when it has no body or says nothing.
std::optional<std::uint64_t> declared_length(const httplib::Request& req) {
  if (!req.has_header("Content-Length")) return std::nullopt;
  const std::string value = req.get_header_value("Content-Length");
  std::uint64_t length = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
  if (error != std::errc() || end != value.data() + value.size()) return std::numeric_limits<std::uint64_t>::max();
  return length;
}

// HTTP's optional white space around a header's value: spaces and tabs only, as the library
// takes it (util::trim takes all of Unicode's white space).
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The request line and headers, read the way the library reads them (lines that do not end in
// CR LF are skipped, a header without a value is dropped, values are percent-decoded), so that
// the checks made here see what the handlers will see. None when the request line is not one.
std::optional<httplib::Request> parse_head(std::string_view head) {
  httplib::Request req;
  bool first = true;
  for (std::size_t at = 0; at < head.size();) {
    const std::size_t eol = head.find('\n', at);
    if (eol == std::string_view::npos) break;
    std::string_view line = head.substr(at, eol + 1 - at);
    at = eol + 1;
    if (!line.ends_with("\r\n")) {
      if (first) return std::nullopt;
      continue;
    }
    line.remove_suffix(2);
    if (first) {
      std::vector<std::string> parts;
      for (std::size_t from = 0; from <= line.size();) {
        const std::size_t space = std::min(line.find(' ', from), line.size());
        if (space > from) parts.emplace_back(line.substr(from, space - from));
        from = space + 1;
      }
      if (parts.size() != 3 || (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")) return std::nullopt;
      req.method = parts[0];
      req.target = parts[1];
      req.version = parts[2];
      first = false;
      continue;
    }
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view value = trim_blanks(line.substr(colon + 1));
    if (value.empty()) continue;
    req.headers.emplace(std::string(line.substr(0, colon)), httplib::detail::decode_url(std::string(value), false));
  }
  if (first) return std::nullopt;
  return req;
}

// Where a chunked body ends, found as its bytes come in; the library decodes it later.
class ChunkedEnd {
 public:
  enum class Found { more, end, too_large, malformed };

  // Looks at the body received so far, from where the last look stopped.
  Found scan(std::string_view body) {
    for (;;) {
      if (state_ == State::data) {
        const std::size_t there = body.size() - at_;
        if (there < left_) {
          left_ -= there;
          at_ = body.size();
          return Found::more;
        }
        at_ += left_;
        left_ = 0;
        state_ = State::size;
        continue;
      }
      const std::size_t eol = body.find('\n', at_);
      if (eol == std::string_view::npos) return body.size() - at_ > max_line ? Found::malformed : Found::more;
      const std::string_view line = body.substr(at_, eol + 1 - at_);
      at_ = eol + 1;
      if (state_ == State::trailer) {
        if (line == "\r\n") return Found::end;
        continue;
      }
      std::uint64_t size = 0;
      const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
      if (error == std::errc::result_out_of_range) return Found::too_large;
      if (error != std::errc() || end == line.data()) return Found::malformed;
      if (size > max_body_bytes) return Found::too_large;
      if (size == 0) {
        state_ = State::trailer;
      } else {
        left_ = static_cast<std::size_t>(size) + 2;  // and its CR LF
        state_ = State::data;
      }
    }
  }

  // Where the body ends, once scan() has found it.
  std::size_t end() const { return at_; }

 private:
  enum class State { size, data, trailer };
  static constexpr std::size_t max_line = 1024;
  State state_ = State::size;
  std::size_t at_ = 0;
  std::size_t left_ = 0;
};

// A connection, with what has arrived on it and is not yet answered.
struct Connection {
  socket_t sock = INVALID_SOCKET;
  Clock::time_point deadline;
  std::string bytes;         // the request being gathered, and whatever the client sent after it
  std::size_t scanned = 0;   // of `bytes`, searched for the head's end
  std::size_t head_end = 0;  // 0 while the head is on its way
  bool chunked = false;
  std::uint64_t length = 0;  // of the body, when not chunked
  ChunkedEnd chunks;
  std::size_t served = 0;    // requests answered on this connection
  bool draining = false;     // answered for the last time: what comes is dropped
  std::uint64_t serial = 0;  // the order in which connections were last given to the intake

  // Ready for the next request, with what has come of it already.
  void next_request(std::size_t answered) {
    bytes.erase(0, answered);
    scanned = head_end = 0;
    chunked = false;
    length = 0;
    chunks = ChunkedEnd();
    deadline = Clock::now() + arrival_limit;
  }
};

// A request whose bytes are all in, or whose head was enough to refuse it.
struct Arrived {
  Connection connection;
  std::size_t size = 0;            // of the request at the start of `connection.bytes`
  std::optional<Refusal> refusal;  // decided by its head
};

// The body's framing, from the head: refused when it could be read two ways.
std::optional<Refusal> frame(const httplib::Request& req, Connection& c) {
  const auto encodings = req.get_header_value_count("Transfer-Encoding");
  if (encodings > 0) {
    if (encodings > 1 || req.has_header("Content-Length") ||
        lowercase(req.get_header_value("Transfer-Encoding")) != "chunked") {
      return Refusal{400, malformed};
    }
    c.chunked = true;
    return std::nullopt;
  }
  if (req.get_header_value_count("Content-Length") > 1) return Refusal{400, malformed};
  c.length = declared_length(req).value_or(0);
  return std::nullopt;
}

// A whole request as the library reads it: from memory, never from the socket, so that reading
// cannot wait. Writing waits for room at most `write_wait`: on a connection thread the transfer
// time-out, like the library's own stream; on the intake's thread not at all.
class RequestStream final : public httplib::Stream {
 public:
  RequestStream(socket_t sock, std::string_view request, std::chrono::milliseconds write_wait)
      : sock_(sock), request_(request), write_wait_(write_wait) {}

  // Whether the library read the request exactly to its end: only then is the next byte the
  // start of the next request.
  bool read_whole() const { return taken_ == request_.size() && !ran_dry_; }

  bool is_readable() const override { return taken_ < request_.size(); }
  bool is_writable() const override {
    pollfd fd{sock_, POLLOUT, 0};
    for (;;) {
      const int n = ::poll(&fd, 1, static_cast<int>(write_wait_.count()));
      if (n < 0 && errno == EINTR) continue;
      return n > 0;
    }
  }

  ssize_t read(char* ptr, size_t size) override {
    if (taken_ == request_.size()) {
      ran_dry_ = true;
      return 0;
    }
    const std::size_t n = std::min(size, request_.size() - taken_);
    std::memcpy(ptr, request_.data() + taken_, n);
    taken_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    const bool wait = write_wait_.count() > 0;
    if (wait && !is_writable()) return -1;
    for (;;) {
      const ssize_t n = ::send(sock_, ptr, size, MSG_NOSIGNAL | (wait ? 0 : MSG_DONTWAIT));
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { name_of(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { name_of(::getsockname, ip, port); }
  socket_t socket() const override { return sock_; }

 private:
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
  std::string_view request_;
  std::chrono::milliseconds write_wait_;
  std::size_t taken_ = 0;
  mutable bool ran_dry_ = false;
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

// Raises this process's limit of open files as far as it may go (a session's default is often
// 1,024), and says how many connections the server may hold within it.
std::size_t connection_capacity() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 256;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  const rlim_t open_files = limit.rlim_cur;
  if (open_files == RLIM_INFINITY || open_files > max_connections + reserved_files) return max_connections;
  return open_files > 2 * reserved_files ? static_cast<std::size_t>(open_files - reserved_files)
                                         : static_cast<std::size_t>(std::max<rlim_t>(open_files / 2, 1));
}

// Watches every connection that is not being answered, on one thread: it gathers each request
// and hands it to a connection thread once it is whole, or answers it itself when its head is
// enough to refuse it. A connection whose request does not arrive in time is closed. The library calls enqueue() on its
// listening thread right after accepting; the task it gives runs at once and only registers the socket.
class Intake final : public httplib::TaskQueue {
 public:
  using Screen = std::function<std::optional<Refusal>(const httplib::Request&)>;
  using Serve = std::function<void(Arrived)>;

  Intake(Screen screen, Serve serve, std::size_t capacity)
      : screen_(std::move(screen)),
        serve_(std::move(serve)),
        capacity_(capacity),
        wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
        epoll_(::epoll_create1(EPOLL_CLOEXEC)),
        watcher_([this] {
          epoll_event event{};
          event.events = EPOLLIN;
          event.data.fd = wake_;
          (void)::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
          watch();
        }) {}
  Intake(const Intake&) = delete;
  Intake& operator=(const Intake&) = delete;
  ~Intake() override { shutdown(); }

  void enqueue(std::function<void()> fn) override { fn(); }

  // Takes a connection the library has just accepted; its arrival time starts now.
  void arrive(socket_t sock) {
    // The library writes an answer's head and body in two sends. Under Nagle's rule the body
    // then waits for the browser's acknowledgement of the head, which Linux delays by up to
    // 40 ms: every small answer, an edit's among them, would come that much late.
    const int on = 1;
    (void)::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ++open_;
    Connection c;
    c.sock = sock;
    c.deadline = Clock::now() + arrival_limit;
    take(std::move(c));
  }

  // Takes back an answered connection, to watch for its next request.
  void resume(Connection c) { take(std::move(c)); }

  // Takes back a connection answered for the last time: it is closed once the client has sent
  // what it still had to send, or after a short while.
  void finish(Connection c) {
    ::shutdown(c.sock, SHUT_WR);
    c.draining = true;
    c.bytes.clear();
    c.deadline = Clock::now() + drain_limit;
    take(std::move(c));
  }

  // Closes the connections being watched, then waits for every connection that has a thread
  // to be answered (each is closed as it comes back).
  void shutdown() override {
    if (watcher_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        stopping_ = true;
      }
      wake();
      watcher_.join();
    }
    threads_.shutdown();
    if (wake_ >= 0) ::close(wake_);
    if (epoll_ >= 0) ::close(epoll_);
    wake_ = epoll_ = -1;
  }

 private:
  void take(Connection c) {
    bool taken = false;
    {
      std::lock_guard lock(mutex_);
      if (!stopping_) {
        incoming_.push_back(std::move(c));
        taken = true;
      }
    }
    if (taken) {
      // From the intake's own thread comes only a refused connection, to be drained: it is
      // taken up on the next round, within a tenth of a second, with no wake-up to pay for.
      if (std::this_thread::get_id() != watcher_.get_id()) wake();
    } else {
      close(c);
    }
  }

  void close(Connection& c) {
    ::close(c.sock);
    c.sock = INVALID_SOCKET;
    --open_;
  }

  void wake() const {
    const std::uint64_t one = 1;
    if (wake_ >= 0) (void)!::write(wake_, &one, sizeof one);
  }

  // Waits on every watched connection at once through epoll, so that a burst of thousands costs
  // each wake-up only what is ready; the deadlines are swept a few times a second.
  void watch() {
    std::unordered_map<socket_t, Connection> watched;
    std::deque<std::pair<socket_t, std::uint64_t>> by_age;  // oldest first; gone ones are skipped
    std::uint64_t serial = 0;
    std::vector<Connection> incoming;
    std::array<epoll_event, 256> events{};
    auto next_sweep = Clock::now();
    const auto forget = [&](auto it) {
      close(it->second);
      watched.erase(it);
    };
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) break;
        incoming.swap(incoming_);
      }
      // What came back from a thread may hold the next request whole already.
      for (Connection& c : incoming) {
        if (!c.draining && !c.bytes.empty() && progress(c)) continue;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = c.sock;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, c.sock, &event) != 0) {
          close(c);
          continue;
        }
        const socket_t sock = c.sock;
        c.serial = ++serial;
        by_age.emplace_back(sock, c.serial);
        watched.insert_or_assign(sock, std::move(c));
      }
      incoming.clear();
      // Room for the newest connection: the oldest waiting one goes.
      while (open_ > capacity_ && !by_age.empty()) {
        const auto [sock, age] = by_age.front();
        by_age.pop_front();
        if (const auto it = watched.find(sock); it != watched.end() && it->second.serial == age) forget(it);
      }
      if (by_age.size() > 2 * watched.size() + 64) {
        by_age.clear();
        for (const auto& [sock, c] : watched) by_age.emplace_back(sock, c.serial);
        std::sort(by_age.begin(), by_age.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
      }

      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next_sweep - Clock::now()).count();
      const int ready = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()),
                                     static_cast<int>(std::clamp<long long>(wait, 0, 100)));
      // Nothing is ready after a failed wait; the deadlines below still hold.
      if (ready < 0 && errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      for (int i = 0; i < ready; ++i) {
        const socket_t sock = events[static_cast<std::size_t>(i)].data.fd;
        if (sock == wake_) {
          std::uint64_t count = 0;
          (void)!::read(wake_, &count, sizeof count);
          continue;
        }
        const auto it = watched.find(sock);
        if (it == watched.end()) continue;
        Connection& c = it->second;
        if (!read_more(c)) {
          forget(it);
        } else if (!c.draining && progress(c)) {
          watched.erase(it);
        }
      }
      if (const auto now = Clock::now(); now >= next_sweep) {
        for (auto it = watched.begin(); it != watched.end();) {
          if (now >= it->second.deadline) {
            close(it->second);
            it = watched.erase(it);
          } else {
            ++it;
          }
        }
        next_sweep = now + std::chrono::milliseconds(50);
      }
    }
    std::lock_guard lock(mutex_);
    for (auto& [sock, c] : watched) close(c);
    for (Connection& c : incoming_) close(c);
    incoming_.clear();
  }

  // Reads what the connection has sent so far, without waiting; false once it is closed (or,
  // when draining, has sent all it will).
  bool read_more(Connection& c) {
    const std::size_t limit = c.head_end == 0 ? max_head_bytes : c.head_end + max_body_bytes + max_head_bytes;
    const std::size_t want =
        c.draining ? scratch_.size() : std::min(scratch_.size(), limit - std::min(limit, c.bytes.size()));
    // Never so: progress() hands a connection over once it holds all it may send.
    if (want == 0) return false;
    ssize_t n = 0;
    do {
      n = ::recv(c.sock, scratch_.data(), want, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    if (n == 0) return false;
    if (!c.draining) c.bytes.append(scratch_.data(), static_cast<std::size_t>(n));
    return true;
  }

  // Hands the connection to a thread once its request is whole, or its head enough to refuse
  // it; true when it has gone.
  bool progress(Connection& c) {
    if (c.head_end == 0) {
      const std::size_t blank = c.bytes.find("\n\r\n", c.scanned < 2 ? 0 : c.scanned - 2);
      if (blank == std::string::npos) {
        c.scanned = c.bytes.size();
        if (c.bytes.size() < max_head_bytes) return false;
        return hand(c, c.bytes.size(), Refusal{431, too_large});
      }
      c.head_end = blank + 3;
      const auto req = parse_head(std::string_view(c.bytes).substr(0, c.head_end));
      std::optional<Refusal> refusal = req ? screen_(*req) : Refusal{400, malformed};
      if (!refusal) refusal = frame(*req, c);
      if (refusal) return hand(c, c.head_end, refusal);
      // A client that waits to be asked for its body is asked at once; the library says it
      // again before the answer, which clients take as one more interim reply.
      if (req->version == "HTTP/1.1" && lowercase(req->get_header_value("Expect")) == "100-continue") {
        constexpr std::string_view go_on = "HTTP/1.1 100 Continue\r\n\r\n";
        (void)!::send(c.sock, go_on.data(), go_on.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      }
    }
    const std::string_view body = std::string_view(c.bytes).substr(c.head_end);
    if (!c.chunked) return body.size() >= c.length && hand(c, c.head_end + c.length, std::nullopt);
    switch (c.chunks.scan(body)) {
      case ChunkedEnd::Found::end:
        return hand(c, c.head_end + c.chunks.end(), std::nullopt);
      case ChunkedEnd::Found::too_large:
        return hand(c, c.head_end, Refusal{413, too_large});
      case ChunkedEnd::Found::malformed:
        return hand(c, c.head_end, Refusal{400, malformed});
      case ChunkedEnd::Found::more:
        break;
    }
    return body.size() > max_body_bytes && hand(c, c.head_end, Refusal{413, too_large});
  }

  // A refusal is a few hundred bytes into a socket that has room for them: it is written here,
  // at once, so that a flood of refused requests costs no thread at all.
  bool hand(Connection& c, std::size_t size, std::optional<Refusal> refusal) {
    // Not watched while it is answered (a connection never watched yet is no error here).
    (void)::epoll_ctl(epoll_, EPOLL_CTL_DEL, c.sock, nullptr);
    if (refusal) {
      serve_(Arrived{std::move(c), size, refusal});
    } else {
      threads_.enqueue(
          [this, arrived = Arrived{std::move(c), size, refusal}]() mutable { serve_(std::move(arrived)); });
    }
    return true;
  }

  Screen screen_;
  Serve serve_;
  std::size_t capacity_;
  std::atomic<std::size_t> open_{0};
  int wake_;
  int epoll_;
  std::array<char, 64 * 1024> scratch_{};
  std::mutex mutex_;
  std::vector<Connection> incoming_;
  bool stopping_ = false;
  ConnectionThreads threads_;
  std::thread watcher_;  // last, so that it starts on a fully built intake
};

// The library's server with our own handling of a connection: each request gathered by the
// intake, then read from memory by the library and answered on a connection thread.
class GuardedServer final : public httplib::Server {
 public:
  // `screen` judges a request by its head; it runs on the intake's thread and again, on the
  // library's own reading of the head, before routing.
  explicit GuardedServer(Intake::Screen screen) {
    new_task_queue = [this, screen = std::move(screen)] {
      intake_ = new Intake(
          screen, [this](Arrived arrived) { serve(std::move(arrived)); }, connection_capacity());
      return intake_;
    };
    set_keep_alive_max_count(max_requests_per_connection);
    set_keep_alive_timeout(arrival_limit.count());
  }

  // The library listens with a backlog of 5: a burst of connections beyond that has the
  // page's next one wait a second for the system to retry it. Linux takes a second listen()
  // on the bound socket as a new backlog.
  bool widen_backlog() { return ::listen(svr_sock_, SOMAXCONN) == 0; }

  // The refusal the intake decided on the head of the request this thread is answering: some
  // (a chunked body past the limit) the library's reading of the head cannot see.
  static std::optional<Refusal> refused_at_head() { return refused_; }

 private:
  bool process_and_close_socket(socket_t sock) override {
    intake_->arrive(sock);
    return true;
  }

  // On a connection thread once the request is whole; on the intake's thread for a refusal.
  void serve(Arrived arrived) {
    Connection& c = arrived.connection;
    const auto write_wait = arrived.refusal ? std::chrono::milliseconds(0) : std::chrono::seconds(io_timeout_seconds);
    RequestStream stream(c.sock, std::string_view(c.bytes).substr(0, arrived.size), write_wait);
    ++c.served;
    const bool last = arrived.refusal || c.served >= max_requests_per_connection || svr_sock_ == INVALID_SOCKET;
    refused_ = arrived.refusal;
    bool closed_by_client = false;
    const bool answered = process_request(stream, last, closed_by_client, nullptr);
    refused_.reset();
    if (answered && !last && !closed_by_client && stream.read_whole()) {
      c.next_request(arrived.size);
      intake_->resume(std::move(c));
    } else {
      intake_->finish(std::move(c));
    }
  }

  static thread_local std::optional<Refusal> refused_;
  Intake* intake_ = nullptr;
};

thread_local std::optional<Refusal> GuardedServer::refused_;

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
  GuardedServer server{[this](const httplib::Request& req) { return screen(req); }};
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
    const bool plain = !name.empty() && name.front() != '.' &&
                       std::all_of(name.begin(), name.end(),
                                   [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-' || c == '_'; });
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

  // Whether a request may go on, judged by its head alone: a foreign page, a caller without the
  // token, or one announcing more than any real argument, costs us nothing but the headers.
  std::optional<Refusal> screen(const httplib::Request& req) const {
    if (!trusted_host(req)) return Refusal{403, "refused: foreign Host"};
    if (!trusted_origin(req)) return Refusal{403, "refused: foreign Origin"};
    if (req.method != "GET" && req.method != "HEAD" && !trusted_caller(req)) {
      return Refusal{403, "refused: missing or wrong token"};
    }
    if (const auto length = declared_length(req); length && *length > max_body_bytes) return Refusal{413, too_large};
    return std::nullopt;
  }

  void invoke(const httplib::Request& req, httplib::Response& res) {
    auto args = util::json::parse(req.body);
    if (!args) return refuse(res, 400, "the request body is not JSON: " + args.error());
    if (!args->is_object()) return refuse(res, 400, "the request body must be a JSON object");
    const std::string name = req.matches[1].str();
    const lib::Answer answer =
        name == "apply_update"
            ? off_queue([&](auto reply) { lib::update::start_apply_update(*background, app, reply); })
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
      std::optional<Refusal> refusal = GuardedServer::refused_at_head();
      if (!refusal) refusal = screen(req);
      if (!refusal) return httplib::Server::HandlerResponse::Unhandled;
      refuse(res, refusal->status, refusal->why);
      return httplib::Server::HandlerResponse::Handled;
    });
    server.Get("/manual/?",
               [this](const httplib::Request& req, httplib::Response& res) { serve_manual_for_mode(req, res); });
    server.Get("/manual/([^/]+)",
               [this](const httplib::Request& req, httplib::Response& res) { serve_manual_file(req, res); });
    server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { serve_file(req, res); });
    server.Post("/invoke/([^/]+)", [this](const httplib::Request& req, httplib::Response& res) { invoke(req, res); });
    server.Post("/updater/check",
                [this](const httplib::Request& req, httplib::Response& res) { check_update(req, res); });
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
