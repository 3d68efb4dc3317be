/*
 * Checks how a file offered for a restore is judged and how a stored company document is loaded.
 * The helpers build real store databases at a chosen schema version, with a company document
 * inside where a test wants one. Each case puts one file, or something that is no store, in a
 * folder and compares the complete verdict of kind, version and counts. A listing taken before and
 * after shows whether the check left traces beside the file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>

#include "company/backup_counts.hpp"
#include "company/model/storage.hpp"
#include "db/backup.hpp"
#include "db/schema.hpp"
#include "test_support/company_fixture.hpp"
#include "test_support/store_fixture.hpp"
#include "test_support/temp_dir.hpp"

namespace db::backup {

// GoogleTest finds this function through the argument's namespace, so it has to stand in
// db::backup. With it, a failed comparison prints the verdict as JSON.
void PrintTo(const BackupCheck& c, std::ostream* out) { *out << util::json::write_text(c); }

}  // namespace db::backup

namespace db_backup_check_test {

namespace fs = std::filesystem;
using db::Connection;
using db::backup::BackupCheck;

// A store database built by the schema's own steps 1..version, with staff and roster rows.
Connection store_at(const fs::path& path, std::int64_t version, int staff = 0, int shifts = 0) {
  auto conn = Connection::open(path).value();
  test_support::make_store_at_version(conn, version);
  for (int i = 0; i < staff; ++i) {
    EXPECT_TRUE(conn.run("INSERT INTO staff (name) VALUES (?1)", "スタッフ" + std::to_string(i)).has_value());
  }
  for (int i = 0; i < shifts; ++i) {
    // Each day gets one row per staff member before the next day begins. With 3 staff, i = 4 gives
    // day 4 / 3 + 1 = 2 and staff id 4 % 3 + 1 = 2; 40 shifts end on day 14.
    const int day = i / staff + 1;
    const std::string date = "2026-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
    EXPECT_TRUE(conn.run("INSERT INTO shift_assignment (staff_id, date, kind) VALUES (?1, ?2, 'rest')",
                         std::int64_t{i % staff + 1}, date)
                    .has_value());
  }
  return conn;
}

// The body is stored as plain text without being parsed, so a test can also put in one that does
// not read.
void store_company(Connection& conn, std::int64_t revision, const std::string& body) {
  EXPECT_TRUE(conn.run("INSERT INTO company_state (id, revision, body) VALUES (1, ?1, ?2)", revision, body).has_value());
}

// `plannable`: the document's store carries the tables of a fresh store, so that its month can
// be planned; otherwise it has none.
std::string company_body(int format, int people, int duties, bool plannable = true) {
  auto doc = test_support::small_company(people, duties, format);
  // The tests store 3 or 9 in the revision column, so a reader that took the body's number would
  // be noticed.
  doc.revision = 7;
  if (plannable) {
    auto store = test_support::memory_store();
    doc.stores[0] = company::storage::capture(store, 1).value();
  }
  return company::company_to_json(doc);
}

const BackupCheck not_ours{"not_ours", std::nullopt, std::nullopt, std::nullopt};

TEST(BackupCheck, JudgesTheOfferedFileWithoutTouchingItsFolder) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;  // writes the offered file at the given path
    BackupCheck expected;
  };
  const Case cases[] = {
      {"a text file", [](const fs::path& p) { test_support::write_bytes(p, "シフト表のメモ\n"); }, not_ours},
      {"no file at all", [](const fs::path&) {}, not_ours},
      {"an empty file", [](const fs::path& p) { test_support::write_bytes(p, ""); }, not_ours},
      {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }, not_ours},
      {"another program's database",
       [](const fs::path& p) { (void)Connection::open(p)->exec("CREATE TABLE notes (body TEXT);"); }, not_ours},
      {"an empty schema_version", [](const fs::path& p) { store_at(p, 0); }, not_ours},
      {"schema_version without a store table",
       [](const fs::path& p) {
         (void)Connection::open(p)->exec(
             "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (14);");
       },
       not_ours},
      {"a newer program's store",
       [](const fs::path& p) {
         // The tables are those of version 14 and only the added row says 15, so the number alone
         // decides. The verdict names the version but no counts, although there are rows to count.
         auto conn = store_at(p, 14, 2, 2);
         EXPECT_TRUE(conn.exec("INSERT INTO schema_version VALUES (15);").has_value());
       },
       {"too_new", 15, std::nullopt, std::nullopt}},
      {"an older store", [](const fs::path& p) { store_at(p, 13, 3, 40); }, {"ok", 13, 3, 40}},
      {"a current store", [](const fs::path& p) { store_at(p, 14, 2, 5); }, {"ok", 14, 2, 5}},
      {"a company document that does not read",
       [](const fs::path& p) {
         // The tables alone would pass with 2 staff and 5 shifts; a company document that cannot
         // be read makes the whole file count as foreign.
         auto conn = store_at(p, 14, 2, 5);
         store_company(conn, 3, "{\"format\":2,");
       },
       not_ours},
      {"a company document of a newer format",
       [](const fs::path& p) {
         auto conn = store_at(p, 14, 2, 5);
         store_company(conn, 3, company_body(3, 1, 1));
       },
       not_ours},
      {"a company document counts its people and duties",
       [](const fs::path& p) {
         // The tables hold 2 and 5, the document 3 and 4, so the expected counts can only come
         // from the document.
         auto conn = store_at(p, 14, 2, 5);
         store_company(conn, 3, company_body(2, 3, 4));
       },
       {"ok", 14, 3, 4}},
      {"a company document whose store cannot be planned",
       [](const fs::path& p) {
         auto conn = store_at(p, 14, 2, 5);
         store_company(conn, 3, company_body(2, 3, 4, false));
       },
       not_ours},
      {"a store left in write-ahead-log mode, its log beside it",
       [](const fs::path& p) {
         {
           // With automatic checkpoints off, the DELETE stays in the log and does not reach
           // live.db. Both files are copied while the connection is open, because closing the last
           // connection would fold the log into the database and remove it.
           auto conn = store_at(p.parent_path() / "live.db", 14, 4, 6);
           EXPECT_TRUE(conn.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;").has_value());
           EXPECT_TRUE(conn.exec("DELETE FROM shift_assignment;").has_value());
           fs::copy_file(p.parent_path() / "live.db", p);
           fs::copy_file(p.parent_path() / "live.db-wal", p.string() + "-wal");
         }
         fs::remove(p.parent_path() / "live.db");
       },
       // The file alone, which is what a restore copies: the deletion sits in the log.
       {"ok", 14, 4, 6}},
      {"a store in write-ahead-log mode on its own",
       [](const fs::path& p) {
         {
           // Closing at the end of the block removes the log, so the file is complete by itself
           // when it is renamed, yet its header still asks for write-ahead logging. Opening it the
           // ordinary way would create side files in the folder, which the comparison below would
           // reveal.
           auto conn = store_at(p.parent_path() / "live.db", 14, 1, 2);
           EXPECT_TRUE(conn.exec("PRAGMA journal_mode=WAL;").has_value());
         }
         fs::rename(p.parent_path() / "live.db", p);
       },
       {"ok", 14, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempDir dir;
    // The apostrophe, the spaceless colon and the Japanese characters would upset a check that put
    // the path unescaped into SQL text or a URI.
    const fs::path offered = dir.path() / "offered" / "it's file:控え.nmrbk";
    fs::create_directories(offered.parent_path());
    c.make(offered);
    // Taken after the case has written its files, so that only changes made by the check itself
    // can show up.
    const auto before = test_support::snapshot(offered.parent_path());
    EXPECT_EQ(db::backup::check(offered, company::backup_counts), c.expected);
    EXPECT_EQ(test_support::snapshot(offered.parent_path()), before);
  }
}

TEST(BackupCheck, AFileFarLargerThanAnyStoreIsNotOursAndNeverRead) {
  // A sound store, padded with empty space past the bound: read or not, it would pass.
  for (const bool log_mode : {false, true}) {
    SCOPED_TRACE(log_mode ? "write-ahead-log header" : "rollback header");
    test_support::TempDir dir;
    const fs::path offered = dir.path() / "huge.nmrbk";
    {
      auto conn = store_at(offered, 14, 1, 2);
      if (log_mode) {
        EXPECT_TRUE(conn.exec("PRAGMA journal_mode=WAL;").has_value());
      }
    }
    // A file of exactly the bound is still read and accepted. One byte more turns the same content
    // into a refusal, so size alone makes the difference.
    fs::resize_file(offered, db::backup::largest_store_bytes);
    EXPECT_EQ(db::backup::check(offered), (BackupCheck{"ok", 14, 1, 2}));
    fs::resize_file(offered, db::backup::largest_store_bytes + 1);
    EXPECT_EQ(db::backup::check(offered), not_ours);
  }
}

TEST(CompanyStorage, LoadsTheDocumentWithTheStoredRevision) {
  test_support::TempDir dir;
  auto conn = store_at(dir.path() / "shift.db", 14);
  auto none = company::storage::load(conn);
  ASSERT_TRUE(none.has_value()) << none.error();
  // A store without a company document is a success that holds nothing, which callers must tell
  // apart from a failed load.
  EXPECT_FALSE(none->has_value());

  // The column is authoritative over the body's own "revision": 7 in the body, 9 stored.
  store_company(conn, 9, company_body(2, 2, 0));
  auto loaded = company::storage::load(conn);
  ASSERT_TRUE(loaded.has_value() && loaded->has_value());
  EXPECT_EQ((*loaded)->revision, 9);
  EXPECT_EQ((*loaded)->format, 2);
  EXPECT_EQ((*loaded)->people.size(), 2u);
  EXPECT_TRUE((*loaded)->duties.empty());

  struct Case {
    std::string body;
    std::string error;
  };
  // In the third body, substr(1) drops the opening brace of a sound document, so the joined text
  // has "format" twice and is refused as unreadable. Format 0 gets the same answer as format 3:
  // any number but the known one is not merely tolerated.
  const Case cases[] = {
      {"not json", "複数店舗のデータを読み込めません。控えから戻してください"},
      {R"({"format":2,"revision":1,"people":[]})", "複数店舗のデータを読み込めません。控えから戻してください"},
      {"{\"format\":2," + company_body(2, 0, 0).substr(1), "複数店舗のデータを読み込めません。控えから戻してください"},
      {company_body(3, 0, 0), "このデータは新しい版のネモリカで開いてください"},
      {company_body(0, 0, 0), "このデータは新しい版のネモリカで開いてください"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    ASSERT_TRUE(conn.run("UPDATE company_state SET body = ?1 WHERE id = 1", c.body).has_value());
    auto refused = company::storage::load(conn);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), c.error);
  }

  // At version 13 the company_state table does not exist yet, so load returns the database's error
  // and not the empty success seen above.
  auto older = store_at(dir.path() / "old.db", 13);
  auto no_table = company::storage::load(older);
  ASSERT_FALSE(no_table.has_value());
  EXPECT_NE(no_table.error().find("no such table"), std::string::npos) << no_table.error();
}

}  // namespace db_backup_check_test
