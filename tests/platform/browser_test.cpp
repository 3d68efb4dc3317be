/*
 * Runs the local HTTP server that gives a browser the page, the manual and the commands, and
 * checks its answers. The fixture starts a server on a free loopback port; ordinary requests go
 * through httplib and are flattened into a Reply, while RawConnection writes bytes by hand for
 * requests that are unfinished, slow or sent together. Two kinds of failure are kept apart: a
 * request the server will not take gets a 4xx status, while a command that fails answers 200 with
 * ok false in the body. The load tests hold many connections open and check that other requests
 * still get through.
 */
#include "platform/browser.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/embedded_files.hpp"
#include "test_support/app_fixture.hpp"
#include "test_support/page_assets.hpp"

namespace platform_browser_test {

// Holds copies of the parts of an answer that the tests look at, so they outlive the httplib
// client. Status 0 stands for no answer at all.
struct Reply {
  int status = 0;
  std::string body;
  httplib::Headers headers;

  // An absent header and an empty one look the same to the caller. The compression test relies on
  // this when it compares Content-Encoding with an empty string.
  std::string header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// A client connection driven byte by byte, as a stalling or hostile local process would.
class RawConnection {
 public:
  // A failed connect is remembered rather than thrown, so a test that depends on the connection
  // has to ask connected().
  explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  // The object owns its descriptor, and a copy would close the same number twice. Deleting the
  // copy also leaves no implicit move, which is why the tests keep lists of these in unique_ptr.
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  ~RawConnection() { ::close(fd_); }

  bool connected() const { return connected_; }
  bool send(std::string_view bytes) {
    // MSG_NOSIGNAL turns a write to a closed connection into a failed call instead of a SIGPIPE
    // that would end the test program. A partial write counts as a failure as well.
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // What the server sends until it closes the connection, `limit` passes, or what came ends
  // with `enough` (when given).
  std::string receive(std::chrono::milliseconds limit, std::string_view enough = {}) {
    std::string out;
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - std::chrono::steady_clock::now());
      // The limit covers the whole call, so the time left is set anew before each read. Stopping
      // at zero is also needed because a zero SO_RCVTIMEO means waiting without end.
      if (left.count() <= 0) break;
      timeval tv{static_cast<time_t>(left.count() / 1000000), static_cast<suseconds_t>(left.count() % 1000000)};
      setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        // An orderly close gives 0 and a reset gives ECONNRESET; both count as closed. A timeout
        // ends the loop too but leaves the flag false, so closed() tells a silent server from one
        // that hung up. Nothing outside this method updates the flag.
        closed_ = n == 0 || errno == ECONNRESET;
        break;
      }
      out.append(buffer, static_cast<std::size_t>(n));
      if (!enough.empty() && out.ends_with(enough)) break;
    }
    return out;
  }
  bool closed() const { return closed_; }

  // Neither closed by the server nor answered, looked at without waiting.
  bool still_open() const {
    char byte = 0;
    // Peeking leaves a waiting byte in place for a later receive. Both a waiting answer and a
    // closed connection make the result false; true means there is nothing to read yet.
    const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }

 private:
  int fd_;
  bool connected_ = false;
  bool closed_ = false;
};

