/*
 * Tests the company operations directly on a Company value: payload reading, people and stores,
 * merging, and the month's duties, wishes, actual days, wages and undo. Tests build a document
 * with two_stores or april, pass JSON to a cmd function and compare the error sentence or the
 * changed fields. A store's rows sit inside its Branch, so they are read or altered through
 * storage::materialize and put back with storage::capture. Calls within one test share a document,
 * so later expectations often depend on what earlier calls left behind.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "company/commands/dispatch.hpp"
#include "company/commands/operations.hpp"
#include "company/model/payload.hpp"
#include "company/model/storage.hpp"
#include "company/model/work.hpp"
#include "db/scheduling.hpp"
#include "db/store.hpp"
#include "test_support/company_fixture.hpp"
#include "test_support/store_fixture.hpp"

namespace company_commands_company_ops_test {

namespace cmd = company::commands;
namespace storage = company::storage;
using db::Connection;
using company::Branch;
using company::Company;
using company::Person;
using util::json::Json;

// value() throws on text that does not parse, so a slip in the test data stops the test instead of
// reaching the operation.
Json payload(std::string_view text) { return util::json::parse(text).value(); }

// Success becomes a text of its own, so passing and refused cases fit the same comparison, and an
// unexpected refusal prints its sentence.
std::string error_of(const Result<void>& r) { return r ? std::string("(passed)") : r.error(); }

// A store as the migration seeds it (roles 1 to 4, patterns 1 to 3), under a name.
Branch seeded_store(std::int64_t id, const std::string& name, const char* more_sql = "") {
  // The connection lives only for this call; capture carries its rows over into the returned
  // Branch. The checks are EXPECT_ because ASSERT_ cannot be used in a function that returns a
  // value.
  auto conn = test_support::memory_store();
  EXPECT_TRUE(conn.run("UPDATE store SET name=?1 WHERE id=1", name).has_value());
  EXPECT_TRUE(conn.exec(more_sql).has_value());
  return storage::capture(conn, id).value();
}

// Two seeded stores and two confirmed people of store 1.
Company two_stores() {
  // The seeded stores hold no staff rows and the document no source links, so a test that counts
  // either sees just what its own operations wrote.
  Company doc = test_support::small_company(2, 0);
  doc.stores = {seeded_store(1, "本店"), seeded_store(2, "駅前店")};
  return doc;
}

std::vector<std::string> rows(const Branch& branch, const char* sql) {
  // The query runs on a database built from the branch, so it cannot change the branch. Columns
  // come back joined by "|", and a null shows as "-".
  auto conn = storage::materialize(branch).value();
  return test_support::query_rows(conn, sql);
}

// The person as the screen sends it, with the given changes to its JSON form.
Json person_form(const Person& person, const Json& changes) {
  // Starting from the full form lets a test name just what it changes. `staff` is merged key by
  // key, so {"staff": {"name": "x"}} keeps the id and the other staff fields. Other keys are
  // replaced whole, so `memberships` has to be given complete.
  Json form = util::json::write(person);
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    if (it.key() == "staff") {
      for (auto s = it->begin(); s != it->end(); ++s) form["staff"][s.key()] = *s;
    } else {
      form[it.key()] = *it;
    }
  }
  return Json{{"person", form}};
}

TEST(CompanyPick, ReadsEachKindStrictlyAndNamesTheKey) {
  EXPECT_EQ(company::argument_error("id"), "入力内容を確認してください（id）");
  const Json p = payload(
      R"({"id":5,"big":9223372036854775807,"over":9223372036854775808,"half":5.5,"whole":5.0,"text":"5",)"
      R"("none":null,"yes":true,"ids":[1,2],"mixed":[1,"2"],"wish":{"staffId":1,"date":"2026-04-01",)"
      R"("kind":"time","fromMin":600,"toMin":700}})");
  EXPECT_EQ(company::pick<std::int64_t>(p, "id").value(), 5);
  EXPECT_EQ(company::pick<std::int64_t>(p, "big").value(), 9223372036854775807);
  // `over` is one past the largest int64. `whole` is refused although 5.0 has no fraction: the
  // JSON must spell an integer. Null and a missing key fail alike when the value is required.
  for (const char* key : {"over", "half", "whole", "text", "none", "missing", "yes"})
    EXPECT_EQ(company::pick<std::int64_t>(p, key).error(), company::argument_error(key)) << key;
  // For an optional, null and a missing key both mean no value, but a value of the wrong kind is
  // still an error rather than read as absent.
  EXPECT_EQ(company::pick<std::optional<std::int64_t>>(p, "none").value(), std::nullopt);
  EXPECT_EQ(company::pick<std::optional<std::int64_t>>(p, "missing").value(), std::nullopt);
  EXPECT_EQ(company::pick<std::optional<std::int64_t>>(p, "half").error(), company::argument_error("half"));
  EXPECT_EQ(company::pick<std::string>(p, "text").value(), "5");
  EXPECT_FALSE(company::pick<std::string>(p, "id").has_value());
  EXPECT_TRUE(company::pick<bool>(p, "yes").value());
  EXPECT_FALSE(company::pick<bool>(p, "id").has_value());
  EXPECT_EQ(company::pick<std::vector<std::int64_t>>(p, "ids").value(), (std::vector<std::int64_t>{1, 2}));
  // One wrong element refuses the whole list, and the error names the list's key, not the element.
  EXPECT_EQ(company::pick<std::vector<std::int64_t>>(p, "mixed").error(), company::argument_error("mixed"));
  EXPECT_EQ(company::pick<db::DayWish>(p, "wish").value().to_min, 700);
  // Asked for as raw Json, a missing key is no error but reads as null.
  EXPECT_EQ(company::pick<Json>(p, "missing").value(), Json(nullptr));
  // A payload that is not an object has no keys.
  EXPECT_EQ(company::pick<Json>(Json::array({1}), "id").value(), Json(nullptr));
  EXPECT_EQ(company::pick<std::int64_t>(Json::array({1}), "id").error(), company::argument_error("id"));
  // A key given twice inside a payload never reaches the reader: the request's own parse
  // refuses it, however deep it sits.
  EXPECT_FALSE(util::json::parse(R"({"op":"delete_duty","payload":{"id":1,"id":2}})").has_value());
  EXPECT_FALSE(util::json::parse(R"({"payload":{"duty":{"id":0,"date":"a","date":"b"}}})").has_value());
}

TEST(CompanyPeople, CheckPersonRefusesInItsOrder) {
  const Company doc = two_stores();
  struct Case {
    const char* what;
    Json person;  // changes to the first person
    Json staff;   // changes to the staff record
    const char* error;
  };
  // The refused rows change a person who otherwise passes. The unknown-store row also leaves home
  // store 1 without a membership, so its sentence shows that the memberships are checked before
  // the home store. Bounds are tried from both sides: 44640 minutes, which is 31 × 24 × 60, passes
  // and 44641 does not; 300 early duties pass and 301 do not.
  const std::vector<Case> cases = {
      {"blank name", {}, {{"name", "　 "}}, "職員名は1〜80文字で入力してください"},
      {"81 characters", {}, {{"name", std::string(81, 'a')}}, "職員名は1〜80文字で入力してください"},
      {"unknown status", {}, {{"status", "gone"}}, "在籍状態・雇用区分を確認してください"},
      {"unknown employment", {}, {{"employment", "intern"}}, "在籍状態・雇用区分を確認してください"},
      {"weekday mask 128", {}, {{"fixedWeekdays", 128}}, "曜日を確認してください"},
      {"birthday not a date", {}, {{"birthday", "2026-02-30"}}, "職員の日付を確認してください"},
      {"from 1440", {}, {{"availableFrom", 1440}, {"availableTo", 1440}}, "勤務可能な時間を確認してください"},
      {"to 2881", {}, {{"availableTo", 2881}}, "勤務可能な時間を確認してください"},
      {"negative desired days", {}, {{"desiredDays", -1}}, "回数・時間・金額には0以上を入力してください"},
      {"44641 minutes", {{"maxMonthMinutes", 44641}}, {}, "月間の上限値を確認してください"},
      {"301 early duties", {{"maxEarlyCount", 301}}, {}, "月間の上限値を確認してください"},
      {"store twice", {{"memberships", Json::array({{{"storeId", 1}, {"roleIds", Json::array()}}, {{"storeId", 1}, {"roleIds", Json::array()}}})}}, {}, "勤務先が重複しています"},
      {"unknown store", {{"memberships", Json::array({{{"storeId", 9}, {"roleIds", Json::array()}}})}}, {}, "勤務先を選んでください"},
      {"role of no store", {{"memberships", Json::array({{{"storeId", 1}, {"roleIds", {1, 99}}}})}}, {}, "勤務先で担当できる役割を選び直してください"},
      {"home not a member", {{"homeStoreId", 2}}, {}, "所属店舗を勤務可能な店舗に含めてください"},
      {"no memberships", {{"memberships", Json::array()}}, {}, "所属店舗を勤務可能な店舗に含めてください"},
      {"limits at their top", {{"maxMonthMinutes", 44640}, {"maxEarlyCount", 300}}, {}, "(passed)"},
      {"80 characters, roles of the store",
       {{"memberships", Json::array({{{"storeId", 1}, {"roleIds", {1, 4}}}})}},
       {{"name", std::string(80, 'a')}, {"availableFrom", 0}, {"availableTo", 2880}},
       "(passed)"},
  };
  for (const auto& c : cases) {
    // An empty {} in the table builds a null Json, not an object, hence the two null checks.
    Json changes = c.person.is_null() ? Json::object() : c.person;
    if (!c.staff.is_null()) changes["staff"] = c.staff;
    // The changed form is read back as a payload would be. value() throws if it cannot be read at
    // all, which keeps reading errors apart from the refusals of check_person.
    const Person person = util::json::read<Person>(person_form(doc.people[0], changes)["person"]).value();
    EXPECT_EQ(error_of(cmd::check_person(person, doc.stores, nullptr)), c.error) << c.what;
  }
}

TEST(CompanyPeople, CheckNeedsHoldsCountsRolesAndPatternsOfTheStore) {
  auto store = test_support::memory_store();
  using Cells = std::vector<db::conditions::NeedCell>;
  const char* refused = "必要人数・役割・勤務パターンを確認してください";
  EXPECT_TRUE(cmd::check_needs(store, {}).has_value());
  // A cell is role, pattern, count. With roles 1 to 4 and patterns 1 to 3 seeded, {4, 3} is the
  // last valid pair, and counts 0 and 300 are the ends of the range.
  EXPECT_TRUE(cmd::check_needs(store, Cells{{1, 1, 300}, {4, 3, 0}}).has_value());
  EXPECT_EQ(error_of(cmd::check_needs(store, Cells{{1, 1, 301}})), refused);
  EXPECT_EQ(error_of(cmd::check_needs(store, Cells{{1, 1, -1}})), refused);
  // The first cell is valid and the second names role 5, which the store lacks: one bad cell
  // refuses the list.
  EXPECT_EQ(error_of(cmd::check_needs(store, Cells{{1, 1, 1}, {5, 1, 1}})), refused);
  EXPECT_EQ(error_of(cmd::check_needs(store, Cells{{1, 9, 1}})), refused);
}

TEST(CompanyPeople, AddStoreTrimsTheNameAndTakesTheNextStoreId) {
  Company doc = two_stores();
  // Leaves a gap in the ids, 1 and 5, so that the 6 expected below shows the new id to be the
  // highest plus one and not the number of stores plus one.
  doc.stores[1].id = 5;
  const auto next_id = doc.next_id;
  EXPECT_EQ(error_of(cmd::add_store(doc, payload(R"({"name":"　 "})"))), "店舗名は1〜80文字で入力してください");
  const std::string eighty(80, 'x');
  // The length is taken before trimming: 80 letters with a space on either side make 82 and are
  // refused, although the trimmed name would fit.
  EXPECT_EQ(error_of(cmd::add_store(doc, Json{{"name", " " + eighty + " "}})), "店舗名は1〜80文字で入力してください");
  EXPECT_EQ(error_of(cmd::add_store(doc, payload(R"({"name":"新店","templateId":3})"))), "コピー元の店舗が見つかりません");
  EXPECT_EQ(error_of(cmd::add_store(doc, payload(R"({"templateId":null})"))), company::argument_error("name"));
  EXPECT_EQ(error_of(cmd::add_store(doc, payload(R"({"name":"新店","templateId":"1"})"))),
            company::argument_error("templateId"));
  // The refused calls must have added nothing, or the index and the id checked next would be off.
  ASSERT_EQ(doc.stores.size(), 2u);

  ASSERT_TRUE(cmd::add_store(doc, payload(R"({"name":"　北口店　"})")).has_value());
  ASSERT_EQ(doc.stores.size(), 3u);
  EXPECT_EQ(doc.stores[2].id, 6);
  EXPECT_EQ(doc.stores[2].name, "北口店");
  // Store ids do not draw on next_id, the counter that people and duties take theirs from.
  EXPECT_EQ(doc.next_id, next_id);
  EXPECT_EQ(rows(doc.stores[2], "SELECT name, setup_step FROM store"), std::vector<std::string>{"北口店|9"});
  EXPECT_EQ(rows(doc.stores[2], "SELECT COUNT(*) FROM role"), std::vector<std::string>{"4"});
}

TEST(CompanyPeople, AddStoreFromATemplateKeepsItsSettingsButNoPeopleOrDates) {
  Company doc = two_stores();
  // The seed ends at role 4, so the inserted role gets id 5, which the later statements and the
  // query on the copy rely on. Staff, assignments, wishes, calendar, overrides and actual work
  // each get a row, so a table that was wrongly copied shows a count above 0.
  doc.stores[0] = seeded_store(
      1, "本店",
      "INSERT INTO role (name, sort_order) VALUES ('洗い場', 5);"
      "INSERT INTO staff (id, name) VALUES (7, '甲'), (8, '乙');"
      "INSERT INTO staff_role (staff_id, role_id) VALUES (7, 5);"
      "INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) VALUES (7, '2026-04-02', 'pattern', 1);"
      "INSERT INTO day_wish (staff_id, date, kind) VALUES (7, '2026-04-03', 'must_rest');"
      "INSERT INTO calendar_day (date, kind, note) VALUES ('2026-04-04', 'busy', '祭り');"
      "INSERT INTO need_override (date, role_id, pattern_id, count) VALUES ('2026-04-04', 5, 1, 2);"
      "INSERT INTO actual_work (staff_id, date, worked, note) VALUES (7, '2026-04-02', 0, '休');"
      "UPDATE store SET setup_step=3, open_weekdays=62;");
  {
    // Rules go in through db::scheduling, one tied to a date and one to staff 7 and 8, as neither
    // may reach the copy. Without the capture at the end of this block the branch would stay as it
    // was.
    auto conn = storage::materialize(doc.stores[0]).value();
    auto rules = db::scheduling::load(conn).value();
    db::DateNeeds dated;
    dated.date = "2026-04-04";
    dated.needs.push_back({600, 900, 2, {}});
    rules.date_needs.push_back(dated);
    rules.pairs.push_back({7, 8, false});
    ASSERT_TRUE(db::scheduling::save(conn, rules).has_value());
    doc.stores[0] = storage::capture(conn, 1).value();
  }
  ASSERT_TRUE(cmd::add_store(doc, payload(R"({"name":"写し","templateId":1})")).has_value());
  // Refers into doc.stores, so adding another store after this line could leave it dangling.
  const Branch& copy = doc.stores.back();
  EXPECT_EQ(copy.id, 3);
  // open_weekdays comes from the template, while setup_step does not: the template's 3 becomes 9,
  // the value a store made without a template also gets.
  EXPECT_EQ(rows(copy, "SELECT name, setup_step, open_weekdays FROM store"), std::vector<std::string>{"写し|9|62"});
  EXPECT_EQ(rows(copy, "SELECT name FROM role WHERE id=5"), std::vector<std::string>{"洗い場"});
  EXPECT_EQ(rows(copy, "SELECT COUNT(*) FROM shift_pattern"), std::vector<std::string>{"3"});
  for (const char* table : {"staff", "staff_role", "shift_assignment", "day_wish", "calendar_day", "need_override",
                            "actual_work"}) {
    EXPECT_EQ(rows(copy, ("SELECT COUNT(*) FROM " + std::string(table)).c_str()), std::vector<std::string>{"0"})
        << table;
  }
  auto conn = storage::materialize(copy).value();
  const auto rules = db::scheduling::load(conn).value();
  EXPECT_TRUE(rules.date_needs.empty());
  EXPECT_TRUE(rules.pairs.empty());
}

TEST(CompanyPeople, SavePersonAddsReplacesAndWritesTheStores) {
  Company doc = two_stores();
  const auto first_new = doc.next_id;
  Person fresh = doc.people[0];
  // Id 0 asks for a new person; any other id must already be in the document.
  fresh.staff.id = 0;
  const Json add = person_form(fresh, {{"staff", {{"name", "新人"}, {"hourlyWage", 5000}}},
                                       {"memberships", Json::array({{{"storeId", 1}, {"roleIds", {3}}},
                                                                    {{"storeId", 2}, {"roleIds", Json::array()}}})}});
  ASSERT_TRUE(cmd::save_person(doc, add).has_value());
  // The same payload again makes a second person, since the id is still 0 and equal names are
  // allowed.
  ASSERT_TRUE(cmd::save_person(doc, add).has_value());
  ASSERT_EQ(doc.people.size(), 4u);
  EXPECT_EQ(doc.people[2].staff.id, first_new);
  EXPECT_EQ(doc.people[3].staff.id, first_new + 1);
  // sort_order follows the place in the list counted from zero, so the fourth person gets 3.
  EXPECT_EQ(doc.people[3].staff.sort_order, 3);
  EXPECT_EQ(doc.next_id, first_new + 2);
  EXPECT_EQ(doc.people[2].staff.hourly_wage, std::nullopt) << "wages are not taken from the payload";
  // Each new person got a staff row in both stores, with the membership's roles there.
  ASSERT_EQ(doc.sources.size(), 4u);
  // Two people with role 3 in store 1 make two joined rows. Their role list for store 2 is empty,
  // so the join would show nothing there and the staff rows are counted instead.
  EXPECT_EQ(rows(doc.stores[0], "SELECT s.name, r.role_id FROM staff s JOIN staff_role r ON r.staff_id=s.id"),
            (std::vector<std::string>{"新人|3", "新人|3"}));
  EXPECT_EQ(rows(doc.stores[1], "SELECT COUNT(*) FROM staff"), std::vector<std::string>{"2"});

  // Replacing keeps the place in the list and the stored wages.
  doc.people[2].staff.hourly_wage = 1200;
  ASSERT_TRUE(cmd::save_person(doc, person_form(doc.people[2], {{"staff", {{"name", "改名"}, {"hourlyWage", 1}}},
                                                                {"conditionsConfirmed", false}}))
                  .has_value());
  EXPECT_EQ(doc.people[2].staff.name, "改名");
  // The payload sent 1, and the stored amount wins. Wages change through cmd::wages, which asks
  // for the pins.
  EXPECT_EQ(doc.people[2].staff.hourly_wage, 1200);
  EXPECT_FALSE(doc.people[2].conditions_confirmed);
  // Saving a person also writes the stored wage into the staff row of the store. The other new
  // person has none, hence "-".
  EXPECT_EQ(rows(doc.stores[1], "SELECT name, hourly_wage FROM staff ORDER BY id"),
            (std::vector<std::string>{"改名|1200", "新人|-"}));

  // An unknown id other than 0 is refused, not turned into a new person.
  EXPECT_EQ(error_of(cmd::save_person(doc, person_form(doc.people[0], {{"staff", {{"id", 99}}}}))),
            "その職員が見つかりません");
  EXPECT_EQ(error_of(cmd::save_person(doc, person_form(doc.people[0], {{"homeStoreId", 2}}))),
            "所属店舗を勤務可能な店舗に含めてください");
  // The id 1.5 already fails while the person is being read, so the error names the payload key
  // `person` and not the field inside it.
  EXPECT_EQ(error_of(cmd::save_person(doc, payload(R"({"person":{"staff":{"id":1.5}}})"))),
            company::argument_error("person"));
}

// The store's staff form holds names to the same bound; a name from before it was set (brought
// in when company mode began) must not make the person unsaveable.
TEST(CompanyPeople, SavePersonKeepsAnOldLongNameButTakesNoNewOne) {
  Company doc = two_stores();
  std::string old_name;
  // 344 characters, far past the 80 that a new name may have.
  for (int i = 0; i < 344; ++i) old_name += "長";
  doc.people[0].staff.name = old_name;
  // The name goes back unchanged while another field changes, so the bound is not applied to it.
  // The comparison is with this person's own stored name.
  ASSERT_EQ(error_of(cmd::save_person(doc, person_form(doc.people[0], {{"staff", {{"maxConsecutive", 4}}}}))),
            "(passed)");
  EXPECT_EQ(doc.people[0].staff.name, old_name);
  EXPECT_EQ(doc.people[0].staff.max_consecutive, 4);
  // One more character makes it a different name, and the bound applies again.
  EXPECT_EQ(error_of(cmd::save_person(doc, person_form(doc.people[0], {{"staff", {{"name", old_name + "い"}}}}))),
            "職員名は1〜80文字で入力してください");
  EXPECT_EQ(error_of(cmd::save_person(doc, person_form(doc.people[1], {{"staff", {{"name", old_name}}}}))),
            "職員名は1〜80文字で入力してください")
      << "another person's long name is new to him";
  Person fresh = doc.people[0];
  // With id 0 there is no stored name to match, so even the same text counts as new.
  fresh.staff.id = 0;
  EXPECT_EQ(error_of(cmd::save_person(doc, person_form(fresh, {}))), "職員名は1〜80文字で入力してください");
}

TEST(CompanyPeople, SavePersonGivesANewStaffRowWhenTheLinkedRowIsGone) {
  Company doc = two_stores();
  // The link names staff row 7 of store 1, which the store no longer holds.
  doc.sources.push_back({1, 7, doc.people[0].staff.id});
  ASSERT_TRUE(cmd::save_person(doc, person_form(doc.people[0], {{"staff", {{"name", "戻った人"}}}})).has_value());
  // Still one link: the stale one is replaced, not joined by a second for the same person and
  // store.
  ASSERT_EQ(doc.sources.size(), 1u);
  // The store's database picks the id, so the expected rows are built from it; all the test
  // demands is that it is not 7.
  const auto local = doc.sources[0].staff_id;
  EXPECT_NE(local, 7);
  EXPECT_EQ(rows(doc.stores[0], "SELECT id, name FROM staff"),
            std::vector<std::string>{std::to_string(local) + "|戻った人"});
  // The link now holds: the next save updates that row instead of adding another.
  ASSERT_TRUE(cmd::save_person(doc, person_form(doc.people[0], {{"staff", {{"name", "二度目"}}}})).has_value());
  EXPECT_EQ(rows(doc.stores[0], "SELECT id, name FROM staff"),
            std::vector<std::string>{std::to_string(local) + "|二度目"});
}

TEST(CompanyPeople, BulkPeopleAddsEveryNameOrNobody) {
  Company doc = two_stores();
  EXPECT_EQ(error_of(cmd::bulk_people(doc, payload(R"({"names":[],"storeId":2})"))), "1回に登録できる名簿は1〜300人です");
  EXPECT_EQ(error_of(cmd::bulk_people(doc, Json{{"names", std::vector<std::string>(301, "a")}, {"storeId", 2}})),
            "1回に登録できる名簿は1〜300人です");
  EXPECT_EQ(error_of(cmd::bulk_people(doc, payload(R"({"names":["a"],"storeId":2,"templateId":77})"))),
            "コピー元の職員が見つかりません");
  EXPECT_EQ(error_of(cmd::bulk_people(doc, payload(R"({"names":["a"]})"))), company::argument_error("storeId"));
  {
    // A copy takes the calls that fail partway, because the counts and ids below need `doc` still
    // at two people. The number in the sentence counts from one: the blank at index 1 is person 2.
    Company tried = doc;
    EXPECT_EQ(error_of(cmd::bulk_people(tried, payload(R"({"names":["a"," "],"storeId":2})"))),
              "2人目の職員名は1〜80文字で入力してください");
    EXPECT_EQ(error_of(cmd::bulk_people(tried, Json{{"names", {"a", "b", std::string(200, 'c')}}, {"storeId", 2}})),
              "3人目の職員名は1〜80文字で入力してください");
  }

  const auto first = doc.next_id;
  ASSERT_TRUE(cmd::bulk_people(doc, payload(R"({"names":[" 山田 ","山田"],"storeId":2})")).has_value());
  ASSERT_EQ(doc.people.size(), 4u);
  EXPECT_EQ(doc.people[2].staff.id, first);
  EXPECT_EQ(doc.people[3].staff.id, first + 1);
  // The spaces stay, unlike in a store's name, which add_store trims. Two entries that differ by
  // spaces alone become two people.
  EXPECT_EQ(doc.people[2].staff.name, " 山田 ");
  EXPECT_EQ(doc.people[3].staff.sort_order, 3);
  EXPECT_EQ(doc.people[2].home_store_id, 2);
  // Without a template nobody has confirmed the conditions yet, so the new person starts
  // unconfirmed.
  EXPECT_FALSE(doc.people[2].conditions_confirmed);
  EXPECT_EQ(rows(doc.stores[1], "SELECT name FROM staff ORDER BY id"), (std::vector<std::string>{" 山田 ", "山田"}));

  // From a template: its stores and limits, a new name, no dates or wages; the store id is unused.
  doc.people[0].memberships = {{1, {2}}, {2, {}}};
  doc.people[0].max_month_minutes = 6000;
  // A birthday and a wage are set on the template so that their absence from the copy means
  // something.
  doc.people[0].staff.birthday = "1990-01-01";
  doc.people[0].staff.hourly_wage = 1500;
  ASSERT_TRUE(cmd::bulk_people(doc, Json{{"names", {"写し"}}, {"storeId", 2}, {"templateId", doc.people[0].staff.id}})
                  .has_value());
  const Person& copy = doc.people.back();
  EXPECT_EQ(copy.staff.name, "写し");
  // The payload says store 2, but the template's home is store 1 and wins.
  EXPECT_EQ(copy.home_store_id, 1);
  EXPECT_EQ(copy.memberships, doc.people[0].memberships);
  EXPECT_EQ(copy.max_month_minutes, 6000);
  EXPECT_EQ(copy.staff.birthday, std::nullopt);
  EXPECT_EQ(copy.staff.hourly_wage, std::nullopt);
  // The confirmation comes along with the template's conditions.
  EXPECT_TRUE(copy.conditions_confirmed);
}

TEST(CompanyPeople, NamesRefuseControlCharactersWithTheirOwnSentences) {
  Company doc = two_stores();
  const Company before = doc;
  // U+000B is what a line break pasted from a word processor becomes.
  for (const char* name : {"北口\v店", "北口\f店", "北口店\x1F", "北口\n店", "北口\t店", "北口\x7F店"}) {
    // Tab and line feed are refused as well: a name is one line, whereas the memo of an actual day
    // may hold them.
    EXPECT_EQ(error_of(cmd::add_store(doc, Json{{"name", name}})), "店舗名は1〜80文字で入力してください") << name;
    EXPECT_EQ(error_of(cmd::save_person(doc, person_form(doc.people[0], {{"staff", {{"name", name}}}}))),
              "職員名は1〜80文字で入力してください")
        << name;
    // A refused list may have added its first names; the dispatcher keeps none of it.
    Company tried = doc;
    EXPECT_EQ(error_of(cmd::bulk_people(tried, Json{{"names", {"山田", name}}, {"storeId", 2}})),
              "2人目の職員名は1〜80文字で入力してください")
        << name;
  }
  // The refused add_store and save_person calls must leave the document exactly as it was; the
  // list calls ran on `tried`.
  EXPECT_EQ(doc, before);
  // A name stored with one before is not kept as it is, unlike a long one: it must be typed again.
  doc.people[0].staff.name = "山\v田";
  EXPECT_EQ(error_of(cmd::save_person(doc, person_form(doc.people[0], {}))), "職員名は1〜80文字で入力してください");
}

TEST(CompanyPeople, MergePeopleJoinsRolesKeepsTheLowerLimitAndMovesEverything) {
  Company doc = two_stores();
  Person& keep = doc.people[0];
  Person& gone = doc.people[1];
  // The stores are listed in a different order for the two people, and role 1 is on both sides.
  // Store 1 joins {} and {4} to {4}; store 2 joins {3, 1} and {1, 2} to {1, 2, 3}, sorted and
  // without the repeat.
  keep.memberships = {{1, {}}, {2, {3, 1}}};
  gone.memberships = {{2, {1, 2}}, {1, {4}}};
  gone.home_store_id = 2;
  keep.max_month_minutes = 9600;
  keep.max_early_count = 9;
  gone.max_early_count = 4;
  // The ids are copied now because merge_people removes an entry of doc.people, after which `gone`
  // no longer stands for that person.
  const auto keep_id = keep.staff.id, gone_id = gone.staff.id;
  doc.duties.push_back(test_support::small_company(1, 1).duties[0]);
  doc.duties[0].person_id = gone_id;
  doc.duties[0].id = doc.next_id++;
  // The duty above, this wish, the source link and the planning profile all name the person to be
  // removed, so one that the merge forgot would still carry gone_id.
  doc.wishes.push_back({gone_id, "2026-01-06", "must_rest", std::nullopt, std::nullopt});
  doc.sources.push_back({2, 3, gone_id});
  company::policy::PersonProfile profile;
  profile.person_id = gone_id;
  profile.grade = "senior";
  doc.planning_policy.people.push_back(profile);

  EXPECT_EQ(error_of(cmd::merge_people(doc, Json{{"keepId", 1}, {"removeId", 1}})), "別々の登録を2つ選んでください");
  EXPECT_EQ(error_of(cmd::merge_people(doc, Json{{"keepId", 1}, {"removeId", 50}})), "まとめる職員が見つかりません");
  {
    // The unknown keepId is tried on a copy, so both people are still in `doc` for the real merge,
    // whatever the refused call did first.
    Company tried = doc;
    EXPECT_EQ(error_of(cmd::merge_people(tried, Json{{"keepId", 50}, {"removeId", gone_id}})),
              "残す職員が見つかりません");
  }
  EXPECT_EQ(error_of(cmd::merge_people(doc, Json{{"removeId", 1}})), company::argument_error("keepId"));

  ASSERT_TRUE(cmd::merge_people(doc, Json{{"keepId", keep_id}, {"removeId", gone_id}}).has_value());
  ASSERT_EQ(doc.people.size(), 1u);
  const Person& kept = doc.people[0];
  EXPECT_EQ(kept.memberships, (std::vector<company::Membership>{{1, {4}}, {2, {1, 2, 3}}}));
  EXPECT_EQ(kept.max_month_minutes, 9600);
  // Of the limits 9 and 4 the stricter one stays.
  EXPECT_EQ(kept.max_early_count, 4);
  // The home store is the kept person's, although the removed one had store 2.
  EXPECT_EQ(kept.home_store_id, 1);
  EXPECT_EQ(doc.duties[0].person_id, keep_id);
  EXPECT_EQ(doc.wishes[0].staff_id, keep_id);
  EXPECT_EQ(doc.sources[0].person_id, keep_id);
  ASSERT_EQ(doc.planning_policy.people.size(), 1u);
  EXPECT_EQ(doc.planning_policy.people[0].person_id, keep_id);
  EXPECT_EQ(doc.planning_policy.people[0].grade, "senior");
  // The merged document must still be one that storage accepts, with no reference to a person who
  // is gone.
  EXPECT_TRUE(storage::validate_shape(doc).has_value());
}

}  // namespace company_commands_company_ops_test

namespace company_commands_company_ops_test {

// People 1 and 2 of store 1 with two duties each: person 1 on 31 March and 2 April, person 2 on
// 2 and 3 April, all unlocked (duty ids 3 to 6).
Company april() {
  Company doc = two_stores();
  const std::pair<std::int64_t, const char*> planned[] = {
      {1, "2026-03-31"}, {1, "2026-04-02"}, {2, "2026-04-02"}, {2, "2026-04-03"}};
  for (const auto& [person, date] : planned) {
    // A duty borrowed from small_company serves as the pattern; id, person and date are replaced.
    // The id comes from the counter that people share, which is why duties start at 3 after people
    // 1 and 2.
    company::Duty d = test_support::small_company(1, 1).duties[0];
    d.id = doc.next_id++;
    d.person_id = person;
    d.date = date;
    doc.duties.push_back(d);
  }
  return doc;
}

const cmd::Month april_2026{2026, 4};

TEST(CompanyMonthOps, MonthHelpersAndTheDateCheck) {
  EXPECT_EQ(april_2026.prefix(), "2026-04-");
  EXPECT_EQ(april_2026.days(), 30u);
  // 2028 is a leap year; 2100 is not, as a century year has to be divisible by 400.
  EXPECT_EQ((cmd::Month{2028, 2}.days()), 29u);
  EXPECT_EQ((cmd::Month{2100, 2}.days()), 28u);
  // The month before January has to step the year back as well.
  EXPECT_EQ((cmd::Month{2026, 1}.previous().prefix()), "2025-12-");
  EXPECT_EQ(cmd::carry_notice(0), "同じ日付に写しました。条件に合わない勤務は0件見送りました。");
  // The strings fail in different ways: a month without its leading zero, days their month does
  // not have, and no date at all. 1899-12-31 is a real day, so the check also has a lower bound on
  // the year.
  for (const char* bad : {"2026-4-01", "2026-02-29", "2026-04-31", "1899-12-31", "x"})
    EXPECT_EQ(error_of(cmd::editable_date(bad)), "日付を確認してください") << bad;
  EXPECT_TRUE(cmd::editable_date("2028-02-29").has_value());
}

TEST(CompanyMonthOps, LockMonthTouchesOnlyTheOpenMonthOfTheChosenStores) {
  Company doc = april();
  // Puts one April duty in store 2. With the March duty at index 0 that leaves two duties to stay
  // unlocked, one because of its date and one because of its store.
  doc.duties[2].store_id = 2;
  ASSERT_TRUE(cmd::lock_month(doc, payload(R"({"storeIds":[1],"locked":true})"), april_2026).has_value());
  std::vector<bool> locked;
  for (const auto& d : doc.duties) locked.push_back(d.locked);
  EXPECT_EQ(locked, (std::vector<bool>{false, true, false, true}));
  // An empty list of stores is accepted rather than refused.
  ASSERT_TRUE(cmd::lock_month(doc, payload(R"({"storeIds":[],"locked":false})"), april_2026).has_value());
  // The number 1 does not pass for true.
  EXPECT_EQ(error_of(cmd::lock_month(doc, payload(R"({"storeIds":[1],"locked":1})"), april_2026)),
            company::argument_error("locked"));
}

TEST(CompanyMonthOps, DeleteDutyOfAnyMonthButOnlyByAWholeId) {
  Company doc = april();
  // The duty is dated 31 March. delete_duty takes no month, unlike lock_month and duty, so it can
  // be removed while April is the month in hand.
  const auto march = doc.duties[0].id;
  for (const char* bad : {R"({})", R"({"id":"3"})", R"({"id":5.5})"})
    EXPECT_EQ(error_of(cmd::delete_duty(doc, payload(bad))), company::argument_error("id")) << bad;
  EXPECT_EQ(error_of(cmd::delete_duty(doc, payload(R"({"id":99})"))), "その勤務が見つかりません");
  ASSERT_TRUE(cmd::delete_duty(doc, Json{{"id", march}}).has_value());
  EXPECT_EQ(doc.duties.size(), 3u);
  EXPECT_EQ(cmd::find_duty(doc, march), nullptr);
}

TEST(CompanyMonthOps, WishSetsReplacesAndClearsOnePersonsDay) {
  Company doc = april();
  // Builds a wish for 10 May, for person 1 unless told otherwise. The bounds are Json so that a
  // case can send null.
  const auto wish = [&](const char* kind, Json from, Json to, std::int64_t person = 1) {
    return cmd::wish(doc, Json{{"wish", {{"staffId", person}, {"date", "2026-05-10"}, {"kind", kind},
                                         {"fromMin", from}, {"toMin", to}}}});
  };
  const char* window = "勤務できる時間を入力してください";
  // The start must lie before the end, and the end may be 1440 at most: 600 to 600 is empty, 1441
  // runs past the day, and 0 to 1440 passes below.
  EXPECT_EQ(error_of(wish("time", 600, 600)), window);
  EXPECT_EQ(error_of(wish("time", 0, 1441)), window);
  EXPECT_EQ(error_of(wish("time", nullptr, 600)), window);
  EXPECT_EQ(error_of(wish("holiday", nullptr, nullptr)), "希望の種類を選んでください");
  // Even clearing a wish needs a person the document knows.
  EXPECT_EQ(error_of(wish("clear", nullptr, nullptr, 42)), "職員を選んでください");
  EXPECT_EQ(error_of(cmd::wish(doc, payload(R"({"wish":{"staffId":1,"date":"2026-5-10","kind":"clear"}})"))),
            "日付を確認してください");
  EXPECT_TRUE(doc.wishes.empty());

  ASSERT_TRUE(wish("time", 0, 1440).has_value());
  ASSERT_TRUE(wish("prefer_rest", nullptr, nullptr, 2).has_value());
  ASSERT_TRUE(wish("must_rest", nullptr, nullptr).has_value());
  ASSERT_EQ(doc.wishes.size(), 2u);
  // The old wish is taken out and the new one appended, so person 2's wish, added second, has
  // moved up to index 0.
  EXPECT_EQ(doc.wishes[1].kind, "must_rest") << "the person's time wish of that date is replaced";
  EXPECT_EQ(doc.wishes[1].staff_id, 1);
  ASSERT_TRUE(wish("clear", nullptr, nullptr).has_value());
  // Clearing a day that holds no wish succeeds and changes nothing.
  ASSERT_TRUE(wish("clear", nullptr, nullptr).has_value());
  ASSERT_EQ(doc.wishes.size(), 1u);
  EXPECT_EQ(doc.wishes[0].staff_id, 2);
}

TEST(CompanyMonthOps, ActualAndClearActual) {
  Company doc = april();
  EXPECT_EQ(error_of(cmd::actual(doc, payload(R"({"day":{"personId":1,"date":"2026-04-31","blocks":[],"note":""}})"))),
            "日付を確認してください");
  // A day with no blocks is still a record: the person did not work, and the note is kept.
  ASSERT_TRUE(
      cmd::actual(doc, payload(R"({"day":{"personId":1,"date":"2026-04-02","blocks":[],"note":"休み"}})")).has_value());
  ASSERT_EQ(doc.actual_days->size(), 1u);
  EXPECT_EQ(error_of(cmd::clear_actual(doc, payload(R"({"date":"2026-04-02"})"))), company::argument_error("personId"));
  EXPECT_EQ(error_of(cmd::clear_actual(doc, payload(R"({"personId":1,"date":"20260402"})"))),
            "日付を確認してください");
  // Person and date must both match. Person 2 has no record on that day, so the call succeeds and
  // person 1's entry stays.
  ASSERT_TRUE(cmd::clear_actual(doc, payload(R"({"personId":2,"date":"2026-04-02"})")).has_value());
  EXPECT_EQ(doc.actual_days->size(), 1u);
  ASSERT_TRUE(cmd::clear_actual(doc, payload(R"({"personId":1,"date":"2026-04-02"})")).has_value());
  EXPECT_TRUE(doc.actual_days->empty());
}

TEST(CompanyMonthOps, ActualMemosKeepLineBreaksButNoOtherControlCharacter) {
  Company doc = april();
  const auto day = [](const char* note) {
    return Json{{"day", {{"personId", 1}, {"date", "2026-04-02"}, {"blocks", Json::array()}, {"note", note}}}};
  };
  for (const char* note : {"残って\v対応", "残って\f対応", "\x1F"}) {
    EXPECT_EQ(error_of(cmd::actual(doc, day(note))), company::work::too_much) << note;
  }
  // The list may be unset or empty after the refusals; both mean that nothing was recorded.
  EXPECT_FALSE(doc.actual_days && !doc.actual_days->empty());
  ASSERT_TRUE(cmd::actual(doc, day("残って対応\r\n片付け\tまで")).has_value());
  // The memo is stored as it was sent, with the carriage return and the tab in place.
  EXPECT_EQ(doc.actual_days->at(0).note, "残って対応\r\n片付け\tまで");
}

TEST(CompanyMonthOps, APatternDutyKeepsItsLabelWhateverTheCallSends) {
  Company doc = april();
  company::Duty fresh = doc.duties.back();
  // Id 0 makes this a new duty, which lands at the end of doc.duties, where the next lines look
  // for it.
  fresh.id = 0;
  fresh.person_id = 1;
  fresh.store_id = 1;
  fresh.date = "2026-04-10";
  fresh.pattern_id = 1;
  ASSERT_EQ(error_of(cmd::duty(doc, Json{{"duty", util::json::write(fresh)}}, april_2026)), "(passed)");
  company::Duty sent = doc.duties.back();
  const std::string label = sent.label;
  ASSERT_NE(label, "個別");
  // The sent label holds a control character, yet the call passes and the stored label stays: for
  // a duty with a pattern the label is not taken from the call.
  sent.label = "早\v番";
  ASSERT_EQ(error_of(cmd::duty(doc, Json{{"duty", util::json::write(sent)}}, april_2026)), "(passed)");
  EXPECT_EQ(doc.duties.back().label, label);
}

TEST(CompanyMonthOps, PlanningPolicyIsValidatedAgainstTheDocument) {
  Company doc = april();
  // Person 77 is not in the document, and one such entry refuses the whole policy.
  EXPECT_FALSE(cmd::planning_policy(doc, payload(R"({"policy":{"people":[{"personId":77,"grade":"senior",)"
                                                 R"("canClean":false,"canClose":false,"jinjerId":""}]}})"))
                   .has_value());
  // A jinjer number is one CSV field: no line break or other control character.
  for (const char* id : {"T\v01", "T01\n", "T\x1F"}) {
    // Person 1 exists and the other fields are the same as above, so the control character in the
    // id is what gets refused.
    EXPECT_FALSE(cmd::planning_policy(doc, Json{{"policy",
                                                 {{"people", {{{"personId", 1}, {"grade", "senior"}, {"canClean", false},
                                                               {"canClose", false}, {"jinjerId", id}}}}}}})
                     .has_value())
        << id;
  }
  ASSERT_TRUE(cmd::planning_policy(doc, payload(R"({"policy":{"enabled":true,"restDaysPerBlock":2}})")).has_value());
  EXPECT_TRUE(doc.planning_policy.enabled);
  EXPECT_EQ(doc.planning_policy.rest_days_per_block, 2);
}

TEST(CompanyMonthOps, WagesSetTheFourAmountsBehindTheStoresPins) {
  Company doc = two_stores();
  {
    // Puts a pin on store 2 alone. The lock is set in a database built from the branch and has to
    // be captured back to count.
    auto conn = storage::materialize(doc.stores[1]).value();
    ASSERT_TRUE(db::conditions::set_cost_lock(conn, true, std::string("4826")).has_value());
    doc.stores[1] = storage::capture(conn, 2).value();
  }
  const auto wages = [&](Json body) {
    // Pins are keyed by the store id written as text, since JSON object keys are strings.
    body["pins"] = {{"2", "4826"}};
    return cmd::wages(doc, body);
  };
  // Person 1 belongs to store 1 only, and the pin of store 2 is asked for all the same. The
  // sentence names the store whose pin is missing.
  EXPECT_EQ(error_of(cmd::wages(doc, payload(R"({"personId":1,"hourlyWage":1000})"))), "駅前店の暗証番号を確認してください");
  EXPECT_EQ(error_of(wages({{"personId", 42}})), "職員を選んでください");
  EXPECT_EQ(error_of(wages({{"personId", 1}, {"hourlyWage", 1000.5}})), company::argument_error("hourlyWage"));
  const char* range = "金額は0〜1億円の整数で入力してください";
  // One past the top; the accepted call below uses 100,000,000 itself.
  EXPECT_EQ(error_of(wages({{"personId", 1}, {"hourlyWage", 100'000'001}})), range);
  EXPECT_EQ(error_of(wages({{"personId", 1}, {"allowance", -1}})), range);

  // Gives the null sent below something to clear.
  doc.people[0].staff.monthly_wage = 200'000;
  ASSERT_TRUE(wages({{"personId", 1}, {"hourlyWage", 100'000'000}, {"monthlyWage", nullptr}, {"commuteFee", 300}})
                  .has_value());
  const auto& s = doc.people[0].staff;
  EXPECT_EQ(s.hourly_wage, 100'000'000);
  EXPECT_EQ(s.monthly_wage, std::nullopt);
  EXPECT_EQ(s.commute_fee, 300);
  EXPECT_EQ(s.allowance, std::nullopt);
  // The wages reach store 1 too, where person 1 had no staff row until now.
  EXPECT_EQ(rows(doc.stores[0], "SELECT hourly_wage, monthly_wage, commute_fee FROM staff"),
            std::vector<std::string>{"100000000|-|300"});
}

TEST(CompanyMonthOps, UndoPutsBackAnEarlierBodyButNeverItsIds) {
  auto conn = test_support::memory_store();
  Company doc = april();
  // The third argument rises with every save of this document: 0 here, then 1, then 2.
  ASSERT_TRUE(storage::save(conn, doc, 0, "開始").has_value());
  const Company before = doc;
  // Three duties added and saved: the history now holds the state before them.
  for (int i = 0; i < 3; ++i) {
    auto d = doc.duties[1];
    d.id = doc.next_id++;
    // Gives 10, 11 and 12 April.
    d.date = "2026-04-1" + std::to_string(i);
    doc.duties.push_back(d);
  }
  ASSERT_TRUE(storage::save(conn, doc, 1, "勤務を変更").has_value());
  // The newest entry was written by the second save and holds the four duties from before the
  // additions.
  const auto entry = conn.one<std::int64_t>("SELECT MAX(id) FROM company_history").value();
  const auto next_id = doc.next_id;

  EXPECT_EQ(error_of(cmd::undo(conn, doc, Json{{"id", entry + 1}})), "その控えが見つかりません");
  EXPECT_EQ(error_of(cmd::undo(conn, doc, payload(R"({"id":"1"})"))), company::argument_error("id"));
  ASSERT_TRUE(cmd::undo(conn, doc, Json{{"id", entry}}).has_value());
  EXPECT_EQ(doc.duties, before.duties);
  // april leaves next_id at 7 and the three duties raise it to 10. Undo keeps the 10, so a later
  // duty cannot take an id that an undone one already had.
  EXPECT_EQ(doc.next_id, next_id) << "the undone duties' ids stay spent";
  ASSERT_TRUE(storage::save(conn, doc, 2, "操作を取り消す").has_value());

  // An unreadable history body is refused and the document stays.
  ASSERT_TRUE(conn.run("UPDATE company_history SET body='{' WHERE id=?1", entry).has_value());
  // The same entry worked a moment ago, so the broken body is the one cause of this refusal. The
  // comparison covers the whole document, so a half-applied undo would show.
  const Company kept = doc;
  EXPECT_FALSE(cmd::undo(conn, doc, Json{{"id", entry}}).has_value());
  EXPECT_EQ(doc, kept);
}

}  // namespace company_commands_company_ops_test
