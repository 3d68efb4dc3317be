/*
 * Checks the single store row and the cost-lock PIN kept in it, with fresh in-memory stores for
 * the database cases. Rows are changed through save_store, set_setup_step and set_cost_lock, or
 * through raw SQL where a test needs a state those calls would not leave. Results come back by two
 * routes: get_store reports the lock and a has_pin flag, while pin_row reads the salt and hash
 * columns themselves. check_pin can answer yes, no or an error, and the tests keep the three
 * apart, since an error taken for a yes would open the lock.
 */
#include "db/store.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "test_support/store_fixture.hpp"

namespace db_store_test {

using db::conditions::check_pin;
using db::conditions::get_store;
using db::conditions::hash_pin;
using db::conditions::set_cost_lock;
using db::conditions::Store;

// Optionals keep SQL NULL apart from empty text: with NULL in both columns no PIN is set and
// check_pin lets anything through, while an empty stored hash refuses.
struct PinRow {
  std::optional<std::string> salt;
  std::optional<std::string> hash;
};

// Reads the columns directly because get_store gives only has_pin, which cannot show whether a
// salt or hash changed. Needs the table and its row 1 to be there. The checks are EXPECT, as
// gtest's ASSERT macros do not compile in a function that returns a value.
PinRow pin_row(db::Connection& conn) {
  auto stmt = conn.query("SELECT pin_salt, pin_hash FROM store WHERE id = 1");
  EXPECT_TRUE(stmt.has_value());
  EXPECT_EQ(stmt->step(), true);
  return {stmt->get<std::optional<std::string>>(0), stmt->get<std::optional<std::string>>(1)};
}

// For cases where check_pin must succeed: an error is recorded as a test failure and then counts
// as "not open". Tests that expect an error call check_pin themselves.
bool opens(db::Connection& conn, std::string_view pin) {
  auto r = check_pin(conn, pin);
  EXPECT_TRUE(r.has_value()) << r.error();
  return r.value_or(false);
}

TEST(StoreRow, FreshStoreReadsTheSeededRow) {
  auto conn = test_support::memory_store();
  auto store = get_store(conn);
  ASSERT_TRUE(store.has_value()) << store.error();
  // 127 is 0b1111111, so all seven weekday bits start set.
  EXPECT_EQ(*store, (Store{.name = "",
                           .open_weekdays = 127,
                           .open_from = 660,
                           .open_to = 1380,
                           .cost_locked = false,
                           .setup_step = 0,
                           .has_pin = false}));
}

// The record sent differs from the fresh row in every field, so each field that comes back
// unchanged was really ignored and not just equal by chance.
TEST(StoreRow, SaveWritesNameDaysAndHoursOnly) {
  auto conn = test_support::memory_store();
  // The lock, the setup step and the PIN flag of the record are ignored: a screen that sends
  // back a stale record must not lock or unlock costs or move the wizard.
  const Store sent{.name = "駅前店",
                   .open_weekdays = 0b0111110,
                   .open_from = std::nullopt,
                   .open_to = 1320,
                   .cost_locked = true,
                   .setup_step = 4,
                   .has_pin = true};
  ASSERT_TRUE(db::conditions::save_store(conn, sent).has_value());
  auto store = get_store(conn);
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(*store, (Store{.name = "駅前店",
                           .open_weekdays = 0b0111110,
                           .open_from = std::nullopt,
                           .open_to = 1320,
                           .cost_locked = false,
                           .setup_step = 0,
                           .has_pin = false}));
  // has_pin was sent as true, yet no hash may appear: the flag is reported from the row and cannot
  // be set through a save.
  EXPECT_EQ(pin_row(conn).hash, std::nullopt);

  // The step has its own setter, and the name saved above must survive it.
  ASSERT_TRUE(db::conditions::set_setup_step(conn, 9).has_value());
  EXPECT_EQ(get_store(conn)->setup_step, 9);
  EXPECT_EQ(get_store(conn)->name, "駅前店");
}

TEST(StoreRow, JsonKeysInOrderAndInputRules) {
  // costLocked, setupStep and hasPin are left out here, so the expected false, 0 and false also
  // pin down the member defaults.
  const Store store{.name = "本店", .open_weekdays = 127, .open_from = 600, .open_to = std::nullopt};
  EXPECT_EQ(util::json::write_text(store),
            R"({"name":"本店","openWeekdays":127,"openFrom":600,"openTo":null,"costLocked":false,)"
            R"("setupStep":0,"hasPin":false})");

  // Hours may be missing; unknown keys are ignored.
  auto read = util::json::read_text<Store>(
      R"({"name":"x","openWeekdays":5,"costLocked":true,"setupStep":2,"hasPin":false,"extra":1})");
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->open_from, std::nullopt);
  EXPECT_EQ(read->open_to, std::nullopt);
  EXPECT_TRUE(read->cost_locked);

