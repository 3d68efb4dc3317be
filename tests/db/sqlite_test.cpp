/*
 * Pins down how the SQLite wrapper binds and reads values, reports errors, enforces foreign keys,
 * handles transactions and opens or copies databases. A Connection runs SQL directly or hands out
 * a Statement to step through, and a Transaction spans the statements run on its connection until
 * it is committed or leaves scope. Failures come back as results with a message. In the tests that
 * use files, the temporary directory is declared before the connections, so these are closed
 * before it is destroyed.
 */
#include "db/sqlite.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support/temp_dir.hpp"

namespace db_sqlite_test {

using db::Connection;
using db::Transaction;

// ASSERT macros need a function that returns void, so the check is an EXPECT. The connection is
// then moved out of its result to the caller.
Connection memory() {
  auto c = Connection::open_memory();
  EXPECT_TRUE(c.has_value());
  return std::move(*c);
}

TEST(Sqlite, BindsEveryValueAndReadsTypedColumnsWithNullAsEmpty) {
  auto c = memory();
  ASSERT_TRUE(c.exec("CREATE TABLE t (i INTEGER, r REAL, s TEXT, n INTEGER)").has_value());
  // A value with quotes and a semicolon is data, never SQL.
  const std::string tricky = "x'); DROP TABLE t; --";
  // The arguments fill ?1 to ?4 in order, and std::nullopt is stored as NULL.
  ASSERT_TRUE(c.run("INSERT INTO t VALUES (?1, ?2, ?3, ?4)", std::int64_t{-5}, 2.5, tricky, std::nullopt).has_value());
  auto row = c.query("SELECT i, r, s, n FROM t");
  ASSERT_TRUE(row.has_value());
  // Stepping gives true for a row and false at the end. An error equals neither, so these
  // comparisons also catch a failed step.
  ASSERT_EQ(row->step(), true);
  EXPECT_EQ(row->get<std::int64_t>(0), -5);
  EXPECT_EQ(row->get<double>(1), 2.5);
  EXPECT_EQ(row->get<std::string>(2), tricky);
  EXPECT_EQ(row->get<std::optional<std::int64_t>>(3), std::nullopt);
  EXPECT_EQ(row->get<std::optional<std::int64_t>>(0), -5);
  EXPECT_EQ(row->step(), false);
}

TEST(Sqlite, SingleRowQueriesReportNoRowsInTheMappersWords) {
  auto c = memory();
  ASSERT_TRUE(c.exec("CREATE TABLE t (v TEXT)").has_value());
  auto none = c.one<std::string>("SELECT v FROM t");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), "Query returned no rows");
  // The outer result says whether the query worked, the inner optional whether there was a row.
  // With one(), an empty table is an error instead.
  auto maybe = c.maybe_one<std::string>("SELECT v FROM t");
  ASSERT_TRUE(maybe.has_value());
  EXPECT_FALSE(maybe->has_value());
}

TEST(Sqlite, ErrorsCarrySqlitesOwnMessage) {
  auto c = memory();
  ASSERT_TRUE(c.exec("CREATE TABLE t (v TEXT UNIQUE)").has_value());
  ASSERT_TRUE(c.run("INSERT INTO t VALUES (?1)", "a").has_value());
  auto dup = c.run("INSERT INTO t VALUES (?1)", "a");
  ASSERT_FALSE(dup.has_value());
  EXPECT_EQ(dup.error(), "UNIQUE constraint failed: t.v");
  auto bad = c.prepare("SELEC nothing");
  ASSERT_FALSE(bad.has_value());
  EXPECT_NE(bad.error().find("syntax error"), std::string::npos);
  // A parameter that is not in the statement is reported by the step, not lost.
  auto stmt = c.prepare("SELECT ?1");
  ASSERT_TRUE(stmt.has_value());
  // The statement has a single parameter, so index 2 is out of range. The bind call itself is not
  // checked; the failure comes out when the statement is stepped.
  stmt->bind(2, std::int64_t{1});
  EXPECT_FALSE(stmt->step().has_value());
}

