#include "db/role_usage.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "db/scheduling.hpp"
#include "test_support/store_fixture.hpp"

namespace db_role_usage_test {

using db::RoleUsage;

class RoleUsageTest : public ::testing::Test {
 protected:
  std::optional<std::string> stored_body() {
    auto body = conn.maybe_one<std::string>("SELECT body FROM scheduling_rules WHERE id = 1");
    EXPECT_TRUE(body.has_value()) << body.error();
    return body.value_or(std::nullopt);
  }

  void store_body(const std::string& text) {
    ASSERT_TRUE(conn.run("INSERT OR REPLACE INTO scheduling_rules(id, body) VALUES (1, ?1)", text).has_value());
  }

  // The first column of every row, joined by commas.
  std::string ids(const std::string& sql) {
    auto stmt = conn.query(sql);
    EXPECT_TRUE(stmt.has_value()) << stmt.error();
    if (!stmt) return {};
    std::string out;
    for (;;) {
      auto row = stmt->step();
      EXPECT_TRUE(row.has_value()) << row.error();
      if (!row || !*row) break;
      out += (out.empty() ? "" : ",") + stmt->text(0);
    }
    return out;
  }

  db::Connection conn = test_support::memory_store();
};

TEST(RoleUsageJson, FourCountsInOrder) {
  EXPECT_EQ(util::json::write_text(RoleUsage{1, 2, 3, 4}), R"({"staff":1,"needs":2,"dayNeeds":3,"coverage":4})");
}

TEST_F(RoleUsageTest, CountsRowsAndEveryBandThatNamesTheRole) {
  // Seeds: role 3 has 7 need_default rows and role 4 has 5; the seeded coverage group holds
  // roles 1 and 2. Role 2 is named otherwise only by a band of an archived profile.
  ASSERT_TRUE(conn.exec("INSERT INTO staff(id, name) VALUES (1, 'a'), (2, 'b');"
                        "INSERT INTO staff_role(staff_id, role_id) VALUES (1, 3), (2, 3), (2, 4);"
                        "INSERT INTO need_override(date, role_id, pattern_id, count)"
                        " VALUES ('2026-05-01', 3, 1, 1), ('2026-05-01', 3, 2, 0), ('2026-05-02', 4, 1, 2);")
                  .has_value());
  // Stored as the data may hold it, not as a save would accept it: a band naming role 3 twice
  // still counts once, a count of 0 counts, a weekday without needs adds nothing.
  store_body(
      R"({"weekdayNeeds":[null,)"
      R"([{"startMin":0,"endMin":60,"total":1,"roles":[{"roleId":3,"count":0},{"roleId":4,"count":1}]},)"
      R"({"startMin":60,"endMin":120,"total":1,"roles":[{"roleId":3,"count":1},{"roleId":3,"count":1}]},)"
      R"({"startMin":120,"endMin":180,"total":1,"roles":[]}],)"
      R"([{"startMin":0,"endMin":60,"total":1,"roles":[{"roleId":4,"count":1}]}],null,null,null,null],)"
      R"("profiles":[{"id":"a","name":"a","needs":[{"startMin":0,"endMin":60,"total":1,"roles":[{"roleId":3,"count":1}]}]},)"
      R"({"id":"b","name":"b","archived":true,"needs":[{"startMin":0,"endMin":60,"total":2,"roles":[{"roleId":2,"count":1},{"roleId":3,"count":1}]}]}],)"
      R"("dateNeeds":[{"date":"2026-05-01","needs":[{"startMin":0,"endMin":60,"total":1,"roles":[{"roleId":3,"count":1}]},)"
      R"({"startMin":60,"endMin":120,"total":1,"roles":[{"roleId":4,"count":1}]}]},)"
      R"({"date":"2026-05-02","needs":[{"startMin":0,"endMin":60,"total":1,"roles":[{"roleId":3,"count":1}]}]}]})");

  struct Case {
    std::int64_t role;
    RoleUsage usage;
  };
  const Case cases[] = {
      // staff 2; needs 7 rows + 2 weekday bands + 2 profile bands; dayNeeds 2 rows + 2 date bands.
      {3, {2, 11, 4, 0}},
      // staff 1; needs 5 rows + 2 weekday bands; dayNeeds 1 row + 1 date band.
      {4, {1, 7, 2, 0}},
      {2, {0, 1, 0, 1}},
      {1, {0, 0, 0, 1}},
      {99, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    auto usage = db::staff::role_usage(conn, c.role);
    ASSERT_TRUE(usage.has_value()) << usage.error();
    EXPECT_EQ(*usage, c.usage) << "role " << c.role;
  }
}

TEST_F(RoleUsageTest, FailsWhenTheRulesCannotBeRead) {
  store_body("{broken");
  auto usage = db::staff::role_usage(conn, 3);
  ASSERT_FALSE(usage.has_value());
  EXPECT_TRUE(usage.error().starts_with("Conversion error")) << usage.error();
}

class SampleStaff : public RoleUsageTest {
 protected:
  void SetUp() override {
    // 1 and 2 are sample staff, 3 and 4 real ones; each has a role, a wish, a roster row and an
    // actual-work row, and sample 1 is in a month backup.
    ASSERT_TRUE(
        conn.exec("INSERT INTO staff(id, name, is_sample) VALUES (1, 's1', 1), (2, 's2', 1), (3, 'r3', 0),"
                  " (4, 'r4', 0);"
                  "INSERT INTO staff_role(staff_id, role_id) SELECT id, 3 FROM staff;"
                  "INSERT INTO day_wish(staff_id, date, kind) SELECT id, '2026-05-01', 'must_rest' FROM staff;"
                  "INSERT INTO shift_assignment(staff_id, date, kind) SELECT id, '2026-05-02', 'rest' FROM staff;"
                  "INSERT INTO actual_work(staff_id, date) SELECT id, '2026-05-03' FROM staff;"
                  "INSERT INTO shift_backup(id, year, month) VALUES (1, 2026, 5);"
                  "INSERT INTO shift_backup_row(backup_id, staff_id, date, kind) VALUES (1, 1, '2026-05-02', 'rest');")
            .has_value());
  }
};

TEST_F(SampleStaff, RemovesTheSampleStaffTheirRowsAndEveryPairNamingThem) {
  db::SchedulingRules rules;
  rules.profiles = {{"p", "名", true, {}}};
  rules.pairs = {{1, 3, false}, {3, 4, true}, {4, 2, true}, {1, 2, false}, {4, 1, false}};
  rules.pattern_rules = {{1, 600, "next_day"}};
  ASSERT_TRUE(db::scheduling::save(conn, rules).has_value());

  auto removed = db::staff::clear_sample_staff(conn);
  ASSERT_TRUE(removed.has_value()) << removed.error();
  EXPECT_EQ(*removed, 2u);

  db::SchedulingRules expected = rules;
  expected.pairs = {{3, 4, true}};
  auto back = db::scheduling::load(conn);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, expected);

  EXPECT_EQ(ids("SELECT id FROM staff ORDER BY id"), "3,4");
  EXPECT_EQ(ids("SELECT staff_id FROM staff_role ORDER BY staff_id"), "3,4");
  EXPECT_EQ(ids("SELECT staff_id FROM day_wish ORDER BY staff_id"), "3,4");
  EXPECT_EQ(ids("SELECT staff_id FROM shift_assignment ORDER BY staff_id"), "3,4");
  EXPECT_EQ(ids("SELECT staff_id FROM actual_work ORDER BY staff_id"), "3,4");
  // A month backup keeps the roster as it was, sample staff included.
  EXPECT_EQ(ids("SELECT staff_id FROM shift_backup_row"), "1");
}

TEST_F(SampleStaff, WithoutSampleStaffTheBodyIsOnlyRewrittenInItsWrittenForm) {
  ASSERT_TRUE(conn.exec("UPDATE staff SET is_sample = 0;").has_value());
  // Spaced out and with keys left out, as an older writer might have stored it.
  store_body(R"({ "pairs": [ {"staffA": 1, "staffB": 3, "sameDay": false} ] })");
  auto before = db::scheduling::load(conn);
  ASSERT_TRUE(before.has_value()) << before.error();

  auto removed = db::staff::clear_sample_staff(conn);
  ASSERT_TRUE(removed.has_value()) << removed.error();
  EXPECT_EQ(*removed, 0u);
  EXPECT_EQ(stored_body(), R"({"openingHours":[],"weekdayNeeds":[],"profiles":[],"dateNeeds":[],)"
                           R"("pairs":[{"staffA":1,"staffB":3,"sameDay":false}],"patternRules":[]})");
  EXPECT_EQ(db::scheduling::load(conn), before);
  EXPECT_EQ(ids("SELECT id FROM staff ORDER BY id"), "1,2,3,4");
}

TEST_F(SampleStaff, NoRulesRowIsCreated) {
  auto removed = db::staff::clear_sample_staff(conn);
  ASSERT_TRUE(removed.has_value()) << removed.error();
  EXPECT_EQ(*removed, 2u);
  EXPECT_FALSE(stored_body().has_value());
}

TEST_F(SampleStaff, AFailingStepLeavesNothingOfTheCall) {
  const std::string body = R"({"pairs":[{"staffA":1,"staffB":3,"sameDay":false}]})";
  store_body(body);
  // The deletion fails after the rules have been rewritten; the rewrite must go too.
  ASSERT_TRUE(conn.exec("CREATE TEMP TRIGGER keep_staff BEFORE DELETE ON main.staff"
                        " BEGIN SELECT RAISE(ABORT, 'staff kept'); END;")
                  .has_value());
  auto removed = db::staff::clear_sample_staff(conn);
  ASSERT_FALSE(removed.has_value());
  EXPECT_EQ(removed.error(), "staff kept");
  EXPECT_EQ(stored_body(), body);
  EXPECT_EQ(ids("SELECT id FROM staff ORDER BY id"), "1,2,3,4");
  EXPECT_FALSE(conn.in_transaction());

  // Unreadable rules stop it before anything is touched.
  ASSERT_TRUE(conn.exec("DROP TRIGGER keep_staff;").has_value());
  store_body("[1]");
  removed = db::staff::clear_sample_staff(conn);
  ASSERT_FALSE(removed.has_value());
  EXPECT_TRUE(removed.error().starts_with("Conversion error")) << removed.error();
  EXPECT_EQ(stored_body(), "[1]");
  EXPECT_EQ(ids("SELECT id FROM staff ORDER BY id"), "1,2,3,4");
  EXPECT_FALSE(conn.in_transaction());
}

}  // namespace db_role_usage_test