// A server over a freshly started data folder, and a browser's worth of requests to it.
class BrowserServerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system pick a free port, so the tests do not depend on a fixed one; the
    // number chosen is read back through port().
    auto started = server.start(0);
    ASSERT_TRUE(started) << started.error();
    ASSERT_GT(server.port(), 0);
  }

  httplib::Headers with_token() const { return {{"X-Nemorika-Token", server.token()}}; }

  std::string here(std::string_view host) const { return std::string(host) + ":" + std::to_string(server.port()); }

  // A request without an answer records a failure and yields an empty Reply, so the caller's
  // checks carry on without touching a missing response.
  Reply reply_of(const httplib::Result& result) const {
    if (!result) {
      ADD_FAILURE() << "no answer: " << httplib::to_string(result.error());
      return {};
    }
    return {result->status, result->body, result->headers};
  }

  Reply invoke(const std::string& command, const std::string& body, const httplib::Headers& headers) const {
    // A client per call means a connection per call, which also lets several threads call this at
    // once without sharing a client. The long read timeout leaves room for slow commands.
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(60);
    return reply_of(client.Post(("/invoke/" + command).c_str(), headers, body, "application/json"));
  }

  Reply invoke(const std::string& command, const std::string& body = "{}") const {
    return invoke(command, body, with_token());
  }

  Reply get(const std::string& path, const httplib::Headers& headers = {}) const {
    httplib::Client client("127.0.0.1", server.port());
    return reply_of(client.Get(path.c_str(), headers));
  }

  // Declared before the server, which is built from its members: members are destroyed in reverse
  // order, so the server goes first.
  test_support::AppFixture app;
  platform::BrowserServer server{app.shared, app.services};
};

TEST_F(BrowserServerTest, TheAddressCarriesThePortAndARandomToken) {
  const std::string prefix = "http://127.0.0.1:" + std::to_string(server.port()) + "/#token=";
  EXPECT_TRUE(server.address().starts_with(prefix)) << server.address();
  // The token sits in the fragment of the address, the part a browser keeps to itself and does not
  // send in the request for the page.
  EXPECT_EQ(server.address().substr(prefix.size()), server.token());
  // 64 hex digits carry 256 bits.
  EXPECT_EQ(server.token().size(), 64u);
  EXPECT_EQ(server.token().find_first_not_of("0123456789abcdef"), std::string::npos);

  test_support::AppFixture other;
  platform::BrowserServer second(other.shared, other.services);
  // Started while the fixture's server is still running, so both ports are in use at once and have
  // to differ.
  ASSERT_TRUE(second.start());
  EXPECT_NE(second.token(), server.token());
  EXPECT_NE(second.port(), server.port());
}

TEST_F(BrowserServerTest, APortInUseIsAnErrorNotASharedPort) {
  test_support::AppFixture other;
  platform::BrowserServer second(other.shared, other.services);
  const auto started = second.start(server.port());
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "cannot listen on 127.0.0.1:" + std::to_string(server.port()));
  EXPECT_FALSE(second.running());
  // The first server must come through the failed attempt untouched and still hold the port.
  EXPECT_EQ(invoke("startup_trouble").status, 200);
}

TEST_F(BrowserServerTest, AnswersCommandsWithTheRightToken) {
  const Reply trouble = invoke("startup_trouble");
  EXPECT_EQ(trouble.status, 200);
  EXPECT_EQ(trouble.body, R"({"ok":true,"value":null})");
  EXPECT_EQ(trouble.header("Content-Type"), "application/json; charset=utf-8");

  EXPECT_EQ(invoke("storage_info").body, R"({"ok":true,"value":"v14 / staff 0"})");

  // Our own page from either loopback name, with or without an Origin.
  httplib::Headers own_page = with_token();
  own_page.emplace("Host", here("localhost"));
  own_page.emplace("Origin", "http://" + here("localhost"));
  EXPECT_EQ(invoke("storage_info", "{}", own_page).status, 200);
  httplib::Headers numeric = with_token();
  numeric.emplace("Origin", "http://" + here("127.0.0.1"));
  EXPECT_EQ(invoke("storage_info", "{}", numeric).status, 200);
}