  // Only the hours are optional. A missing hasPin must fail and not fall back to the default of
  // false, and a repeated key fails instead of letting one of the two values win.
  for (const char* text : {
           R"({"name":"x","openWeekdays":5,"costLocked":true,"setupStep":2})",                  // no hasPin
           R"({"name":"x","name":"y","openWeekdays":5,"costLocked":true,"setupStep":2,"hasPin":false})",  // twice
       }) {
    EXPECT_FALSE(util::json::read_text<Store>(text).has_value()) << text;
  }
}

TEST(CostLock, PinOpensOnlyItselfUntilTheLockIsTurnedOff) {
  auto conn = test_support::memory_store();
  // No PIN stored: anything opens, the empty text too.
  EXPECT_TRUE(opens(conn, ""));
  EXPECT_TRUE(opens(conn, "9999"));

  ASSERT_TRUE(set_cost_lock(conn, true, std::string("1234")).has_value());
  auto store = get_store(conn);
  ASSERT_TRUE(store.has_value());
  EXPECT_TRUE(store->cost_locked);
  EXPECT_TRUE(store->has_pin);

  struct Case {
    const char* pin;
    bool opens;
  };
  // The PIN is compared as exact bytes. "123" and "12345" catch a comparison that stops at the
  // shorter text, and "" shows that the free pass for empty text ends once a PIN is stored.
  for (const Case& c : {
           Case{"1234", true},
           Case{"1234 ", false},   // never trimmed
           Case{" 1234", false},
           Case{"", false},
           Case{"123", false},
           Case{"12345", false},
           Case{"１２３４", false},  // full-width digits are other bytes
       }) {
    // The quotes make leading and trailing spaces visible in a failure message.
    EXPECT_EQ(opens(conn, c.pin), c.opens) << '"' << c.pin << '"';
  }

  // Off needs no PIN, whatever is passed along, and forgets the PIN.
  ASSERT_TRUE(set_cost_lock(conn, false, std::string("wrong")).has_value());
  store = get_store(conn);
  EXPECT_FALSE(store->cost_locked);
  EXPECT_FALSE(store->has_pin);
  // has_pin alone would not prove that both columns were cleared, so they are read directly.
  const PinRow row = pin_row(conn);
  EXPECT_EQ(row.salt, std::nullopt);
  EXPECT_EQ(row.hash, std::nullopt);
  EXPECT_TRUE(opens(conn, "anything"));
}

// The lock flag and the PIN are independent: the lock can be on with no PIN, and check_pin then
// still says yes, because it goes by the stored PIN and not by the flag.
TEST(CostLock, OnWithoutPinSetsOnlyTheFlag) {
  auto conn = test_support::memory_store();
  ASSERT_TRUE(set_cost_lock(conn, true, std::nullopt).has_value());
  auto store = get_store(conn);
  EXPECT_TRUE(store->cost_locked);
  EXPECT_FALSE(store->has_pin);
  EXPECT_TRUE(opens(conn, "any"));

  // A PIN already stored stays as it was.
  ASSERT_TRUE(set_cost_lock(conn, true, std::string("2468")).has_value());
  // Storing even the same PIN again would draw a new salt and change both columns, so equal values
  // before and after show that they were not rewritten.
  const PinRow before = pin_row(conn);
  ASSERT_TRUE(set_cost_lock(conn, true, std::nullopt).has_value());
  const PinRow after = pin_row(conn);
  EXPECT_EQ(after.salt, before.salt);
  EXPECT_EQ(after.hash, before.hash);
  EXPECT_TRUE(opens(conn, "2468"));
  EXPECT_FALSE(opens(conn, "1357"));
}

TEST(CostLock, EverySetGetsAFreshRandomSalt) {
  auto conn = test_support::memory_store();
  ASSERT_TRUE(set_cost_lock(conn, true, std::string("1234")).has_value());
  const PinRow first = pin_row(conn);
  // Within the same second on purpose: a salt taken from the clock would repeat here.
  ASSERT_TRUE(set_cost_lock(conn, true, std::string("1234")).has_value());
  const PinRow second = pin_row(conn);

  // Guards the dereferences below; an empty optional must end the test here.
  ASSERT_TRUE(first.salt && second.salt && first.hash && second.hash);
  EXPECT_NE(*first.salt, *second.salt);
  // Same PIN, different hash: the salt is part of the hashed text.
  EXPECT_NE(*first.hash, *second.hash);
  // A new salt is exactly 32 lower-case hex digits, enough to write out 16 bytes.
  for (const std::string& salt : {*first.salt, *second.salt}) {
    EXPECT_EQ(salt.size(), 32u);
    EXPECT_EQ(salt.find_first_not_of("0123456789abcdef"), std::string::npos) << salt;
  }
  // The hash must be reproducible from the salt in the same row, so the two columns have to be
  // written together.
  EXPECT_EQ(*second.hash, hash_pin(*second.salt, "1234"));
  EXPECT_TRUE(opens(conn, "1234"));
}

