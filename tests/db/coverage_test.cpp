/*
 * Lists, saves and deletes coverage groups in an in-memory database, and reads the JSON form of a
 * save input. Tests save a group, keep the returned id and look it up in a new listing, so what
 * they compare has been through the tables. The store starts with one seeded group, id 1 with
 * roles 1 and 2, which counts in list sizes and takes up sort order 1. Raw SQL is used where a
 * state or failure can't be produced by saving, or where leftover rows would not show in a
 * listing.
 */
#include "db/coverage.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/store_fixture.hpp"

namespace db_coverage_test {

using db::CoverageGroup;
using db::CoverageGroupInput;

class Coverage : public ::testing::Test {
 protected:
  // A failed listing is recorded as a test failure and gives an empty list, so tests assert the
  // size before they index into it.
  std::vector<CoverageGroup> groups() {
    auto list = db::coverage::list_groups(conn);
    // The streamed part is evaluated only when the check fails, so error() is not called on a
    // result that holds a value.
    EXPECT_TRUE(list.has_value()) << list.error();
    return list.value_or(std::vector<CoverageGroup>{});
  }

  // A failed save returns -1 and the test goes on; a later group(-1) then adds its own failure.
  std::int64_t save(const CoverageGroupInput& input) {
    auto id = db::coverage::save_group(conn, input);
    EXPECT_TRUE(id.has_value()) << id.error();
    return id.value_or(-1);
  }

  // Lists again on each call and returns a copy, since the list it searches ends with the loop.
  // ADD_FAILURE is used because the ASSERT macros need a void function.
  CoverageGroup group(std::int64_t id) {
    for (auto& g : groups()) {
      if (g.id == id) return g;
    }
    ADD_FAILURE() << "no group " << id;
    return {};
  }

  // GoogleTest builds a new fixture object for each test, so no test sees rows left by another.
  db::Connection conn = test_support::memory_store();
};

TEST_F(Coverage, TheSeededGroupListsInItsJsonForm) {
  const auto list = groups();
  ASSERT_EQ(list.size(), 1u);
  // Comparing the whole text fixes the key names and their order as well as the values.
  EXPECT_EQ(util::json::write_text(list[0]),
            R"({"id":1,"name":"店長・責任者","sortOrder":1,"roleIds":[1,2],"normal":0,"busy":0,"quiet":0})");
}

TEST_F(Coverage, NewGroupsGoOneAboveTheLargestOrderPresent) {
  // With the seeded group gone the table is empty, so A gets order 1 and B gets 2. Deleting B
  // leaves 1 as the largest, so C gets 2 again.
  ASSERT_TRUE(db::coverage::delete_group(conn, 1).has_value());
  const auto first = save({std::nullopt, "A", {}, 0, 0, 0});
  const auto second = save({std::nullopt, "B", {}, 0, 0, 0});
  EXPECT_EQ(group(first).sort_order, 1);
  EXPECT_EQ(group(second).sort_order, 2);
  ASSERT_TRUE(db::coverage::delete_group(conn, second).has_value());
  const auto third = save({std::nullopt, "C", {}, 0, 0, 0});
  // The order may be used again but the id may not, even though B held the latest one.
  EXPECT_NE(third, second);
  EXPECT_EQ(group(third).sort_order, 2);
}

TEST_F(Coverage, RolesAreKeptInTheOrderGivenWithoutUnknownsOrRepeats) {
  struct Case {
    std::vector<std::int64_t> given;
    std::vector<std::int64_t> listed;
  };
  const Case cases[] = {
      {{4, 2}, {4, 2}},
      {{3, 3, 99}, {3}},
      {{2, 4, 1, 3}, {2, 4, 1, 3}},
      {{99, -1}, {}},
      // Saving again replaces the roles, order included.
      {{1, 4}, {1, 4}},
      {{}, {}},
  };
  // One group is saved over and over, so each case also has to clear the roles of the case before
  // it.
  const auto id = save({std::nullopt, "G", {}, 0, 0, 0});
  for (const auto& c : cases) {
    save({id, "G", c.given, 0, 0, 0});
    EXPECT_EQ(group(id).role_ids, c.listed) << ::testing::PrintToString(c.given);
  }
  // The group stays when its roles are emptied, and the seeded group's roles are untouched.
  EXPECT_EQ(groups().size(), 2u);
  EXPECT_EQ(group(1).role_ids, (std::vector<std::int64_t>{1, 2}));
}

TEST_F(Coverage, SavingRenamesInPlaceAndReplacesTheCounts) {
  const auto a = save({std::nullopt, "A", {3}, 1, 1, 1});
  const auto b = save({std::nullopt, "B", {4}, 0, 0, 0});
  // The name is stored exactly as it came, surrounding blanks included.
  save({a, "　夜の責任者 ", {2, 1}, 0, 2, 1});

  const auto list = groups();
  ASSERT_EQ(list.size(), 3u);
  // A keeps order 2, its place between the seeded group and B, although it was saved last.
  EXPECT_EQ(list[1], (CoverageGroup{a, "　夜の責任者 ", 2, {2, 1}, 0, 2, 1}));
  EXPECT_EQ(list[2].id, b);
  // Still three rows after the second save: the counts were replaced, not added, and the zero for
  // normal has a row too.
  EXPECT_EQ(conn.one<std::int64_t>("SELECT COUNT(*) FROM coverage_need WHERE group_id = ?1", a), 3);
}

TEST_F(Coverage, EqualOrdersAreListedByIdAndMissingCountsAreZero) {
  const auto a = save({std::nullopt, "A", {}, 5, 6, 7});
  // This ties A with the seeded group at order 1, so only the id can decide between them.
  ASSERT_TRUE(conn.run("UPDATE coverage_group SET sort_order = 1 WHERE id = ?1", a).has_value());
  // A group written by hand without need rows.
  ASSERT_TRUE(conn.exec("INSERT INTO coverage_group (id, name, sort_order) VALUES (50, 'Z', 0)").has_value());
  const auto list = groups();
  ASSERT_EQ(list.size(), 3u);
  // Order 0 puts group 50 first despite its high id: order is compared before id.
  EXPECT_EQ(list[0], (CoverageGroup{50, "Z", 0, {}, 0, 0, 0}));
  EXPECT_EQ(list[1].id, 1);
  EXPECT_EQ(list[2].id, a);
  EXPECT_EQ(list[2].normal, 5);
}

TEST_F(Coverage, AFailedSaveLeavesEverythingAsItWas) {
  const auto a = save({std::nullopt, "A", {3, 4}, 1, 2, 3});
  const auto before = groups();

  // An id that names no group fails on the foreign key.
  auto unknown = db::coverage::save_group(conn, {777, "X", {1}, 1, 1, 1});
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(), "FOREIGN KEY constraint failed");
  EXPECT_EQ(groups(), before);