// SQLite normally leaves foreign keys off and the setting belongs to the connection, so the
// wrapper has to turn it on at every open, for files and for memory alike.
TEST(Sqlite, ForeignKeysAreEnforcedOnFilesAndInMemory) {
  test_support::TempDir dir;
  auto file = Connection::open(dir.path() / "f.db");
  ASSERT_TRUE(file.has_value()) << file.error();
  for (Connection* c : {&*file}) {
    ASSERT_TRUE(c->exec("CREATE TABLE p (id INTEGER PRIMARY KEY); "
                        "CREATE TABLE k (p INTEGER REFERENCES p(id) ON DELETE CASCADE);")
                    .has_value());
    // Table p is empty, so no parent row with id 1 exists.
    auto orphan = c->run("INSERT INTO k VALUES (1)");
    ASSERT_FALSE(orphan.has_value());
    EXPECT_EQ(orphan.error(), "FOREIGN KEY constraint failed");
  }
  auto mem = memory();
  EXPECT_EQ(mem.one<std::int64_t>("PRAGMA foreign_keys"), 1);
}

TEST(Sqlite, TransactionRollsBackUnlessCommitted) {
  auto c = memory();
  ASSERT_TRUE(c.exec("CREATE TABLE t (v INTEGER)").has_value());
  {
    // The transaction lives until the end of the block. The insert goes through the connection,
    // yet it belongs to the open transaction and disappears with it.
    auto tx = Transaction::begin(c);
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(c.run("INSERT INTO t VALUES (1)").has_value());
  }  // left without commit: an error path
  EXPECT_EQ(c.one<std::int64_t>("SELECT COUNT(*) FROM t"), 0);
  {
    auto tx = Transaction::begin(c);
    ASSERT_TRUE(tx.has_value());
    ASSERT_TRUE(c.run("INSERT INTO t VALUES (2)").has_value());
    ASSERT_TRUE(tx->commit().has_value());
  }
  EXPECT_EQ(c.one<std::int64_t>("SELECT COUNT(*) FROM t"), 1);
  // A nested BEGIN fails and leaves the outer transaction alone.
  auto outer = Transaction::begin(c);
  ASSERT_TRUE(outer.has_value());
  // SQLite does not nest BEGIN. The failed attempt must not roll anything back when it is
  // destroyed, or the outer commit below would find no open transaction.
  EXPECT_FALSE(Transaction::begin(c).has_value());
  ASSERT_TRUE(outer->commit().has_value());
}

TEST(Sqlite, PathsAreFilesNeverUris) {
  test_support::TempDir dir;
  // Relative names that look like URIs or carry quotes are plain file names here.
  const std::filesystem::path odd = dir.path() / "file:x?mode=memory'&名前 空白.db";
  {
    auto c = Connection::open(odd);
    ASSERT_TRUE(c.has_value()) << c.error();
    ASSERT_TRUE(c->exec("CREATE TABLE t (v INTEGER)").has_value());
  }
  EXPECT_TRUE(std::filesystem::exists(odd));
  auto ro = Connection::open(odd, db::Access::read_only);
  ASSERT_TRUE(ro.has_value());
  EXPECT_FALSE(ro->exec("CREATE TABLE u (v INTEGER)").has_value());
  // The default access creates a file that does not exist, as the first open above does;
  // read_write only opens an existing one.
  auto missing = Connection::open(dir.path() / "none.db", db::Access::read_write);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "unable to open database file");
}

TEST(Sqlite, ABusyDatabaseIsWaitedForBeforeItIsReportedLocked) {
  test_support::TempDir dir;
  auto a = Connection::open(dir.path() / "w.db");
  auto b = Connection::open(dir.path() / "w.db");
  ASSERT_TRUE(a && b);
  // BEGIN IMMEDIATE takes the write lock at once, and exec runs all three statements, so
  // connection a holds the lock from here until its COMMIT.
  ASSERT_TRUE(a->exec("CREATE TABLE t (v INTEGER); BEGIN IMMEDIATE; INSERT INTO t VALUES (1);").has_value());
  // Checks the wait that open() sets up, before the next statement shortens it to 50 ms to keep
  // the test quick.
  EXPECT_EQ(b->one<std::int64_t>("PRAGMA busy_timeout"), db::busy_timeout_ms);
  // The writer never finishes here, so the wait ends in SQLite's own "locked" text.
  ASSERT_TRUE(b->exec("PRAGMA busy_timeout = 50").has_value());
  auto blocked = b->run("INSERT INTO t VALUES (2)");
  ASSERT_FALSE(blocked.has_value());
  EXPECT_EQ(blocked.error(), "database is locked");
  ASSERT_TRUE(a->exec("COMMIT").has_value());
  EXPECT_TRUE(b->run("INSERT INTO t VALUES (2)").has_value());
}

}  // namespace db_sqlite_test