TEST(CostLock, PinStoredWithAClockSaltStillOpens) {
  auto conn = test_support::memory_store();
  // Stores locked before salts were random carry the time number and its product in hex.
  ASSERT_TRUE(conn.run("UPDATE store SET cost_locked=1, pin_salt=?1, pin_hash=?2 WHERE id=1",
                       "75bcd1548c40cb7feab885",
                       "bd7f2c9e5a130af6b9110c4f34dfea79185ea01b4a4be1b076a12d7f8ec7b492")
                  .has_value());
  // This salt has 22 characters, not 32. check_pin must therefore use the stored salt as it
  // stands; a length check on it would lock such stores out.
  EXPECT_TRUE(opens(conn, "0000"));
  EXPECT_FALSE(opens(conn, "0001"));
}

TEST(CostLock, HashIsSha256OfSaltBarAndPin) {
  struct Case {
    const char* salt;
    const char* pin;
    const char* hex;
  };
  // Fixed digests guard the format: a change to the separator or the order would make PINs already
  // stored stop matching. The second and third cases both join to "s|a|b" and so share one digest.
  // The last one covers a PIN outside ASCII.
  for (const Case& c : {
           Case{"", "", "cbe5cfdf7c2118a9c3d78ef1d684f3afa089201352886449a06a6511cfef74a7"},
           Case{"s", "a|b", "2f7ed98c5a28cbecbd3bb1d564b8ca369f15c17235c5de3bc1aa70500479c33e"},
           Case{"s|a", "b", "2f7ed98c5a28cbecbd3bb1d564b8ca369f15c17235c5de3bc1aa70500479c33e"},
           Case{"salt", "暗証", "022d49b87dd79128f2fe3553bd2f9b41e28121a631f49e457c677ce2013236f0"},
       }) {
    EXPECT_EQ(hash_pin(c.salt, c.pin), c.hex) << c.salt << " / " << c.pin;
  }
}

TEST(CostLock, StoredHashMustMatchInLengthAndBytes) {
  auto conn = test_support::memory_store();
  // Salt and PIN are right in each round below, so only the form of the stored hash can cause the
  // refusal.
  const std::string hash = hash_pin("abc", "1234");
  std::string upper = hash;
  // std::toupper is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Upper case, one digit short (63 of 64), one too many (65) and empty. The empty text matters
  // most: it is not NULL, so it must not be read as "no PIN stored".
  for (const std::string& stored : {upper, hash.substr(0, 63), hash + "0", std::string()}) {
    ASSERT_TRUE(conn.run("UPDATE store SET pin_salt='abc', pin_hash=?1 WHERE id=1", stored).has_value());
    EXPECT_FALSE(opens(conn, "1234")) << stored;
  }
}

TEST(CostLock, UnreadableRowIsAnErrorNeverAYes) {
  {
    auto conn = test_support::memory_store();
    ASSERT_TRUE(set_cost_lock(conn, true, std::string("1234")).has_value());
    // With enforcement off, a foreign key that refers to store cannot get in the way of the
    // delete.
    ASSERT_TRUE(conn.exec("PRAGMA foreign_keys=OFF; DELETE FROM store;").has_value());
    auto r = check_pin(conn, "1234");
    ASSERT_FALSE(r.has_value());
    // A missing row must not look like a row without a PIN, which would open for any input.
    EXPECT_EQ(r.error(), db::no_rows);
    EXPECT_EQ(get_store(conn).error(), db::no_rows);
  }
  {
    auto conn = test_support::memory_store();
    ASSERT_TRUE(conn.exec("PRAGMA foreign_keys=OFF; DROP TABLE store;").has_value());
    // The empty PIN is tried too, so that no shortcut for it can answer before the table is read.
    for (const char* pin : {"", "1234"}) {
      auto r = check_pin(conn, pin);
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), "no such table: store");
    }
    // Both readers and both writers hand on SQLite's own message unchanged.
    EXPECT_EQ(get_store(conn).error(), "no such table: store");
    EXPECT_EQ(set_cost_lock(conn, true, std::string("1234")).error(), "no such table: store");
    EXPECT_EQ(db::conditions::save_store(conn, Store{}).error(), "no such table: store");
  }
}

}  // namespace db_store_test
