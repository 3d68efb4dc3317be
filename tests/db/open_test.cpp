#include "db/open.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "db/backup.hpp"
#include "db/profiles.hpp"
#include "db/schema.hpp"
#include "test_support/rename_seam.hpp"
#include "test_support/store_fixture.hpp"
#include "test_support/temp_dir.hpp"

namespace db_open_test {

namespace fs = std::filesystem;
using db::OpenOutcome;
using test_support::read_bytes;
using test_support::snapshot;
using test_support::write_bytes;

std::vector<fs::path> files_starting(const fs::path& folder, std::string_view prefix) {
  std::vector<fs::path> out;
  if (!fs::exists(folder)) return out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(prefix)) out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::int64_t roles_in(db::Connection& conn) { return conn.one<std::int64_t>("SELECT COUNT(*) FROM role").value_or(-1); }

TEST(OpenOrRecover, AFolderWithoutDatabaseGetsAFreshStore) {
  test_support::TempDir dir;
  auto opened = db::open_or_recover(dir.path());
  EXPECT_EQ(opened.outcome, OpenOutcome::Ok);
  EXPECT_EQ(test_support::version_of(opened.conn), db::current_version);
  EXPECT_EQ(roles_in(opened.conn), 4);
  EXPECT_EQ(opened.conn.one<std::string>("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(opened.conn.one<std::int64_t>("PRAGMA foreign_keys"), 1);
  EXPECT_FALSE(fs::exists(dir.path() / "backup"));
}

TEST(OpenOrRecover, OlderVersionsAreCopiedBeforeTheyAreMigrated) {
  struct Case {
    std::int64_t version;
    bool copied;  // versions 1..13 only: a version-0 file holds nothing worth a copy
  };
  for (const Case c : {Case{0, false}, Case{1, true}, Case{9, true}, Case{13, true}, Case{14, false}}) {
    SCOPED_TRACE(c.version);
    test_support::TempDir dir;
    test_support::make_store_file_at_version(dir.path() / "shift.db", c.version);
    auto opened = db::open_or_recover(dir.path());
    EXPECT_EQ(opened.outcome, OpenOutcome::Ok);
    EXPECT_EQ(test_support::version_of(opened.conn), db::current_version);
    const auto copies = files_starting(dir.path() / "backup", "auto-");
    ASSERT_EQ(copies.size(), c.copied ? 1u : 0u);
    if (c.copied) {
      const std::string name = copies[0].filename().string();
      EXPECT_TRUE(name.ends_with("-before-update-v" + std::to_string(c.version) + ".nmrbk")) << name;
      // The copy holds the schema as it was, before any step ran.
      auto copy = db::Connection::open(copies[0], db::Access::read_only);
      ASSERT_TRUE(copy.has_value());
      EXPECT_EQ(test_support::version_of(*copy), c.version);
    }
  }
}

TEST(OpenOrRecover, AZeroByteFileIsAnEmptyDatabase) {
  test_support::TempDir dir;
  write_bytes(dir.path() / "shift.db", "");
  EXPECT_EQ(db::peek_version(dir.path() / "shift.db"), std::nullopt);
  auto opened = db::open_or_recover(dir.path());
  EXPECT_EQ(opened.outcome, OpenOutcome::Ok);
  EXPECT_EQ(test_support::version_of(opened.conn), db::current_version);
}

TEST(OpenOrRecover, ADamagedFileIsSetAsideWithItsJournalAndAFreshStoreBegun) {
  test_support::TempDir dir;
  const std::string garbage = "this is not a database, just some bytes\x01\x02\x03";
  write_bytes(dir.path() / "shift.db", garbage);
  // The journal of a damaged file may hold committed changes: it must survive, but never
  // beside the fresh database, which would replay it.
  write_bytes(dir.path() / "shift.db-wal", "wal bytes");
  write_bytes(dir.path() / "shift.db-shm", "shm bytes");

  auto opened = db::open_or_recover(dir.path());
  EXPECT_EQ(opened.outcome, OpenOutcome::Broken);
  EXPECT_EQ(test_support::version_of(opened.conn), db::current_version);
  EXPECT_FALSE(fs::exists(dir.path() / "backup"));

  const auto aside = files_starting(dir.path(), "shift-よめませんでした-");
  std::vector<fs::path> mains;
  for (const auto& p : aside) {
    if (p.extension() == ".db") mains.push_back(p);
  }
  ASSERT_EQ(mains.size(), 1u);
  EXPECT_EQ(read_bytes(mains[0]), garbage);
  EXPECT_TRUE(read_bytes(fs::path(mains[0].string() + "-wal")) == "wal bytes");
  // The -shm is only an index that SQLite rebuilds; it goes along but its bytes do not matter.
  EXPECT_TRUE(fs::exists(fs::path(mains[0].string() + "-shm")));
  EXPECT_FALSE(fs::exists(dir.path() / "shift.db-wal.kept"));
}

TEST(OpenOrRecover, AJournalOfAnotherStoreIsSetAsideWithTheStoreNotReplayedIntoIt) {
  test_support::TempDir dir;
  const fs::path mine = dir.path() / "mine";
  const fs::path other = dir.path() / "other";
  fs::create_directories(mine);
  fs::create_directories(other);
  {
    auto conn = db::open(mine / "shift.db").value();
    for (int i = 0; i < 300; ++i) {
      ASSERT_TRUE(conn.run("INSERT INTO staff (name) VALUES (?1)", "自店" + std::to_string(i)).has_value());
    }
  }
  const std::string store_bytes = read_bytes(mine / "shift.db");
  std::string journal;
  {
    // The other store has a history of its own; its latest changes are still in its journal.
    {
      auto conn = db::open(other / "shift.db").value();
      ASSERT_TRUE(conn.exec("CREATE TABLE filler (x TEXT);").has_value());
      for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(conn.run("INSERT INTO filler (x) VALUES (?1)", std::string(700, 'f')).has_value());
        ASSERT_TRUE(conn.run("INSERT INTO staff (name) VALUES (?1)", "他店" + std::string(300, 'x')).has_value());
      }
    }
    auto conn = db::open(other / "shift.db").value();
    ASSERT_TRUE(conn.exec("PRAGMA wal_autocheckpoint = 0;").has_value());
    ASSERT_TRUE(conn.exec("UPDATE staff SET name = name || '改' WHERE id % 3 = 0;"
                          "DELETE FROM staff WHERE id % 7 = 0; DELETE FROM filler WHERE rowid % 5 = 0;")
                    .has_value());
    journal = read_bytes(other / "shift.db-wal");
    ASSERT_FALSE(journal.empty());
    write_bytes(mine / "shift.db-wal", journal);
  }

  auto opened = db::open_or_recover(mine);
  EXPECT_EQ(opened.outcome, OpenOutcome::Broken);
  EXPECT_EQ(opened.conn.one<std::string>("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(opened.conn.one<std::int64_t>("SELECT COUNT(*) FROM staff"), 0);
  // The store and the journal are kept side by side exactly as they were.
  const auto aside = files_starting(mine, "shift-よめませんでした-");
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(aside[0].extension(), ".db");
  EXPECT_TRUE(read_bytes(aside[0]) == store_bytes);
  EXPECT_TRUE(read_bytes(aside[0].string() + "-wal") == journal);
  EXPECT_FALSE(fs::exists(mine / "shift.db-wal.kept"));
}

TEST(OpenOrRecover, AJournalThatCannotBeMovedIsNeverDeleted) {
  // Whether SQLite could read the file or not: the journal stays where it was, the copy kept of
  // it too, and no fresh store is begun beside it.
  struct Case {
    const char* name;
    std::string store;
    OpenOutcome outcome;  // a fresh store only where no journal is left to replay into it
  };
  const Case cases[] = {{"unreadable", "this is not a database", OpenOutcome::ReadOnly},
                        {"not ours", "", OpenOutcome::Broken}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    if (c.store.empty()) {
      // Someone else's database in WAL mode, its last change still in the journal; its table
      // "store" makes the first step of our schema fail.
      auto conn = db::Connection::open(dir.path() / "shift.db").value();
      ASSERT_TRUE(conn.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                            "CREATE TABLE store (x); INSERT INTO store VALUES ('in the journal');")
                      .has_value());
      write_bytes(dir.path() / "kept-db", read_bytes(dir.path() / "shift.db"));
      write_bytes(dir.path() / "kept-wal", read_bytes(dir.path() / "shift.db-wal"));
    } else {
      write_bytes(dir.path() / "kept-db", c.store);
      write_bytes(dir.path() / "kept-wal", "committed changes");
    }
    write_bytes(dir.path() / "shift.db", read_bytes(dir.path() / "kept-db"));
    fs::remove(dir.path() / "shift.db-shm");
    const std::string journal = read_bytes(dir.path() / "kept-wal");
    write_bytes(dir.path() / "shift.db-wal", journal);
    fs::remove(dir.path() / "kept-wal");

    testing::internal::CaptureStderr();
    auto opened = [&] {
      test_support::RefuseRename refuse("shift.db-wal");
      return db::open_or_recover(dir.path());
    }();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(opened.outcome, c.outcome);
    EXPECT_NE(err.find("journal left in place: "), std::string::npos) << err;
    std::size_t copies = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      if (entry.is_regular_file() && read_bytes(entry.path()) == journal) ++copies;
    }
    EXPECT_GE(copies, 1u) << "the journal is gone";
  }
}

TEST(OpenOrRecover, AJournalLeftWithoutItsStoreIsNeverSwallowedByTheNextStart) {
  test_support::TempDir dir;
  write_bytes(dir.path() / "shift.db", "this is not a database");
  const std::string journal = "committed changes of the store that could not be read";
  write_bytes(dir.path() / "shift.db-wal", journal);
  const auto journal_found = [&] {
    std::size_t copies = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      if (entry.is_regular_file() && read_bytes(entry.path()) == journal) ++copies;
    }
    return copies;
  };

  // The first start sets the file aside but cannot move its journal, the second cannot either:
  // both say so, and neither makes a store beside the journal.
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    test_support::RefuseRename refuse("shift.db-wal");
    testing::internal::CaptureStderr();
    auto opened = db::open_or_recover(dir.path());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened.outcome, OpenOutcome::ReadOnly);
    EXPECT_TRUE(opened.conn.filename().empty());
    EXPECT_NE(err.find("journal left in place: "), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir.path() / "shift.db"));
    EXPECT_EQ(read_bytes(dir.path() / "shift.db-wal"), journal);
  }

  // Once it can move, the journal goes aside under a name of its own before a fresh store is
  // made beside nothing.
  auto opened = db::open_or_recover(dir.path());
  EXPECT_EQ(opened.outcome, OpenOutcome::Broken);
  EXPECT_EQ(test_support::version_of(opened.conn), db::current_version);
  EXPECT_FALSE(fs::exists(dir.path() / "shift.db-wal") && read_bytes(dir.path() / "shift.db-wal") == journal);
  std::vector<fs::path> lone;
  for (const auto& p : files_starting(dir.path(), "shift-よめませんでした-")) {
    if (p.string().ends_with(".db-wal") && !fs::exists(p.string().substr(0, p.string().size() - 4))) lone.push_back(p);
  }
  ASSERT_EQ(lone.size(), 1u);
  EXPECT_EQ(read_bytes(lone[0]), journal);
  EXPECT_EQ(journal_found(), 1u);
}

