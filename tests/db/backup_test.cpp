/*
 * Checks a store's backup files on a real file system: naming them, copying a live database into
 * one, thinning out old automatic copies, and putting a copy in the database's place. The tests
 * build stores in a temporary folder, run one operation, then compare folder listings, raw bytes
 * and the rows read back. What stays behind matters as much as the result: temporary copies have
 * to be gone after success and failure alike, unrelated files remain, and a failed step leaves the
 * previous target or database as it was.
 */
#include "db/backup.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "db/schema.hpp"
#include "test_support/file_size_limit.hpp"
#include "test_support/store_fixture.hpp"
#include "test_support/temp_dir.hpp"

namespace db_backup_test {

namespace fs = std::filesystem;
using db::Connection;

// A store database like the program's own: write-ahead log, migrated, with named staff.
Connection store_at(const fs::path& path, const std::vector<std::string>& staff) {
  auto conn = Connection::open(path).value();
  EXPECT_TRUE(conn.exec("PRAGMA journal_mode=WAL;").has_value());
  EXPECT_TRUE(db::migrate(conn).has_value());
  for (const auto& name : staff) EXPECT_TRUE(conn.run("INSERT INTO staff (name) VALUES (?1)", name).has_value());
  return conn;
}

std::vector<std::string> staff_names(Connection& conn) {
  std::vector<std::string> names;
  // Ordering by id gives insertion order here, so the result can be compared directly with the
  // list handed to store_at.
  auto rows = conn.query("SELECT name FROM staff ORDER BY id").value();
  while (rows.step().value()) names.push_back(rows.get<std::string>(0));
  return names;
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  // With the error code given, a folder that cannot be opened yields an empty set and no
  // exception. An empty result therefore does not tell an empty folder from an absent one.
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
  return names;
}

// Every copy on its way below `root`, or its journal: "{name}.nemorika-{process}.partial…".
std::vector<fs::path> temp_files_below(const fs::path& root) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    // Both marks are needed, so a name such as notes.partial is not counted. Searching inside the
    // name, not at its end, also catches the "-journal" beside a partial copy.
    if (name.find(".nemorika-") != std::string::npos && name.find(".partial") != std::string::npos) {
      found.push_back(entry.path());
    }
  }
  return found;
}

// The copy is a store database of its own: same version, same rows, sound.
void expect_copy_of(const fs::path& copy, const std::vector<std::string>& staff) {
  // Opened read-only, so that looking at the copy cannot alter it.
  auto conn = Connection::open(copy, db::Access::read_only);
  // A failed ASSERT leaves this helper only; the calling test goes on.
  ASSERT_TRUE(conn.has_value()) << conn.error();
  EXPECT_EQ(conn->one<std::int64_t>("SELECT MAX(version) FROM schema_version").value(), db::current_version);
  EXPECT_EQ(conn->one<std::string>("PRAGMA integrity_check").value(), "ok");
  EXPECT_EQ(staff_names(*conn), staff);
}

// ---- names ----

TEST(BackupStamp, IsTheDatabasesLocalMinute) {
  auto conn = Connection::open_memory().value();
  // "2025-06-01_0930": digits everywhere but at the separators.
  const auto has_stamp_form = [](const std::string& text) {
    // Ten characters of date, one underscore and four digits of time make 15.
    if (text.size() != 15) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // '0' stands for "a digit belongs here"; at indexes 4, 7 and 10 the separator itself is
      // expected.
      const char expected = i == 4 || i == 7 ? '-' : i == 10 ? '_' : '0';
      // The cast is needed because isdigit is undefined for negative values, which a plain char
      // can have.
      if (expected == '0' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != expected) return false;
    }
    return true;
  };
  // Only the form can be checked, as the value depends on the clock.
  EXPECT_TRUE(has_stamp_form(db::backup::stamp(conn))) << db::backup::stamp(conn);
  EXPECT_TRUE(has_stamp_form(db::backup::file_stamp())) << db::backup::file_stamp();


  EXPECT_EQ(db::backup::auto_path("/data/stores/2", "2025-06-01_0000"),
            fs::path("/data/stores/2/backup/auto-2025-06-01_0000.nmrbk"));
}

