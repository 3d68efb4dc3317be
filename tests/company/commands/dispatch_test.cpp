/*
 * Drives the command dispatcher with JSON bodies and checks its replies, its refusals and the rows
 * left in the database. Most tests build a Stored, whose constructor saves a small document, then
 * call run with the revision they expect to be current. A successful change raises that revision
 * by one, so the literal numbers count the changes made earlier in the same test, and inserting a
 * change shifts the ones after it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "company/commands/dispatch.hpp"
#include "company/model/storage.hpp"
#include "company/model/work.hpp"
#include "company/planning/checks.hpp"
#include "test_support/company_fixture.hpp"
#include "test_support/store_fixture.hpp"

namespace company_commands_dispatch_test {

namespace cmd = company::commands;
namespace storage = company::storage;
using db::Connection;
using company::Company;
using util::json::Json;

Json payload(std::string_view text) { return util::json::parse(text).value(); }

// A first store's database holding a document of one seeded store, two confirmed people and
// one duty of person 1 on 2 April 2026 (id 3), stored as revision 1.
struct Stored {
  Connection conn = test_support::memory_store();

  Stored() {
    Company doc = test_support::small_company(2, 0);
    auto store = test_support::memory_store();
    EXPECT_TRUE(store.exec("UPDATE store SET name='本店' WHERE id=1").has_value());
    doc.stores = {storage::capture(store, 1).value()};
    // The document was made without duties, so one is borrowed from another sample company. Its id
    // must come from this document's own counter: the duty takes 3 and next_id is left at 4, which
    // the carry test relies on.
    auto duty = test_support::small_company(1, 1).duties[0];
    duty.id = doc.next_id++;
    duty.date = "2026-04-02";
    doc.duties.push_back(duty);
    // Revision 0 means that no document is expected yet. This first save leaves no history row, so
    // its label is absent from the label lists checked below.
    EXPECT_TRUE(storage::save(conn, doc, 0, "開始").has_value());
  }

  // The revision has no default, so each call states one; nullopt stands for a request that brings
  // none. Year and month default to April 2026, the month of the stored duty.
  Result<Json> run(std::string_view op, const Json& body, std::optional<std::int64_t> revision,
                   std::int32_t year = 2026, std::uint32_t month = 4) {
    return cmd::dispatch(conn, op, body, year, month, revision);
  }

  std::int64_t revision() { return conn.one<std::int64_t>("SELECT revision FROM company_state").value(); }
  Company document() { return storage::load(conn).value().value(); }

  // The stored row and the whole history, to show that a refused call stored nothing.
  std::vector<std::string> tables() {
    auto rows = test_support::query_rows(conn, "SELECT revision, body FROM company_state");
    for (auto& r : test_support::query_rows(conn, "SELECT id, label, body FROM company_history ORDER BY id"))
      rows.push_back(r);
    return rows;
  }
};

// Gives a success a text of its own, so an unexpected pass shows as a plain mismatch and error()
// is not read from a result that holds a value.
std::string error_of(const Result<Json>& r) { return r ? std::string("(passed)") : r.error(); }

TEST(CompanyDispatch, TheMonthIsCheckedFirstForEveryOperation) {
  Stored s;
  const auto before = s.tables();
  // Two names that are no operation join the real ones. They too must get the month's refusal,
  // which shows that the name is judged later.
  std::vector<std::string_view> names = {"Snapshot", "nothing"};
  for (const auto& o : cmd::operations) names.push_back(o.name);
  const std::pair<std::int32_t, std::uint32_t> months[] = {{1999, 12}, {2101, 1}, {2026, 0}, {2026, 13}};
  for (const auto name : names)
    for (const auto& [year, month] : months)
      EXPECT_EQ(error_of(s.run(name, Json::object(), s.revision(), year, month)), cmd::month_refused)
          << name << " " << year << "-" << month;
  EXPECT_EQ(s.tables(), before);
}

TEST(CompanyDispatch, WithoutADocumentOnlyTheSnapshotHasItsOwnAnswer) {
  // Stored would save a document, so this test opens a bare database. Even an unknown name sent
  // with a revision gets not_enabled, so the missing document is noticed before the name.
  Connection conn = test_support::memory_store();
  for (const char* op : {"work_report", "cost_report", "duty", "nothing"})
    EXPECT_EQ(error_of(cmd::dispatch(conn, op, Json::object(), 2026, 4, 1)), cmd::not_enabled) << op;
}

TEST(CompanyDispatch, RevisionGuardsComeBeforeTheOperationsName) {
  Stored s;
  const auto before = s.tables();
  EXPECT_EQ(error_of(s.run("delete_duty", payload(R"({"id":3})"), std::nullopt)), cmd::revision_missing);
  EXPECT_EQ(error_of(s.run("Snapshot", Json::object(), std::nullopt)), cmd::revision_missing);
  EXPECT_EQ(error_of(s.run("nothing", Json::object(), std::nullopt)), cmd::revision_missing);
  EXPECT_EQ(error_of(s.run("delete_duty", payload(R"({"id":3})"), 0)), cmd::revision_stale);
  // With the right revision the name is reached at last. Names are matched by case: snapshot
  // exists, Snapshot does not.
  EXPECT_EQ(error_of(s.run("Snapshot", Json::object(), 1)), cmd::op_unknown);
  EXPECT_EQ(error_of(s.run("nothing", Json::object(), 1)), cmd::op_unknown);
  // Arguments that are not whole numbers are refused with the key, and nothing is stored.
  for (const char* body : {R"({})", R"({"id":"3"})", R"({"id":3.0})", R"({"id":5.5})"})
    EXPECT_EQ(error_of(s.run("delete_duty", payload(body), 1)), "入力内容を確認してください（id）") << body;
  EXPECT_EQ(error_of(s.run("lock_month", payload(R"({"storeIds":[1.5],"locked":true})"), 1)),
            "入力内容を確認してください（storeIds）");
  EXPECT_EQ(s.tables(), before);
}

TEST(CompanyDispatch, EachChangeIsOneRevisionWithItsLabelAndOnlyCarryAddsANotice) {
  Stored s;
  auto locked = s.run("lock_month", payload(R"({"storeIds":[1],"locked":true})"), 1);
  ASSERT_TRUE(locked.has_value()) << locked.error();
  EXPECT_EQ((*locked)["revision"], 2);
  EXPECT_FALSE(locked->contains("notice"));
  // Nothing to change still makes a revision.
  auto again = s.run("lock_month", payload(R"({"storeIds":[],"locked":false})"), 2);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(s.revision(), 3);
  EXPECT_EQ(test_support::query_rows(s.conn, "SELECT label FROM company_history ORDER BY id"),
            (std::vector<std::string>{"月の勤務の固定を変更", "月の勤務の固定を変更"}));
  // The second call asked to unlock, but its empty store list selected no duty, so the lock set by
  // the first call stays.
  EXPECT_TRUE(s.document().duties[0].locked);

  // Carry from March into April: nothing in March, so nothing copied and nothing left out.
  auto carried = s.run("carry", payload(R"({"storeIds":[1]})"), 3);
  ASSERT_TRUE(carried.has_value()) << carried.error();
  EXPECT_EQ((*carried)["notice"], "同じ日付に写しました。条件に合わない勤務は0件見送りました。");
  for (const auto& key : {"revision", "stores", "people", "duties", "history"}) EXPECT_TRUE(carried->contains(key)) << key;
  EXPECT_EQ(test_support::query_rows(s.conn, "SELECT label FROM company_history ORDER BY id DESC LIMIT 1"),
            std::vector<std::string>{"前月の配置を写す"});

  // The snapshot and the reports need no revision; a read stores nothing.
  auto shown = s.run("snapshot", Json::object(), std::nullopt);
  ASSERT_TRUE(shown.has_value()) << shown.error();
  EXPECT_EQ((*shown)["revision"], 4);
  EXPECT_FALSE(shown->contains("notice"));
  EXPECT_EQ(s.revision(), 4);
}

TEST(CompanyDispatch, CarryCopiesLastMonthsDutiesToTheSameDatesAndCountsTheClashes) {
  Stored s;
  // The stored duty of 2 April, carried into May, lands on 2 May; carried twice it clashes.
  auto first = s.run("carry", payload(R"({"storeIds":[1]})"), 1, 2026, 5);
  ASSERT_TRUE(first.has_value()) << first.error();
  auto doc = s.document();
  ASSERT_EQ(doc.duties.size(), 2u);
  EXPECT_EQ(doc.duties[1].date, "2026-05-02");
  // The copy takes the next free id, 4, instead of keeping 3, and moves the counter to 5.
  EXPECT_EQ(doc.duties[1].id, 4);
  EXPECT_FALSE(doc.duties[1].locked);
  EXPECT_EQ(doc.next_id, 5);
  auto second = s.run("carry", payload(R"({"storeIds":[1]})"), 2, 2026, 5);
  ASSERT_TRUE(second.has_value()) << second.error();
  // April still holds one duty, and its place on 2 May is taken by the first copy, so it is
  // skipped and counted.
  EXPECT_EQ((*second)["notice"], "同じ日付に写しました。条件に合わない勤務は1件見送りました。");
  EXPECT_EQ(s.document().duties.size(), 2u);
}

TEST(CompanyDispatch, ABreakThatWouldRunPastTheEndOfTheNumbersIsRefused) {
  Stored s;
  const auto before = s.tables();
  // The largest 64-bit value: a break that starts here and lasts one minute has an end that does
  // not fit, so the checks must refuse it without relying on that sum.
  constexpr std::int64_t last = std::numeric_limits<std::int64_t>::max();
  company::Duty duty = s.document().duties[0];
  duty.pattern_id.reset();
  duty.break_start_min = last;
  duty.break_min = 1;
  EXPECT_EQ(error_of(s.run("duty", Json{{"duty", util::json::write(duty)}}, 1)), company::planning::times_refused);
  const company::ActualDay day{duty.person_id, duty.date, {{duty.store_id, "実績", 540, 1020, 1, last}}, ""};
  EXPECT_EQ(error_of(s.run("actual", Json{{"day", util::json::write(day)}}, 1)), company::work::block_refused);
  EXPECT_EQ(s.tables(), before);
}

TEST(CompanyDispatch, UndoRestoresThePreviousDocumentAndNewIdsStayAboveEveryIdIssued) {
  Stored s;
  ASSERT_TRUE(s.run("delete_duty", payload(R"({"id":3})"), 1).has_value());
  EXPECT_TRUE(s.document().duties.empty());
  // Undo is addressed by the id of a history row, not by a revision; the newest row is the one
  // made by the deletion.
  const auto newest = s.conn.one<std::int64_t>("SELECT MAX(id) FROM company_history").value();
  auto undone = s.run("undo", Json{{"id", newest}}, 2);
  ASSERT_TRUE(undone.has_value()) << undone.error();
  auto doc = s.document();
  ASSERT_EQ(doc.duties.size(), 1u);
  EXPECT_EQ(doc.duties[0].id, 3);
  // Undo is itself a change: the revision goes on from 2 to 3 instead of back to 1, and a history
  // row is added.
  EXPECT_EQ(s.revision(), 3);
  EXPECT_EQ(test_support::query_rows(s.conn, "SELECT label FROM company_history ORDER BY id DESC LIMIT 1"),
            std::vector<std::string>{"操作を取り消す"});
  // A person added after an undo of her own addition takes a fresh id.
  const Json person = {{"person", util::json::write(doc.people[0])}};
  Json added = person;
  added["person"]["staff"]["id"] = 0;
  ASSERT_TRUE(s.run("save_person", added, 3).has_value());
  const auto first_id = s.document().people.back().staff.id;
  const auto entry = s.conn.one<std::int64_t>("SELECT MAX(id) FROM company_history").value();
  ASSERT_TRUE(s.run("undo", Json{{"id", entry}}, 4).has_value());
  ASSERT_TRUE(s.run("save_person", added, 5).has_value());
  // The addition, its undo and the second addition make revisions 4, 5 and 6. Were the id counter
  // restored along with the document, the second person would get first_id again.
  EXPECT_GT(s.document().people.back().staff.id, first_id);
  EXPECT_EQ(error_of(s.run("undo", Json{{"id", 999}}, 6)), "その控えが見つかりません");
}

}  // namespace company_commands_dispatch_test
