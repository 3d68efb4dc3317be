/*
 * Covers the two ways company data is kept: a store's SQLite database copied into a Branch of the
 * company document and rebuilt from it, and the whole document saved as JSON in company_state,
 * with replaced bodies in company_history. The StoreCopy tests seed a database with SQL, run it
 * through capture and materialize, and query the rebuilt connection, so a loss in either direction
 * shows. The CompanyStorage tests hand each save the revision they expect to replace, then read
 * the stored rows directly to see what a save, a refusal or an upgrade left behind.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "company/model/storage.hpp"
#include "db/open.hpp"
#include "db/staff.hpp"
#include "test_support/company_fixture.hpp"
#include "test_support/store_fixture.hpp"
#include "test_support/temp_dir.hpp"

namespace company_model_storage_test {

namespace storage = company::storage;
using db::Connection;
using company::Branch;
using company::Company;
using util::json::Json;

// A store with a little of everything that references something else.
Connection filled_store() {
  // The rows are picked for the later checks: a name made of digits and a wage with a fraction
  // test value types, staff 5 has a role and a roster entry that refer to it, and staff 9 has an
  // absence with a note. EXPECT is used because a gtest ASSERT cannot stand in a function that
  // returns a value.
  auto conn = test_support::memory_store();
  EXPECT_TRUE(conn.exec("UPDATE store SET name='駅前店' WHERE id=1;"
                        "INSERT INTO staff (id, name, hourly_wage) VALUES (5, '123', 2.5), (9, '佐藤', 1100);"
                        "INSERT INTO staff_role (staff_id, role_id) VALUES (5, 3);"
                        "INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) VALUES (5, '2026-01-05', "
                        "'pattern', 1);"
                        "INSERT INTO actual_work (staff_id, date, worked, note) VALUES (9, '2026-01-05', 0, '休み');")
                  .has_value());
  return conn;
}

// Hands back a reference into the branch, so a write through it changes the copy under test. The
// search result is used without comparing it to end(), so the name must be that of a table the
// branch holds.
company::Table& table_of(Branch& branch, std::string_view name) {
  return *std::find_if(branch.tables.begin(), branch.tables.end(), [&](const auto& t) { return t.name == name; });
}

// Goes from database to Branch, back to a database and to a Branch again. Comparing the two
// Branches covers every table at once, while the single checks in between pin down types that an
// equal pair of wrong copies would hide.
TEST(StoreCopy, CaptureAndRebuildKeepEveryTableValueAndId) {
  auto conn = filled_store();
  auto first = storage::capture(conn, 4);
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(first->id, 4);
  EXPECT_EQ(first->name, "駅前店");
  ASSERT_EQ(first->tables.size(), 18u);
  // The order matters as well as the names: capture lists its tables in the order of store_tables.
  for (std::size_t i = 0; i < 18; ++i) EXPECT_EQ(first->tables[i].name, storage::store_tables[i]);

  const auto& staff = table_of(*first, "staff");
  // A row is a plain list of values in the order of its table's columns, so the position of a
  // column has to be looked up before a value can be read by name.
  const auto name_at = std::find(staff.columns.begin(), staff.columns.end(), "name") - staff.columns.begin();
  const auto wage_at = std::find(staff.columns.begin(), staff.columns.end(), "hourly_wage") - staff.columns.begin();
  EXPECT_EQ(staff.rows[0][0], Json(5));
  EXPECT_EQ(staff.rows[0][name_at], Json("123")) << "a text that looks like a number stays text";
  EXPECT_TRUE(staff.rows[0][wage_at].is_number_float());
  EXPECT_EQ(staff.rows[0][wage_at], Json(2.5));

  auto rebuilt = storage::materialize(*first);
  ASSERT_TRUE(rebuilt.has_value()) << rebuilt.error();
  // typeof asks SQLite for the storage class, which shows that the fraction came back as a real
  // number and not as the text 2.5.
  EXPECT_EQ(test_support::query_rows(*rebuilt, "SELECT typeof(hourly_wage), hourly_wage FROM staff WHERE id=5"),
            std::vector<std::string>{"real|2.5"});
  // The same id 4 is passed again because the id is part of the Branch and would otherwise make
  // the comparison fail.
  auto second = storage::capture(*rebuilt, 4);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(*second, *first);
  // SQLite keeps this setting per connection, so it has to be checked on the rebuilt one: 1 means
  // that later writes there are still held to the table references.
  EXPECT_EQ(test_support::query_rows(*rebuilt, "PRAGMA foreign_keys"), std::vector<std::string>{"1"});
}

// Each case damages a good copy in one way and names the error it must give. The second half shows
// two changes that are accepted: emptied tables and a surplus table.
TEST(StoreCopy, RebuildRefusesACopyItCannotTrust) {
  auto conn = filled_store();
  const Branch good = storage::capture(conn, 1).value();
  // The change is a plain function pointer, which works because none of the lambdas below captures
  // anything.
  struct Case {
    const char* what;
    void (*change)(Branch&);
    std::string_view error;
  };
  const Case cases[] = {
      {"no labour-law table",
       [](Branch& b) { std::erase_if(b.tables, [](const auto& t) { return t.name == "legal_setting"; }); },
       storage::tables_missing},
      {"staff lacks a column", [](Branch& b) { table_of(b, "staff").columns.pop_back(); }, storage::columns_differ},
      {"staff columns in another order",
       [](Branch& b) { std::swap(table_of(b, "staff").columns[1], table_of(b, "staff").columns[2]); },
       storage::columns_differ},
      {"a row one value short", [](Branch& b) { table_of(b, "staff").rows[0].pop_back(); },
       storage::row_length_differs},
      {"a boolean value", [](Branch& b) { table_of(b, "staff").rows[1][2] = true; }, storage::value_refused},
      {"a list value", [](Branch& b) { table_of(b, "role").rows[0][2] = Json::array(); }, storage::value_refused},
      {"a roster row of a staff member who is not there",
       [](Branch& b) { table_of(b, "shift_assignment").rows[0][0] = 77; }, storage::reference_missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy per case keeps one damage from leaking into the next and masking its error.
    Branch branch = good;
    c.change(branch);
    auto rebuilt = storage::materialize(branch);
    ASSERT_FALSE(rebuilt.has_value());
    EXPECT_EQ(rebuilt.error(), c.error);
  }

  // The schema's seed rows never survive: an empty copied table rebuilds empty.
  Branch no_roles = good;
  // staff_role goes along with role because staff 5 holds role 3: clearing role alone would leave
  // that row pointing at nothing, as the roster row of staff 77 does above.
  table_of(no_roles, "staff_role").rows.clear();
  table_of(no_roles, "role").rows.clear();
  table_of(no_roles, "need_default").rows.clear();
  table_of(no_roles, "coverage_group_role").rows.clear();
  auto rebuilt = storage::materialize(no_roles);
  ASSERT_TRUE(rebuilt.has_value()) << rebuilt.error();
  EXPECT_EQ(test_support::query_rows(*rebuilt, "SELECT COUNT(*) FROM role"), std::vector<std::string>{"0"});

  // A table of another name is no stand-in, and an extra one is ignored.
  Branch extra = good;
  extra.tables.push_back({"sqlite_master", {}, {}});
  EXPECT_TRUE(storage::materialize(extra).has_value());
}

TEST(StoreCopy, CaptureStopsAtABlob) {
  auto conn = filled_store();
  // The x'..' literal is a blob, and a text column in SQLite stores a blob as it is instead of
  // converting it, so capture really meets one here.
  ASSERT_TRUE(conn.exec("UPDATE staff SET name = x'00ff' WHERE id = 5").has_value());
  EXPECT_FALSE(storage::capture(conn, 1).has_value());
}

TEST(StoreCopy, SyncPersonWritesTheStaffRecordIntoEveryMembershipStore) {
  auto one = filled_store();
  auto two = test_support::memory_store();
  Company doc = test_support::small_company(1, 0);
  doc.stores = {storage::capture(one, 1).value(), storage::capture(two, 2).value()};
  auto& person = doc.people[0];
  person.staff.name = "新しい名前";
  person.staff.hourly_wage = 1300;
  // Role 999 is not among the roles of store 2. The sync still succeeds, and the last query on
  // that store finds role 4 alone, so an unknown role is dropped and does not fail the sync.
  person.memberships = {{1, {1, 2}}, {2, {4, 999}}};
  // A source ties a store's staff id to a person: store 1, staff 5, this person. Store 2 gets no
  // link here, so the sync must add a staff row there and record the link itself, which is why two
  // sources are expected afterwards.
  doc.sources.push_back({1, 5, person.staff.id});

  ASSERT_TRUE(storage::sync_person(doc, person.staff.id).has_value());
  ASSERT_EQ(doc.sources.size(), 2u);
  EXPECT_EQ(doc.sources[1].store_id, 2);
  auto first = storage::materialize(doc.stores[0]).value();
  EXPECT_EQ(test_support::query_rows(first, "SELECT id, name, hourly_wage FROM staff ORDER BY id"),
            (std::vector<std::string>{"5|新しい名前|1300", "9|佐藤|1100"}));
  // Staff 5 began with role 3. Finding 1 and 2 without it shows that the roles are replaced, not
  // added to.
  EXPECT_EQ(test_support::query_rows(first, "SELECT role_id FROM staff_role WHERE staff_id=5 ORDER BY role_id"),
            (std::vector<std::string>{"1", "2"}));
  auto second = storage::materialize(doc.stores[1]).value();
  // The new staff id is read from the link, since the sync chooses it.
  EXPECT_EQ(test_support::query_rows(second, "SELECT id, name FROM staff"),
            std::vector<std::string>{std::to_string(doc.sources[1].staff_id) + "|新しい名前"});
  EXPECT_EQ(test_support::query_rows(second, "SELECT role_id FROM staff_role"), std::vector<std::string>{"4"});

  // No memberships: nothing to write, and no error.
  const Company before = doc;
  // The memberships are put back before comparing, so any difference left would come from the
  // sync. Being equal also means that the staff rows written earlier stay in the stores when a
  // person has no memberships.
  doc.people[0].memberships.clear();
  ASSERT_TRUE(storage::sync_person(doc, doc.people[0].staff.id).has_value());
  doc.people[0].memberships = before.people[0].memberships;
  EXPECT_EQ(doc, before);

  EXPECT_EQ(storage::sync_person(doc, 42).error(), storage::person_unknown);
  // The document holds stores 1 and 2, so a membership of store 3 has no copy to write into.
  doc.people[0].memberships.push_back({3, {}});
  EXPECT_EQ(storage::sync_person(doc, doc.people[0].staff.id).error(), storage::store_unknown);
}

// The stored row and history, every column, for comparing two states byte for byte.
std::vector<std::string> stored_tables(Connection& conn) {
  auto rows = test_support::query_rows(conn, "SELECT id, revision, body FROM company_state");
  // The fixed order by id is needed for two lists to be comparable with a plain equality.
  for (auto& row : test_support::query_rows(conn, "SELECT id, label, body, made_at FROM company_history ORDER BY id"))
    rows.push_back(row);
  return rows;
}

TEST(CompanyStorage, SavesRevisionsWithTheReplacedBodiesAsHistory) {
  auto conn = test_support::memory_store();
  EXPECT_FALSE(storage::enabled(conn).value());
  // The result has two layers: the outer one would carry an error, the inner one is empty when no
  // document is stored yet. An empty database is therefore a success without a document.
  EXPECT_FALSE(storage::load(conn).value().has_value());

  Company doc = test_support::small_company(2, 1);
  // The same words as the dispatcher's refusal of a stale revision: the screen knows one sentence.
  EXPECT_EQ(storage::save(conn, doc, 5, "x").error(), "別の操作で内容が変わりました。画面を読み直してください");
  // Revision 0 stands for "nothing stored yet"; the 5 above was refused for that reason. The save
  // also raises doc.revision in place, so the next call can pass 1.
  ASSERT_TRUE(storage::save(conn, doc, 0, "開始").has_value());
  EXPECT_TRUE(storage::enabled(conn).value());
  EXPECT_EQ(doc.revision, 1);
  EXPECT_TRUE(stored_tables(conn).size() == 1) << "the first save writes no history";
  const std::string first_body = conn.one<std::string>("SELECT body FROM company_state").value();
  EXPECT_EQ(first_body, company::company_to_json(doc));

  doc.default_travel_minutes = 45;
  ASSERT_TRUE(storage::save(conn, doc, 1, "移動時間を変更").has_value());
  EXPECT_EQ(test_support::query_rows(conn, "SELECT revision FROM company_state"), std::vector<std::string>{"2"});
  // A history entry pairs the label of the new save with the body that save replaced, not with the
  // body it wrote.
  auto history = conn.query("SELECT label, body FROM company_history").value();
  ASSERT_TRUE(history.step().value());
  EXPECT_EQ(history.text(0), "移動時間を変更");
  EXPECT_EQ(history.text(1), first_body);
  auto loaded = storage::load(conn).value();
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->revision, 2);
  EXPECT_EQ(*loaded, doc);

  // A stale revision, and a failure after the write (the trim refused), leave both tables as
  // they were.
  for (int i = 3; i <= 25; ++i) {
    // Save number i leaves revision i and history entry i - 1, as the first save wrote none. After
    // save 25 there have been entries 1 to 24; the newest 20 are kept, so ids 5 to 24 remain.
    auto again = storage::load(conn).value().value();
    ASSERT_TRUE(storage::save(conn, again, again.revision, "変更" + std::to_string(i)).has_value()) << i;
  }
  EXPECT_EQ(test_support::query_rows(conn, "SELECT COUNT(*), MIN(id), MAX(id) FROM company_history"),
            std::vector<std::string>{"20|5|24"});
  const auto before = stored_tables(conn);
  Company stale = storage::load(conn).value().value();
  // The document was just loaded at revision 25, so the refusal comes from the expected revision
  // 24 given as an argument.
  EXPECT_EQ(storage::save(conn, stale, 24, "x").error(), storage::stale_text);
  // The trigger aborts the delete that trims history, a step that comes after the new data is
  // written. The save must then undo its own writes, hand on the database's message and leave no
  // transaction open.
  ASSERT_TRUE(conn.exec("CREATE TEMP TRIGGER refuse_trim BEFORE DELETE ON company_history "
                        "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;")
                  .has_value());
  auto failed = storage::save(conn, stale, 25, "x");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "disk I/O error");
  EXPECT_FALSE(conn.in_transaction());
  EXPECT_EQ(stored_tables(conn), before);
  ASSERT_TRUE(conn.exec("DROP TRIGGER refuse_trim").has_value());
  Company fresh = storage::load(conn).value().value();
  ASSERT_TRUE(storage::save(conn, fresh, 25, "x").has_value());
  // The next entry gets id 25 and pushes out 5. The failed attempt used up no id, since its insert
  // was rolled back with the rest.
  EXPECT_EQ(test_support::query_rows(conn, "SELECT MIN(id), MAX(id) FROM company_history"),
            std::vector<std::string>{"6|25"})
      << "ids keep rising after entries are trimmed";
}

// Two windows save the same revision; the other one commits while this save is between
// reading the stored revision and writing. The loser must hear that the content changed.
TEST(CompanyStorage, ASaveThatLosesARaceIsToldTheContentChanged) {
  // Two connections can share a database only through a file here; each plain in-memory connection
  // has its own.
  test_support::TempDir folder;
  const auto path = folder.path() / "shift.db";
  auto mine = db::open(path);
  ASSERT_TRUE(mine.has_value()) << mine.error();
  auto theirs = db::open(path);
  ASSERT_TRUE(theirs.has_value()) << theirs.error();
  Company doc = test_support::small_company(2, 1);
  ASSERT_TRUE(storage::save(*mine, doc, 0, "開始").has_value());

  // The other save runs when this one prepares its first write. It may not wait for this
  // one to end (that would wait forever here), so a held write lock shows as busy at once.
  sqlite3_busy_timeout(theirs->handle(), 0);
  // The outcome serves twice: it holds the result of the other save, and while it is empty it
  // tells the callback that this save has not run yet.
  struct Race {
    Connection* other;
    std::optional<Result<void>> outcome;
  } race{&*theirs, std::nullopt};
  // SQLite calls the authorizer while it prepares a statement, which gives a point inside the save
  // to run other code. The callback must not change the connection that called it, so the
  // competing save works on the second connection.
  sqlite3_set_authorizer(
      mine->handle(),
      [](void* data, int action, const char* table, const char*, const char*, const char*) {
        auto& r = *static_cast<Race*>(data);
        if (action == SQLITE_INSERT && table != nullptr && std::string_view(table) == "company_history" &&
            !r.outcome) {
          Company other = storage::load(*r.other).value().value();
          other.default_travel_minutes = 15;
          r.outcome = storage::save(*r.other, other, 1, "相手");
        }
        // The statement itself is let through; the callback is there for its timing, not to refuse
        // anything.
        return SQLITE_OK;
      },
      &race);
  doc.default_travel_minutes = 45;
  const auto saved = storage::save(*mine, doc, 1, "こちら");
  // Taken off at once, because the later load also prepares statements and the callback's data
  // lives on this test's stack.
  sqlite3_set_authorizer(mine->handle(), nullptr, nullptr);
  // Without this the test could pass with no race at all, for example if the history insert were
  // no longer prepared inside the save.
  ASSERT_TRUE(race.outcome.has_value());

  // Exactly one of the two is stored; whichever lost says why, and "busy" is never the reason
  // for this one.
  const auto stored = storage::load(*mine).value().value();
  // Both saves start from revision 1, so 2 is right whoever wins; 3 would mean that both were
  // stored.
  EXPECT_EQ(stored.revision, 2);
  // Dereferencing the optional gives the Result, so the branch asks whether the other save
  // succeeded, not whether it ran.
  if (*race.outcome) {
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), storage::stale_text);
    EXPECT_EQ(stored.default_travel_minutes, 15);
  } else {
    EXPECT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ(stored.default_travel_minutes, 45);
  }
}

TEST(CompanyStorage, LoadTakesTheColumnsRevisionAndRefusesNewerOrBrokenBodies) {
  auto conn = test_support::memory_store();
  Company doc = test_support::small_company(1, 0);
  // The body is written with 7 and the column with 9, so the loaded revision tells which of them
  // counts.
  doc.revision = 7;
  ASSERT_TRUE(conn.run("INSERT INTO company_state(id,revision,body) VALUES(1,9,?1)", company::company_to_json(doc))
                  .has_value());
  EXPECT_EQ(storage::load(conn).value()->revision, 9);

  auto format3 = doc;
  format3.format = 3;
  ASSERT_TRUE(conn.run("UPDATE company_state SET body=?1", company::company_to_json(format3)).has_value());
  EXPECT_EQ(storage::load(conn).error(), "このデータは新しい版のネモリカで開いてください");
  auto broken = doc;
  // A duty with nothing filled in still becomes readable JSON; it is the shape check during load
  // that turns it away.
  broken.duties.push_back({});
  ASSERT_TRUE(conn.run("UPDATE company_state SET body=?1", company::company_to_json(broken)).has_value());
  EXPECT_EQ(storage::load(conn).error(), storage::inconsistent_text);
}

TEST(CompanyStorage, AFormatOneDocumentIsUpgradedOnLoadAndStoredAsFormatTwoByTheNextSave) {
  auto conn = test_support::memory_store();
  auto store = filled_store();  // staff 9 recorded an absence on 2026-01-05
  Company doc = test_support::small_company(1, 0, 1);
  doc.stores = {storage::capture(store, 1).value()};
  // The absence belongs to staff 9 of store 1, and this link to person 1 is what lets the upgrade
  // turn it into a day record.
  doc.sources = {{1, 9, 1}};
  const std::string body = company::company_to_json(doc);
  // Makes sure the starting body really is of format 1; otherwise the rest would prove nothing
  // about upgrading.
  ASSERT_NE(body.find(R"("format":1,)"), std::string::npos);
  ASSERT_TRUE(conn.run("INSERT INTO company_state(id,revision,body) VALUES(1,1,?1)", body).has_value());

  auto loaded = storage::load(conn).value().value();
  EXPECT_EQ(loaded.format, 2);
  EXPECT_EQ(loaded.actual_days, (std::vector<company::ActualDay>{{1, "2026-01-05", {}, "休み"}}));
  EXPECT_EQ(conn.one<std::string>("SELECT body FROM company_state").value(), body) << "a load writes nothing";

  ASSERT_TRUE(storage::save(conn, loaded, 1, "x").has_value());
  const std::string saved = conn.one<std::string>("SELECT body FROM company_state").value();
  EXPECT_NE(saved.find(R"("format":2,)"), std::string::npos);
  EXPECT_NE(saved.find(R"("actualDays":[{"personId":1,"date":"2026-01-05","blocks":[],"note":"休み"}])"),
            std::string::npos);
  // The replaced body goes into history byte for byte, still in format 1.
  EXPECT_EQ(conn.one<std::string>("SELECT body FROM company_history").value(), body);
}

TEST(CompanyStorage, ValidateShapeRefusesAnInconsistentDocument) {
  struct Case {
    const char* what;
    void (*change)(Company&);
    bool accepted;
  };
  // The base duty runs from 540 to 1020 with a 60 minute break, which puts the limits one minute
  // apart: a break starting at 961 would end at 1021, one past the end. Clearing the stores also
  // clears people and duties, so that nothing but the missing store is left to refuse. Travel is
  // accepted from 0 to 180, both included.
  const Case cases[] = {
      {"travel 0", [](Company& d) { d.default_travel_minutes = 0; }, true},
      {"travel 180", [](Company& d) { d.default_travel_minutes = 180; }, true},
      {"duty 1439 to 2880",
       [](Company& d) { d.duties[0].from_min = 1439, d.duties[0].to_min = 2880, d.duties[0].break_start_min = 1439; },
       true},
      {"no stores", [](Company& d) { d.stores.clear(), d.people.clear(), d.duties.clear(); }, false},
      {"person id equal to nextId", [](Company& d) { d.next_id = 1; }, false},
      {"duplicate duty id", [](Company& d) { d.duties.push_back(d.duties[0]); }, false},
      {"duty id 0", [](Company& d) { d.duties[0].id = 0; }, false},
      {"home store without membership", [](Company& d) { d.people[0].memberships.clear(); }, false},
      {"unknown home store", [](Company& d) { d.people[0].home_store_id = 2; }, false},
      {"travel 181", [](Company& d) { d.default_travel_minutes = 181; }, false},
      {"travel -1", [](Company& d) { d.default_travel_minutes = -1; }, false},
      {"fromMin 1440", [](Company& d) { d.duties[0].from_min = 1440, d.duties[0].to_min = 1500; }, false},
      {"toMin 2881", [](Company& d) { d.duties[0].to_min = 2881; }, false},
      {"toMin equal to fromMin", [](Company& d) { d.duties[0].to_min = 540; }, false},
      {"break as long as the duty", [](Company& d) { d.duties[0].break_min = 480, d.duties[0].break_start_min = 540; },
       false},
      {"break before the start", [](Company& d) { d.duties[0].break_start_min = 539; }, false},
      {"break past the end", [](Company& d) { d.duties[0].break_start_min = 961; }, false},
      {"unknown rest rule", [](Company& d) { d.duties[0].rest_after = "later"; }, false},
      {"date that does not exist", [](Company& d) { d.duties[0].date = "2026-02-30"; }, false},
      {"wish of an unknown person",
       [](Company& d) {
         d.wishes.push_back({9, "2026-01-05", "must_rest", {}, {}});
       },
       false},
      {"link to an unknown person",
       [](Company& d) {
         d.sources.push_back({1, 5, 9});
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Company doc = test_support::small_company(1, 1);
    c.change(doc);
    auto r = storage::validate_shape(doc);
    if (c.accepted) {
      EXPECT_TRUE(r.has_value()) << r.error();
    } else {
      ASSERT_FALSE(r.has_value());
      // Every refusal has the same text, so the trace with the case's name is what tells them
      // apart in a failing run.
      EXPECT_EQ(r.error(), storage::inconsistent_text);
    }
  }
}

}  // namespace company_model_storage_test