// The day's copy carries the time it was taken, so that its label does not say midnight; a copy
// of the same day under any time, the midnight names of earlier versions included, is the day's.
TEST(BackupStamp, TheDailyCopyIsNamedAfterItsTimeAndTakenOnceADay) {
  test_support::TempDir dir;
  const fs::path folder = dir.path();
  struct Case {
    const char* stamp;
    const char* lying;  // a file already in the folder, or none
    const char* path;   // where the copy goes, or none
  };
  // A name counts as the day's copy only when the date is followed by exactly four digits and the
  // extension. Anything inserted before the extension, added after it, or an "x" among the digits
  // makes it some other file. A stamp without a time gets "_0000", so the name still fits that
  // pattern and the second "unknown" case finds it again.
  const Case cases[] = {
      {"2025-06-01_2110", nullptr, "auto-2025-06-01_2110.nmrbk"},
      {"2025-06-01_2110", "auto-2025-06-01_0000.nmrbk", nullptr},  // an earlier version's copy
      {"2025-06-01_2110", "auto-2025-06-01_0815.nmrbk", nullptr},
      {"2025-06-01_2110", "auto-2025-05-31_2359.nmrbk", "auto-2025-06-01_2110.nmrbk"},
      // Other copies of the day are not the daily one.
      {"2025-06-01_2110", "auto-2025-06-01_0815-before-restore.nmrbk", "auto-2025-06-01_2110.nmrbk"},
      {"2025-06-01_2110", "auto-2025-06-01_0815.nmrbk.tmp", "auto-2025-06-01_2110.nmrbk"},
      {"2025-06-01_2110", "auto-2025-06-01_08x5.nmrbk", "auto-2025-06-01_2110.nmrbk"},
      {"unknown", nullptr, "auto-unknown_0000.nmrbk"},  // the clock failed: still a usable name
      {"unknown", "auto-unknown_0000.nmrbk", nullptr},
  };
  for (const auto& c : cases) {
    fs::remove_all(folder / "backup");
    fs::create_directories(folder / "backup");
    // The content is no database, so a match can rest only on the name.
    if (c.lying) test_support::write_bytes(folder / "backup" / c.lying, "copy");
    const auto path = db::backup::daily_path(folder, c.stamp);
    if (c.path) {
      // Comparing the optional with a path also fails when the optional is empty, so no separate
      // check is needed.
      EXPECT_EQ(path, folder / "backup" / c.path) << c.stamp << " " << (c.lying ? c.lying : "");
    } else {
      EXPECT_FALSE(path.has_value()) << c.stamp << " " << c.lying;
    }
  }
  // Without a backup folder there is no copy of the day, so a path is still returned; the folder
  // can wait, because make creates it.
  fs::remove_all(folder / "backup");
  EXPECT_EQ(db::backup::daily_path(folder, "2025-06-01_0930"), folder / "backup" / "auto-2025-06-01_0930.nmrbk");
}