// The name of a staff member of a store file, read without touching anything beside it.
std::string staff_name_in(const fs::path& file) {
  auto image = db::Connection::open_image(file, db::backup::largest_store_bytes);
  if (!image) return "<" + image.error() + ">";
  return image->one<std::string>("SELECT name FROM staff ORDER BY id LIMIT 1").value_or("<none>");
}

std::vector<fs::path> before_journal_copies(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& p : files_starting(folder / "backup", "auto-")) {
    if (p.filename().string().find("-before-journal") != std::string::npos) out.push_back(p);
  }
  return out;
}

// A store holding one staff member, closed, so that its file holds everything.
void make_store_with(const fs::path& folder, const std::string& name) {
  fs::create_directories(folder);
  auto conn = db::open(folder / "shift.db").value();
  ASSERT_TRUE(conn.run("INSERT INTO staff (name) VALUES (?1)", name).has_value());
}

// The journal that a change of `folder`'s store leaves while the store is still open.
std::string journal_of_change(const fs::path& folder, const std::string& sql) {
  auto conn = db::open(folder / "shift.db").value();
  EXPECT_TRUE(conn.exec("PRAGMA wal_autocheckpoint = 0;").has_value());
  EXPECT_TRUE(conn.exec(sql).has_value());
  return read_bytes(folder / "shift.db-wal");
}

