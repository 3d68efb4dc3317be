/*
 * Checks how company mode is started from ordinary stores and how its commands answer afterwards.
 * The enabling tests seed two stores with plain SQL, call `company_enable` through the app
 * fixture, then compare the answers with the `company_state` row, the loaded document and the
 * backup files on disk. The command tests cover the spelling of the data folder, which store must
 * be current, and the revision a change has to name. Blocks that read a database directly hold its
 * lock in a scope of their own, which ends before the next command runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "company/model/storage.hpp"
#include "db/profiles.hpp"
#include "db/store.hpp"
#include "test_support/app_fixture.hpp"
#include "test_support/store_fixture.hpp"

namespace lib_company_commands_test {

namespace fs = std::filesystem;
using test_support::AppFixture;

// The safety copies taken before company mode, in a store folder's backup folder.
std::size_t before_company_copies(const fs::path& store_folder) {
  std::size_t n = 0;
  // With an error code the iterator comes out empty instead of throwing, so a store that has no
  // backup folder yet counts as 0 copies.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(store_folder / "backup", ec))
    if (e.path().filename().string().find("-before-company.nmrbk") != std::string::npos) ++n;
  return n;
}

// Store 1: three staff, a pattern entry (its pattern has a fixed break and a rest rule), a
// custom entry, a rest, a custom entry of February, a wish in March only, a recorded absence
// and a PIN. Store 2 ("二号店"): two staff and one pattern entry.
void seed_two_stores(AppFixture& f) {
  // Store 2 has to exist before its database can be opened further down. The answer "2" is the id
  // of the new store, and the later folder `stores/2` depends on it.
  ASSERT_EQ(f.text("create_store_profile", R"({"name":"二号店"})"), "2");
  auto lock = f.shared.db->lock();
  auto& one = lock.conn();
  // The pattern row leaves its minutes NULL, so its hours have to come from pattern 1, while the
  // custom rows carry their own. Ids are given outright because the expected document spells them
  // out.
  ASSERT_TRUE(
      one.exec("UPDATE store SET name='本店' WHERE id=1;"
               "INSERT INTO staff (id, name, sort_order) VALUES (1, '甲', 1), (2, '乙', 2), (3, '丙', 3);"
               "INSERT INTO staff_role (staff_id, role_id) VALUES (1, 3);"
               "INSERT INTO shift_assignment (staff_id, date, kind, pattern_id, from_min, to_min, break_min) "
               "VALUES (1, '2026-01-05', 'pattern', 1, NULL, NULL, NULL),"
               " (2, '2026-01-05', 'custom', NULL, 540, 1080, 60), (3, '2026-01-05', 'rest', NULL, NULL, NULL, NULL),"
               " (1, '2026-02-02', 'custom', NULL, 540, 660, 60);"
               "INSERT INTO day_wish (staff_id, date, kind) VALUES (2, '2026-03-10', 'must_rest');"
               "INSERT INTO actual_work (staff_id, date, worked, note) VALUES (1, '2026-01-05', 0, '休');"
               "INSERT OR REPLACE INTO scheduling_rules (id, body) VALUES (1, "
               "'{\"patternRules\":[{\"patternId\":1,\"breakStartMin\":720,"
               "\"restAfter\":\"next_day\"}]}');")
          .has_value());
  // The PIN is set so that the enabling test can search the stored document for these four digits.
  ASSERT_TRUE(db::conditions::set_cost_lock(one, true, std::string("4826")).has_value());
  // Store 2 has its own database and reuses staff ids 1 and 2. Building one document from both
  // stores therefore has to renumber people, which the enabling test checks.
  auto two = db::profiles::open_existing(f.base(), 2);
  ASSERT_TRUE(two.has_value()) << two.error();
  ASSERT_TRUE(two->conn.exec("INSERT INTO staff (id, name) VALUES (1, '丁'), (2, '戊');"
                        "INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) VALUES (1, '2026-01-06', "
                        "'pattern', 2);")
                  .has_value());
}

// Follows one enabling from the answer to the stored document. The expected ids come from the
// order of numbering: store 1's people and duties first, then store 2's.
TEST(CompanyEnable, BuildsTheDocumentFromEveryStoreWithSafetyCopies) {
  AppFixture f;
  seed_two_stores(f);
  EXPECT_EQ(f.text("company_status"), R"({"enabled":false})");
  ASSERT_EQ(f.text("company_enable"), "null");
  EXPECT_EQ(f.text("company_status"), R"({"enabled":true})");
  // Store 1 lives in the base folder itself and store 2 under `stores/2`, so each place must hold
  // exactly one copy.
  EXPECT_EQ(before_company_copies(f.base()), 1u);
  EXPECT_EQ(before_company_copies(f.base() / "stores" / "2"), 1u);

  std::vector<std::string> stored;
  {
    auto lock = f.shared.db->lock();
    auto& conn = lock.conn();
    stored = test_support::query_rows(conn, "SELECT revision, body FROM company_state");
    // Enabling stores revision 1 and leaves the history empty; the first change made after that
    // goes to revision 2.
    EXPECT_EQ(test_support::query_rows(conn, "SELECT revision, json_extract(body, '$.format') FROM company_state"),
              std::vector<std::string>{"1|2"});
    EXPECT_EQ(test_support::query_rows(conn, "SELECT COUNT(*) FROM company_history"), std::vector<std::string>{"0"});
    const std::string body = conn.one<std::string>("SELECT body FROM company_state").value();
    EXPECT_EQ(body.find("4826"), std::string::npos) << "the PIN is kept only as its salted digest";

    auto doc = company::storage::load(conn).value().value();
    ASSERT_EQ(doc.stores.size(), 2u);
    EXPECT_EQ(doc.stores[0].name, "本店");
    EXPECT_EQ(doc.stores[1].id, 2);
    // People and duties draw from one counter: people 1 to 3 and duties 4 to 6 for store 1, people
    // 7 and 8 and duty 9 for store 2, which leaves 10 as the next free id.
    EXPECT_EQ(doc.next_id, 10);
    std::vector<std::string> people;
    for (const auto& p : doc.people) {
      // Each person becomes one string, such as "7:丁@2/1" for person 7 with home store 2 and one
      // membership. An unconfirmed person would get a suffix, so the expected list also says that
      // everyone is confirmed.
      people.push_back(std::to_string(p.staff.id) + ":" + p.staff.name + "@" + std::to_string(p.home_store_id) + "/" +
                       std::to_string(p.memberships.size()) + (p.conditions_confirmed ? "" : " unconfirmed"));
      // Roles belong to the membership in a store, not to the person. Role 3 of 甲 is therefore
      // looked for in the first membership below, and this list has to be empty.
      EXPECT_TRUE(p.staff.role_ids.empty());
    }
    EXPECT_EQ(people, (std::vector<std::string>{"1:甲@1/1", "2:乙@1/1", "3:丙@1/1", "7:丁@2/1", "8:戊@2/1"}));
    EXPECT_EQ(doc.people[0].memberships[0].role_ids, std::vector<std::int64_t>{3});
    // The fourth link ties staff id 1 of store 2 to person 7, the new number that staff member
    // received.
    EXPECT_EQ(doc.sources[3], (company::SourceLink{2, 1, 7}));

    std::vector<std::string> duties;
    for (const auto& d : doc.duties) {
      EXPECT_TRUE(d.locked);
      EXPECT_FALSE(d.early);
      duties.push_back(std::to_string(d.id) + ":" + std::to_string(d.person_id) + "@" + std::to_string(d.store_id) +
                       " " + d.date + " " + d.label + " " + std::to_string(d.from_min) + "-" +
                       std::to_string(d.to_min) + "/" + std::to_string(d.break_min) + "@" +
                       std::to_string(d.break_start_min) + " " + d.rest_after);
    }
    // The first duty takes its break start, 720, from the pattern rule. The others get a break in
    // the middle of the duty: (540 + 1080 - 60) / 2 = 780 and (540 + 660 - 60) / 2 = 570. For the
    // last one the middle would be 1057.5, and 1050 is stored.
    EXPECT_EQ(duties,
              (std::vector<std::string>{
                  "4:1@1 2026-01-05 早番 540-1020/45@720 next_day", "5:2@1 2026-01-05 個別 540-1080/60@780 none",
                  "6:1@1 2026-02-02 個別 540-660/60@570 none", "9:7@2 2026-01-06 遅番 840-1320/45@1050 none"}))
        << "rests make no duty";
    // The wish lies in March, a month without any duty, and must still be carried over.
    ASSERT_EQ(doc.wishes.size(), 1u);
    EXPECT_EQ(doc.wishes[0].staff_id, 2);
    EXPECT_EQ(doc.wishes[0].date, "2026-03-10");
    // The absence was recorded with `worked` 0, so the day is expected with an empty list and its
    // note.
    ASSERT_TRUE(doc.actual_days.has_value());
    EXPECT_EQ(*doc.actual_days, (std::vector<company::ActualDay>{{1, "2026-01-05", {}, "休"}}))
        << "the recorded absence came in through the first save";
  }

  // A second enable changes nothing and takes no copies.
  ASSERT_EQ(f.text("company_enable"), "null");
  EXPECT_EQ(before_company_copies(f.base()), 1u);
  auto lock = f.shared.db->lock();
  // Revision and body are compared with the row read after the first enabling, so a rebuild that
  // merely saved the same content under a new revision would fail too.
  EXPECT_EQ(test_support::query_rows(lock.conn(), "SELECT revision, body FROM company_state"), stored);
  EXPECT_EQ(test_support::query_rows(lock.conn(), "SELECT COUNT(*) FROM company_history"),
            std::vector<std::string>{"0"});
}

// Starts from store 2 with one broken row, checks that the refusal leaves mode and current store
// alone, then repairs the row and enables again.
TEST(CompanyEnable, FromAnotherStoreMakesTheFirstCurrentAndAFailureStoresNothing) {
  AppFixture f;
  seed_two_stores(f);
  ASSERT_EQ(f.text("switch_store_profile", R"({"id":2})"), "null");
  {
    auto two = db::profiles::open_existing(f.base(), 2);
    // A custom entry with an end but no start has no hours to make a duty from.
    ASSERT_TRUE(two->conn.exec("INSERT INTO shift_assignment (staff_id, date, kind, to_min) VALUES (2, '2026-01-07', "
                          "'custom', 600)")
                    .has_value());
  }
  // One bad roster row refuses the whole start; the copies already taken stay.
  testing::internal::CaptureStderr();
  // The user gets a sentence without details. Which store, staff member and date were at fault
  // goes to stderr, which is why the stream is captured around this call.
  EXPECT_EQ(f.text("company_enable"), "勤務の開始時刻がありません");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("store 2, staff member 2, date 2026-01-07"), std::string::npos) << log;
  EXPECT_EQ(f.text("company_status"), R"({"enabled":false})");
  EXPECT_EQ(before_company_copies(f.base()), 1u);
  EXPECT_EQ(before_company_copies(f.base() / "stores" / "2"), 1u);
  // `rfind` with position 0 matches at the start alone, so this is a prefix test; the rest of the
  // list does not matter here.
  EXPECT_EQ(f.text("list_store_profiles").rfind(R"({"activeId":2,)", 0), 0u) << "the current store stays";

  {
    auto two = db::profiles::open_existing(f.base(), 2);
    ASSERT_TRUE(two->conn.exec("UPDATE shift_assignment SET from_min = 540 WHERE date = '2026-01-07'").has_value());
  }
  ASSERT_EQ(f.text("company_enable"), "null");
  EXPECT_EQ(f.text("list_store_profiles").rfind(R"({"activeId":1,)", 0), 0u);
  auto lock = f.shared.db->lock();
  // "/nowhere" differs from the expected folder, so an answer that merely echoed this argument
  // would fail.
  EXPECT_EQ(db::profiles::active_dir(lock.conn(), "/nowhere"), f.base());
  EXPECT_TRUE(company::storage::enabled(lock.conn()).value());
}

}  // namespace lib_company_commands_test

namespace lib_company_commands_test {

// Every spelling in the list leads to the same `data` folder, through dots, a trailing slash or a
// path relative to the working directory. The fixture's base must come out as the one canonical
// path, and commands must work on it.
TEST(CompanyCommand, WorksOnADataFolderGivenWithDotsOrRelatively) {
  test_support::TempDir dir;
  const fs::path data = dir.path() / "data";
  const fs::path relative = fs::relative(dir.path(), fs::current_path()) / "data";
  for (const fs::path& spelling : {relative / ".", relative / "", relative / ".." / "data", fs::path(".") / relative,
                                   data / "." / ".." / "data" / ""}) {
    SCOPED_TRACE(spelling);
    {
      // The inner scope destroys the fixture before the folder is removed below, so the app is
      // gone before its files are.
      AppFixture f(spelling);
      EXPECT_EQ(f.base(), fs::canonical(data));
      ASSERT_EQ(f.text("company_enable"), "null");
      // Revision 1 is what enabling has just stored. A change has to name the revision it was
      // based on.
      const auto changed = f.call(
          "company_command",
          R"({"op":"lock_month","year":2026,"month":4,"payload":{"storeIds":[1],"locked":true},"revision":1})");
      EXPECT_TRUE(changed.ok) << util::json::dump(changed.value);
    }
    // Each spelling needs a new store. A folder left over would already be in company mode, with
    // its revision moved on by the lock, and the command above would no longer match it.
    fs::remove_all(data);
  }
}

// The checks answer in a fixed order: first the current store must be store 1, then company mode
// must be on, and after that month and arguments are looked at.
TEST(CompanyCommand, RunsOnTheFirstStoreOnlyAndAnswersInSentences) {
  AppFixture f;
  ASSERT_EQ(f.text("create_store_profile", R"({"name":"二号店"})"), "2");
  ASSERT_EQ(f.text("switch_store_profile", R"({"id":2})"), "null");
  // Company mode is still off at this point, yet the answer is about the current store, which
  // shows that this check comes first.
  EXPECT_EQ(f.text("company_command", R"({"op":"snapshot","year":2026,"month":4})"),
            "複数店舗の管理画面を開き直してください");
  ASSERT_EQ(f.text("switch_store_profile", R"({"id":1})"), "null");
  const char* lock = R"({"op":"lock_month","year":2026,"month":4,"payload":{"storeIds":[1],"locked":true},"revision":1})";
  EXPECT_EQ(f.text("company_command", lock), "複数店舗の管理を先に開始してください");
  ASSERT_EQ(f.text("company_enable"), "null");
  // The same text was refused a moment ago. With company mode on it matches revision 1 and the
  // answer carries the new revision, 2.
  const auto changed = f.call("company_command", lock);
  ASSERT_TRUE(changed.ok) << util::json::dump(changed.value);
  EXPECT_EQ(changed.value["revision"], 2);
  // Months past any range get the month sentence, not a reading error.
  for (const char* months : {R"("year":99999999999,"month":4)", R"("year":2026,"month":-1)", R"("year":2026,"month":13)"})
    EXPECT_EQ(f.text("company_command", std::string(R"({"op":"snapshot",)") + months + "}"),
              "その年月は開けません。「前の月」「次の月」で移動してください。")
        << months;
  // Without a payload the operation has no arguments.
  EXPECT_EQ(f.text("company_command", R"({"op":"delete_duty","year":2026,"month":4,"revision":2})"),
            "入力内容を確認してください（id）");

}

}  // namespace lib_company_commands_test