TEST(BackupRecords, WriteTheirKeysInOrder) {
  const db::backup::BackupFile file{"/d/backup/auto-2025-06-01_0000.nmrbk", "2025-06-01_0000", 8192, true};
  EXPECT_EQ(util::json::write_text(file),
            R"({"path":"/d/backup/auto-2025-06-01_0000.nmrbk","madeAt":"2025-06-01_0000","bytes":8192,"auto":true})");
  // A refused file keeps all four keys and writes null for what is not known.
  const db::backup::BackupCheck not_ours{"not_ours", std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(util::json::write_text(not_ours), R"({"kind":"not_ours","version":null,"staff":null,"shifts":null})");
  const db::backup::BackupCheck ok{"ok", 13, 3, 40};
  EXPECT_EQ(util::json::write_text(ok), R"({"kind":"ok","version":13,"staff":3,"shifts":40})");
}

// ---- make ----

TEST(BackupMake, CopiesToAnyNameIntoAFolderItMakes) {
  test_support::TempDir dir;
  // A quote and a piece of SQL among the names would come back changed, or break the copy, if row
  // values were ever pasted into statements.
  const std::vector<std::string> staff = {"山田　花子", "O'Brien", "x'); DROP TABLE staff; --"};
  auto conn = store_at(dir.path() / "shift.db", staff);

  struct Case {
    const char* what;
    std::string name;
  };
  const Case cases[] = {
      {"plain", "plain.nmrbk"},
      {"single quote", "it's a 'copy'.nmrbk"},
      {"spaces", "  with  spaces .nmrbk"},
      {"Japanese", "ネモリカ-2025-06-01_0930.nmrbk"},
      {"looks like a URI", "file:copy.nmrbk"},
      {"URI query and fragment", "file:copy?mode=memory#x.nmrbk"},
      {"bytes that are not UTF-8", "bad\xff\xfe.nmrbk"},
      {"another extension", "copy.db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a nested folder of its own that does not exist yet. This makes the copy
    // create the parents, and the listing below can hold nothing from another case.
    const fs::path folder = dir.path() / "out" / c.what / "deeper";
    const fs::path target = folder / c.name;
    auto made = db::backup::make(conn, target);
    ASSERT_TRUE(made.has_value()) << made.error();
    // Exactly the file asked for, under its exact bytes, and nothing else beside it.
    EXPECT_EQ(names_in(folder), std::set<std::string>{c.name});
    expect_copy_of(target, staff);
  }
  EXPECT_TRUE(temp_files_below(dir.path()).empty());
}

TEST(BackupMake, TakesARelativeNameBesideTheWorkingFolderNeverAsAURI) {
  test_support::TempDir dir;
  auto conn = store_at(dir.path() / "shift.db", {"佐藤"});
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir.path());
  // SQLite can take a name beginning with "file:" as a URI, and mode=memory would then leave no
  // file at all. An absolute path begins with a slash and would hide this, hence the relative
  // name.
  auto made = db::backup::make(conn, "file:relative.nmrbk?mode=memory");
  // The working folder belongs to the whole process. It is restored before the ASSERT, whose early
  // return would otherwise leave later tests inside a folder that is about to be deleted.
  fs::current_path(old_cwd);
  ASSERT_TRUE(made.has_value()) << made.error();
  expect_copy_of(dir.path() / "file:relative.nmrbk?mode=memory", {"佐藤"});
}

TEST(BackupMake, ReplacesAnExistingTargetAndALeftoverTemporaryFile) {
  test_support::TempDir dir;
  auto conn = store_at(dir.path() / "shift.db", {"一人目"});
  const fs::path target = dir.path() / "backups" / "manual.nmrbk";
  fs::create_directories(target.parent_path());
  test_support::write_bytes(target, "an older file the user chose to overwrite");
  // Left by a program killed in the middle of earlier copies (no process has that number), and
  // a copy that a living instance is writing right now, which stays.
  const std::string dead = "99999999";
  // The parent process exists while the test runs, so this is the number of a living process other
  // than the test itself.
  const std::string living = std::to_string(getppid());
  const std::set<std::string> left_alone = {"other.nmrbk.nemorika-" + living + ".partial",
                                            "other.nmrbk.nemorika-" + living + ".partial-journal",
                                            "notes.partial", "manual.nmrbk.tmp"};
  // The sweep goes by the process number and not by the target's name: the leftover of older.nmrbk
  // has to go too, though manual.nmrbk is being written. Names that carry no process number stay.
  for (const std::string& name : {"manual.nmrbk.nemorika-" + dead + ".partial",
                                 "manual.nmrbk.nemorika-" + dead + ".partial-journal",
                                 "older.nmrbk.nemorika-" + dead + ".partial"}) {
    test_support::write_bytes(target.parent_path() / name, "half a copy");
  }
  for (const auto& name : left_alone) test_support::write_bytes(target.parent_path() / name, "not ours to take");

  ASSERT_TRUE(db::backup::make(conn, target).has_value());
  expect_copy_of(target, {"一人目"});

  // The new row is committed but may still sit in the write-ahead log, and the second copy has to
  // contain it all the same. This time the target being replaced is a real backup.
  ASSERT_TRUE(conn.run("INSERT INTO staff (name) VALUES ('二人目')").has_value());
  ASSERT_TRUE(db::backup::make(conn, target).has_value());
  expect_copy_of(target, {"一人目", "二人目"});
  std::set<std::string> expected = left_alone;
  expected.insert("manual.nmrbk");
  EXPECT_EQ(names_in(target.parent_path()), expected);
}

TEST(BackupMake, AFailedCopyLeavesTheTargetAsItWasAndNoTemporaryFile) {
  test_support::TempDir dir;
  // Big enough that its copy cannot fit under the file size limit below.
  std::vector<std::string> staff;
  // 400 names of more than 300 bytes each come to over 120,000 bytes, well above the 65,536
  // allowed below.
  for (int i = 0; i < 400; ++i) staff.push_back("スタッフ" + std::to_string(i) + std::string(300, 'x'));
  auto conn = store_at(dir.path() / "shift.db", staff);
  const std::string previous = "the previous backup";
  test_support::write_bytes(dir.path() / "plain-file", "not a folder");
  test_support::write_bytes(dir.path() / "existing.nmrbk", previous);
  fs::create_directories(dir.path() / "taken.nmrbk" / "inside");

  {
    SCOPED_TRACE("folder below a regular file");
    // plain-file is a regular file, so the folder "sub" cannot be created under it.
    auto made = db::backup::make(conn, dir.path() / "plain-file" / "sub" / "x.nmrbk");
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(test_support::read_bytes(dir.path() / "plain-file"), "not a folder");
  }
  {
    SCOPED_TRACE("disk full while copying over an existing backup");
    Result<void> made;
    {
      // The limit ends with this block, so the checks that follow run without it.
      test_support::FileSizeLimit limit(64 * 1024);
      made = db::backup::make(conn, dir.path() / "existing.nmrbk");
    }
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(test_support::read_bytes(dir.path() / "existing.nmrbk"), previous);
  }
  {
    SCOPED_TRACE("the final rename fails: the target is a folder");
    // By this point the copy is complete under its temporary name, so this case shows that even a
    // failure at the last step removes it. The search for leftovers after the blocks covers all
    // three cases.
    auto made = db::backup::make(conn, dir.path() / "taken.nmrbk");
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error(), "Is a directory (os error 21)");
    EXPECT_TRUE(fs::is_directory(dir.path() / "taken.nmrbk" / "inside"));
  }
  EXPECT_TRUE(temp_files_below(dir.path()).empty());
  // The live database went on unharmed.
  EXPECT_EQ(conn.one<std::int64_t>("SELECT COUNT(*) FROM staff").value(), 400);
}

