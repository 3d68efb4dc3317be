/*
 * Runs the backup, restore, store profile and shell commands through an app fixture on real files
 * in its base folder, and checks both the answers and what is left on disk. Helpers change the
 * live store behind the commands' back, so that each copy holds a recognisable state, a staff
 * count or a store name, and can be told apart later. Successful answers compare as JSON text,
 * such as null or a quoted string, while refusals compare as the bare sentence or code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "db/backup.hpp"
#include "db/profiles.hpp"
#include "lib/error_mapper.hpp"
#include "test_support/app_fixture.hpp"
#include "test_support/store_fixture.hpp"
#include "test_support/temp_dir.hpp"

namespace lib_backup_commands_test {

namespace fs = std::filesystem;
using test_support::AppFixture;

// Dumping the path as a JSON string escapes quotes and backslashes, so a path with Windows
// separators still makes valid arguments.
std::string quoted(const fs::path& p) { return util::json::dump(util::json::Json(p.string())); }
std::string path_arg(const fs::path& p) { return R"({"path":)" + quoted(p) + "}"; }

std::int64_t staff_count(AppFixture& f) {
  auto lock = f.shared.db->lock();
  // A failed query gives -1, which matches no expected count, so it shows up as a failed
  // comparison.
  return lock.conn().one<std::int64_t>("SELECT COUNT(*) FROM staff").value_or(-1);
}

// Takes the store lock itself, so a caller must have released its own first.
void add_staff(AppFixture& f, const char* name) {
  auto lock = f.shared.db->lock();
  ASSERT_TRUE(lock.conn().run("INSERT INTO staff (name) VALUES (?1)", name).has_value());
}

// The result is in plain text order, which is not the order of making once a minute has several
// copies. base/backup must exist, or the directory iterator throws.
std::vector<std::string> before_restore_copies(const fs::path& base) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(base / "backup")) {
    const std::string name = e.path().filename().string();
    if (name.find("-before-restore") != std::string::npos) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(BackupCommands, AManualBackupIsWrittenButNeverOverTheLiveFiles) {
  AppFixture f;
  // The test makes no folder for the target, so the command has to. The space, the apostrophes and
  // the Japanese letters must survive the way through JSON to the file system.
  const fs::path target = f.base() / "控え" / "ネモリカ 'テスト'.nmrbk";
  EXPECT_EQ(f.text("make_backup", path_arg(target)), "null");
  EXPECT_EQ(f.text("check_backup", path_arg(target)), R"({"kind":"ok","version":14,"staff":0,"shifts":0})");

  // The database, its two SQLite side files and the registry are all refused as targets. The last
  // entry spells shift.db with an extra dot component, so comparing path texts alone would let it
  // through.
  for (const fs::path& live : {f.base() / "shift.db", f.base() / "shift.db-wal", f.base() / "shift.db-shm",
                              f.base() / "stores.sqlite", f.base() / "." / "shift.db"}) {
    EXPECT_EQ(f.text("make_backup", path_arg(live)), lib::SAVE_HERE) << live;
  }
  // The live store still opens and reports its version after the refused writes.
  EXPECT_EQ(f.text("storage_info"), R"("v14 / staff 0")");
  // A folder is no file to write.
  EXPECT_EQ(f.text("make_backup", path_arg(f.base())), lib::SAVE_HERE);
}

TEST(BackupCommands, TheSuggestedNameAndTheListOfAutomaticCopies) {
  AppFixture f;
  // The date and time in the name change with each run, so its shape is checked and not its value.
  EXPECT_TRUE(std::regex_match(f.text("backup_file_name"), std::regex(R"("ネモリカ-\d{4}-\d{2}-\d{2}_\d{4}\.nmrbk")")));

  const fs::path backup = f.base() / "backup";
  // The contents do not matter for listing: a single byte is enough, and the lengths 1 and 3 let
  // the size be checked.
  test_support::write_bytes(backup / "auto-2020-01-01_0000.nmrbk", "a");
  test_support::write_bytes(backup / "auto-2030-01-01_0930-before-restore.nmrbk", "abc");
  test_support::write_bytes(backup / "auto-2031-01-01_0000.txt", "not a backup");
  const auto list = f.call("list_auto_backups");
  ASSERT_TRUE(list.ok);
  // The two files with the right ending make two entries and the .txt none. The third is a copy
  // that was already in the folder; its date puts it between 2030 and 2020, so index 1 is left
  // unchecked.
  ASSERT_EQ(list.value.size(), 3u);
  // madeAt is the file name without the auto- in front and the ending, so the reason for the copy
  // stays in it.
  EXPECT_EQ(list.value[0]["madeAt"], "2030-01-01_0930-before-restore");
  EXPECT_EQ(list.value[0]["bytes"], 3);
  EXPECT_EQ(list.value[0]["auto"], true);
  EXPECT_EQ(list.value[0]["path"], (backup / "auto-2030-01-01_0930-before-restore.nmrbk").string());
  EXPECT_EQ(list.value[2]["madeAt"], "2020-01-01_0000");

  // A missing folder is an empty list, not an error.
  fs::remove_all(backup);
  EXPECT_EQ(f.text("list_auto_backups"), "[]");
}

// Both refusals must come before the copy that a restore makes first, or failed attempts would
// push good copies out of the folder.
TEST(BackupCommands, RestoreRefusesWhatIsNotOursAndTouchesNothing) {
  AppFixture f;
  add_staff(f, "山田");
  const fs::path text = f.base() / "note.nmrbk";
  test_support::write_bytes(text, "hello");
  EXPECT_EQ(f.text("restore_backup", path_arg(text)), "not_ours");
  EXPECT_EQ(f.text("check_backup", path_arg(text)), R"({"kind":"not_ours","version":null,"staff":null,"shifts":null})");

  const fs::path newer = f.base() / "newer.nmrbk";
  // A regular file of version 14, the current one, gets a row for 15. The temporary connection
  // ends with the statement, before the restore reads the file.
  test_support::make_store_file_at_version(newer, 14);
  ASSERT_TRUE(db::Connection::open(newer)->run("INSERT INTO schema_version (version) VALUES (15)").has_value());
  EXPECT_EQ(f.text("restore_backup", path_arg(newer)), "too_new");

  EXPECT_TRUE(before_restore_copies(f.base()).empty());
  EXPECT_EQ(staff_count(f), 1);
}

// Restores the same copy twice, so that the two safety copies hold different moments: two staff
// members before the first restore, one before the second.
TEST(BackupCommands, RestoreBringsBackTheCopyAfterABeforeRestoreCopy) {
  AppFixture f;
  add_staff(f, "山田");
  const fs::path copy = f.base() / "one-staff.nmrbk";
  ASSERT_EQ(f.text("make_backup", path_arg(copy)), "null");
  {
    // The block returns the lock before add_staff asks for it again.
    auto lock = f.shared.db->lock();
    ASSERT_TRUE(lock.conn().run("UPDATE store SET name = '本店'").has_value());
  }
  add_staff(f, "佐藤");
  ASSERT_EQ(staff_count(f), 2);

  EXPECT_EQ(f.text("restore_backup", path_arg(copy)), "null");
  EXPECT_EQ(staff_count(f), 1);
  // The copy's store had no name yet: the label follows it.
  EXPECT_EQ(db::profiles::list(f.base())->stores[0].name, "");
  EXPECT_EQ(f.text("restore_backup", path_arg(copy)), "null");
  auto copies = before_restore_copies(f.base());
  ASSERT_EQ(copies.size(), 2u);
  // In the order they were made: by stamp, then by the number after it, which the first copy
  // of a minute goes without ("…-before-restore.nmrbk" sorts after "…-before-restore-2.nmrbk").
  const auto made = [](const std::string& name) {
    const std::string marker = "-before-restore";
    // The names come from before_restore_copies, so the marker is there. For a name ending in
    // -before-restore-2.nmrbk the rest is -2.nmrbk, and stoi stops at the dot and gives 2; for the
    // first copy the rest is .nmrbk, which counts as 1.
    const auto at = name.find(marker);
    const std::string rest = name.substr(at + marker.size());
    const int number = rest.starts_with("-") ? std::stoi(rest.substr(1)) : 1;
    return std::pair{name.substr(0, at), number};
  };
  // Pairs compare by stamp first, so this also holds when the minute turns between the two
  // restores.
  std::sort(copies.begin(), copies.end(), [&](const auto& a, const auto& b) { return made(a) < made(b); });
  // The first holds the two staff members of the moment before it, the second the one restored.
  EXPECT_EQ(db::backup::check(f.base() / "backup" / copies[0]).staff, 2) << copies[0];
  EXPECT_EQ(db::backup::check(f.base() / "backup" / copies[1]).staff, 1) << copies[1];
}

// The store's name in a copy, read without touching anything beside it.
std::string store_name_in(const fs::path& file) {
  auto image = db::Connection::open_image(file, db::backup::largest_store_bytes);
  // An unreadable copy yields its error in angle brackets instead of a name, so the failed
  // comparison shows the reason.
  if (!image) return "<" + image.error() + ">";
  return image->one<std::string>("SELECT name FROM store WHERE id = 1").value_or("<none>");
}

TEST(BackupCommands, RestoresInARowKeepTheNewestBeforeRestoreCopies) {
  // Ten restores, as a manager trying copy after copy does, mostly within one minute: the copies
  // of the last moments before them stay, and the one just made is never the one trimmed.
  AppFixture f;
  const fs::path copy = f.base() / "copy.nmrbk";
  ASSERT_EQ(f.text("make_backup", path_arg(copy)), "null");
  // Each round names the store, then restores the nameless copy over it. The safety copy of round
  // i is therefore the one holding 店 followed by i.
  for (int i = 1; i <= 10; ++i) {
    {
      auto lock = f.shared.db->lock();
      ASSERT_TRUE(lock.conn().run("UPDATE store SET name = ?1", "店" + std::to_string(i)).has_value());
    }
    ASSERT_EQ(f.text("restore_backup", path_arg(copy)), "null") << i;
    std::set<std::string> held;
    for (const auto& name : before_restore_copies(f.base())) held.insert(store_name_in(f.base() / "backup" / name));
    // Looked at after each round, since a wrongly trimmed copy would be hidden by later ones.
    // Round 10 is the telling one: as text, -10 sorts before -2 and would seem old.
    EXPECT_TRUE(held.count("店" + std::to_string(i))) << "restore " << i << " lost its own copy";
  }
  std::set<std::string> held;
  for (const auto& name : before_restore_copies(f.base())) held.insert(store_name_in(f.base() / "backup" / name));
  // Three remain, and they are the last three. Comparing the whole set catches a copy too many as
  // well as one missing.
  EXPECT_EQ(held, (std::set<std::string>{"店8", "店9", "店10"}));
  // The list shows them newest first.
  const auto list = f.call("list_auto_backups");
  ASSERT_TRUE(list.ok);
  std::vector<std::string> shown;
  // Other automatic copies share the list and are passed over; the order of those kept is the
  // order shown.
  for (const auto& file : list.value) {
    if (file["madeAt"].get<std::string>().find("before-restore") != std::string::npos) {
      shown.push_back(store_name_in(file["path"].get<std::string>()));
    }
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"店10", "店9", "店8"}));
}

TEST(BackupTrimOrder, CopiesOfOneMinuteAreOrderedByTheirNumber) {
  // A copy without a number is the first of its minute. The next two lines show that 9 comes
  // before 10, against text order, and that a later minute outweighs any number.
  EXPECT_TRUE(db::backup::made_before("2026-12-18_0930-before-restore", "2026-12-18_0930-before-restore-2"));
  EXPECT_TRUE(db::backup::made_before("2026-12-18_0930-before-restore-9", "2026-12-18_0930-before-restore-10"));
  EXPECT_TRUE(db::backup::made_before("2026-12-18_0930-before-restore-10", "2026-12-18_0931-before-restore"));
  // A date's last part is no copy number.
  EXPECT_TRUE(db::backup::made_before("2025-06-01", "2025-06-02_0000"));
  // Version endings are no copy numbers, so plain text order decides. As 9 sorts after 1, v9 is
  // not before v13, and both sides are false.
  EXPECT_TRUE(db::backup::made_before("2025-06-01_0930-before-update-v9", "2025-06-01_0930-before-update-v13") ==
              (std::string("2025-06-01_0930-before-update-v9") < "2025-06-01_0930-before-update-v13"));
  // The next copy of a minute follows the highest number taken, also when earlier ones were trimmed.
  test_support::TempDir dir;
  // There is no backup folder yet: the name comes out without a number and without an error.
  EXPECT_EQ(db::backup::next_auto_path(dir.path(), "s-before-journal").filename(), "auto-s-before-journal.nmrbk");
  fs::create_directories(dir.path() / "backup");
  // With 4 taken and 1 to 3 free the answer is 5; filling a gap would make the newest copy look
  // like an old one. The ending -x is no number and does not count.
  test_support::write_bytes(dir.path() / "backup" / "auto-s-before-journal-4.nmrbk", "x");
  test_support::write_bytes(dir.path() / "backup" / "auto-s-before-journal-x.nmrbk", "x");
  EXPECT_EQ(db::backup::next_auto_path(dir.path(), "s-before-journal").filename(), "auto-s-before-journal-5.nmrbk");
}

TEST(BackupCommands, RestoringAnOlderCopyMigratesIt) {
  AppFixture f;
  const fs::path old = f.base() / "old.nmrbk";
  // Version 9 is below the current 14, so the restored file has to be migrated before it can serve
  // as the live store; the storage line below shows v14.
  test_support::make_store_file_at_version(old, 9);
  EXPECT_EQ(f.text("restore_backup", path_arg(old)), "null");
  EXPECT_EQ(f.text("storage_info"), R"("v14 / staff 0")");
}

// The failure comes after the check has let the file in. The staff count and the storage line then
// show that the previous store, with its one staff member, answers again.
TEST(BackupCommands, ACopyThatCannotBeOpenedPutsTheOldStoreBack) {
  AppFixture f;
  add_staff(f, "山田");
  // Passes the check (version 12 with a store table) but its migration fails.
  const fs::path poisoned = f.base() / "poisoned.nmrbk";
  test_support::make_store_file_at_version(poisoned, 12);
  ASSERT_TRUE(db::Connection::open(poisoned)->exec("CREATE TABLE scheduling_rules (x INTEGER);").has_value());

  EXPECT_EQ(f.text("restore_backup", path_arg(poisoned)), lib::GENERIC);
  EXPECT_EQ(staff_count(f), 1);
  EXPECT_EQ(f.text("storage_info"), R"("v14 / staff 1")");
}

TEST(ProfileCommands, CreateSwitchAndTheirRefusals) {
  AppFixture f;
  EXPECT_EQ(f.text("create_store_profile", R"({"name":"二号店"})"), "2");
  // 81 letters is one above the limit of 80.
  EXPECT_EQ(f.text("create_store_profile", R"({"name":")" + std::string(81, 'a') + "\"}"),
            "店舗名を1〜80文字で入力してください");
  EXPECT_EQ(f.text("switch_store_profile", R"({"id":9})"), "その店舗は見つかりませんでした");
  // The refused name left no entry and the unknown id did not move the selection: store 1 is still
  // active.
  EXPECT_EQ(f.text("list_store_profiles"), R"({"activeId":1,"stores":[{"id":1,"name":""},{"id":2,"name":"二号店"}]})");

  EXPECT_EQ(f.text("switch_store_profile", R"({"id":2})"), "null");
  // Switching to the store already open succeeds without doing the work again. The count below
  // confirms it: one copy in that store's backup folder after two calls.
  EXPECT_EQ(f.text("switch_store_profile", R"({"id":2})"), "null");
  std::size_t copies = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(f.base() / "stores" / "2" / "backup")) ++copies;
  EXPECT_EQ(copies, 1u);
  // The choice is also written to disk, where it can be read from the base folder alone.
  EXPECT_EQ(db::profiles::selected(f.base()), 2);

  // From another store, a new profile still takes its settings from the first store.
  EXPECT_EQ(f.text("create_store_profile", R"({"name":"三号店"})"), "3");
  EXPECT_EQ(f.text("switch_store_profile", R"({"id":1})"), "null");
}

// A row in company_state is what turns the mode on; its body may be an empty object. Both stores
// have such a table, so reading the current one would give the wrong answer here.
TEST(ProfileCommands, CompanyStatusReadsTheFirstStoreWhicheverIsCurrent) {
  AppFixture f;
  EXPECT_EQ(f.text("company_status"), R"({"enabled":false})");
  EXPECT_EQ(f.text("create_store_profile", R"({"name":"二号店"})"), "2");
  EXPECT_EQ(f.text("switch_store_profile", R"({"id":2})"), "null");
  {
    // Company mode lives in the first store's database only; the second store's own table
    // must not be what answers.
    auto first = db::profiles::open_existing(f.base(), 1);
    // A second connection to store 1 while store 2 is the current one. It ends with the block,
    // before the command reads the same file.
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(first->conn.run("INSERT INTO company_state (id, revision, body) VALUES (1, 1, '{}')").has_value());
  }
  EXPECT_EQ(f.text("company_status"), R"({"enabled":true})");
}

TEST(ProfileCommands, CompanyModeRefusesBothWithTheirOwnSentences) {
  AppFixture f;
  {
    auto lock = f.shared.db->lock();
    ASSERT_TRUE(lock.conn().run("INSERT INTO company_state (id, revision, body) VALUES (1, 1, '{}')").has_value());
  }
  EXPECT_EQ(f.text("create_store_profile", R"({"name":"二号店"})"), "店舗の追加は複数店舗の管理画面から行ってください");
  // Store 1 is already current, a switch that otherwise answers null. In company mode it is
  // refused all the same.
  EXPECT_EQ(f.text("switch_store_profile", R"({"id":1})"), "この操作は複数店舗の管理画面から行ってください");
}

TEST(ShellCommands, StartupTroubleStorageInfoAndTheManual) {
  AppFixture f;
  EXPECT_EQ(f.text("startup_trouble"), "null");
  EXPECT_EQ(f.text("storage_info"), R"("v14 / staff 0")");

  const fs::path resources = f.base() / "resources";
  fs::create_directories(resources / "manual");
  test_support::write_bytes(resources / "manual" / "index.html", "x");
  test_support::write_bytes(resources / "manual" / "upgrade-1.3.html", "y");
  // The command looks for the pages below this folder, and the fixture's services record each path
  // to open, so the test can check it without starting a browser.
  f.services.resources = resources;
  EXPECT_EQ(f.text("open_manual", R"({"mode":null})"), "null");
  EXPECT_EQ(f.text("open_manual", R"({"mode":"company"})"), "null");
  ASSERT_EQ(f.services.opened.size(), 2u);
  EXPECT_EQ(f.services.opened[0], resources / "manual" / "index.html");
  EXPECT_EQ(f.services.opened[1], resources / "manual" / "upgrade-1.3.html");
  // The mode must match exactly: a capital letter or an empty text is refused, while null means
  // the ordinary manual.
  for (const char* mode : {R"({"mode":"Company"})", R"({"mode":""})"}) {
    EXPECT_EQ(f.text("open_manual", mode), "使い方の画面を選び直してください");
  }
  // The page exists but opening it fails, which has its own sentence, distinct from a missing
  // page.
  f.services.refuse_open = true;
  EXPECT_EQ(f.text("open_manual"), "使い方の紙を開けませんでした");
  // Opening is still set to fail, yet the answer is now that the page is missing, so the file is
  // looked for before it is opened. Having no resource folder at all gives the same sentence.
  fs::remove_all(resources / "manual");
  EXPECT_EQ(f.text("open_manual"), "使い方の紙が見つかりませんでした");
  f.services.resources.reset();
  EXPECT_EQ(f.text("open_manual"), "使い方の紙が見つかりませんでした");
}

}  // namespace lib_backup_commands_test
