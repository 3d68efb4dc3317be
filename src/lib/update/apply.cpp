/*
 * Carries an update from the server's manifest to a restarted program, and runs that work on
 * background threads. The installation checks that it may run, copies the current store, fetches
 * the manifest and the package, swaps the program and restarts, and the first step that fails
 * decides the code returned. The interface's check shares only the settings and manifest steps and
 * changes nothing on disk. Both are started through the job runner, which gives each job its own
 * thread and joins it later, so replies arrive on that thread and not on the caller's.
 */
#include "lib/update/apply.hpp"

#include <cstdio>
#include <system_error>

#include "db/backup.hpp"
#include "db/profiles.hpp"
#include "db/schema.hpp"
#include "lib/update/install.hpp"
#include "lib/update/minisign.hpp"
#include "lib/update/state.hpp"
#include "version.hpp"

namespace lib::update {

namespace fs = std::filesystem;

namespace {

lib::FetchLimits manifest_limits(std::optional<std::chrono::milliseconds> total) {
  lib::FetchLimits limits;
  limits.max_bytes = manifest_max_bytes;
  if (total) {
    limits.total = total;
    // Connecting may not outlast the whole exchange: with a total of 5000 ms the default 15000 ms
    // drops to 5000, while a total of 20000 would leave it at 15000.
    limits.connect = std::min(limits.connect, *total);
  }
  return limits;
}

// Why an installation stopped, for whoever reads the program's error stream; the user sees
// only the code.
std::string stopped(std::string_view code, std::string_view why) {
  // A string_view need not end in a NUL, so each length is passed as the precision, which printf
  // takes as an int.
  std::fprintf(stderr, "update stopped (%.*s): %.*s\n", static_cast<int>(code.size()), code.data(),
               static_cast<int>(why.size()), why.data());
  return std::string(code);
}

}  // namespace

Result<std::optional<Release>> check(lib::Services& services, const Config& config, std::string_view current,
                                     std::optional<std::chrono::milliseconds> total) {
  lib::FetchLimits limits = manifest_limits(total);
  limits.authority = config.authority;
  auto text = services.https_get(config.endpoint, {"Accept: application/json"}, limits);
  if (!text) return util::fail(text.error());
  return read_manifest(*text, current, platform_name());
}

Result<std::string> download(lib::Services& services, const Config& config, const Release& release) {
  if (!is_https(release.url)) return util::fail("refused: the package address is not https");
  lib::FetchLimits limits;
  limits.max_bytes = package_max_bytes;
  limits.authority = config.authority;
  auto package = services.https_get(release.url, {"Accept: application/octet-stream"}, limits);
  if (!package) return util::fail(package.error());
  // The signature is checked over the same bytes in memory that are returned, so the caller never
  // receives a package that failed it.
  if (auto verified = verify(config.key, release.signature, *package); !verified) {
    return util::fail(verified.error());
  }
  return package;
}

std::string before_update_name(std::string_view stamp) {
  return "auto-" + std::string(stamp) + "-before-update-v" + std::to_string(db::current_version) + "." +
         std::string(db::backup::extension);
}

std::string apply(Db& db, lib::Services& services, std::string_view current) {
  // Shared by all calls and taken before the store lock. The caller must not already hold the
  // store lock, since this function takes it itself and the mutex is not recursive.
  static std::mutex one_at_a_time;
  std::lock_guard installing(one_at_a_time);

  const fs::path program = exe_path(services);
  const fs::path folder = program_folder(program);
  if (auto code = blocked(services, program, folder)) return *code;

  // Without a server and a key nothing can be checked, so no copy is made for nothing.
  const auto config = load_config(services);
  if (!config) return stopped(code_not_ready, config.error());

  {
    // Folder and copy in one take: a store switch in between cannot part them.
    auto lock = db.lock();
    const fs::path store = db::profiles::active_dir(lock.conn(), lock.base());
    const fs::path target = store / "backup" / before_update_name(db::backup::file_stamp());
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);  // the copy reports what went wrong
    if (auto copied = db::backup::make(lock.conn(), target); !copied) return stopped(code_backup_failed, copied.error());
  }

  // The store lock ended with the block above, so other commands can run during the network steps.
  const auto release = check(services, *config, current, std::nullopt);
  if (!release) return stopped(code_offline, release.error());
  // Two levels: an outer error means the check failed, an empty inner value means it worked and
  // found nothing to install.
  if (!*release) return std::string(code_no_update);

  const auto package = download(services, *config, **release);
  if (!package) return stopped(code_install_failed, package.error());
  const auto swap = install(folder, program.filename(), *package);
  if (!swap) return stopped(code_install_failed, swap.error());

  {
    // Under the lock, so that no command is halfway through its work when the process goes.
    auto lock = db.lock();
    if (auto restarted = services.restart(program); !restarted) {
      // Restart came back, so the old program is still running and the swap is reversed. A failed
      // reversal is only logged; the code returned is the same.
      if (auto back = undo(*swap); !back) (void)stopped(code_install_failed, back.error());
      return stopped(code_install_failed, restarted.error());
    }
  }
  return std::string(code_ok);
}

Answer check_for_interface(lib::Services& services, std::string_view current) {
  const auto config = load_config(services);
  if (!config) return Answer::failure(std::string(code_not_ready));
  const auto release = check(services, *config, current, interface_check_limit);
  if (!release) return Answer::failure(std::string(code_offline));
  if (!*release) return Answer::success(nullptr);
  util::json::Json out = util::json::Json::object();
  out["version"] = (*release)->version;
  out["notes"] = (*release)->notes;
  out["pubDate"] = (*release)->pub_date;
  return Answer::success(std::move(out));
}

Background::~Background() {
  // The mutex is held while waiting, so a job still running must not call run() on this object:
  // each would wait for the other.
  std::lock_guard lock(mutex_);
  for (Job& job : jobs_) {
    if (job.thread.joinable()) job.thread.join();
  }
}

void Background::join_finished() {
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    // The flag is set after the job's work is over, so this join waits only for the thread to
    // exit.
    if (it->done->load()) {
      it->thread.join();
      it = jobs_.erase(it);
    } else {
      ++it;
    }
  }
}

void Background::run(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  // Finished threads are collected here or in the destructor, not at the moment they end.
  join_finished();
  auto done = std::make_shared<std::atomic<bool>>(false);
  // The flag is copied into the thread before being moved into the list entry, so both own it.
  std::thread thread([job = std::move(job), done] {
    // An exception leaving the job would terminate the program, so jobs have to handle their own.
    job();
    done->store(true);
  });
  jobs_.push_back(Job{std::move(thread), std::move(done)});
}

void start_apply_update(Background& background, App& app, std::function<void(Answer)> reply) {
  background.run([&app, reply = std::move(reply)] {
    auto answer = dispatch_command(app, "apply_update", util::json::Json::object());
    reply(answer ? std::move(*answer) : unknown_command("apply_update"));
  });
}

void start_update_check(Background& background, lib::Services& services, std::function<void(Answer)> reply) {
  background.run([&services, reply = std::move(reply)] {
    std::optional<Answer> answer;
    try {
      answer = check_for_interface(services, app::version);
    } catch (...) {
      answer = Answer::failure(std::string(code_offline));
    }
    // Outside the try, so an exception from the reply itself cannot lead to a second answer.
    reply(std::move(*answer));
  });
}

}  // namespace lib::update