// ---- trim_auto ----

TEST(BackupTrim, KeepsTheNewestOfEachGroupAndLeavesOtherEntriesAlone) {
  test_support::TempDir dir;
  const fs::path folder = dir.path() / "backup";
  fs::create_directories(folder);

  std::set<std::string> kept;
  std::set<std::string> dropped;
  const auto day = [](int d) { return std::string(d < 10 ? "2025-06-0" : "2025-06-") + std::to_string(d); };
  // Written newest first, so that the listing's order is not the age order.
  for (int d = 12; d >= 1; --d) (d <= 2 ? dropped : kept).insert("auto-" + day(d) + "_0000.nmrbk");
  // The argument 10 governs the plain daily copies, of which days 3 to 12 remain. The other two
  // groups have limits of their own and do not use up places in the first: five of six copies made
  // before an update survive, and three of four made before a restore.
  for (int d = 6; d >= 1; --d) (d <= 1 ? dropped : kept).insert("auto-" + day(d) + "_0930-before-update-v13.nmrbk");
  for (int d = 4; d >= 1; --d) (d <= 1 ? dropped : kept).insert("auto-" + day(d) + "_1015-before-restore.nmrbk");
  // Each of these misses the pattern in one way: another ending, no "auto-" in front, or bytes
  // that are not valid UTF-8.
  const std::set<std::string> others = {"auto-x.nmrbk.tmp", "auto-x.nmrbk.nemorika-1.partial", "manual.nmrbk",
                                        "auto-\xff.nmrbk"};
  for (const auto& name : kept) test_support::write_bytes(folder / name, "k");
  for (const auto& name : dropped) test_support::write_bytes(folder / name, "d");
  for (const auto& name : others) test_support::write_bytes(folder / name, "o");
  // A folder with a fitting name must not be deleted, nor may it take one of the ten places: all
  // ten daily copies are still expected beside it.
  fs::create_directories(folder / "auto-folder.nmrbk" / "inside");

  db::backup::trim_auto(dir.path(), 10);

  std::set<std::string> expected = kept;
  expected.insert(others.begin(), others.end());
  expected.insert("auto-folder.nmrbk");
  EXPECT_EQ(names_in(folder), expected);
  EXPECT_TRUE(fs::exists(folder / "auto-folder.nmrbk" / "inside"));

  // A second trim finds nothing more to do.
  db::backup::trim_auto(dir.path(), 10);
  EXPECT_EQ(names_in(folder), expected);
}