TEST_F(BrowserServerTest, UpdatesAreAnsweredBesideTheCommands) {
  // The interface's check is a service of its own, behind the same token.
  httplib::Client client("127.0.0.1", server.port());
  // This overload takes no headers, so the request carries no token and must be refused before the
  // update check runs.
  const Reply refused = reply_of(client.Post("/updater/check", "", "application/json"));
  EXPECT_EQ(refused.status, 403);
  const Reply check = reply_of(client.Post("/updater/check", with_token(), "", "application/json"));
  EXPECT_EQ(check.status, 200);
  EXPECT_EQ(check.body, R"({"ok":false,"error":"not_ready"})") << "a build without update settings";

  // Installing answers with its code like a command would.
  const Reply apply = invoke("apply_update");
  EXPECT_EQ(apply.status, 200);
  EXPECT_TRUE(apply.body.starts_with(R"({"ok":true,"value":")")) << apply.body;
  // The server has to keep answering after an install attempt.
  EXPECT_EQ(invoke("storage_info").status, 200);
}

TEST_F(BrowserServerTest, ServesTheManualFromTheResourceFolder) {
  // These files are written after SetUp has started the server, so the answers below show that the
  // manual is read when it is asked for. update.json lies beside the manual folder and not in it,
  // as the target for the paths that try to climb out.
  const std::filesystem::path resources = app.base() / "resources";
  std::filesystem::create_directories(resources / "manual");
  std::ofstream(resources / "manual" / "index.html") << "<h1>使い方</h1>";
  std::ofstream(resources / "manual" / "manual.css") << "h1 {}";
  std::ofstream(resources / "update.json") << "{}";
  std::ofstream(resources / "manual" / ".hidden") << "x";
  app.services.resources = resources;

  // The same page for a mode as the window opens, without the token: the tab is the browser's.
  for (const auto& [path, page] : {std::pair{"/manual", "/manual/index.html"},
                                   {"/manual/", "/manual/index.html"},
                                   {"/manual?mode=company", "/manual/upgrade-1.3.html"}}) {
    // httplib does not follow redirects unless told to, so the 303 and its Location can be seen
    // here. The page for the company mode is not among the files written above; the redirect is
    // checked, not its target.
    const Reply to = get(path);
    EXPECT_EQ(to.status, 303) << path;
    EXPECT_EQ(to.header("Location"), page) << path;
  }
  const Reply index = get("/manual/index.html");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.body, "<h1>使い方</h1>");
  EXPECT_EQ(index.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(get("/manual/manual.css").header("Content-Type"), "text/css; charset=utf-8");

  // Nothing but a plain file of that folder, and a foreign page gets none of it.
  for (const char* path : {"/manual/missing.html", "/manual/..%2Fupdate.json", "/manual/../update.json",
                           "/manual/.hidden", "/manual?mode=nope"}) {
    // A climbing path that worked would return the "{}" written to update.json, hence the check on
    // the body besides the status. The hidden file does exist, so its 404 comes from its name, and
    // an unknown mode gets a 404 rather than a default page.
    const Reply refused = get(path);
    EXPECT_EQ(refused.status, 404) << path;
    EXPECT_EQ(refused.body.find("{}"), std::string::npos) << path;
  }
  EXPECT_EQ(get("/manual/index.html", {{"Host", "evil.example:80"}}).status, 403);
}

TEST_F(BrowserServerTest, ErrorsComeBackInTheAnswer) {
  // The HTTP exchange itself went well in both cases, so the status stays 200 and the error
  // travels in the body. The second case sends text where the command expects an integer.
  const Reply unknown = invoke("no_such_command");
  EXPECT_EQ(unknown.status, 200);
  EXPECT_EQ(unknown.body, R"({"ok":false,"error":"Command no_such_command not found"})");

  const Reply malformed = invoke("switch_store_profile", R"({"id":"two"})");
  EXPECT_EQ(malformed.status, 200);
  EXPECT_EQ(malformed.body, R"({"ok":false,"error":"invalid args `id` for command `switch_store_profile`: )"
                            R"(invalid type: string, expected i64"})");
}

