/*
 * Runs real HTTPS requests against a local server and checks what `https_get` returns or refuses.
 * The fixture registers the handlers and starts a new server for each of its tests; `fetch` then
 * calls it with short limits and the test authority's file, so the server's certificate can be
 * verified. Handlers and tests share the server's port, and its request count shows whether a
 * refused address was contacted.
 */
#include "platform/https.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "test_support/https_server.hpp"

namespace platform_https_test {

using test_support::HttpsServer;
using test_support::TestCa;

lib::FetchLimits quick() {
  lib::FetchLimits limits;
  limits.connect = std::chrono::milliseconds(2'000);
  limits.total = std::chrono::milliseconds(5'000);
  return limits;
}

// Passes the test authority's file; the certificate test calls `https_get` directly to go without
// it.
Result<std::string> fetch(const std::string& url, lib::FetchLimits limits = quick()) {
  return platform::https_get(url, {"Accept: application/octet-stream"}, limits, TestCa::get().ca_file());
}

// An unexpected success becomes a text that matches no expected error, so the comparison fails
// readably instead of reading an error that isn't there.
std::string error_of(const Result<std::string>& r) { return r ? std::string("(succeeded)") : r.error(); }

class Https : public ::testing::Test {
 protected:
  void SetUp() override {
    server.server.Get("/body", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("accept=" + req.get_header_value("Accept"), "text/plain");
    });
    server.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    // Captures `this` because the port is read when a request arrives, after `start()` has run.
    server.server.Get("/to-http", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://127.0.0.1:" + std::to_string(server.port) + "/body");
    });
    server.server.Get("/to-https", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(server.url("/body"));
    });
    // Promises ten bytes, sends four and hangs up.
    server.server.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
      // The first call, at offset 0, writes four bytes; the next comes at offset 4 and returns
      // false, which ends the answer six bytes short.
      res.set_content_provider(10, "application/octet-stream", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset > 0) return false;
        sink.write("abcd", 4);
        return true;
      });
    });
    server.server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(4096, 'x'), "application/octet-stream");
    });
    server.server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      res.set_content("late", "text/plain");
    });
    server.start();
  }

  HttpsServer server;
};

TEST_F(Https, FetchesTheBodyWithTheGivenHeadersAndFollowsHttpsRedirects) {
  EXPECT_EQ(fetch(server.url("/body")), "accept=application/octet-stream");
  EXPECT_EQ(fetch(server.url("/to-https")), "accept=application/octet-stream");
}

TEST_F(Https, RefusesPlainHttpBeforeAndAfterARedirect) {
  const auto direct = fetch("http://127.0.0.1:" + std::to_string(server.port) + "/body");
  ASSERT_FALSE(direct);
  EXPECT_EQ(server.requests.load(), 0) << "a plain address must not be asked at all";
  EXPECT_FALSE(fetch("HTTP://127.0.0.1/body"));
  EXPECT_FALSE(fetch("ftp://127.0.0.1/body"));

  const auto redirected = fetch(server.url("/to-http"));
  ASSERT_FALSE(redirected);
  // The one request is the redirect itself; its plain target adds none.
  EXPECT_EQ(server.requests.load(), 1) << redirected.error();
}

TEST_F(Https, FailsOnErrorStatusCutBodyAndTooMuch) {
  EXPECT_EQ(error_of(fetch(server.url("/missing"))), "http status 404");
  EXPECT_FALSE(fetch(server.url("/cut")));
  auto limits = quick();
  // The limit is inclusive: 4096 bytes fail against 1000 but pass against exactly 4096.
  limits.max_bytes = 1000;
  EXPECT_EQ(error_of(fetch(server.url("/big"), limits)), "refused: the answer is too large");
  limits.max_bytes = 4096;
  EXPECT_TRUE(fetch(server.url("/big"), limits));
}

TEST_F(Https, KeepsToTheTimeLimit) {
  auto limits = quick();
  // The handler sleeps 600 ms, well past 150 but within the 5000 of `quick()`, so only the
  // shortened total can end this fetch.
  limits.total = std::chrono::milliseconds(150);
  EXPECT_FALSE(fetch(server.url("/slow"), limits));
}

TEST_F(Https, TrustsOnlyAVerifiedCertificateForTheRightHost) {
  // The system's authorities know nothing of the test authority.
  EXPECT_FALSE(platform::https_get(server.url("/body"), {}, quick()));

  // A separate server needs its own `/body`, so that a missing handler can't be what makes the
  // fetch fail.
  HttpsServer elsewhere(/*other_name=*/true);
  elsewhere.server.Get("/body", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
  elsewhere.start();
  // Signed by the trusted authority, but for another host name.
  EXPECT_FALSE(fetch(elsewhere.url("/body")));
}

TEST(HttpsOffline, NothingListening) {
  const auto answer = fetch("https://127.0.0.1:" + std::to_string(test_support::closed_port()) + "/x");
  ASSERT_FALSE(answer);
  // The prefix tells a failed connection from an answer turned down by the limits, which starts
  // with "refused: ".
  EXPECT_TRUE(answer.error().starts_with("curl: ")) << answer.error();
}

}  // namespace platform_https_test