TEST(BackupTrim, AStoreFolderWithoutBackupsStaysAsItIs) {
  test_support::TempDir dir;
  // Having nothing to trim is no error, and neither the backup folder nor the store folder may be
  // created along the way.
  db::backup::trim_auto(dir.path(), 10);
  db::backup::trim_auto(dir.path() / "no such store", 10);
  EXPECT_TRUE(names_in(dir.path()).empty());
}

// ---- replace_file ----

struct StoreFolder {
  fs::path db;
  fs::path backup;
};

// A store whose program died while its database was open: shift.db with a -wal full of
// committed frames and a -shm beside it, as the crash left them.
StoreFolder crashed_store(const fs::path& root) {
  const fs::path live = root / "live";
  const fs::path store = root / "store";
  fs::create_directories(live);
  fs::create_directories(store);
  {
    auto conn = store_at(live / "shift.db", {"古い人"});
    // Without automatic checkpoints the names inserted next stay in the log, so the database file
    // alone lacks them.
    EXPECT_TRUE(conn.exec("PRAGMA wal_autocheckpoint=0;").has_value());
    for (int i = 0; i < 20; ++i) {
      EXPECT_TRUE(conn.run("INSERT INTO staff (name) VALUES (?1)", "古いログの人" + std::to_string(i)).has_value());
    }
    // The files are copied while the connection is open. Closing it first would move the log into
    // the database and delete both side files, and nothing of a crash would be left.
    for (const char* name : {"shift.db", "shift.db-wal", "shift.db-shm"}) fs::copy_file(live / name, store / name);
  }
  // The backup comes from a different store with different names, so the rows read later tell
  // which database is in place.
  auto source = store_at(root / "source.db", {"控えの人", "もう一人"});
  EXPECT_TRUE(db::backup::make(source, root / "chosen.nmrbk").has_value());
  return {store / "shift.db", root / "chosen.nmrbk"};
}

