/*
 * Exercises the company configuration call end to end: a JSON payload naming a store, a method and
 * its arguments goes in, and a value with a changed flag, or an error text, comes out. Cases start
 * from a copy of one two-store document, call through small helpers, and then compare the whole
 * document with a copy taken earlier, so a stray write anywhere in it shows up. Stored results are
 * read by turning a store's captured copy back into a database and querying it. Calls within a
 * test that share a document build on one another, so their order matters. The tables of cases
 * start afresh for each row instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "company/commands/config.hpp"
#include "company/model/storage.hpp"
#include "test_support/company_fixture.hpp"
#include "test_support/store_fixture.hpp"

namespace company_commands_config_test {

namespace storage = company::storage;
using company::Company;
using company::commands::config;
using company::commands::ConfigResult;
using util::json::Json;

// Two stores from the seed schema: 本店 (id 1) with two staff rows of its own, and 駅前店
// (id 2) with one more role (5). Person 1 works at 本店 with role 1 and came from there as staff
// row 11; person 2, retired, holds role 4 at 本店 and role 2 at 駅前店 and came from 本店 as
// row 12; person 3 belongs to 駅前店 only. Duties at 本店 use pattern 2 in two months; one at
// 駅前店 uses pattern 1.
Company build_two_stores() {
  // The staff rows 11 and 12 differ on purpose from the person ids 1 and 2. A test that mixed up
  // the two kinds of id would fail instead of passing by coincidence.
  auto one = test_support::memory_store();
  EXPECT_TRUE(one.exec("UPDATE store SET name='本店';"
                       "INSERT INTO staff (id, name) VALUES (11, '一郎'), (12, '二郎');")
                  .has_value());
  // Role 5 is inserted in this store alone, which lets later tests show that a role id valid in
  // one store is refused in the other.
  auto two = test_support::memory_store();
  EXPECT_TRUE(two.exec("UPDATE store SET name='駅前店';"
                       "INSERT INTO role (id, name, sort_order) VALUES (5, '洗い場', 5);")
                  .has_value());
  Company doc = test_support::small_company(3, 3);
  // Both databases are edited before they are captured, since the document holds what capture
  // returns and the tests work from that. The second argument becomes the store's id in the
  // document, so index 0 is id 1 and index 1 is id 2.
  doc.stores = {storage::capture(one, 1).value(), storage::capture(two, 2).value()};
  doc.people[0].memberships = {{1, {1}}};
  doc.people[1].staff.status = "retired";
  // The membership of store 2 comes first, so a lookup at store 1 that simply took the first entry
  // would answer role 2 instead of role 4.
  doc.people[1].memberships = {{2, {2}}, {1, {4}}};
  doc.people[1].home_store_id = 2;
  doc.people[2].memberships = {{2, {5}}};
  doc.people[2].home_store_id = 2;
  // Each entry reads store, staff row, person: row 11 of store 1 is person 1 and row 12 is person
  // 2. Person 3 has no entry, which the staff pair test relies on.
  doc.sources = {{1, 11, 1}, {1, 12, 2}};
  doc.duties[0].pattern_id = 2;
  doc.duties[1].pattern_id = 2;
  // Moves one of the two duties with pattern 2 into another month, so that a count limited to the
  // screen's month would give 1 and not 2.
  doc.duties[1].date = "2025-11-03";
  doc.duties[2].pattern_id = 1;
  doc.duties[2].store_id = 2;
  // The dates sit on the edges of April 2026: its first day, its last day, and the first day of
  // May, which a listing of April must leave out.
  doc.wishes = {{.staff_id = 3, .date = "2026-04-01", .kind = "must_rest", .from_min = {}, .to_min = {}},
                {.staff_id = 1, .date = "2026-05-01", .kind = "prefer_rest", .from_min = {}, .to_min = {}},
                {.staff_id = 1, .date = "2026-04-30", .kind = "time", .from_min = 600, .to_min = 900}};
  // Checks the hand-edited document here, so a mistake in the fixture is reported at its source
  // and not as a puzzling failure in some later case.
  EXPECT_TRUE(storage::validate_shape(doc).has_value());
  return doc;
}

// Built once: each case works on its own copy.
Company two_stores() {
  // The static is const and handed back by value, so what one test writes cannot reach another.
  // Changes to the shared data belong in the builder.
  static const Company built = build_two_stores();
  return built;
}

// Wraps the arguments in the payload that config expects. The year and month passed beside it stay
// fixed at 2026 and 4, so a test that needs another month has to put it in the arguments.
Result<ConfigResult> run(Company& doc, std::string_view method, Json args = Json::object(), std::int64_t store = 1) {
  Json payload = {{"storeId", store}, {"method", std::string(method)}, {"args", std::move(args)}};
  return config(doc, payload, 2026, 4);
}

// The method's value, the call expected to succeed.
Json value_of(Company& doc, std::string_view method, Json args = Json::object(), std::int64_t store = 1) {
  // The error text is only evaluated when the expectation fails, so it is not read from a
  // successful result. A failed call yields a null value, which lets the test run on to its later
  // checks.
  auto r = run(doc, method, std::move(args), store);
  EXPECT_TRUE(r.has_value()) << method << ": " << r.error();
  return r ? r->value : Json();
}

std::string error_of(Company& doc, std::string_view method, Json args = Json::object(), std::int64_t store = 1) {
  // Returns an empty string if the call unexpectedly succeeds, so the caller's comparison with the
  // expected message fails as well.
  auto r = run(doc, method, std::move(args), store);
  EXPECT_FALSE(r.has_value()) << method << " succeeded";
  return r ? std::string() : r.error();
}

// Takes the position in the stores list, not the store id: 0 is the store with id 1. Each row
// comes back as one string with its columns joined by a bar, such as "3|1|2".
std::vector<std::string> rows_of(const Company& doc, std::size_t store, const char* sql) {
  auto conn = storage::materialize(doc.stores[store]).value();
  return test_support::query_rows(conn, sql);
}

TEST(CompanyConfig, AWritingMethodReplacesTheStoreCopyAndAReadingOneChangesNothing) {
  Company doc = two_stores();
  const Company before = doc;

  auto read = run(doc, "get_store");
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_FALSE(read->changed);
  EXPECT_EQ(read->value["name"], "本店");
  EXPECT_EQ(doc, before);

  // Starts from the object just read, so the save carries every field get_store returned and only
  // the two edited ones differ.
  Json store = read->value;
  store["name"] = "本店 新館";
  store["openWeekdays"] = 62;
  auto saved = run(doc, "save_store", {{"store", store}});
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_TRUE(saved->changed);
  EXPECT_TRUE(saved->value.is_null());
  EXPECT_EQ(doc.stores[0].id, 1);
  EXPECT_EQ(doc.stores[0].name, "本店 新館") << "the branch is named after the store row";
  EXPECT_EQ(rows_of(doc, 0, "SELECT name, open_weekdays FROM store"), std::vector<std::string>{"本店 新館|62"});
  EXPECT_EQ(doc.stores[1], before.stores[1]);
  // Puts the earlier stores back into a copy and compares the rest. Equality proves that the save
  // touched nothing outside the stores list.
  Company only_store_changed = doc;
  only_store_changed.stores = before.stores;
  EXPECT_EQ(only_store_changed, before);

  // A refused writer leaves the document as it was.
  const Company after = doc;
  // The bytes are the UTF-8 form of the ideographic space U+3000, followed by a plain space. A
  // name made only of such blanks counts as empty.
  store["name"] = "\xE3\x80\x80 ";
  EXPECT_EQ(error_of(doc, "save_store", {{"store", store}}), "店舗名を入力してください");
  // A line break pasted from a word processor, which would break every printed page.
  store["name"] = "本店\v新館";
  EXPECT_EQ(error_of(doc, "save_store", {{"store", store}}), "店舗名を入力してください");
  EXPECT_EQ(doc, after);
}

TEST(CompanyConfig, RefusesMethodsOutsideTheThirtyAndStoresOutsideTheDocument) {
  Company doc = two_stores();
  const Company before = doc;
  // Besides real-looking names that are not offered here, the list holds a different capital, a
  // trailing blank and an empty name: method names are matched exactly, with no trimming or case
  // folding.
  for (const char* method : {"make_shift", "save_staff", "set_setup_step", "Get_store", "get_store ", ""}) {
    EXPECT_EQ(error_of(doc, method), "この操作は複数店舗の画面から行ってください") << method;
  }
  EXPECT_EQ(error_of(doc, "get_store", Json::object(), 3), "店舗を選んでください");
  EXPECT_EQ(doc, before);

  using company::commands::writes;
  // The writes function must agree with the changed flag of the calls: savers and deleters answer
  // true, getters and checks false.
  for (const char* w : {"save_store", "delete_pattern", "add_role", "rename_role", "set_cost_lock"}) EXPECT_TRUE(writes(w));
  for (const char* r : {"get_store", "list_staff", "pattern_in_use", "role_usage", "check_pin"}) EXPECT_FALSE(writes(r));
}

TEST(CompanyConfig, AMissingOrMistypedArgumentIsRefusedNamingItsKey) {
  struct Case {
    const char* payload;
    const char* key;
  };
  // The key is the first one found wanting, so rows with several gaps also fix the order of
  // reading: an empty payload names storeId, not method. Types are strict as well: 1.0 is no
  // integer id, "true" is no boolean, and the number 1234 is no PIN.
  const std::vector<Case> cases = {
      {R"({})", "storeId"},
      {R"([1, "get_store"])", "storeId"},
      {R"({"storeId": "1", "method": "get_store"})", "storeId"},
      {R"({"storeId": 1.0, "method": "get_store"})", "storeId"},
      {R"({"storeId": 1, "method": 5})", "method"},
      // `args` absent reads as null: the method's first key is the one missing.
      {R"({"storeId": 1, "method": "get_needs"})", "dayKind"},
      {R"({"storeId": 1, "method": "get_needs", "args": {"dayKind": null}})", "dayKind"},
      {R"({"storeId": 1, "method": "rename_role", "args": {"name": "x"}})", "id"},
      {R"({"storeId": 1, "method": "set_role_active", "args": {"id": 1, "active": "true"}})", "active"},
      {R"({"storeId": 1, "method": "delete_pattern", "args": {"id": 5.5}})", "id"},
      {R"({"storeId": 1, "method": "save_needs", "args": {"cells": [{"roleId": 3, "patternId": 1}]}})", "cells"},
      // The cells come first; only then is the day kind read.
      {R"({"storeId": 1, "method": "save_needs", "args": {"cells": [{"roleId": 3, "patternId": 1, "count": 1}]}})",
       "dayKind"},
      {R"({"storeId": 1, "method": "list_calendar", "args": {"year": 2026, "month": -4}})", "month"},
      {R"({"storeId": 1, "method": "save_calendar_day", "args": {"date": "2026-04-01", "kind": "busy"}})", "note"},
      {R"({"storeId": 1, "method": "set_cost_lock", "args": {"on": true, "pin": 1234}})", "pin"},
      {R"({"storeId": 1, "method": "save_legal_settings", "args": {"pairs": [["rate_night"]]}})", "pairs"},
  };
  for (const Case& c : cases) {
    Company doc = two_stores();
    const Company before = doc;
    // Calls config directly, because the run helper would fill in a well-formed store id, method
    // and arguments and so hide the gaps under test.
    auto r = config(doc, util::json::parse(c.payload).value(), 2026, 4);
    ASSERT_FALSE(r.has_value()) << c.payload;
    EXPECT_EQ(r.error(), std::string("入力内容を確認してください（") + c.key + "）") << c.payload;
    EXPECT_EQ(doc, before);
  }
}

TEST(CompanyConfig, NeedCellsAreCheckedAgainstTheStoresRolesAndPatternsBeforeTheyAreSaved) {
  const std::string refused = "必要人数・役割・勤務パターンを確認してください";
  // The first cell is valid, so a refusal caused by the second shows that one bad cell rejects the
  // whole list.
  auto cells = [](std::int64_t role, std::int64_t pattern, std::int64_t count) {
    return Json::array({{{"roleId", 3}, {"patternId", 1}, {"count", 2}},
                        {{"roleId", role}, {"patternId", pattern}, {"count", count}}});
  };
  // Each variant breaks one rule: a count above 300, a count below 0, role 5, which only the other
  // store has, and pattern 9, which does not exist.
  for (const Json& bad : {cells(3, 2, 301), cells(3, 2, -1), cells(5, 2, 1), cells(3, 9, 1)}) {
    Company doc = two_stores();
    const Company before = doc;
    // The check comes before the day kind is even read.
    EXPECT_EQ(error_of(doc, "save_needs", {{"cells", bad}}), refused) << bad.dump();
    EXPECT_EQ(error_of(doc, "save_need_override", {{"cells", bad}, {"date", "2026-04-03"}}), refused);
    EXPECT_EQ(doc, before);
  }

  Company doc = two_stores();
  auto saved = run(doc, "save_needs", {{"cells", cells(4, 3, 300)}, {"dayKind", "busy"}});
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_TRUE(saved->changed);
  // The count 300 passes the check but is stored as 99, so the accepted range is wider than the
  // values that are kept.
  EXPECT_EQ(rows_of(doc, 0, "SELECT role_id, pattern_id, count FROM need_default WHERE day_kind='busy' ORDER BY 1, 2"),
            (std::vector<std::string>{"3|1|2", "4|3|99"}));
  EXPECT_EQ(value_of(doc, "get_needs", {{"dayKind", "busy"}}).size(), 2u);
  // Role 5 is 駅前店's own.
  ASSERT_TRUE(run(doc, "save_need_override", {{"cells", cells(5, 1, 0)}, {"date", "2026-04-03"}}, 2).has_value());
  // The second cell has the count 0 and is still returned: an override of zero is a kept entry,
  // not the absence of one. The same date at store 1 stays empty, as overrides belong to one
  // store.
  EXPECT_EQ(value_of(doc, "get_need_override", {{"date", "2026-04-03"}}, 2).size(), 2u);
  EXPECT_EQ(value_of(doc, "get_need_override", {{"date", "2026-04-03"}}).size(), 0u);
}

TEST(CompanyConfig, StaffWishesAndPatternUseAreAnsweredFromTheDocument) {
  Company doc = two_stores();
  const Company before = doc;

  // People come from the document's memberships, not from the staff rows 11 and 12 inside the
  // store. The includeRetired argument is accepted, but false does not drop person 2, and the
  // later call leaves it out altogether.
  const Json staff = value_of(doc, "list_staff", {{"includeRetired", false}});
  ASSERT_EQ(staff.size(), 2u);
  EXPECT_EQ(staff[0]["id"], 1);
  EXPECT_EQ(staff[0]["roleIds"], Json::array({1}));
  EXPECT_EQ(staff[1]["id"], 2) << "retired people are listed all the same";
  EXPECT_EQ(staff[1]["status"], "retired");
  EXPECT_EQ(staff[1]["roleIds"], Json::array({4})) << "the roles of this store's membership";
  const Json station = value_of(doc, "list_staff", Json::object(), 2);
  ASSERT_EQ(station.size(), 2u);
  EXPECT_EQ(station[0]["roleIds"], Json::array({2}));
  EXPECT_EQ(station[1]["id"], 3);

  const Json april = value_of(doc, "list_wishes", {{"year", 2026}, {"month", 4}});
  ASSERT_EQ(april.size(), 2u) << "every person's wishes, members of this store or not";
  EXPECT_EQ(april[0]["staffId"], 3);
  EXPECT_EQ(april[1]["date"], "2026-04-30");
  // Month 13 is a proper integer, so it passes the argument check and is refused by the month
  // range with its own message. The month -4 in the argument test is already refused by its key.
  EXPECT_EQ(error_of(doc, "list_wishes", {{"year", 2026}, {"month", 13}}),
            "その年月は開けません。「前の月」「次の月」で移動してください。");

  EXPECT_EQ(value_of(doc, "pattern_in_use", {{"id", 2}}), 2) << "duties of every month";
  EXPECT_EQ(value_of(doc, "pattern_in_use", {{"id", 1}}), 0) << "only this store's duties";
  EXPECT_EQ(value_of(doc, "pattern_in_use", {{"id", 1}}, 2), 1);
  EXPECT_EQ(doc, before);

  // Deletion follows the same count as pattern_in_use: pattern 2 has two duties here and stays,
  // while pattern 1 is used only at store 2 and may go from store 1.
  EXPECT_EQ(error_of(doc, "delete_pattern", {{"id", 2}}),
            "勤務に使っているパターンは削除できません。名前や時間を編集してください");
  EXPECT_EQ(doc, before);
  auto deleted = run(doc, "delete_pattern", {{"id", 1}});
  ASSERT_TRUE(deleted.has_value()) << deleted.error();
  EXPECT_TRUE(deleted->changed);
  EXPECT_EQ(rows_of(doc, 0, "SELECT id FROM shift_pattern ORDER BY id"), (std::vector<std::string>{"2", "3"}));
}

TEST(CompanyConfig, RolesHeldByPeopleOrStillReferencedStay) {
  Company doc = two_stores();
  const Company before = doc;
  EXPECT_EQ(error_of(doc, "delete_role", {{"id", 4}}), "職員に設定している役割は削除できません")
      << "held by a retired person's membership";
  EXPECT_EQ(error_of(doc, "delete_role", {{"id", 1}}), "職員に設定している役割は削除できません");
  // Role 3 is in the usual needs: the store's own reference refuses it.
  EXPECT_NE(error_of(doc, "delete_role", {{"id", 3}}).find("FOREIGN KEY"), std::string::npos);
  EXPECT_EQ(doc, before);

  // Role 2 is held at 駅前店 only; at 本店 it sits in a coverage group, which lets it go.
  ASSERT_TRUE(run(doc, "delete_role", {{"id", 2}}).has_value());
  EXPECT_EQ(rows_of(doc, 0, "SELECT id FROM role ORDER BY id"), (std::vector<std::string>{"1", "3", "4"}));
  // Deleting role 2 also removed its row in the coverage group and left role 1 there, so the group
  // itself survives with one role fewer.
  EXPECT_EQ(rows_of(doc, 0, "SELECT role_id FROM coverage_group_role"), std::vector<std::string>{"1"});

  const Json added = value_of(doc, "add_role", {{"name", " ホール "}});
  ASSERT_TRUE(added.is_number_integer());
  // The square brackets in the query make leading and trailing blanks visible. The new role keeps
  // its blanks and stands beside the existing one as a separate row.
  EXPECT_EQ(rows_of(doc, 0, "SELECT '[' || name || ']' FROM role WHERE name LIKE '%ホール%' ORDER BY id"),
            (std::vector<std::string>{"[ホール]", "[ ホール ]"}))
      << "a name another role has is taken, with its spaces";
  EXPECT_EQ(error_of(doc, "add_role", {{"name", "\xE3\x80\x80"}}), "役割名を入力してください");
  EXPECT_EQ(error_of(doc, "rename_role", {{"id", 3}, {"name", " "}}), "役割名を入力してください");
  ASSERT_TRUE(run(doc, "rename_role", {{"id", 3}, {"name", "フロア"}}).has_value());
  ASSERT_TRUE(run(doc, "set_role_active", {{"id", 3}, {"active", false}}).has_value());
  EXPECT_EQ(rows_of(doc, 0, "SELECT name, active FROM role WHERE id=3"), std::vector<std::string>{"フロア|0"});
  EXPECT_EQ(value_of(doc, "role_usage", {{"id", 3}})["needs"], 7) << "the seed's usual needs of role 3";
}

// One method call on a fresh document: its error text, or "" when it succeeded.
std::string outcome(std::string_view method, const Json& args) {
  Company doc = two_stores();
  const Company before = doc;
  auto r = run(doc, method, args);
  if (r) {
    EXPECT_TRUE(r->changed) << method;
    return "";
  }
  EXPECT_EQ(doc, before) << method;
  return r.error();
}

TEST(CompanyConfig, TheScreensOwnChecksComeBeforeTheStore) {
  const std::string shape = "勤務パターンの名前・時刻・休憩を確認してください";
  const std::string calendar = "日付と営業区分を確認してください";
  const std::string group = "最低配置の名前と人数を確認してください";
  const std::string pin = "暗証番号は4〜200文字で入力してください";
  // Leaves out the id, which makes the save create a pattern. The one row that needs an existing
  // id writes its object out in full.
  auto pattern = [](const char* name, int start, int end, int brk) {
    return Json{{"pattern", {{"name", name}, {"startMin", start}, {"endMin", end}, {"breakMin", brk}}}};
  };
  auto day = [](const char* date, const char* kind) {
    return Json{{"date", date}, {"kind", kind}, {"note", "棚卸"}};
  };
  auto coverage = [](const char* name, int normal, int busy, int quiet) {
    return Json{{"group",
                 {{"name", name}, {"roleIds", {1, 2}}, {"normal", normal}, {"busy", busy}, {"quiet", quiet}}}};
  };
  struct Case {
    const char* method;
    Json args;
    std::string expected;  // "" for success
  };
  // The pattern rows pin down the limits: a start from 0 to 1439, an end after the start and at
  // most 2880, and a break shorter than the shift. From 600 to 700 is 100 minutes, so a break of
  // 99 passes and 100 is refused. Coverage counts may run from 0 to 300. The PIN " 12 " has four
  // characters with its blanks but is refused, so the outer blanks do not count towards the
  // minimum.
  const std::vector<Case> cases = {
      {"save_pattern", pattern("夜", 1439, 2880, 0), ""},
      {"save_pattern", pattern("夜", 1439, 2881, 0), shape},
      {"save_pattern", pattern("夜", 600, 600, 0), shape},
      {"save_pattern", pattern("夜", 1440, 1500, 0), shape},
      {"save_pattern", pattern("夜", -1, 600, 0), shape},
      {"save_pattern", pattern("夜", 600, 700, 100), shape},
      {"save_pattern", pattern("夜", 600, 700, 99), ""},
      {"save_pattern", pattern("夜", 600, 700, -1), shape},
      {"save_pattern", pattern(" \xE3\x80\x80", 600, 700, 0), shape},
      // A pattern deleted meanwhile in this store.
      {"save_pattern",
       Json{{"pattern", {{"id", 99}, {"name", "夜"}, {"startMin", 600}, {"endMin", 700}, {"breakMin", 0}}}},
       std::string(db::no_rows)},
      {"save_calendar_day", day("2026-4-01", "busy"), calendar},
      {"save_calendar_day", day("2026-02-30", "busy"), calendar},
      {"save_calendar_day", day("2026-04-01", "holiday"), calendar},
      {"save_calendar_day", day("2026-04-01", "closed"), ""},
      {"save_coverage_group", coverage(" ", 1, 1, 1), group},
      {"save_coverage_group", coverage("夜", 301, 1, 1), group},
      {"save_coverage_group", coverage("夜", 1, -1, 1), group},
      {"save_coverage_group", coverage("夜", 300, 0, 300), ""},
      // Control characters in a name or the day's note, which no printed page can hold.
      {"save_pattern", pattern("夜\v勤", 600, 700, 0), shape},
      {"save_calendar_day", Json{{"date", "2026-04-01"}, {"kind", "busy"}, {"note", "棚\f卸"}}, calendar},
      {"save_calendar_day", Json{{"date", "2026-04-01"}, {"kind", "busy"}, {"note", "棚\n卸"}}, calendar},
      {"save_coverage_group", coverage("夜\x1F", 1, 1, 1), group},
      {"add_role", Json{{"name", "ホ\vール"}}, "役割名を入力してください"},
      {"rename_role", Json{{"id", 3}, {"name", "フロ\x1Fア"}}, "役割名を入力してください"},
      {"set_cost_lock", {{"on", false}}, ""},
      {"set_cost_lock", {{"on", true}}, pin},
      {"set_cost_lock", {{"on", true}, {"pin", nullptr}}, pin},
      {"set_cost_lock", {{"on", true}, {"pin", " 12 "}}, pin},
      {"set_cost_lock", {{"on", true}, {"pin", "1234"}}, ""},
      {"set_cost_lock", {{"on", true}, {"pin", std::string(200, '7')}}, ""},
      {"set_cost_lock", {{"on", true}, {"pin", std::string(201, '7')}}, pin},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.method, c.args), c.expected) << c.method << " " << c.args.dump();

  Company doc = two_stores();
  // Runs from 22:00 to 05:00 the next day, as 1740 is 1440 + 300. The store already has patterns 1
  // to 3, so the id returned for the new one is 4.
  EXPECT_EQ(value_of(doc, "save_pattern", pattern("夜", 1320, 1740, 30)), 4);
  EXPECT_EQ(value_of(doc, "list_patterns").size(), 4u);
  ASSERT_TRUE(run(doc, "save_calendar_day", day("2026-04-01", "closed")).has_value());
  // Only the saved day comes back, not thirty entries for April: days without an entry of their
  // own are left out.
  EXPECT_EQ(value_of(doc, "list_calendar", {{"year", 2026}, {"month", 4}}),
            Json::array({{{"date", "2026-04-01"}, {"kind", "closed"}, {"note", "棚卸"}}}));
  // The saved group's id is the call's value, and the deletion below depends on it. The count goes
  // from 2 back to 1, so the group that was there before is untouched.
  const Json id = value_of(doc, "save_coverage_group", coverage("夜", 1, 2, 0));
  EXPECT_EQ(value_of(doc, "list_coverage_groups").size(), 2u);
  ASSERT_TRUE(run(doc, "delete_coverage_group", {{"id", id}}).has_value());
  EXPECT_EQ(value_of(doc, "list_coverage_groups").size(), 1u);
  ASSERT_TRUE(run(doc, "set_cost_lock", {{"on", true}, {"pin", " 1234"}}).has_value());
  EXPECT_EQ(value_of(doc, "get_store")["costLocked"], true);
  // Goes through run and not value_of, because the changed flag is checked too: testing a PIN must
  // not count as a write.
  auto checked = run(doc, "check_pin", {{"pin", " 1234"}});
  ASSERT_TRUE(checked.has_value());
  EXPECT_FALSE(checked->changed);
  EXPECT_EQ(checked->value, true) << "the PIN is stored as given";
  EXPECT_EQ(value_of(doc, "check_pin", {{"pin", "1234"}}), false);
}

TEST(CompanyConfig, LabourLawSettingsAreCheckedPairByPairThenTheNightBandAsAWhole) {
  struct Case {
    Json pairs;
    std::string expected;
  };
  // Builds a list holding a single key and value pair, the shape the method takes. Values travel
  // as strings, or as null where a setting may be blank.
  auto one = [](const char* key, Json value) { return Json::array({Json::array({key, value})}); };
  // Number rows separate form from range: "4.8e2" is read as 480 and is whole, " 480" and "inf"
  // are not accepted as numbers, and "1e400" is a number too large, so it gets the range message.
  // "-0" passes because it is not below zero. The weekday limits are 0 to 6. The night band rows
  // send one end alone and are refused, while 1380 and 1800 sent together pass.
  const std::vector<Case> cases = {
      {one("rate_night", "0.25"), ""},
      {one("rate_night", "10.5"), "割増率を確認してください"},
      {one("rate_holiday", "10"), ""},
      {one("week_start", "7"), "曜日を確認してください"},
      {one("legal_holiday_weekday", "6"), ""},
      {one("legal_holiday_weekday", nullptr), ""},
      {one("daily_limit_min", "480.5"), "時間・回数の設定は整数で入力してください"},
      {one("daily_limit_min", "4.8e2"), ""},
      {one("daily_limit_min", "+480"), ""},
      {one("daily_limit_min", " 480"), "働き方の設定は数値で入力してください"},
      {one("daily_limit_min", "inf"), "働き方の設定は数値で入力してください"},
      {one("daily_limit_min", ""), "働き方の設定は数値で入力してください"},
      {one("daily_limit_min", "-1"), "働き方の設定値を確認してください"},
      {one("daily_limit_min", "-0"), ""},
      {one("daily_limit_min", "1e400"), "働き方の設定値を確認してください"},
      {one("daily_limit_min", "10000001"), "働き方の設定値を確認してください"},
      {one("no_such_key", "1"), "働き方の設定項目を確認してください"},
      {one("has_36", "2"), "働き方の選択肢を確認してください"},
      {one("flex_work", "1"), ""},
      {one("total_avg_months", "0"), "集計する月を確認してください"},
      {one("ot_year_start_month", "12"), ""},
      {one("night_to_min", "1200"), "夜の勤務とみなす時間を確認してください"},
      {one("night_from_min", "1440"), "夜の勤務とみなす時間を確認してください"},
      {Json::array({Json::array({"night_from_min", "1380"}), Json::array({"night_to_min", "1800"})}), ""},
      {Json::array({Json::array({"daily_limit_min", "500"}), Json::array({"week_start", "9"})}),
       "曜日を確認してください"},
      {Json::array(), ""},
  };
  // In the row with two pairs the first is valid and the second is not. As outcome compares the
  // document, this proves that a list is saved as a whole or not at all. The empty list succeeds
  // and still reports a change.
  for (const Case& c : cases) {
    EXPECT_EQ(outcome("save_legal_settings", {{"pairs", c.pairs}}), c.expected) << c.pairs.dump();
  }

  Company doc = two_stores();
  ASSERT_TRUE(run(doc, "save_legal_settings",
                  {{"pairs", Json::array({Json::array({"rate_night", "0.3"}), Json::array({"week_start", "1"})})}})
                  .has_value());
  // Sent as text under snake_case keys, the settings come back as numbers under camelCase keys.
  const Json settings = value_of(doc, "get_legal_settings");
  EXPECT_EQ(settings["rateNight"], 0.3);
  EXPECT_EQ(settings["weekStart"], 1);
}

TEST(CompanyConfig, StaffPairsTravelAsPeopleAndAreStoredAsTheStoresOwnStaffRows) {
  Company doc = two_stores();
  Json rules = value_of(doc, "get_scheduling_rules");
  EXPECT_EQ(rules["pairs"], Json::array());

  const Company before = doc;
  // Person 1 has a source row in store 1 and person 3 has none, so the pair cannot be turned into
  // staff rows, and the whole save is refused.
  rules["pairs"] = Json::array({{{"staffA", 1}, {"staffB", 3}, {"sameDay", false}}});
  EXPECT_EQ(error_of(doc, "save_scheduling_rules", {{"rules", rules}}),
            "この組み合わせは、元からこの店舗に登録されている職員を選んでください")
      << "person 3 was never a staff row of this store";
  EXPECT_EQ(doc, before);

  // The ids are given in descending order to show that the pair is translated in place and not
  // sorted: person 2 becomes row 12, person 1 becomes row 11, and the order stays.
  rules["pairs"] = Json::array({{{"staffA", 2}, {"staffB", 1}, {"sameDay", true}}});
  auto saved = run(doc, "save_scheduling_rules", {{"rules", rules}});
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_TRUE(saved->changed);
  const auto body = rows_of(doc, 0, "SELECT body FROM scheduling_rules");
  ASSERT_EQ(body.size(), 1u);
  // Reads the stored JSON directly, since get_scheduling_rules would translate the rows back to
  // people and hide what was saved.
  EXPECT_EQ(util::json::parse(body[0]).value()["pairs"],
            Json::array({{{"staffA", 12}, {"staffB", 11}, {"sameDay", true}}}));
  EXPECT_EQ(value_of(doc, "get_scheduling_rules")["pairs"], rules["pairs"]) << "people again on the way back";
}

TEST(CompanyConfig, ThePlanInputIsTheCompanyPlanOfThisStoreForTheMonthAsked) {
  Company doc = two_stores();
  // Asks for May while run passes April beside the payload. The 31 days checked below would be 30
  // if the wrong month were used.
  const Json plan = value_of(doc, "build_plan_input", {{"year", 2026}, {"month", 5}}, 2);
  EXPECT_EQ(plan["year"], 2026);
  EXPECT_EQ(plan["month"], 5) << "the month of the arguments, not the screen's";
  EXPECT_EQ(plan["days"].size(), 31u);
  std::vector<std::int64_t> people;
  // Each staff entry of the plan wraps the person in an inner staff object, hence the double
  // lookup. Person 1 belongs only to store 1 and must not appear in the plan of store 2.
  for (const Json& s : plan["staff"]) people.push_back(s["staff"]["id"].get<std::int64_t>());
  EXPECT_EQ(people.back(), 3) << "the members of this store, from the document";
  EXPECT_EQ(std::count(people.begin(), people.end(), 1), 0);
  EXPECT_EQ(error_of(doc, "build_plan_input", {{"year", 1999}, {"month", 5}}),
            "その年月は開けません。「前の月」「次の月」で移動してください。");
}

}  // namespace company_commands_config_test
