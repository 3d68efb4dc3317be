/*
 * Checks the key-value settings in app_setting: a read gives the stored text or the caller's
 * fallback, while a write returns a result that carries SQLite's message when it fails. Each test
 * runs db::migrate on its own database before it touches a setting. The replacement test uses a
 * file, so that it can close the connection and read the values back through a second one.
 */
#include "db/setting.hpp"

#include <gtest/gtest.h>

#include "db/schema.hpp"
#include "test_support/temp_dir.hpp"

namespace db_setting_test {

using db::Connection;

Connection migrated() {
  auto c = Connection::open_memory();
  EXPECT_TRUE(c.has_value());
  EXPECT_TRUE(db::migrate(*c).has_value());
  return std::move(*c);
}

TEST(Setting, MissingKeyGivesTheFallbackUntilWritten) {
  auto c = migrated();
  EXPECT_EQ(db::setting::get(c, "update_last_checked", ""), "");
  EXPECT_EQ(db::setting::get(c, "update_found", "none"), "none");
  ASSERT_TRUE(db::setting::set(c, "update_found", "1.4.0").has_value());
  EXPECT_EQ(db::setting::get(c, "update_found", "none"), "1.4.0");
  // The empty text is a value like any other, not a missing one.
  ASSERT_TRUE(db::setting::set(c, "update_found", "").has_value());
  EXPECT_EQ(db::setting::get(c, "update_found", "none"), "");
}

TEST(Setting, WritingAgainReplacesTheValueInOneRow) {
  test_support::TempDir dir;
  {
    auto c = Connection::open(dir.path() / "shift.db");
    ASSERT_TRUE(c.has_value());
    ASSERT_TRUE(db::migrate(*c).has_value());
    // The fallback is "x", so reading "on" proves that migration itself stored a value for this
    // key.
    EXPECT_EQ(db::setting::get(*c, "update_check", "x"), "on");
    ASSERT_TRUE(db::setting::set(*c, "update_check", "off").has_value());
    ASSERT_TRUE(db::setting::set(*c, "update_check", "off").has_value());
    ASSERT_TRUE(db::setting::set(*c, "update_last_checked", "2026-03-07").has_value());
  }
  auto c = Connection::open(dir.path() / "shift.db");
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(db::setting::get(*c, "update_check", "on"), "off");
  EXPECT_EQ(db::setting::get(*c, "update_last_checked", ""), "2026-03-07");
  EXPECT_EQ(c->one<std::int64_t>("SELECT COUNT(*) FROM app_setting WHERE key = 'update_check'"), 1);
}

TEST(Setting, UnreadableSettingFallsBackAndAFailedWriteReportsTheDatabaseError) {
  auto c = migrated();
  ASSERT_TRUE(db::setting::set(c, "update_check", "off").has_value());
  ASSERT_TRUE(c.exec("DELETE FROM app_setting WHERE key = 'update_check'").has_value());
  EXPECT_EQ(db::setting::get(c, "update_check", "on"), "on");

  ASSERT_TRUE(c.exec("DROP TABLE app_setting").has_value());
  // A read cannot report an error: with the table gone it gives the fallback, just as for a
  // missing key. Only the write shows that the database failed.
  EXPECT_EQ(db::setting::get(c, "update_check", "on"), "on");
  auto r = db::setting::set(c, "update_check", "off");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "no such table: app_setting");
}

}  // namespace db_setting_test
