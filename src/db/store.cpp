/*
 * Reads and writes the single store row and keeps the PIN as a salted hash. set_cost_lock draws a
 * new salt and stores it beside the result of hash_pin; check_pin reads both back, hashes the
 * given PIN with that salt and compares. The two depend on the same message layout and hex form,
 * so a change to hash_pin would make the stored PINs stop matching. Failures of the database and
 * of libsodium's start-up are passed up as errors.
 */
#include "db/store.hpp"

#include <array>
#include <utility>

#include <sodium.h>

namespace db::conditions {

namespace {

// 128 bits: far beyond guessing, and short enough to sit in the row as 32 hex digits.
constexpr std::size_t salt_bytes = 16;

std::string to_hex(const unsigned char* bytes, std::size_t size) {
  std::string out(size * 2 + 1, '\0');  // sodium_bin2hex writes a terminating NUL
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  // Drops the NUL: 16 bytes need a buffer of 33 characters and leave 32 digits.
  out.pop_back();
  return out;
}

Result<std::string> fresh_salt() {
  // Must come before the random bytes are drawn. Repeated calls are fine: libsodium returns 1 when
  // it is already initialised, and only a negative value is a failure.
  if (sodium_init() < 0) return util::fail("libsodium could not be initialised");
  std::array<unsigned char, salt_bytes> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  return to_hex(bytes.data(), bytes.size());
}

}  // namespace

Result<Store> get_store(Connection& conn) {
  // The columns are read by position below, so this list and the indexes must change together. The
  // hash itself is not fetched, only whether there is one.
  auto stmt = conn.query(
      "SELECT name, open_weekdays, open_from, open_to, cost_locked, pin_hash IS NOT NULL, setup_step "
      "FROM store WHERE id = 1");
  if (!stmt) return util::fail(std::move(stmt.error()));
  auto row = stmt->step();
  // A failed step and a step that finds no row are separate cases, and the row may be read only
  // after both are ruled out.
  if (!row) return util::fail(std::move(row.error()));
  if (!*row) return util::fail(std::string(no_rows));
  Store store;
  store.name = stmt->get<std::string>(0);
  store.open_weekdays = stmt->get<std::int64_t>(1);
  store.open_from = stmt->get<std::optional<std::int64_t>>(2);
  store.open_to = stmt->get<std::optional<std::int64_t>>(3);
  store.cost_locked = stmt->get<bool>(4);
  store.has_pin = stmt->get<bool>(5);
  store.setup_step = stmt->get<std::int64_t>(6);
  return store;
}

Result<void> save_store(Connection& conn, const Store& store) {
  return conn.run("UPDATE store SET name=?1, open_weekdays=?2, open_from=?3, open_to=?4 WHERE id=1", store.name,
                  store.open_weekdays, store.open_from, store.open_to);
}

Result<void> set_setup_step(Connection& conn, std::int64_t step) {
  return conn.run("UPDATE store SET setup_step = ?1 WHERE id = 1", step);
}

Result<void> set_cost_lock(Connection& conn, bool on, const std::optional<std::string>& pin) {
  if (!on) return conn.run("UPDATE store SET cost_locked=0, pin_salt=NULL, pin_hash=NULL WHERE id=1");
  if (!pin) return conn.run("UPDATE store SET cost_locked=1 WHERE id=1");
  // The salt is drawn before anything is written, so a failure here leaves the old lock and PIN in
  // place. Salt and hash then go into one UPDATE, so the row never holds a new salt with an old
  // hash.
  auto salt = fresh_salt();
  if (!salt) return util::fail(std::move(salt.error()));
  const std::string hash = hash_pin(*salt, *pin);
  return conn.run("UPDATE store SET cost_locked=1, pin_salt=?1, pin_hash=?2 WHERE id=1", *salt, hash);
}

std::string hash_pin(std::string_view salt, std::string_view pin) {
  std::string message;
  message.reserve(salt.size() + 1 + pin.size());
  // Salt "ab" and PIN "12" are hashed as "ab|12".
  message.append(salt).append(1, '|').append(pin);
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(message.data()), message.size());
  return to_hex(digest.data(), digest.size());
}

Result<bool> check_pin(Connection& conn, std::string_view pin) {
  // Every way of not reading the row ends here as an error: a lock that opens whenever its
  // row is unreadable would be no lock at all.
  auto stmt = conn.query("SELECT pin_salt, pin_hash FROM store WHERE id = 1");
  if (!stmt) return util::fail(std::move(stmt.error()));
  auto row = stmt->step();
  if (!row) return util::fail(std::move(row.error()));
  if (!*row) return util::fail(std::string(no_rows));
  const auto salt = stmt->get<std::optional<std::string>>(0);
  const auto stored = stmt->get<std::optional<std::string>>(1);
  if (!salt || !stored) return true;
  const std::string given = hash_pin(*salt, pin);
  // sodium_memcmp reads the same number of bytes from both buffers, so unequal lengths must be
  // turned away first.
  if (given.size() != stored->size()) return false;
  // Constant time, so the time taken tells nothing about how much of the hash was right.
  return sodium_memcmp(given.data(), stored->data(), given.size()) == 0;
}

}  // namespace db::conditions