namespace db_sqlite_test {

TEST(Sqlite, EachWalksEveryRowAndStopsAtTheFirstError) {
  auto c = db::Connection::open_memory().value();
  ASSERT_TRUE(c.exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2), (3);").has_value());
  std::vector<std::int64_t> seen;
  // The callback may return nothing, in which case every row is visited, or a result, which can
  // end the walk early.
  auto all = c.query("SELECT v FROM t ORDER BY v")->each([&](db::Statement& s) { seen.push_back(s.get<std::int64_t>(0)); });
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));

  seen.clear();
  auto stopped = c.query("SELECT v FROM t ORDER BY v")->each([&](db::Statement& s) -> Result<void> {
    seen.push_back(s.get<std::int64_t>(0));
    // The value is stored before this check, so seen holds 1 and 2 when the walk stops. The third
    // row is never visited, and the error reaches the caller unchanged.
    if (seen.size() == 2) return util::fail("enough");
    return {};
  });
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error(), "enough");
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace db_sqlite_test

namespace db_sqlite_test {

TEST(Sqlite, AMemoryDatabaseAndAFilesImageCopyOutToRealFiles) {
  // A copy answered as written must be on the disk, whatever the source lives in.
  test_support::TempDir dir;
  const std::filesystem::path file = dir.path() / "a.db";
  {
    auto conn = db::Connection::open(file).value();
    ASSERT_TRUE(conn.exec("CREATE TABLE t (x); INSERT INTO t VALUES ('kept');").has_value());
  }
  auto memory = db::Connection::open_memory().value();
  ASSERT_TRUE(memory.exec("CREATE TABLE t (x); INSERT INTO t VALUES ('kept');").has_value());
  // The image is opened after the block above has closed the writing connection, so the row is
  // already in the file.
  auto image = db::Connection::open_image(file, 1 << 20, db::Access::read_write).value();
  int n = 0;
  for (db::Connection* source : {&memory, &image}) {
    const std::filesystem::path out = dir.path() / ("out" + std::to_string(++n) + ".db");
    // VACUUM INTO refuses a target that already has content, so each source gets a file of its
    // own: out1.db for the memory database and out2.db for the image.
    ASSERT_TRUE(source->run("VACUUM INTO ?1", out.string()).has_value());
    ASSERT_TRUE(std::filesystem::exists(out)) << out;
    EXPECT_EQ(db::Connection::open(out, db::Access::read_only)->one<std::string>("SELECT x FROM t"), "kept");
  }
}

TEST(Sqlite, AConnectionRefusingWritesAnswersEveryChangeWithItsReason) {
  test_support::TempDir dir;
  auto conn = db::Connection::open(dir.path() / "a.db").value();
  ASSERT_TRUE(conn.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1);").has_value());
  // From here on, this text is the error of every refused change. The statements below cover rows
  // as well as the schema, through both exec and run.
  conn.refuse_writes("No space left on device (os error 28)");
  for (const char* sql : {"INSERT INTO t VALUES (2)", "UPDATE t SET x = 3", "DELETE FROM t", "CREATE TABLE u (y)",
                          "DROP TABLE t", "ALTER TABLE t ADD COLUMN z"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(conn.exec(sql).error(), "No space left on device (os error 28)");
    EXPECT_EQ(conn.run(sql).error(), "No space left on device (os error 28)");
  }
  // Reading and transactions go on; a copy out is the copy's business.
  auto tx = db::Transaction::begin_immediate(conn);
  ASSERT_TRUE(tx.has_value());
  // The value is still 1, so neither the UPDATE nor the DELETE had an effect.
  EXPECT_EQ(conn.one<std::int64_t>("SELECT x FROM t"), 1);
  ASSERT_TRUE(tx->commit().has_value());
  ASSERT_TRUE(conn.run("VACUUM INTO ?1", (dir.path() / "copy.db").string()).has_value());
  EXPECT_EQ(db::Connection::open(dir.path() / "copy.db")->one<std::int64_t>("SELECT COUNT(*) FROM t"), 1);
}

}  // namespace db_sqlite_test