  // A failure after the roles were already rewritten rolls them back too.
  ASSERT_TRUE(conn.exec("CREATE TRIGGER refuse_quiet BEFORE INSERT ON coverage_need WHEN NEW.day_kind = 'quiet' "
                        "BEGIN SELECT RAISE(ABORT, 'refused by test'); END")
                  .has_value());
  // RAISE(ABORT) undoes only the failing statement, so the new name and roles can disappear only
  // if the save rolls back its whole transaction.
  auto midway = db::coverage::save_group(conn, {a, "renamed", {1}, 9, 9, 9});
  ASSERT_FALSE(midway.has_value());
  EXPECT_EQ(midway.error(), "refused by test");
  auto fresh = db::coverage::save_group(conn, {std::nullopt, "new", {1}, 9, 9, 9});
  ASSERT_FALSE(fresh.has_value());
  EXPECT_EQ(groups(), before);
}

TEST_F(Coverage, DeletingTakesTheRolesAndCountsAlongAndAnUnknownIdIsNoError) {
  const auto a = save({std::nullopt, "A", {3, 4}, 1, 2, 3});
  ASSERT_TRUE(db::coverage::delete_group(conn, a).has_value());
  ASSERT_TRUE(db::coverage::delete_group(conn, a).has_value());
  EXPECT_EQ(groups().size(), 1u);
  // The tables are counted directly because a listing would not show rows whose group is gone.
  EXPECT_EQ(conn.one<std::int64_t>("SELECT COUNT(*) FROM coverage_group_role WHERE group_id = ?1", a), 0);
  EXPECT_EQ(conn.one<std::int64_t>("SELECT COUNT(*) FROM coverage_need WHERE group_id = ?1", a), 0);
}

TEST_F(Coverage, ADatabaseFailureIsReturnedAsItsError) {
  ASSERT_TRUE(conn.exec("DROP TABLE coverage_need").has_value());
  auto list = db::coverage::list_groups(conn);
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error(), "no such table: coverage_need");
}

TEST(CoverageGroupJson, ReadsTheInputAndRefusesWhatIsNotOne) {
  struct Case {
    const char* text;
    std::optional<CoverageGroupInput> input;  // nullopt: refused
  };
  // An object may leave out the id but no other field. An array is read by position and needs all
  // five elements. A fraction, even 1.0, is no integer, and a repeated key is refused.
  const Case cases[] = {
      {R"({"name":"A","roleIds":[2,1],"normal":1,"busy":2,"quiet":0})",
       CoverageGroupInput{std::nullopt, "A", {2, 1}, 1, 2, 0}},
      // The listed form reads as an input: the order is ignored.
      {R"({"id":3,"name":"A","sortOrder":9,"roleIds":[],"normal":1,"busy":2,"quiet":0})",
       CoverageGroupInput{3, "A", {}, 1, 2, 0}},
      {R"({"id":null,"name":"A","roleIds":[],"normal":0,"busy":0,"quiet":0})",
       CoverageGroupInput{std::nullopt, "A", {}, 0, 0, 0}},
      {R"([null,"A",[4],1,1,1])", CoverageGroupInput{std::nullopt, "A", {4}, 1, 1, 1}},
      {R"({"name":"A","normal":1,"busy":2,"quiet":0})", std::nullopt},
      {R"({"name":"A","roleIds":[],"normal":1,"busy":2})", std::nullopt},
      {R"({"roleIds":[],"normal":1,"busy":2,"quiet":0})", std::nullopt},
      {R"({"name":"A","roleIds":[1.5],"normal":1,"busy":2,"quiet":0})", std::nullopt},
      {R"({"name":"A","roleIds":[],"normal":1.0,"busy":2,"quiet":0})", std::nullopt},
      {R"({"name":"A","name":"B","roleIds":[],"normal":1,"busy":2,"quiet":0})", std::nullopt},
      {R"([null,"A",[4],1,1])", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = util::json::read_text<CoverageGroupInput>(c.text);
    if (c.input) {
      // This must stop the test on failure, because the next line dereferences the result.
      ASSERT_TRUE(r.has_value()) << c.text << ": " << r.error();
      EXPECT_EQ(*r, *c.input) << c.text;
    } else {
      EXPECT_FALSE(r.has_value()) << c.text;
    }
  }
}

}  // namespace db_coverage_test
