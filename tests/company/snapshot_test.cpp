/*
 * Checks the month view that company::snapshot builds from a stored company document. Each test
 * starts from the same fixture, which saves a small document into an in-memory database and then
 * asks for one or more months. The tests settle what is cut to the month and what is carried
 * regardless, how store views, history and revision are obtained, and when the call is refused.
 * The snapshot reads the database, so a change to the fixture's document shows only after another
 * save.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "company/model/storage.hpp"
#include "company/snapshot.hpp"
#include "test_support/company_fixture.hpp"
#include "test_support/store_fixture.hpp"
#include "test_support/duty_fixture.hpp"

namespace company_snapshot_test {

namespace storage = company::storage;
using db::Connection;
using company::Company;

// The first store's database with company mode started from one store, 駅前店 (id 1), which
// marks 10 April 2025 as busy, and two people, of whom only the first has a duty and a wish.
struct Started {
  Connection conn = test_support::memory_store();
  Company doc = test_support::small_company(2, 0);

  Started() {
    EXPECT_TRUE(conn.exec("UPDATE store SET name='駅前店' WHERE id=1;"
                          "INSERT INTO calendar_day(date,kind,note) VALUES('2025-04-10','busy','');")
                    .has_value());
    // The capture has to come after the statements above: the branch is filled from the tables as
    // they are now, and an earlier capture would lack the name and the busy day.
    doc.stores = {storage::capture(conn, 1).value()};
    // The dates lie right at the month edges, so a range that is one day too wide or too short
    // would take in a neighbour's duty or drop April's own.
    for (const char* date : {"2025-03-31", "2025-04-30", "2025-05-01"}) {
      // Taking the id from next_id and advancing it keeps the duty ids distinct and leaves the
      // counter beyond those in use.
      doc.duties.push_back(test_support::company_duty(
          {.id = doc.next_id++, .date = date, .label = "", .pause = 60, .pause_start = 720}));
    }
    doc.wishes.push_back({1, "2025-05-01", "must_rest", std::nullopt, std::nullopt});
    // The 0 goes with a database that holds no document yet. This save makes the stored revision
    // 1, which is why later saves in these tests pass 1.
    EXPECT_TRUE(storage::save(conn, doc, 0, "開始").has_value());
  }

  company::Snapshot take(std::int32_t year, std::uint32_t month) {
    auto snap = company::snapshot(conn, year, month);
    // The streamed message is evaluated only when the expectation fails, so error() is not called
    // on a success.
    EXPECT_TRUE(snap.has_value()) << snap.error();
    return snap.value_or(company::Snapshot{});
  }
};

TEST(CompanySnapshot, RefusesAMonthOutOfRangeAndACompanyNotStarted) {
  Started company;
  // December 1999 and January 2101 are the nearest months outside the range, and the two calls
  // after the loop accept its first and last month. 0 and 13 do the same for the month number.
  const std::pair<std::int32_t, std::uint32_t> refused[] = {{1999, 12}, {2101, 1}, {2025, 0}, {2025, 13}};
  for (const auto& [year, month] : refused) {
    auto snap = company::snapshot(company.conn, year, month);
    ASSERT_FALSE(snap.has_value()) << year << "-" << month;
    EXPECT_EQ(snap.error(), "その年月は開けません。「前の月」「次の月」で移動してください。");
  }
  EXPECT_TRUE(company::snapshot(company.conn, 2000, 1).has_value());
  EXPECT_TRUE(company::snapshot(company.conn, 2100, 12).has_value());

  auto fresh = test_support::memory_store();
  auto snap = company::snapshot(fresh, 2025, 4);
  ASSERT_FALSE(snap.has_value());
  EXPECT_EQ(snap.error(), "複数店舗の管理を先に開始してください");
}

TEST(CompanySnapshot, CarriesTheMonthsDutiesAndWishesAndEveryone) {
  Started company;
  const auto dates = [](const auto& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item.date);
    return out;
  };
  const auto april = company.take(2025, 4);
  EXPECT_EQ(dates(april.duties), std::vector<std::string>{"2025-04-30"});
  EXPECT_TRUE(april.wishes.empty());
  EXPECT_EQ(april.people, company.doc.people) << "people without a duty this month stay";
  // Both people have a summary although only the first has a duty, and the single store has one
  // coverage entry with a day for each of April's 30.
  EXPECT_EQ(april.summaries.size(), 2u);
  ASSERT_EQ(april.coverage.size(), 1u);
  EXPECT_EQ(april.coverage[0].days.size(), 30u);

  const auto may = company.take(2025, 5);
  EXPECT_EQ(dates(may.duties), std::vector<std::string>{"2025-05-01"});
  EXPECT_EQ(dates(may.wishes), std::vector<std::string>{"2025-05-01"});
  EXPECT_EQ(dates(company.take(2025, 3).duties), std::vector<std::string>{"2025-03-31"});
}

TEST(CompanySnapshot, StoreViewsAreReadFromTheRebuiltStore) {
  Started company;
  auto april = company.take(2025, 4);
  ASSERT_EQ(april.stores.size(), 1u);
  const auto& view = april.stores[0];
  EXPECT_EQ(view.id, 1);
  EXPECT_EQ(view.name, "駅前店");
  // The live connection still holds the tables the branch was captured from, so it can supply the
  // expected values; equality shows that capture, save and rebuild changed none of them.
  EXPECT_EQ(view.store, db::conditions::get_store(company.conn).value());
  EXPECT_EQ(view.roles, db::staff::list_roles(company.conn).value());
  EXPECT_EQ(view.patterns, db::conditions::list_patterns(company.conn).value());
  EXPECT_EQ(view.needs, db::conditions::get_needs(company.conn, "normal").value());
  EXPECT_FALSE(view.needs.empty());
  EXPECT_EQ(view.calendar, (std::vector<db::conditions::CalendarDay>{{"2025-04-10", "busy", ""}}));
  EXPECT_TRUE(company.take(2025, 5).stores[0].calendar.empty());
}

TEST(CompanySnapshot, TheNewestTwentyHistoryEntriesComeNewestFirst) {
  Started company;
  // The save that started the company left no history entry, so the rows inserted below are the
  // whole history.
  EXPECT_TRUE(company.take(2025, 4).history.empty());
  // Every row gets the same time, so only the id can decide the order. Of 25 entries, the five
  // oldest have to fall away.
  for (int i = 1; i <= 25; ++i) {
    ASSERT_TRUE(company.conn
                    .run("INSERT INTO company_history(id,label,body,made_at) VALUES(?1,?2,'{}','2025-04-01 09:00:00')",
                         i, "操作" + std::to_string(i))
                    .has_value());
  }
  const auto history = company.take(2025, 4).history;
  ASSERT_EQ(history.size(), 20u);
  for (std::size_t i = 0; i < history.size(); ++i) {
    // Index 0 expects id 25 and index 19 expects id 6.
    const auto id = static_cast<std::int64_t>(25 - i);
    EXPECT_EQ(history[i], (company::History{id, "操作" + std::to_string(id), "2025-04-01 09:00:00"}));
  }
}

TEST(CompanySnapshot, TheRevisionIsTheStoredOne) {
  Started company;
  EXPECT_EQ(company.take(2025, 4).revision, 1);
  // Passing the stored revision 1 lets the save through; it raises the revision to 2 and adds one
  // history entry under the given label.
  ASSERT_TRUE(storage::save(company.conn, company.doc, 1, "職員を変更").has_value());
  const auto after = company.take(2025, 4);
  EXPECT_EQ(after.revision, 2);
  ASSERT_EQ(after.history.size(), 1u);
  EXPECT_EQ(after.history[0].label, "職員を変更");
  // This changes the column alone and leaves the body as it was saved, so a 7 can come only from
  // the column.
  ASSERT_TRUE(company.conn.exec("UPDATE company_state SET revision=7").has_value());
  EXPECT_EQ(company.take(2025, 4).revision, 7) << "the column, not the body's field";
}

TEST(CompanySnapshot, AStoreThatCannotBeRebuiltEndsTheCall) {
  Started company;
  auto& tables = company.doc.stores[0].tables;
  // A branch without this table can still be saved. The trouble shows when the snapshot rebuilds
  // the store, and then the whole call fails instead of leaving that store out.
  std::erase_if(tables, [](const auto& t) { return t.name == "legal_setting"; });
  ASSERT_TRUE(storage::save(company.conn, company.doc, 1, "職員を変更").has_value());
  auto snap = company::snapshot(company.conn, 2025, 4);
  ASSERT_FALSE(snap.has_value());
  EXPECT_EQ(snap.error(), storage::tables_missing);
}

TEST(CompanySnapshot, TheJsonFormListsTheFieldsInOrder) {
  Started company;
  const auto json = util::json::write(company.take(2025, 4));
  std::vector<std::string> keys;
  // The expected order is not alphabetical, so the comparison relies on a JSON type that keeps its
  // keys as they were written.
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"revision", "stores", "people", "duties", "wishes", "defaultTravelMinutes",
                                            "travel", "earlyPatterns", "planningPolicy", "issues", "summaries",
                                            "coverage", "history"}));
  std::vector<std::string> store_keys;
  for (const auto& [key, value] : json["stores"][0].items()) store_keys.push_back(key);
  EXPECT_EQ(store_keys,
            (std::vector<std::string>{"id", "name", "store", "roles", "patterns", "rules", "needs", "calendar"}));
}

}  // namespace company_snapshot_test
