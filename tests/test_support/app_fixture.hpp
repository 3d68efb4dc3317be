#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/dispatch.hpp"
#include "lib/startup.hpp"
#include "platform/https.hpp"
#include "lib/services.hpp"
#include "test_support/temp_dir.hpp"

namespace test_support {

// Platform services for tests: a resource folder of our choosing, files "opened" by
// remembering them, free space and the program's path as the test sets them, downloads over
// the real https client trusting the test's own authority, and restarts only recorded.
class FakeServices final : public lib::Services {
 public:
  std::optional<std::filesystem::path> resources;
  bool refuse_open = false;
  std::vector<std::filesystem::path> opened;
  std::optional<std::uint64_t> free_bytes = 1ull << 40;
  std::optional<std::filesystem::path> program;
  std::optional<std::filesystem::path> ca_file;
  bool refuse_restart = false;
  std::vector<std::filesystem::path> restarts;

  std::optional<std::filesystem::path> resource_dir() const override { return resources; }
  Result<void> open_with_default(const std::filesystem::path& file) override {
    if (refuse_open) return util::fail("no application for this file");
    opened.push_back(file);
    return {};
  }
  std::optional<std::uint64_t> free_space(const std::filesystem::path&) const override { return free_bytes; }
  std::optional<std::filesystem::path> exe_path() const override { return program; }
  Result<std::string> https_get(const std::string& url, const std::vector<std::string>& headers,
                                const lib::FetchLimits& limits) override {
    return platform::https_get(url, headers, limits, limits.authority ? limits.authority : ca_file);
  }
  Result<void> restart(const std::filesystem::path& path) override {
    if (refuse_restart) return util::fail("Exec format error (os error 8)");
    restarts.push_back(path);
    return {};
  }
};

// A started program on a fresh data folder, driven through the dispatcher as a face would.
struct AppFixture {
  AppFixture() : shared(start(own.emplace().path())) {}
  // On a data folder that outlives the fixture (a later start-up reads it again).
  explicit AppFixture(const std::filesystem::path& base) : shared(start(base)) {}

  std::optional<TempDir> own;
  FakeServices services;
  lib::Shared shared;
  lib::App app{*shared.db, shared.root, shared.startup, services};

  static lib::Shared start(const std::filesystem::path& base) {
    auto started = lib::setup_app(base);
    if (!started) throw std::runtime_error(started.error());
    return std::move(*started);
  }

  const std::filesystem::path& base() const { return shared.root.base; }

  // The answer of one command given its JSON argument text.
  lib::Answer call(std::string_view name, std::string_view args = "{}") {
    auto parsed = util::json::parse(args);
    EXPECT_TRUE(parsed.has_value()) << args;
    auto answer = lib::dispatch_command(app, name, parsed.value_or(util::json::Json::object()));
    return answer ? std::move(*answer) : lib::unknown_command(name);
  }

  // The answer as the compact text a face would send: the value, or the error text.
  std::string text(std::string_view name, std::string_view args = "{}") {
    const auto answer = call(name, args);
    return answer.ok ? util::json::dump(answer.value) : answer.value.get<std::string>();
  }
};

}  // namespace test_support