TEST(OpenOrRecover, AJournalIsFoldedInOnlyAfterTheStoreAsItWasIsKept) {
  struct Case {
    const char* name;
    bool foreign;  // the journal of another copy of the same store, or the store's own left by a crash
  };
  for (const Case c : {Case{"own journal after a crash", false}, Case{"another copy's journal", true}}) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    const fs::path mine = dir.path() / "mine";
    const fs::path copy = dir.path() / "copy";
    make_store_with(mine, "自店の山田");
    std::string journal;
    if (c.foreign) {
      fs::create_directories(copy);
      fs::copy_file(mine / "shift.db", copy / "shift.db");
      journal = journal_of_change(copy, "UPDATE staff SET name = '写しの佐藤'; UPDATE role SET name = '写しの役割';");
    } else {
      // What a program killed while the store was open leaves: its file and its journal.
      auto conn = db::open(mine / "shift.db").value();
      ASSERT_TRUE(conn.exec("PRAGMA wal_autocheckpoint = 0; UPDATE staff SET name = '写しの佐藤';").has_value());
      fs::create_directories(copy);
      fs::copy_file(mine / "shift.db", copy / "shift.db");
      journal = read_bytes(mine / "shift.db-wal");
      conn = db::Connection::open_memory().value();
      fs::remove(mine / "shift.db");
      fs::rename(copy / "shift.db", mine / "shift.db");
    }
    write_bytes(mine / "shift.db-wal", journal);
    fs::remove(mine / "shift.db-shm");

    testing::internal::CaptureStderr();
    auto opened = db::open_or_recover(mine);
    (void)testing::internal::GetCapturedStderr();
    // The journal's changes are in, as SQLite has it: a crash loses nothing acknowledged.
    EXPECT_EQ(opened.outcome, OpenOutcome::Ok);
    EXPECT_TRUE(opened.kept_before_journal);
    EXPECT_EQ(opened.conn.one<std::string>("SELECT name FROM staff"), "写しの佐藤");
    // And the store as it was before them is an automatic backup that a restore takes.
    const auto copies = before_journal_copies(mine);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(db::backup::check(copies[0]).kind, db::backup::check_ok);
    EXPECT_EQ(staff_name_in(copies[0]), "自店の山田");
  }
}

