#pragma once

// Installing an update, and the interface's check for one. Both talk to the network and may
// take long, so the faces run them off the command executor (see Background).

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "lib/dispatch.hpp"
#include "lib/state.hpp"
#include "lib/update/config.hpp"
#include "lib/update/manifest.hpp"
#include "lib/services.hpp"
#include "util/result.hpp"

namespace lib::update {

// The answers of `apply_update` beyond the blocked codes.
inline constexpr std::string_view code_backup_failed = "backup_failed";
inline constexpr std::string_view code_not_ready = "not_ready";
inline constexpr std::string_view code_offline = "offline";
inline constexpr std::string_view code_no_update = "no_update";
inline constexpr std::string_view code_install_failed = "install_failed";
// Only seen when the platform's restart comes back without an error (a test's services): the
// real restart replaces the process, and nobody is answered.
inline constexpr std::string_view code_ok = "ok";

// The interface's check has five seconds, in all.
inline constexpr std::chrono::milliseconds interface_check_limit{5'000};

// Nothing larger is taken for a manifest or a package.
inline constexpr std::size_t manifest_max_bytes = 1 << 20;
inline constexpr std::size_t package_max_bytes = std::size_t{256} << 20;

// The release the server offers over `current`, or none. `total` bounds the whole exchange;
// without it only the connection and a stalled transfer are timed. Fails when the server
// cannot be reached, answers with an error status, or sends no readable manifest.
[[nodiscard]] Result<std::optional<Release>> check(lib::Services& services, const Config& config,
                                                   std::string_view current,
                                                   std::optional<std::chrono::milliseconds> total);

// The release's package, whole, once its signature has been verified against the configured
// key. Refuses an address that is not https without asking anyone.
[[nodiscard]] Result<std::string> download(lib::Services& services, const Config& config,
                                           const Release& release);

// The name of the copy of the store's database made before an update, for the stamp `stamp`:
// "auto-{stamp}-before-update-v{schema version}.nmrbk".
[[nodiscard]] std::string before_update_name(std::string_view stamp);

// The whole installation for a program at version `current`: the blocked codes, then the
// copy of the current store's database in its folder's "backup" (made under one take of the
// lock, so a store switch cannot send it to another store's folder), then the check, the
// download with its verification, the swap and the restart. Returns the code of the step that
// stopped it; the program's folder is as it was after every failure. One installation runs at
// a time; a second call waits for the first.
[[nodiscard]] std::string apply(Db& db, lib::Services& services, std::string_view current);

// The interface's check, within `interface_check_limit`: null when there is nothing newer,
// {"version", "notes", "pubDate"} of a newer release; the failure "not_ready" when this build
// has no update settings and "offline" when the check fails. Takes no lock.
[[nodiscard]] Answer check_for_interface(lib::Services& services, std::string_view current);

// Jobs that must not hold up the command executor: `apply_update` and the interface's check.
// Each job gets a thread of its own; the destructor waits for the jobs still running.
class Background {
 public:
  Background() = default;
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  ~Background();

  void run(std::function<void()> job);

 private:
  struct Job {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void join_finished();

  std::mutex mutex_;
  std::list<Job> jobs_;
};

// Starts `apply_update` in `background` and returns at once; `reply` gets the answer on the
// job's thread, unless the program restarts. `app` must outlive `background`.
void start_apply_update(Background& background, App& app, std::function<void(Answer)> reply);

// Starts the interface's check the same way.
void start_update_check(Background& background, lib::Services& services, std::function<void(Answer)> reply);

}  // namespace lib::update
