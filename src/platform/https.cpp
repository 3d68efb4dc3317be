/*
 * Downloads one https address into memory through libcurl. A call refuses other schemes first,
 * then gets the shared function table, builds a transfer with its headers, sets the options while
 * remembering the first failure, and performs it. Body bytes arrive through a callback that
 * enforces the size limit, and only a 2xx status yields them; other outcomes come back as an error
 * text.
 */
#include "platform/https.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

#include "util/shared_library.hpp"
#include "version.hpp"

namespace platform {

namespace {

bool starts_with_https(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size()) return false;
  return std::equal(scheme.begin(), scheme.end(), url.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

struct Body {
  std::string bytes;
  std::size_t max = 0;
  bool too_large = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto& body = *static_cast<Body*>(user);
  const std::size_t n = size * count;
  // Subtracting cannot wrap, since the stored size never exceeds max, whereas adding n to it
  // could. With max 100 and 90 bytes held, 10 more are taken and 11 are refused.
  if (n > body.max - body.bytes.size()) {
    body.too_large = true;
    return 0;  // anything but n makes curl stop with a write error
  }
  body.bytes.append(data, n);
  return n;
}

// libcurl, bound on the first download rather than linked: it and the ~25 libraries behind it
// cost every start of the program several milliseconds, and only the updater needs them.
struct Curl {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) init = nullptr;
  decltype(&::curl_easy_setopt) setopt = nullptr;
  decltype(&::curl_easy_perform) perform = nullptr;
  decltype(&::curl_easy_getinfo) getinfo = nullptr;
  decltype(&::curl_easy_strerror) strerror = nullptr;
  decltype(&::curl_easy_cleanup) cleanup = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

// The library once bound and initialised for the life of the process, or why it cannot be.
const Result<Curl>& curl() {
  // A static local is initialised once even when several threads arrive together. A failure is
  // kept as well, so later calls return the same error without trying to load again.
  static const Result<Curl> bound = []() -> Result<Curl> {
    auto library = util::SharedLibrary::open("libcurl.so.4");
    if (!library) return util::fail("curl: cannot load libcurl: " + library.error());
    Curl c;
    const bool all =
        library->bind(c.global_init, "curl_global_init") && library->bind(c.init, "curl_easy_init") &&
        library->bind(c.setopt, "curl_easy_setopt") && library->bind(c.perform, "curl_easy_perform") &&
        library->bind(c.getinfo, "curl_easy_getinfo") && library->bind(c.strerror, "curl_easy_strerror") &&
        library->bind(c.cleanup, "curl_easy_cleanup") && library->bind(c.slist_append, "curl_slist_append") &&
        library->bind(c.slist_free_all, "curl_slist_free_all");
    if (!all) return util::fail("curl: libcurl lacks a function this program needs");
    // Global initialisation must come before the first easy handle; inside this initialiser it
    // also runs just once.
    if (const CURLcode code = c.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
      return util::fail(std::string("curl: ") + c.strerror(code));
    }
    return c;
  }();
  return bound;
}

// Both deleters may dereference curl() unchecked: the pointers they own are made only after it has
// succeeded.
struct EasyDeleter {
  void operator()(CURL* easy) const { curl()->cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl()->slist_free_all(list); }
};

}  // namespace

Result<std::string> https_get(const std::string& url, const std::vector<std::string>& headers,
                              const lib::FetchLimits& limits, const std::optional<std::filesystem::path>& ca_file) {
  if (!starts_with_https(url)) return util::fail("refused: not an https address");

  const auto& bound = curl();
  if (!bound) return util::fail(bound.error());
  const Curl& lib = *bound;

  std::unique_ptr<CURL, EasyDeleter> easy(lib.init());
  if (!easy) return util::fail("curl: cannot make a transfer");
  CURL* h = easy.get();

  std::unique_ptr<curl_slist, ListDeleter> list;
  for (const std::string& header : headers) {
    // On failure the old list still belongs to the smart pointer and is freed on return. On
    // success the returned head takes in the old nodes, so ownership is released before the reset,
    // which would otherwise free them.
    curl_slist* next = lib.slist_append(list.get(), header.c_str());
    if (next == nullptr) return util::fail("curl: out of memory");
    (void)list.release();
    list.reset(next);
  }

  // The body, the error buffer and the header list are used by curl through plain pointers, so
  // they must stay in place until perform returns.
  Body body;
  body.max = limits.max_bytes;
  char error[CURL_ERROR_SIZE] = {};
  const std::string agent = std::string("nemorika/") + app::version;

  // Every option is checked: a libcurl that silently ignored the protocol or verification
  // settings would be a worse failure than no update at all.
  CURLcode set = CURLE_OK;
  // After the first failure the remaining options are skipped, so that code is the one reported.
  // Values pass through a C variadic call unconverted and must already have the type curl reads:
  // 1L, not 1.
  auto opt = [&](CURLoption option, auto value) {
    if (set == CURLE_OK) set = lib.setopt(h, option, value);
  };
  opt(CURLOPT_URL, url.c_str());
  opt(CURLOPT_PROTOCOLS_STR, "https");
  // The scheme check above sees only the first address; this one keeps a redirect from leading to
  // plain http.
  opt(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  opt(CURLOPT_FOLLOWLOCATION, 1L);
  opt(CURLOPT_MAXREDIRS, 5L);
  opt(CURLOPT_SSL_VERIFYPEER, 1L);
  opt(CURLOPT_SSL_VERIFYHOST, 2L);
  if (ca_file) opt(CURLOPT_CAINFO, ca_file->c_str());
  // Keeps curl from using signals for its timeouts, which would disturb a program with several
  // threads.
  opt(CURLOPT_NOSIGNAL, 1L);
  opt(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  if (limits.total) opt(CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total->count()));
  opt(CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
  opt(CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.low_speed_time.count()));
  // Refuses early when the server declares its length; collect catches an answer that grows too
  // large without declaring it.
  opt(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  opt(CURLOPT_USERAGENT, agent.c_str());
  if (list) opt(CURLOPT_HTTPHEADER, list.get());
  opt(CURLOPT_WRITEFUNCTION, &collect);
  opt(CURLOPT_WRITEDATA, static_cast<void*>(&body));
  opt(CURLOPT_ERRORBUFFER, static_cast<char*>(error));
  if (set != CURLE_OK) return util::fail(std::string("curl: ") + lib.strerror(set));

  const CURLcode done = lib.perform(h);
  // Tested before the general failure, because a stop by collect would otherwise be reported as a
  // mere write error.
  if (body.too_large || done == CURLE_FILESIZE_EXCEEDED) return util::fail("refused: the answer is too large");
  if (done != CURLE_OK) {
    std::string text = std::string("curl: ") + lib.strerror(done);
    if (error[0] != '\0') text += std::string(": ") + error;
    return util::fail(std::move(text));
  }
  long status = 0;
  lib.getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // An answer such as 404 is still a completed transfer to curl, so the status needs its own
  // check.
  if (status < 200 || status > 299) return util::fail("http status " + std::to_string(status));
  return std::move(body.bytes);
}

}  // namespace platform
