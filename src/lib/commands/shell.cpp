/*
 * Answers the shell about start-up, the manual and the store's contents. `open_manual` takes its
 * page from `manual_page`, joins it to the resource folder and hands the file over only once it is
 * known to exist; the first step that fails decides the sentence returned. `startup_notice` and
 * `storage_info` work under the lock, while `startup_trouble` only copies a field.
 */
#include "lib/commands/shell.hpp"

#include <system_error>

#include "lib/error_mapper.hpp"

namespace lib::commands {

Result<std::optional<std::string>> startup_trouble(const Startup& startup) { return startup.trouble; }

Result<std::optional<std::string>> startup_notice(Db& db) {
  auto lock = db.lock();
  return lock.notice();
}

Result<std::string_view> manual_page(const std::optional<std::string>& mode) {
  if (!mode) return std::string_view("index.html");
  if (*mode == "company") return std::string_view("upgrade-1.3.html");
  return util::fail(std::string(manual_mode_unknown));
}

Result<void> open_manual(lib::Services& services, const std::optional<std::string>& mode) {
  const auto page = manual_page(mode);
  if (!page) return util::fail(page.error());
  const auto resources = services.resource_dir();
  if (!resources) return util::fail(std::string(manual_missing));
  const std::filesystem::path file = *resources / "manual" / *page;
  std::error_code ec;
  // With the error code passed in, a failed look does not throw; a file that cannot be examined is
  // reported as missing.
  if (!std::filesystem::exists(std::filesystem::status(file, ec)) || ec) return util::fail(std::string(manual_missing));
  if (!services.open_with_default(file)) return util::fail(std::string(manual_unopened));
  return {};
}

Result<std::string> storage_info(Db& db) {
  auto lock = db.lock();
  // MAX over an empty table is NULL, so COALESCE turns it into 0 and the text begins with "v0".
  auto version = lock.conn().one<std::int64_t>("SELECT COALESCE(MAX(version), 0) FROM schema_version");
  if (!version) return util::fail(err(version.error()));
  auto staff = lock.conn().one<std::int64_t>("SELECT COUNT(*) FROM staff");
  if (!staff) return util::fail(err(staff.error()));
  // Appended rather than `"v" + std::string&&`, an insert at the front that GCC 12's optimiser
  // takes for an overlapping copy.
  return std::string("v").append(std::to_string(*version)).append(" / staff ").append(std::to_string(*staff));
}

}  // namespace lib::commands
