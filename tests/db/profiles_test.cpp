/*
 * Checks db::profiles, which keeps several stores under one base folder, against real files in a
 * temporary directory. Store 1 lives in the base folder itself, a later store N in stores/N, and
 * stores.sqlite is the registry that lists them and remembers the selected one. A new store is
 * built in stores/N.adding and moved to stores/N once the registry has its row, so much of the
 * testing lays down the disk state of a stop between those steps. The next create or open_existing
 * must then finish or step around it. Tests that add stores pass create the open connection of the
 * first store, held in Base.
 */
#include "db/profiles.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "db/open.hpp"
#include "db/setting.hpp"
#include "test_support/rename_seam.hpp"
#include "test_support/store_fixture.hpp"
#include "test_support/temp_dir.hpp"

namespace db_profiles_test {

namespace fs = std::filesystem;
namespace profiles = db::profiles;

// A base folder whose first store is open, as after start-up.
struct Base {
  // Declared before the connection for two reasons: the connection's initialiser needs the path,
  // and members are destroyed in reverse order, so the database is closed before the folder goes.
  test_support::TempDir dir;
  db::Connection first = db::open(dir.path() / "shift.db").value();
  const fs::path& path() const { return dir.path(); }
};

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// No store database is opened here: listing alone creates the registry file and its first row. The
// folder of id 12 is worked out although no such store is listed, so dir is plain path arithmetic
// with id 1 as the special case.
TEST(Profiles, AFreshBaseHasTheFirstStoreSelected) {
  test_support::TempDir dir;
  auto list = profiles::list(dir.path());
  ASSERT_TRUE(list.has_value()) << list.error();
  EXPECT_EQ(util::json::write_text(*list), R"({"activeId":1,"stores":[{"id":1,"name":"最初の店舗"}]})");
  EXPECT_TRUE(fs::exists(dir.path() / "stores.sqlite"));
  EXPECT_EQ(profiles::dir(dir.path(), 1), dir.path());
  EXPECT_EQ(profiles::dir(dir.path(), 12), dir.path() / "stores" / "12");
}

// The setting is written to the first store and expected in the new one, so create must carry it
// over from the connection it is given.
TEST(Profiles, CreateMakesTheStoreFolderAndDatabaseWithTheTrimmedName) {
  Base base;
  ASSERT_TRUE(db::setting::set(base.first, "update_check", "off").has_value());
  auto id = profiles::create(base.path(), base.first, "\u3000新宿店 ");
  ASSERT_TRUE(id.has_value()) << id.error();
  EXPECT_EQ(*id, 2);

  // Opened by its path instead of through open_existing, so the checks see what create itself left
  // on disk.
  auto store = db::Connection::open(base.path() / "stores" / "2" / "shift.db");
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(test_support::version_of(*store), db::current_version);
  EXPECT_EQ(store->one<std::string>("SELECT name FROM store WHERE id = 1"), "新宿店");
  EXPECT_EQ(store->one<std::int64_t>("SELECT setup_step FROM store WHERE id = 1"), 1);
  // The default "on" differs from the expected value, so a setting that was not carried over would
  // show.
  EXPECT_EQ(db::setting::get(*store, "update_check", "on"), "off");

  auto list = profiles::list(base.path());
  ASSERT_TRUE(list.has_value());
  // Adding a store does not select it.
  EXPECT_EQ(list->active_id, 1);
  ASSERT_EQ(list->stores.size(), 2u);
  EXPECT_EQ(list->stores[1].name, "新宿店");
}

// The 80-character name takes 240 bytes in UTF-8, so a limit counted in bytes would refuse it. The
// blank names show that trimming comes before the check for emptiness.
TEST(Profiles, NamesAreOneToEightyCharacters) {
  Base base;
  struct Case {
    std::string name;
    bool ok;
  };
  const Case cases[] = {
      {repeat("店", 80), true},  // counted in characters, not bytes
      {repeat("店", 81), false},
      {" \t\u3000", false},
      {"", false},
  };
  for (const auto& c : cases) {
    auto id = profiles::create(base.path(), base.first, c.name);
    EXPECT_EQ(id.has_value(), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(id.error(), profiles::bad_name);
    }
  }
  // The first store plus the single accepted name; a refused name leaves no row behind.
  EXPECT_EQ(profiles::list(base.path())->stores.size(), 2u);
}

// Removes both the row and the folder of the highest id. Neither the largest remaining id (2) nor
// the folders on disk would then lead past 3, yet the next store must get 4.
TEST(Profiles, IdsAreNeverReused) {
  Base base;
  ASSERT_EQ(profiles::create(base.path(), base.first, "二号店"), 2);
  ASSERT_EQ(profiles::create(base.path(), base.first, "三号店"), 3);
  {
    // The inner block closes this registry connection before create works on the registry again.
    auto reg = profiles::registry(base.path());
    ASSERT_TRUE(reg->run("DELETE FROM profiles WHERE id = 3").has_value());
  }
  fs::remove_all(base.path() / "stores" / "3");
  EXPECT_EQ(profiles::create(base.path(), base.first, "四号店"), 4);
}

// Each case occupies id 2 in some way. Two adds must then yield 3 and 4, and a snapshot taken
// before and after shows that the strays kept their state.
TEST(Profiles, StraysInTheStoresFolderNeverBlockAnAddAndAreLeftAsTheyAre) {
  // What may sit where the next store would go: a store whose registry row was lost, a backup
  // or export saved there, a folder saved into under a half-built store's name.
  struct Case {
    const char* stray;
    // Receives the stores folder, which the loop has already created. It returns void because
    // gtest's ASSERT macros can only be used in a function without a return value.
    void (*leave)(const fs::path& stores);
  };
  const Case cases[] = {
      {"a store with data at stores/2",
       [](const fs::path& stores) {
         fs::create_directories(stores / "2" / "backup");
         auto store = db::open(stores / "2" / "shift.db").value();
         ASSERT_TRUE(store.run("INSERT INTO staff (name) VALUES (?1)", "佐藤").has_value());
         test_support::write_bytes(stores / "2" / "backup" / "auto-2026-12-01_0000.nmrbk", "copy");
       }},
      {"a folder and a half-built one beside it",
       [](const fs::path& stores) {
         fs::create_directories(stores / "2" / "keep");
         fs::create_directories(stores / "2.adding");
       }},
      {"a file saved as stores/2", [](const fs::path& stores) { test_support::write_bytes(stores / "2", "export"); }},
      {"a file saved into stores/2.adding",
       [](const fs::path& stores) {
         fs::create_directories(stores / "2.adding");
         test_support::write_bytes(stores / "2.adding" / "ネモリカ.nmrbk", "backup");
       }},
      {"a store database beside a file saved into stores/2.adding",
       [](const fs::path& stores) {
         // A building folder with nothing but a store database counts as the remains of an add and
         // is cleared, as AnAddCutShortNeverBlocksTheNextOne shows. The extra file here is what
         // makes the folder a stray to be kept.
         fs::create_directories(stores / "2.adding");
         ASSERT_TRUE(db::open(stores / "2.adding" / "shift.db").has_value());
         test_support::write_bytes(stores / "2.adding" / "roster.pdf", "pdf");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stray);
    Base base;
    const fs::path stores = base.path() / "stores";
    fs::create_directories(stores);
    c.leave(stores);
    const auto before = test_support::snapshot(stores);

    // The second round shows that numbering simply goes on from 3 and does not return to the
    // occupied id.
    for (const std::int64_t expected : {3, 4}) {
      auto id = profiles::create(base.path(), base.first, "次の店");
      ASSERT_TRUE(id.has_value()) << id.error();
      EXPECT_EQ(*id, expected);
      EXPECT_TRUE(profiles::open_existing(base.path(), *id).has_value());
    }
    // The strays are as they were; only the new stores were added beside them.
    auto after = test_support::snapshot(stores);
    // Snapshot keys are paths relative to stores, so their first component tells which store an
    // entry belongs to. Dropping 3 and 4 leaves just what was there before the adds.
    std::erase_if(after, [&](const auto& entry) {
      const std::string top = fs::path(entry.first).begin()->native();
      return top == "3" || top == "4";
    });
    EXPECT_EQ(after, before);
    const auto listed = profiles::list(base.path());
    ASSERT_TRUE(listed.has_value());
    // The first store and the two added ones; a stray is not taken into the list.
    EXPECT_EQ(listed->stores.size(), 3u);
  }
}

TEST(Profiles, AFileInPlaceOfTheStoresFolderIsMovedAsideNotDeleted) {
  Base base;
  test_support::write_bytes(base.path() / "stores", "an export saved as stores");
  testing::internal::CaptureStderr();
  auto id = profiles::create(base.path(), base.first, "二号店");
  (void)testing::internal::GetCapturedStderr();
  ASSERT_TRUE(id.has_value()) << id.error();
  EXPECT_EQ(*id, 2);
  EXPECT_TRUE(profiles::open_existing(base.path(), 2).has_value());
  // Counts by adding a bool per entry. The name is tested first, so only entries starting with
  // "stores-" are read; the new stores folder and stores.sqlite do not match that prefix.
  int kept = 0;
  for (const auto& entry : fs::directory_iterator(base.path())) {
    kept += entry.path().filename().native().starts_with("stores-") &&
            test_support::read_bytes(entry.path()) == "an export saved as stores";
  }
  EXPECT_EQ(kept, 1);
}

TEST(Profiles, AnAddCutShortNeverBlocksTheNextOne) {
  // What a program killed during an add leaves before the registry commits, at every stage of
  // the building: the next add of that id clears it and finishes.
  struct Case {
    const char* stage;
    // Fills the building folder of id 2, which the loop has already created.
    void (*leave)(const fs::path& building);
  };
  const Case cases[] = {
      {"folder only", [](const fs::path&) {}},
      {"empty database file", [](const fs::path& b) { test_support::write_bytes(b / "shift.db", ""); }},
      {"half migrated, journal beside it",
       [](const fs::path& b) {
         test_support::make_store_file_at_version(b / "shift.db", 6);
         test_support::write_bytes(b / "shift.db-wal", "journal of a killed writer");
       }},
      {"whole store, row not yet committed",
       [](const fs::path& b) { ASSERT_TRUE(db::open(b / "shift.db").has_value()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    Base base;
    const fs::path building = base.path() / "stores" / "2.adding";
    fs::create_directories(building);
    c.leave(building);

    auto id = profiles::create(base.path(), base.first, "二号店");
    ASSERT_TRUE(id.has_value()) << id.error();
    EXPECT_EQ(*id, 2);
    EXPECT_FALSE(fs::exists(building));
    auto store = profiles::open_existing(base.path(), 2);
    ASSERT_TRUE(store.has_value()) << store.error();
    // The leftovers never held this name, so reading it back proves that the store was set up by
    // this add and not just adopted.
    EXPECT_EQ(store->conn.one<std::string>("SELECT name FROM store WHERE id = 1"), "二号店");
  }
}

TEST(Profiles, AMoveThatFailsAfterTheRegistryListsTheStoreStillAddsIt) {
  Base base;
  {
    // The registry has committed the row; the move into place is refused.
    test_support::RefuseRename refuse(".adding");
    testing::internal::CaptureStderr();
    auto id = profiles::create(base.path(), base.first, "二号店");
    (void)testing::internal::GetCapturedStderr();
    ASSERT_TRUE(id.has_value()) << id.error();
    EXPECT_EQ(*id, 2);
    // create reports success because the registry row counts as the commit; the complete store
    // merely still sits under its building name.
    EXPECT_TRUE(fs::exists(base.path() / "stores" / "2.adding" / "shift.db"));
  }
  // The block has ended the refusal, so the opening below is able to make the move.
  EXPECT_EQ(profiles::list(base.path())->stores.size(), 2u);
  // Finished at its first opening, as after an add killed at that moment.
  auto opened = profiles::open_existing(base.path(), 2);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(opened->conn.one<std::string>("SELECT name FROM store WHERE id = 1"), "二号店");
  EXPECT_FALSE(fs::exists(base.path() / "stores" / "2.adding"));
}

TEST(Profiles, AStoreWhoseMoveWasCutShortIsFinishedWhenFirstOpened) {
  Base base;
  ASSERT_EQ(profiles::create(base.path(), base.first, "二号店"), 2);
  // Killed after the registry commit, before the move: the row is there, the folder is not.
  fs::rename(base.path() / "stores" / "2", base.path() / "stores" / "2.adding");

  // A later add takes the next id and leaves the listed store's building alone.
  ASSERT_EQ(profiles::create(base.path(), base.first, "三号店"), 3);
  // Building folders are cleared only for an id the registry does not list; this one holds the
  // sole copy of store 2.
  ASSERT_TRUE(fs::exists(base.path() / "stores" / "2.adding" / "shift.db"));

  auto opened = profiles::open_existing(base.path(), 2);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(opened->conn.one<std::string>("SELECT name FROM store WHERE id = 1"), "二号店");
  // The connection already points at the final folder, so the move came before the database was
  // opened.
  EXPECT_EQ(profiles::active_dir(opened->conn, "/fallback"), base.path() / "stores" / "2");
  EXPECT_FALSE(fs::exists(base.path() / "stores" / "2.adding"));
}

// SQLite pairs a journal with its database by file name. A new stores.sqlite created beside the
// old journal could have that journal applied to it, so it must be out of the way first.
TEST(Profiles, ARegistryJournalWithoutItsFileIsSetAsideNotDeleted) {
  Base base;
  ASSERT_EQ(profiles::create(base.path(), base.first, "二号店"), 2);
  // An earlier start set the registry aside but could not move its journal.
  fs::remove(base.path() / "stores.sqlite");
  test_support::write_bytes(base.path() / "stores.sqlite-journal", "the registry's last change");

  testing::internal::CaptureStderr();
  EXPECT_TRUE(profiles::recover_registry(base.path()));
  (void)testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists(base.path() / "stores.sqlite-journal"));
  // Looks for the bytes under whatever name they were given. is_regular_file comes first because
  // the base folder also holds the stores directory.
  int kept = 0;
  for (const auto& entry : fs::directory_iterator(base.path())) {
    kept += entry.is_regular_file() && test_support::read_bytes(entry.path()) == "the registry's last change";
  }
  EXPECT_EQ(kept, 1);
  // The stores are listed again from their folders.
  const auto listed = profiles::list(base.path());
  ASSERT_TRUE(listed.has_value()) << listed.error();
  EXPECT_EQ(listed->stores.size(), 2u);
}

// A refused selection must leave the earlier one standing, here store 1.
TEST(Profiles, SelectAndRenameFollowTheRegistry) {
  Base base;
  ASSERT_EQ(profiles::create(base.path(), base.first, "二号店"), 2);
  auto refused = profiles::select(base.path(), 9);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), profiles::not_found);
  EXPECT_EQ(profiles::selected(base.path()), 1);

  ASSERT_TRUE(profiles::select(base.path(), 2).has_value());
  EXPECT_EQ(profiles::selected(base.path()), 2);
  // Takes no id: it renames the selected store, which is 2 by now. Unlike create it stores the
  // name as given, spaces included.
  ASSERT_TRUE(profiles::rename_current(base.path(), " 渋谷店 ").has_value());
  EXPECT_EQ(profiles::list(base.path())->stores[1].name, " 渋谷店 ");
  EXPECT_EQ(profiles::list(base.path())->stores[0].name, "最初の店舗");
}

// One store per outcome: 1 opens, 2 has lost its database, 3 is newer than the program and 4 is
// older. Id 7 was never added.
TEST(Profiles, OpenExistingRefusesWhatWouldReplaceTheStoreBadly) {
  Base base;
  ASSERT_EQ(profiles::create(base.path(), base.first, "二号店"), 2);
  ASSERT_EQ(profiles::create(base.path(), base.first, "三号店"), 3);
  ASSERT_EQ(profiles::create(base.path(), base.first, "四号店"), 4);

  auto first = profiles::open_existing(base.path(), 1);
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(profiles::active_dir(first->conn, "/fallback"), base.path());

  EXPECT_EQ(profiles::open_existing(base.path(), 7).error(), profiles::not_found);

  // A listed store without its database is reported, not replaced by a new empty one.
  fs::remove(base.path() / "stores" / "2" / "shift.db");
  EXPECT_EQ(profiles::open_existing(base.path(), 2).error(), profiles::unreadable);

  {
    auto conn = db::Connection::open(base.path() / "stores" / "3" / "shift.db");
    // 15 has to stay above db::current_version for this case to hold; raise it when the schema
    // gets there. The block closes the connection before the store is opened again.
    ASSERT_TRUE(conn->run("INSERT INTO schema_version (version) VALUES (15)").has_value());
  }
  EXPECT_EQ(profiles::open_existing(base.path(), 3).error(), profiles::too_new);

  // An older store is copied first, then migrated.
  const fs::path four = base.path() / "stores" / "4";
  fs::remove_all(four);
  // 12 has to stay below db::current_version so that a migration takes place. The same number
  // appears in the name of the copy checked below.
  test_support::make_store_file_at_version(four / "shift.db", 12);
  auto opened = profiles::open_existing(base.path(), 4);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(test_support::version_of(opened->conn), db::current_version);
  EXPECT_EQ(profiles::active_dir(opened->conn, "/fallback"), four);
  int copies = 0;
  for (const auto& e : fs::directory_iterator(four / "backup")) {
    copies += e.path().filename().string().ends_with("-before-update-v12.nmrbk");
  }
  EXPECT_EQ(copies, 1);
  // Opening a store does not select it; that is left to select.
  EXPECT_EQ(profiles::selected(base.path()), 1);
}

// A memory database has no file whose folder could be returned.
TEST(Profiles, ActiveDirOfAMemoryDatabaseIsTheFallback) {
  auto mem = db::Connection::open_memory();
  ASSERT_TRUE(mem.has_value());
  EXPECT_EQ(profiles::active_dir(*mem, "/base"), fs::path("/base"));
}

}  // namespace db_profiles_test