TEST_F(BrowserServerTest, RefusesForeignOrUnauthenticatedRequestsBeforeAnyCommandRuns) {
  struct Case {
    const char* what;
    httplib::Headers headers;
  };
  const std::string token = server.token();
  // Gives a valid port that differs from the server's: the next number up, or 1 when the server
  // has 65535, which has no successor.
  const std::string other_port = std::to_string(server.port() == 65535 ? 1 : server.port() + 1);
  // Apart from the first two and the lengthened token, the cases carry the right token, so the
  // refusal must come from the other header or from the repetition. The wrong token has the right
  // length, so a check of length alone would let it pass. Headers is a multimap, which is how the
  // same name can be sent twice.
  const std::vector<Case> cases = {
      {"missing token", {}},
      {"wrong token of the right length", {{"X-Nemorika-Token", std::string(64, '0')}}},
      {"the token with more after it", {{"X-Nemorika-Token", token + "0"}}},
      {"the token twice", {{"X-Nemorika-Token", token}, {"X-Nemorika-Token", token}}},
      {"foreign host", {{"X-Nemorika-Token", token}, {"Host", here("evil.example")}}},
      {"loopback host of another port", {{"X-Nemorika-Token", token}, {"Host", "127.0.0.1:" + other_port}}},
      {"foreign origin", {{"X-Nemorika-Token", token}, {"Origin", "http://evil.example"}}},
      {"our address over https", {{"X-Nemorika-Token", token}, {"Origin", "https://" + here("127.0.0.1")}}},
      {"opaque origin", {{"X-Nemorika-Token", token}, {"Origin", "null"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // This command leaves a trace when it runs, so the listing after the loop can show that no
    // refused request got as far as the command.
    const Reply reply = invoke("create_store_profile", R"({"name":"侵入"})", c.headers);
    EXPECT_EQ(reply.status, 403);
    EXPECT_TRUE(reply.body.starts_with(R"({"ok":false,"error":")")) << reply.body;
  }
  EXPECT_EQ(app.text("list_store_profiles").find("侵入"), std::string::npos);
}

TEST_F(BrowserServerTest, ABodyThatIsNotAJsonObjectIsABadRequest) {
  for (const std::string body : {"", "[]", "null", R"("text")", "{", R"({"name":"a","name":"b"})"}) {
    // The right token is sent, so the body itself is what gets refused. In the last case the key
    // appears twice, and the two listings below check that neither value was picked.
    const Reply reply = invoke("create_store_profile", body);
    EXPECT_EQ(reply.status, 400) << body;
    EXPECT_TRUE(reply.body.starts_with(R"({"ok":false,"error":")")) << reply.body;
  }
  EXPECT_EQ(app.text("list_store_profiles").find(R"("name":"a")"), std::string::npos);
  EXPECT_EQ(app.text("list_store_profiles").find(R"("name":"b")"), std::string::npos);
}

TEST_F(BrowserServerTest, DeepNestingIsABadRequestAndTheServerKeepsServing) {
  // A million levels under a key that a command takes whole: refused as text, never walked.
  const std::string payload = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  // The payload is 2,000,000 bytes, well under the 16 MiB limit, so the expected status is 400 for
  // the nesting and not 413 for the size. Code that recursed once per level could run out of stack
  // here, which would take the test program down with it.
  const Reply deep =
      invoke("company_command", R"({"op":"duty","year":2026,"month":4,"revision":1,"payload":)" + payload + "}");
  EXPECT_EQ(deep.status, 400);
  EXPECT_TRUE(deep.body.starts_with(R"({"ok":false,"error":")")) << deep.body;
  EXPECT_EQ(invoke("storage_info").body, R"({"ok":true,"value":"v14 / staff 0"})");
}

TEST_F(BrowserServerTest, ServesThePageUnderItsPolicy) {
  // get() sends no token: the browser has to load the page before the page can add the token
  // header to its commands.
  const Reply page = get("/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.header("Content-Security-Policy"), platform::content_security_policy);
  EXPECT_EQ(page.header("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(page.body, platform::find_embedded("/index.html")->bytes);

  const Reply script = get(test_support::page_script());
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.header("Content-Type"), "text/javascript; charset=utf-8");
  const Reply font = get(test_support::page_font("woff2"));
  EXPECT_EQ(font.status, 200);
  EXPECT_EQ(font.header("Content-Type"), "font/woff2");

  EXPECT_EQ(get("/missing.js").status, 404);
  // A trailing slash is not trimmed away to reach the file. The last check shows that the Host
  // rule holds for pages as well as for commands.
  EXPECT_EQ(get("/index.html/").status, 404);
  EXPECT_EQ(get("/", {{"Host", here("evil.example")}}).status, 403);
}

// On the loopback compression only costs time: every answer goes out as it is stored, whatever
// the caller accepts.
TEST_F(BrowserServerTest, NothingIsCompressedForACallerThatAcceptsIt) {
  const httplib::Headers accepts{{"Accept-Encoding", "br, gzip, deflate"}};
  const Reply script = get(test_support::page_script(), accepts);
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.header("Content-Encoding"), "");
  EXPECT_EQ(script.body, platform::find_embedded(test_support::page_script())->bytes);
  EXPECT_EQ(get("/missing.js", accepts).header("Content-Encoding"), "");

  httplib::Headers command = with_token();
  command.emplace("Accept-Encoding", "br, gzip, deflate");
  const Reply answer = invoke("storage_info", "{}", command);
  EXPECT_EQ(answer.header("Content-Encoding"), "");
  EXPECT_EQ(answer.body, R"({"ok":true,"value":"v14 / staff 0"})");
  // A list is not an accepted body, so this covers the 400 answer too, after the 404 and the
  // successful ones.
  EXPECT_EQ(invoke("storage_info", "[]", command).header("Content-Encoding"), "");
}

TEST_F(BrowserServerTest, ConcurrentRequestsAreAllAnswered) {
  constexpr int count = 6;
  std::vector<Reply> replies(count);
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    // The vector has its full size before the threads start, and each thread writes its own slot,
    // so no lock is needed. The commands alternate so that an answer delivered to the wrong caller
    // would show up in the body.
    threads.emplace_back([&, i] { replies[i] = invoke(i % 2 == 0 ? "storage_info" : "startup_trouble"); });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(replies[i].status, 200);
    EXPECT_EQ(replies[i].body, i % 2 == 0 ? R"({"ok":true,"value":"v14 / staff 0"})" : R"({"ok":true,"value":null})");
  }
}

TEST_F(BrowserServerTest, StalledClientsNeverKeepThePageWaiting) {
  // Ends after the Host line without the blank line that closes a head, so the server has to wait
  // for more.
  const std::string head = "GET / HTTP/1.1\r\nHost: " + here("127.0.0.1") + "\r\n";
  std::vector<std::unique_ptr<RawConnection>> stalled;
  for (int i = 0; i < 50; ++i) {
    stalled.push_back(std::make_unique<RawConnection>(server.port()));
    ASSERT_TRUE(stalled.back()->connected());
    ASSERT_TRUE(stalled.back()->send(head));
  }
  // The page's own requests are answered at once, each on its own connection.
  for (int i = 0; i < 3; ++i) {
    httplib::Client client("127.0.0.1", server.port());
    // The short timeouts turn waiting behind the stalled clients into a failed request, which
    // reply_of reports.
    client.set_connection_timeout(2);
    client.set_read_timeout(2);
    const Reply page = reply_of(client.Get("/"));
    EXPECT_EQ(page.status, 200);
    const Reply answer = reply_of(client.Post("/invoke/storage_info", with_token(), "{}", "application/json"));
    EXPECT_EQ(answer.body, R"({"ok":true,"value":"v14 / staff 0"})");
  }

  // A request that trickles in, a header line every half second, is cut off after a few
  // seconds however long it keeps trickling.
  RawConnection trickle(server.port());
  ASSERT_TRUE(trickle.send(head));
  const auto began = std::chrono::steady_clock::now();
  // The receive doubles as the half second pause and as the check for a cut-off. Left alone, 40
  // lines would take about 20 seconds, past the 15 allowed below, so a server that lets the
  // trickle run on fails the test.
  for (int i = 0; i < 40 && trickle.send("X-Slow-" + std::to_string(i) + ": 1\r\n"); ++i) {
    if (!trickle.receive(std::chrono::milliseconds(500)).empty() || trickle.closed()) break;
  }
  EXPECT_TRUE(trickle.closed());
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(15));
}

TEST_F(BrowserServerTest, HalfSentRequestsBeyondAnyThreadCountNeverHoldThePagesCommand) {
  const std::string head = "GET / HTTP/1.1\r\nHost: " + here("127.0.0.1") + "\r\n";
  // The list lives inside the loop, so the first 300 connections are closed before the 1500 are
  // opened. The larger round needs at least that many file descriptors in this process.
  for (const std::size_t count : {300u, 1500u}) {
    SCOPED_TRACE(count);
    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (std::size_t i = 0; i < count; ++i) {
      stalled.push_back(std::make_unique<RawConnection>(server.port()));
      ASSERT_TRUE(stalled.back()->connected());
      ASSERT_TRUE(stalled.back()->send(head));
    }
    EXPECT_EQ(invoke("storage_info").body, R"({"ok":true,"value":"v14 / staff 0"})");
    // The answer came while every stalled connection was still waiting for the rest of its
    // head: the command waited for none of them to be given up.
    EXPECT_EQ(std::count_if(stalled.begin(), stalled.end(), [](const auto& c) { return c->still_open(); }),
              static_cast<std::ptrdiff_t>(count));
  }
}

TEST_F(BrowserServerTest, HalfSentBodiesNeverHoldThePagesCommand) {
  // Each announces a body and sends only its start: more of them, with the token, than the
  // server has threads for connections, and as many without it.
  const auto half_sent = [&](bool token) {
    // Announces 100 bytes and sends 9 of them, so the head is complete and the body stays
    // unfinished. A refusal based on the head can be given at once; with the token the server has
    // to wait for the rest.
    return "POST /invoke/create_store_profile HTTP/1.1\r\nHost: " + here("127.0.0.1") +
           (token ? "\r\nX-Nemorika-Token: " + server.token() : std::string()) +
           "\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"name\":\"";
  };
  constexpr std::size_t count = 300;
  // Inside this test the name hides the fixture's with_token(); the short form of invoke still
  // sends the token, since it calls the member itself.
  std::vector<std::unique_ptr<RawConnection>> with_token;
  std::vector<std::unique_ptr<RawConnection>> without_token;
  for (std::size_t i = 0; i < count; ++i) {
    for (auto* group : {&with_token, &without_token}) {
      group->push_back(std::make_unique<RawConnection>(server.port()));
      ASSERT_TRUE(group->back()->connected());
      ASSERT_TRUE(group->back()->send(half_sent(group == &with_token)));
    }
  }

  // Counts just the group with the token, since the others are expected to be refused and so stop
  // being open in this sense.
  const auto all_awaited = [&] {
    return std::count_if(with_token.begin(), with_token.end(), [](const auto& c) { return c->still_open(); }) ==
           static_cast<std::ptrdiff_t>(count);
  };
  // One more without the token is refused on its head, its body never waited for, and the
  // page's command is answered: both while every body with the token is still awaited, so
  // neither waited for one of them to be given up.
  RawConnection late(server.port());
  ASSERT_TRUE(late.send(half_sent(false)));
  // Stopping at the closing brace returns as soon as the JSON body is in, without waiting for the
  // server to close.
  const std::string refusal = late.receive(std::chrono::seconds(3), "}");
  EXPECT_TRUE(refusal.starts_with("HTTP/1.1 403")) << refusal.substr(0, 200);
  EXPECT_TRUE(refusal.ends_with(R"({"ok":false,"error":"refused: missing or wrong token"})")) << refusal;
  EXPECT_TRUE(all_awaited());
  EXPECT_EQ(invoke("storage_info").body, R"({"ok":true,"value":"v14 / staff 0"})");
  EXPECT_TRUE(all_awaited());
  // Checked last, so that reading these refusals takes no time away from the two checks on the
  // connections still awaited.
  for (const auto& c : without_token) {
    const std::string reply = c->receive(std::chrono::seconds(3), "}");
    ASSERT_TRUE(reply.starts_with("HTTP/1.1 403")) << reply.substr(0, 200);
  }
}

TEST_F(BrowserServerTest, RequestsSentTogetherOnOneConnectionAreAnsweredInOrder) {
  const std::string host = "Host: " + here("127.0.0.1") + "\r\n";
  const std::string command = "POST /invoke/storage_info HTTP/1.1\r\n" + host + "X-Nemorika-Token: " + server.token() +
                              "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
  const std::string missing = "GET /missing.js HTTP/1.1\r\n" + host + "\r\n";
  // "Connection: close" makes the server hang up after this answer, which ends the receive below
  // long before its 10 seconds are over.
  const std::string last = "POST /invoke/startup_trouble HTTP/1.1\r\n" + host + "X-Nemorika-Token: " + server.token() +
                           "\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}";
  // The answers, in order, of what was sent on one connection (it ends with the last answer).
  const auto answers_to = [&](const std::vector<std::string>& requests) {
    RawConnection connection(server.port());
    EXPECT_TRUE(connection.connected());
    std::string all;
    for (const std::string& r : requests) all += r;
    EXPECT_TRUE(connection.send(all));
    const std::string replies = connection.receive(std::chrono::seconds(10));
    std::vector<std::string> statuses;
    // Finds answers by their status lines: "HTTP/1.1 " is 9 characters long, and the 3 after it
    // are the status. This works as long as no body contains that text.
    for (std::size_t at = replies.find("HTTP/1.1 "); at != std::string::npos; at = replies.find("HTTP/1.1 ", at + 1)) {
      statuses.push_back(replies.substr(at + 9, 3));
    }
    return std::pair{statuses, replies};
  };

  // The 404 in the middle must not end the connection, or the two commands after it would go
  // unanswered.
  const auto [statuses, replies] = answers_to({command, missing, command, last});
  EXPECT_EQ(statuses, (std::vector<std::string>{"200", "404", "200", "200"})) << replies;
  const std::size_t first = replies.find(R"({"ok":true,"value":"v14 / staff 0"})");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(replies.find(R"({"ok":true,"value":"v14 / staff 0"})", first + 1), std::string::npos);
  EXPECT_TRUE(replies.ends_with(R"({"ok":true,"value":null})")) << replies;

  // A refusal ends the connection, saying so: what was sent after it is never taken as a request.
  const std::string tokenless = "POST /invoke/create_store_profile HTTP/1.1\r\n" + host +
                                "Content-Type: application/json\r\nContent-Length: 17\r\n\r\n{\"name\":\"侵入\"}";
  // The refused body is sent whole: 9 bytes up to the value, 6 for two characters of 3 bytes in
  // UTF-8 and 2 to close make the announced 17. The valid command behind it would add a second
  // status if it were taken as a request.
  const auto [refused, refusal] = answers_to({tokenless, command});
  EXPECT_EQ(refused, (std::vector<std::string>{"403"})) << refusal;
  EXPECT_TRUE(refusal.contains("Connection: close")) << refusal;
}

TEST_F(BrowserServerTest, AChunkedBodyPastTheLimitIsRefusedLikeADeclaredOne) {
  RawConnection connection(server.port());
  ASSERT_TRUE(connection.connected());
  ASSERT_TRUE(connection.send("POST /invoke/storage_info HTTP/1.1\r\nHost: " + here("127.0.0.1") +
                              "\r\nX-Nemorika-Token: " + server.token() +
                              "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"));
  // 17 MiB in chunks of 1 MiB; the server stops reading past 16 MiB, so the last sends may fail.
  const std::string chunk = "100000\r\n" + std::string(1 << 20, ' ') + "\r\n";
  // The size line of a chunk is hexadecimal: 100000 is 1,048,576, the same as 1 << 20. The loop
  // stops at the first failed send, and the result of the closing chunk is ignored for the same
  // reason: the server may already have stopped reading.
  for (int i = 0; i < 17 && connection.send(chunk); ++i) {
  }
  (void)connection.send("0\r\n\r\n");
  const std::string reply = connection.receive(std::chrono::seconds(10));
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 413")) << reply.substr(0, 200);
  EXPECT_TRUE(reply.ends_with(R"({"ok":false,"error":"refused: the request is too large"})")) << reply.substr(0, 400);

  // A chunked body within the limit is read and answered as usual.
  RawConnection small(server.port());
  // The body is one chunk of 2 bytes, "{}", and the chunk of size 0 that ends it. Asking for the
  // close lets receive return without using up its limit.
  ASSERT_TRUE(small.send("POST /invoke/storage_info HTTP/1.1\r\nHost: " + here("127.0.0.1") +
                         "\r\nX-Nemorika-Token: " + server.token() +
                         "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                         "2\r\n{}\r\n0\r\n\r\n"));
  const std::string answer = small.receive(std::chrono::seconds(10));
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 200);
  EXPECT_TRUE(answer.ends_with(R"({"ok":true,"value":"v14 / staff 0"})")) << answer;
}

TEST_F(BrowserServerTest, RefusalsComeBeforeTheBodyIsRead) {
  // Only the headers are sent: the answer comes without waiting for the body they announce.
  struct Case {
    const char* what;
    std::string token;
    std::uint64_t length;
    const char* status;
  };
  // The first length, 300 << 20, is 314,572,800 and far over the limit, yet the answer is 403: the
  // token is judged before the size. The last is 16,777,217, a single byte over 16 MiB, so it
  // fixes the exact edge of the limit for a caller with the right token.
  const Case cases[] = {
      {"no token and a huge body", "", 300ull << 20, "HTTP/1.1 403"},
      {"a wrong token", std::string(64, '0'), 100, "HTTP/1.1 403"},
      {"the token and more than any real argument", server.token(), (16ull << 20) + 1, "HTTP/1.1 413"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawConnection connection(server.port());
    ASSERT_TRUE(connection.connected());
    std::string head = "POST /invoke/create_store_profile HTTP/1.1\r\nHost: " + here("127.0.0.1") +
                       "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(c.length) + "\r\n";
    if (!c.token.empty()) head += "X-Nemorika-Token: " + c.token + "\r\n";
    ASSERT_TRUE(connection.send(head + "\r\n"));
    const std::string reply = connection.receive(std::chrono::seconds(3));
    EXPECT_TRUE(reply.starts_with(c.status)) << reply.substr(0, 200);
    EXPECT_TRUE(reply.contains(R"({"ok":false,"error":")")) << reply.substr(0, 400);
  }

  // A body within the limit is read and answered as usual.
  const Reply large = invoke("storage_info", R"({"padding":")" + std::string(1 << 20, 'a') + R"("})");
  // The body is a little over 1 MiB, and the extra key that storage_info has no use for does not
  // make the command fail.
  EXPECT_EQ(large.status, 200);
}

TEST_F(BrowserServerTest, StopsCleanlyAndAnswersNoMore) {
  EXPECT_TRUE(server.running());
  server.stop();
  EXPECT_FALSE(server.running());
  // The port is still known after stopping, so the request goes where the server used to listen.
  // The result is tested directly because reply_of would record the missing answer as a failure.
  httplib::Client client("127.0.0.1", server.port());
  EXPECT_FALSE(client.Get("/"));
  // A second stop must do no harm on a server that is already down.
  server.stop();
}

}  // namespace platform_browser_test