TEST(OpenOrRecover, NoCopyIsTakenWhenNoJournalIsFoldedIn) {
  struct Case {
    const char* name;
    std::string journal;  // beside the store file; none when empty
  };
  // A real journal of one change to the store, and one of a change that spans several pages.
  std::string one_change;
  std::string many_pages;
  {
    test_support::TempDir dir;
    make_store_with(dir.path(), "自店の山田");
    one_change = journal_of_change(dir.path(), "UPDATE staff SET name = '写しの佐藤';");
  }
  {
    test_support::TempDir dir;
    make_store_with(dir.path(), "自店の山田");
    many_pages = journal_of_change(
        dir.path(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                    "INSERT INTO staff (name) SELECT printf('人%04d', i) FROM n;");
  }
  ASSERT_GE(one_change.size(), 32u + 4120u);
  ASSERT_GE(many_pages.size(), 32u + 3 * 4120u);
  std::string bad_checksum = one_change;
  bad_checksum[32 + 24 + 100] ^= 0x01;
  std::string other_salt = one_change;
  other_salt[32 + 8] ^= 0x01;
  const Case cases[] = {
      {"no journal", ""},
      {"a journal with only its header", std::string(32, '\0')},
      {"a header and one byte", one_change.substr(0, 33)},
      {"a header and a torn frame", one_change.substr(0, 32 + 4119)},
      {"zeros the size of two frames", std::string(8216, '\0')},
      {"a frame whose page does not match its checksum", bad_checksum},
      {"a frame with another journal's salt", other_salt},
      {"a whole frame of a change not yet committed", many_pages.substr(0, 32 + 4120)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    make_store_with(dir.path(), "自店の山田");
    if (!c.journal.empty()) write_bytes(dir.path() / "shift.db-wal", c.journal);
    auto opened = db::open_or_recover(dir.path());
    EXPECT_EQ(opened.outcome, OpenOutcome::Ok);
    EXPECT_FALSE(opened.kept_before_journal);
    EXPECT_TRUE(before_journal_copies(dir.path()).empty());
  }
}

TEST(OpenOrRecover, RestartsInARowKeepTheNewestBeforeJournalCopies) {
  // Ten journals folded in within about a minute: the five newest copies stay, each the store as
  // it was just before its journal, and the copy just made is never the one trimmed.
  test_support::TempDir dir;
  const fs::path mine = dir.path() / "mine";
  const fs::path copy = dir.path() / "copy";
  make_store_with(mine, "名0");
  fs::create_directories(copy);
  for (int i = 1; i <= 10; ++i) {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(copy / ("shift.db" + std::string(suffix)));
    fs::copy_file(mine / "shift.db", copy / "shift.db");
    const std::string journal = journal_of_change(copy, "UPDATE staff SET name = '名" + std::to_string(i) + "';");
    write_bytes(mine / "shift.db-wal", journal);
    fs::remove(mine / "shift.db-shm");
    testing::internal::CaptureStderr();
    {
      auto opened = db::open_or_recover(mine);
      ASSERT_TRUE(opened.kept_before_journal) << i;
    }
    (void)testing::internal::GetCapturedStderr();
    std::set<std::string> held;
    for (const auto& p : before_journal_copies(mine)) held.insert(staff_name_in(p));
    EXPECT_TRUE(held.count("名" + std::to_string(i - 1))) << "restart " << i << " lost its own copy";
  }
  std::set<std::string> held;
  for (const auto& p : before_journal_copies(mine)) held.insert(staff_name_in(p));
  EXPECT_EQ(held, (std::set<std::string>{"名5", "名6", "名7", "名8", "名9"}));
}

TEST(OpenOrRecover, TheLiveJournalOfAnotherProgramIsNotCopied) {
  test_support::TempDir dir;
  make_store_with(dir.path(), "自店の山田");
  int ready[2];
  int done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another program working on the store, its change still in the journal.
    {
      auto conn = db::open(dir.path() / "shift.db");
      if (conn) (void)conn->exec("PRAGMA wal_autocheckpoint = 0; UPDATE staff SET name = '開いている方';");
      char byte = conn ? 'y' : 'n';
      (void)!write(ready[1], &byte, 1);
      (void)!read(done[0], &byte, 1);
    }
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  ASSERT_GT(fs::file_size(dir.path() / "shift.db-wal"), 32u);
  {
    auto opened = db::open_or_recover(dir.path());
    EXPECT_EQ(opened.outcome, OpenOutcome::Ok);
    EXPECT_FALSE(opened.kept_before_journal);
    EXPECT_EQ(opened.conn.one<std::string>("SELECT name FROM staff"), "開いている方");
  }
  EXPECT_TRUE(before_journal_copies(dir.path()).empty());
  (void)!write(done[1], &byte, 1);
  int status = 0;
  waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

TEST(OpenOrRecover, AJournalBesideAnEmptyStoreFileIsSetAsideNotDeleted) {
  // Even a read-only look at an empty file makes SQLite delete the journal beside it.
  test_support::TempDir dir;
  write_bytes(dir.path() / "shift.db", "");
  write_bytes(dir.path() / "shift.db-wal", "committed changes");
  auto opened = db::open_or_recover(dir.path());
  EXPECT_EQ(opened.outcome, OpenOutcome::Broken);
  EXPECT_EQ(test_support::version_of(opened.conn), db::current_version);
  std::size_t kept = 0;
  for (const auto& p : files_starting(dir.path(), "shift-よめませんでした-")) kept += read_bytes(p) == "committed changes";
  EXPECT_EQ(kept, 1u);
}

TEST(OpenOrRecover, SetAsideFilesOfOneMinuteNeverOverwriteEachOther) {
  test_support::TempDir dir;
  const fs::path first = db::set_aside_path(dir.path(), "2026-12-16_0930");
  EXPECT_EQ(first.filename().string(), "shift-よめませんでした-2026-12-16_0930.db");
  write_bytes(first, "one");
  const fs::path second = db::set_aside_path(dir.path(), "2026-12-16_0930");
  EXPECT_EQ(second.filename().string(), "shift-よめませんでした-2026-12-16_0930-2.db");
  write_bytes(second, "two");
  EXPECT_EQ(db::set_aside_path(dir.path(), "2026-12-16_0930").filename().string(),
            "shift-よめませんでした-2026-12-16_0930-3.db");
  // A journal set aside on its own holds its name too: the next file's journal never lands on it.
  write_bytes(dir.path() / "shift-よめませんでした-2026-12-16_0930-3.db-wal", "lone journal");
  EXPECT_EQ(db::set_aside_path(dir.path(), "2026-12-16_0930").filename().string(),
            "shift-よめませんでした-2026-12-16_0930-4.db");

  // Two damaged files in a row: both kept.
  for (const char* bytes : {"first damaged file", "second damaged file"}) {
    write_bytes(dir.path() / "shift.db", bytes);
    auto opened = db::open_or_recover(dir.path());
    EXPECT_EQ(opened.outcome, OpenOutcome::Broken);
  }
  std::set<std::string> contents;
  for (const auto& p : files_starting(dir.path(), "shift-よめませんでした-")) contents.insert(read_bytes(p));
  EXPECT_TRUE(contents.count("first damaged file"));
  EXPECT_TRUE(contents.count("second damaged file"));
}

TEST(OpenOrRecover, AFailedMigrationKeepsTheCopyAndSetsTheFileAside) {
  test_support::TempDir dir;
  {
    test_support::make_store_file_at_version(dir.path() / "shift.db", 12);
    auto conn = db::Connection::open(dir.path() / "shift.db");
    // Step 13 creates this table: the step fails.
    ASSERT_TRUE(conn->exec("CREATE TABLE scheduling_rules (x INTEGER);").has_value());
  }
  auto opened = db::open_or_recover(dir.path());
  EXPECT_EQ(opened.outcome, OpenOutcome::Broken);
  EXPECT_EQ(files_starting(dir.path() / "backup", "auto-").size(), 1u);
  EXPECT_EQ(files_starting(dir.path(), "shift-よめませんでした-").size(), 1u);
  EXPECT_EQ(test_support::version_of(opened.conn), db::current_version);
}

TEST(OpenOrRecover, ANewerFileIsLeftExactlyAsItWas) {
  test_support::TempDir dir;
  {
    test_support::make_store_file_at_version(dir.path() / "shift.db", 14);
    auto conn = db::Connection::open(dir.path() / "shift.db");
    ASSERT_TRUE(conn->run("INSERT INTO schema_version (version) VALUES (15)").has_value());
  }
  fs::create_directories(dir.path() / "backup");
  write_bytes(dir.path() / "backup" / "auto-2026-01-01_0000.nmrbk", "old copy");
  const auto before = snapshot(dir.path());

  auto opened = db::open_or_recover(dir.path());
  EXPECT_EQ(opened.outcome, OpenOutcome::TooNew);
  EXPECT_EQ(snapshot(dir.path()), before);
  // A store-shaped memory database is shown, and no change to it is taken as if it were kept.
  EXPECT_TRUE(opened.conn.filename().empty());
  EXPECT_EQ(test_support::version_of(opened.conn), db::current_version);
  EXPECT_EQ(roles_in(opened.conn), 4);
  EXPECT_EQ(opened.conn.one<std::int64_t>("PRAGMA foreign_keys"), 1);
  EXPECT_EQ(opened.conn.run("INSERT INTO role (name) VALUES ('x')").error(), db::profiles::too_new);
}

TEST(OpenOrRecover, AFolderWhereNothingCanBeMadeWorksInMemory) {
  test_support::TempDir dir;
  write_bytes(dir.path() / "plain-file", "x");
  // A "folder" below a regular file: nothing can be created there, even by root.
  auto opened = db::open_or_recover(dir.path() / "plain-file" / "store");
  EXPECT_EQ(opened.outcome, OpenOutcome::ReadOnly);
  EXPECT_TRUE(opened.conn.filename().empty());
  EXPECT_EQ(roles_in(opened.conn), 4);
  EXPECT_EQ(opened.conn.one<std::int64_t>("PRAGMA foreign_keys"), 1);
  // Nothing it is given could be kept: every change is refused, with the folder's reason.
  EXPECT_EQ(opened.conn.run("INSERT INTO role (name) VALUES ('x')").error(), "Not a directory (os error 20)");
  EXPECT_EQ(opened.conn.exec("UPDATE role SET name = 'y'").error(), "Not a directory (os error 20)");
  EXPECT_EQ(roles_in(opened.conn), 4);
}

TEST(OpenOrRecover, ACopyThatCannotBeWrittenIsReportedAndTheOpeningGoesOn) {
  test_support::TempDir dir;
  test_support::make_store_file_at_version(dir.path() / "shift.db", 9);
  write_bytes(dir.path() / "backup", "a file where the backup folder should be");
  testing::internal::CaptureStderr();
  auto opened = db::open_or_recover(dir.path());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(opened.outcome, OpenOutcome::Ok);
  EXPECT_EQ(test_support::version_of(opened.conn), db::current_version);
  EXPECT_TRUE(err.starts_with("before-update backup skipped: ")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST(PeekVersion, ReadsWithoutChangingAnything) {
  test_support::TempDir dir;
  EXPECT_EQ(db::peek_version(dir.path() / "missing.db"), std::nullopt);
  EXPECT_FALSE(fs::exists(dir.path() / "missing.db"));
  write_bytes(dir.path() / "text.db", "hello");
  EXPECT_EQ(db::peek_version(dir.path() / "text.db"), std::nullopt);
  test_support::make_store_file_at_version(dir.path() / "seven.db", 7);
  const std::string bytes = read_bytes(dir.path() / "seven.db");
  EXPECT_EQ(db::peek_version(dir.path() / "seven.db"), 7);
  EXPECT_EQ(read_bytes(dir.path() / "seven.db"), bytes);
}

}  // namespace db_open_test