TEST(BackupReplace, PutsTheBackupInPlaceAndDropsTheOldJournals) {
  test_support::TempDir dir;
  const auto store = crashed_store(dir.path());
  // Makes sure that there is a log with content to drop; with an empty one the test would prove
  // little.
  ASSERT_GT(fs::file_size(store.db.string() + "-wal"), 0u);
  // Kept on a medium or in a folder that made it read-only.
  fs::permissions(store.backup, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  auto replaced = db::backup::replace_file(store.db, store.backup);
  ASSERT_TRUE(replaced.has_value()) << replaced.error();
  EXPECT_EQ(names_in(store.db.parent_path()), std::set<std::string>{"shift.db"});
  // The bytes have to be compared before the database is opened below, because switching it to
  // write-ahead logging rewrites its header.
  EXPECT_EQ(test_support::read_bytes(store.db), test_support::read_bytes(store.backup));
  // The backup's read-only mode must not carry over, or the program could not write to its
  // restored database.
  EXPECT_NE(fs::status(store.db).permissions() & fs::perms::owner_write, fs::perms::none);
  // Opened as the program opens it: nothing of the old log found its way into the new file.
  auto conn = Connection::open(store.db).value();
  EXPECT_TRUE(conn.exec("PRAGMA journal_mode=WAL;").has_value());
  EXPECT_EQ(conn.one<std::string>("PRAGMA integrity_check").value(), "ok");
  EXPECT_EQ(staff_names(conn), (std::vector<std::string>{"控えの人", "もう一人"}));
}

TEST(BackupReplace, MakesTheDatabaseOfAStoreThatHasNone) {
  test_support::TempDir dir;
  const auto store = crashed_store(dir.path());
  // The folder exists but holds neither a database nor journals, so there is nothing to move
  // aside, and that must not count as a failure.
  const fs::path fresh = dir.path() / "new store" / "shift.db";
  fs::create_directories(fresh.parent_path());
  ASSERT_TRUE(db::backup::replace_file(fresh, store.backup).has_value());
  EXPECT_EQ(names_in(fresh.parent_path()), std::set<std::string>{"shift.db"});
  EXPECT_EQ(test_support::read_bytes(fresh), test_support::read_bytes(store.backup));
}

TEST(BackupReplace, AFailureLeavesTheOldDatabaseAndItsJournalsUnderTheirNames) {
  test_support::TempDir dir;
  const auto store = crashed_store(dir.path());
  const fs::path folder = store.db.parent_path();
  const std::vector<std::string> files = {"shift.db", "shift.db-wal", "shift.db-shm"};
  std::vector<std::string> before;
  // All three files are recorded because they belong together: the committed names are in the log,
  // and the old database without its -wal would have lost them.
  for (const auto& name : files) before.push_back(test_support::read_bytes(folder / name));
  test_support::write_bytes(dir.path() / "plain-file", "not a folder");
  fs::create_directories(dir.path() / "a folder.nmrbk");

  struct Case {
    const char* what;
    fs::path backup;
    std::string error;  // empty: any file-system error text
  };
  const Case cases[] = {
      {"missing backup", dir.path() / "gone.nmrbk", "No such file or directory (os error 2)"},
      {"backup below a regular file", dir.path() / "plain-file" / "x.nmrbk", "Not a directory (os error 20)"},
      {"backup is a folder", dir.path() / "a folder.nmrbk", ""},
  };
  // The cases share one store, so each starts from what the failure before it left behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto replaced = db::backup::replace_file(store.db, c.backup);
    ASSERT_FALSE(replaced.has_value());
    if (c.error.empty()) {
      EXPECT_NE(replaced.error().find("(os error "), std::string::npos) << replaced.error();
    } else {
      EXPECT_EQ(replaced.error(), c.error);
    }
    EXPECT_EQ(names_in(folder), std::set<std::string>(files.begin(), files.end()));
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(test_support::read_bytes(folder / files[i]), before[i]) << files[i];
  }

  {
    SCOPED_TRACE("a journal cannot be moved aside");
    // The -wal is already aside when moving the -shm fails; it has to come back.
    fs::create_directories(folder / "shift.db.replacing-shm" / "inside");
    auto replaced = db::backup::replace_file(store.db, store.backup);
    ASSERT_FALSE(replaced.has_value());
    EXPECT_NE(replaced.error().find("(os error "), std::string::npos) << replaced.error();
    // Besides the three original names only the blocking folder is listed, so the -wal is back
    // under its own name and no other file was left aside.
    EXPECT_EQ(names_in(folder), (std::set<std::string>{"shift.db", "shift.db-wal", "shift.db-shm",
                                                       "shift.db.replacing-shm"}));
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(test_support::read_bytes(folder / files[i]), before[i]) << files[i];
  }
}

}  // namespace db_backup_test
