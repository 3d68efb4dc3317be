#include "lib/startup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "db/backup.hpp"
#include "db/open.hpp"
#include "db/profiles.hpp"
#include "lib/error_mapper.hpp"
#include "test_support/app_fixture.hpp"
#include "test_support/store_fixture.hpp"
#include "test_support/temp_dir.hpp"
#include "util/folder_lock.hpp"

namespace lib_startup_test {

namespace fs = std::filesystem;
using test_support::AppFixture;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    out.push_back(it->path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The day's copy of a folder: exactly one "auto-YYYY-MM-DD_HHMM.nmrbk", named after the minute
// it was taken in, not after midnight.
void expect_one_daily_copy(const fs::path& store_folder) {
  const auto names = names_in(store_folder / "backup");
  ASSERT_EQ(names.size(), 1u) << store_folder;
  EXPECT_TRUE(names[0].starts_with("auto-") && names[0].ends_with(".nmrbk")) << names[0];
  ASSERT_EQ(names[0].size(), std::string("auto-2026-12-16_2110.nmrbk").size()) << names[0];
  // Stamps sort by time as text: the copy was taken within the last few minutes.
  auto clock = db::Connection::open_memory();
  ASSERT_TRUE(clock.has_value());
  const auto since = clock->one<std::string>("SELECT strftime('%Y-%m-%d_%H%M', 'now', 'localtime', '-5 minutes')");
  ASSERT_TRUE(since.has_value());
  const std::string taken = names[0].substr(5, 15);
  EXPECT_GE(taken, *since);
  EXPECT_LE(taken, db::backup::file_stamp());
}

TEST(Startup, AFirstStartMakesTheFolderTheStoreAndTheDaysCopy) {
  test_support::TempDir dir;
  const fs::path base = dir.path() / "not" / "yet" / "there";
  auto shared = lib::setup_app(base);
  ASSERT_TRUE(shared.has_value()) << shared.error();
  EXPECT_FALSE(shared->startup.trouble.has_value());
  EXPECT_TRUE(fs::exists(base / "shift.db"));
  expect_one_daily_copy(base);
  auto list = db::profiles::list(base);
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(util::json::write_text(*list), R"({"activeId":1,"stores":[{"id":1,"name":""}]})");

  // A second start the same day copies nothing more.
  shared->db.reset();
  auto again = lib::setup_app(base);
  ASSERT_TRUE(again.has_value());
  expect_one_daily_copy(base);
}

TEST(Startup, TroubleWithTheFirstStoreIsReportedAndNothingIsCopied) {
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& base);
    const char* trouble;
  };
  const Case cases[] = {
      {"damaged", [](const fs::path& base) { test_support::write_bytes(base / "shift.db", "no database here"); },
       "broken"},
      {"newer",
       [](const fs::path& base) {
         test_support::make_store_file_at_version(base / "shift.db", 14);
         auto conn = db::Connection::open(base / "shift.db");
         ASSERT_TRUE(conn->run("INSERT INTO schema_version (version) VALUES (15)").has_value());
       },
       "too_new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    const fs::path base = dir.path();
    // Another store was chosen last time: the trouble sends the manager back to the first.
    ASSERT_TRUE(db::profiles::registry(base).has_value());
    ASSERT_TRUE(db::profiles::registry(base)->run("INSERT INTO profiles(id,name) VALUES(2,'二号店')").has_value());
    ASSERT_TRUE(db::profiles::select(base, 2).has_value());
    c.prepare(base);
    const std::string before = test_support::read_bytes(base / "shift.db");

    auto shared = lib::setup_app(base);
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(shared->startup.trouble, c.trouble);
    EXPECT_FALSE(fs::exists(base / "backup"));
    EXPECT_EQ(db::profiles::selected(base), 1);
    if (std::string(c.trouble) == "too_new") {
      EXPECT_TRUE(test_support::read_bytes(base / "shift.db") == before);
    }
  }
}

TEST(Startup, AJournalFromAnotherCopyIsReportedAndItsReplacedRowsCanBeRestored) {
  struct Case {
    std::int64_t store;     // whose journal came from another copy
    std::int64_t selected;  // the store in use
    std::string notice;     // at start, as the command answers it
    std::string after_switch = "";  // once the store with the journal is switched to
  };
  const std::string folded = "\"" + std::string(lib::JOURNAL_FOLDED) + "\"";
  const std::string folded_in_first =
      "\"前回の終了時に書き込みの途中だった変更を取り込み、取り込む前のデータを、店舗「本店」に切り替えたときの「設定」の「自動で保存したデータ」に残しました。\"";
  const Case cases[] = {
      {1, 1, folded},
      {2, 2, folded},
      // The settings show the second store's backups: the sentence sends the manager to the first.
      {1, 2, folded_in_first, "null"},
      // A store first opened by a switch goes through the same guard, and the switch tells of it.
      {2, 1, "null", folded},
  };
  for (const auto& [store, selected, notice, after_switch] : cases) {
    SCOPED_TRACE(std::to_string(store) + " in use " + std::to_string(selected));
    test_support::TempDir dir;
    const fs::path base = dir.path();
    {
      AppFixture first_run_in(base);
      ASSERT_EQ(first_run_in.text("save_store", R"({"store":{"name":"本店","openWeekdays":127,"openFrom":null,"openTo":null}})"), "null");
      if (store > 1 || selected > 1) {
        ASSERT_EQ(first_run_in.text("create_store_profile", R"({"name":"二号店"})"), "2");
      }
      if (selected > 1) {
        ASSERT_EQ(first_run_in.text("switch_store_profile", R"({"id":2})"), "null");
      }
    }
    const fs::path folder = db::profiles::dir(base, store);
    {
      auto conn = db::open(folder / "shift.db").value();
      ASSERT_TRUE(conn.run("INSERT INTO staff (name) VALUES ('自店の山田')").has_value());
    }
    // Another copy of the same store, changed on its own; its journal is brought beside this one.
    const fs::path other = dir.path() / "other";
    fs::create_directories(other);
    fs::copy_file(folder / "shift.db", other / "shift.db");
    std::string journal;
    {
      auto conn = db::open(other / "shift.db").value();
      ASSERT_TRUE(conn.exec("PRAGMA wal_autocheckpoint = 0; UPDATE staff SET name = '写しの佐藤';").has_value());
      journal = test_support::read_bytes(other / "shift.db-wal");
    }
    test_support::write_bytes(folder / "shift.db-wal", journal);

    testing::internal::CaptureStderr();
    AppFixture f(base);
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(f.text("startup_trouble"), "null");
    EXPECT_EQ(f.text("startup_notice"), notice);
    if (store != selected) {
      ASSERT_EQ(f.text("switch_store_profile", util::json::dump(util::json::Json{{"id", store}})), "null");
      EXPECT_EQ(f.text("startup_notice"), after_switch);
    }
    ASSERT_NE(f.text("list_staff", R"({"includeRetired":true})").find("写しの佐藤"), std::string::npos);

    // The interface's own way back: the automatic backups of the store in use, then a restore.
    const auto listed = f.call("list_auto_backups");
    ASSERT_TRUE(listed.ok);
    std::string before_journal;
    for (const auto& file : listed.value) {
      if (file["madeAt"].get<std::string>().ends_with("-before-journal")) before_journal = file["path"];
    }
    ASSERT_FALSE(before_journal.empty()) << util::json::dump(listed.value);
    EXPECT_EQ(f.text("restore_backup", util::json::dump(util::json::Json{{"path", before_journal}})), "null");
    const std::string staff = f.text("list_staff", R"({"includeRetired":true})");
    EXPECT_NE(staff.find("自店の山田"), std::string::npos) << staff;
    EXPECT_EQ(staff.find("写しの佐藤"), std::string::npos) << staff;
  }
}

TEST(Startup, AnOrdinaryStartHasNoNotice) {
  AppFixture f;
  EXPECT_EQ(f.text("startup_notice"), "null");
}

TEST(Startup, AnUnavailableChosenStoreFallsBackToTheFirst) {
  test_support::TempDir dir;
  const fs::path base = dir.path();
  {
    AppFixture first_run_in(base);
  }
  ASSERT_TRUE(db::profiles::registry(base)->run("INSERT INTO profiles(id,name) VALUES(3,'三号店')").has_value());
  ASSERT_TRUE(db::profiles::select(base, 3).has_value());

  testing::internal::CaptureStderr();
  auto shared = lib::setup_app(base);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(shared.has_value());
  EXPECT_EQ(err, "selected store unavailable: 店舗のデータを読み込めませんでした。現在の店舗はそのままです\n");
  EXPECT_EQ(shared->startup.trouble, "store_unavailable");
  EXPECT_EQ(db::profiles::selected(base), 1);
  expect_one_daily_copy(base);
}

TEST(Startup, ADamagedRegistryIsSetAsideAndItsStoresListedAgain) {
  test_support::TempDir dir;
  const fs::path base = dir.path();
  {
    AppFixture f(base);
    ASSERT_EQ(f.text("create_store_profile", R"({"name":"二号店"})"), "2");
    ASSERT_EQ(f.text("switch_store_profile", R"({"id":2})"), "null");
  }
  const std::string garbage(3000, '\x5a');
  test_support::write_bytes(base / "stores.sqlite", garbage);

  testing::internal::CaptureStderr();
  auto shared = lib::setup_app(base);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(shared.has_value());
  EXPECT_TRUE(err.starts_with("store registry set aside: ")) << err;
  EXPECT_EQ(shared->startup.trouble, "store_unavailable");

  std::vector<std::string> aside;
  for (const auto& name : names_in(base)) {
    if (name.starts_with("stores-よめませんでした-") && name.ends_with(".sqlite")) aside.push_back(name);
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(test_support::read_bytes(base / aside[0]) == garbage);

  // The first store is in use and selected; the other is still there to choose, and a new
  // store does not collide with it.
  const auto profiles = db::profiles::list(base);
  ASSERT_TRUE(profiles.has_value()) << profiles.error();
  EXPECT_EQ(profiles->active_id, 1);
  ASSERT_EQ(profiles->stores.size(), 2u);
  EXPECT_EQ(profiles->stores[1].id, 2);
  EXPECT_EQ(profiles->stores[1].name, "二号店");
  {
    auto lock = shared->db->lock();
    EXPECT_EQ(db::profiles::active_dir(lock.conn(), base), base);
    EXPECT_EQ(db::profiles::create(base, lock.conn(), "三号店"), 3);
  }

  // The next start finds nothing wrong.
  auto again = lib::setup_app(base);
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(again->startup.trouble.has_value());
}

TEST(Startup, TheChosenStoreIsOpenedCopiedAndLabelled) {
  test_support::TempDir dir;
  const fs::path base = dir.path();
  {
    AppFixture f(base);
    ASSERT_EQ(f.text("create_store_profile", R"({"name":"二号店"})"), "2");
    ASSERT_EQ(f.text("switch_store_profile", R"({"id":2})"), "null");
  }
  // The store's own name wins over the label it was created with.
  {
    auto conn = db::Connection::open(base / "stores" / "2" / "shift.db");
    ASSERT_TRUE(conn->run("UPDATE store SET name = '渋谷店' WHERE id = 1").has_value());
  }
  fs::remove_all(base / "backup");
  fs::remove_all(base / "stores" / "2" / "backup");

  auto shared = lib::setup_app(base);
  ASSERT_TRUE(shared.has_value());
  EXPECT_FALSE(shared->startup.trouble.has_value());
  expect_one_daily_copy(base);
  expect_one_daily_copy(base / "stores" / "2");
  EXPECT_EQ(names_in(base / "backup"), names_in(base / "stores" / "2" / "backup"));
  EXPECT_EQ(db::profiles::list(base)->stores[1].name, "渋谷店");
  auto lock = shared->db->lock();
  EXPECT_EQ(db::profiles::active_dir(lock.conn(), base), base / "stores" / "2");
}

TEST(Startup, CompanyModeKeepsTheFirstStoreWhateverWasChosen) {
  test_support::TempDir dir;
  const fs::path base = dir.path();
  {
    AppFixture f(base);
    ASSERT_EQ(f.text("create_store_profile", R"({"name":"二号店"})"), "2");
    ASSERT_EQ(f.text("switch_store_profile", R"({"id":2})"), "null");
  }
  {
    auto first = db::Connection::open(base / "shift.db");
    ASSERT_TRUE(first->run("INSERT INTO company_state (id, revision, body) VALUES (1, 1, '{}')").has_value());
  }
  auto shared = lib::setup_app(base);
  ASSERT_TRUE(shared.has_value());
  EXPECT_EQ(db::profiles::selected(base), 2);
  auto lock = shared->db->lock();
  EXPECT_EQ(db::profiles::active_dir(lock.conn(), base), base);
}

}  // namespace lib_startup_test

namespace lib_startup_leftovers_test {

namespace fs = std::filesystem;
using test_support::AppFixture;

// A process number that no running process has (above the kernel's largest).
constexpr const char* gone_writer = "2147483646";

TEST(Startup, WhatKilledCommandsLeftIsClearedAtTheNextStartAndNeverListedMeanwhile) {
  test_support::TempDir dir;
  const fs::path base = dir.path();
  {
    AppFixture f(base);
    ASSERT_EQ(f.text("create_store_profile", R"({"name":"二号店"})"), "2");
  }
  // A company start killed while it copied a store, a restore killed before its rename.
  std::vector<fs::path> left;
  for (const fs::path& folder : {base, base / "stores" / "2"}) {
    const std::string partial =
        std::string("auto-2026-12-18_0200-before-company.nmrbk.nemorika-") + gone_writer + ".partial";
    fs::create_directories(folder / "backup");
    for (const std::string& name : {partial, partial + "-journal"}) {
      test_support::write_bytes(folder / "backup" / name, "half a copy");
      left.push_back(folder / "backup" / name);
    }
    test_support::write_bytes(folder / "shift.db.incoming", "half a restore");
    left.push_back(folder / "shift.db.incoming");
  }

  {
    // While another process has the folder open a replacement may be under way: its incoming
    // file stays; but none of it is ever listed as a backup.
    auto other = util::FolderLock::take(base);
    other.share();
    AppFixture f(base);
    EXPECT_TRUE(fs::exists(base / "shift.db.incoming"));
    const auto listed = f.call("list_auto_backups");
    ASSERT_TRUE(listed.ok);
    for (const auto& backup : listed.value) {
      EXPECT_EQ(backup["path"].get<std::string>().find(".partial"), std::string::npos) << backup["path"];
    }
  }

  AppFixture f(base);
  for (const fs::path& path : left) EXPECT_FALSE(fs::exists(path)) << path;
  // The stores and their real copies are all there.
  EXPECT_EQ(f.text("storage_info"), "\"v" + std::to_string(db::current_version) + " / staff 0\"");
  EXPECT_EQ(f.text("switch_store_profile", R"({"id":2})"), "null");
  const auto listed = f.call("list_auto_backups");
  ASSERT_TRUE(listed.ok);
  EXPECT_EQ(listed.value.size(), 1u);
}

TEST(Startup, AStoreFileReplacedByAProgramThatHeldNoLockIsOpenedAgainBeforeTheNextWrite) {
  test_support::TempDir dir;
  const fs::path copy = dir.path() / "copy.nmrbk";
  AppFixture f;
  ASSERT_EQ(f.text("add_role", R"({"name":"前からある"})").empty(), false);
  {
    auto lock = f.shared.db->lock();
    ASSERT_TRUE(db::backup::make(lock.conn(), copy).has_value());
  }
  // What another program replaces under our feet, as a program of an older version would.
  ASSERT_TRUE(db::backup::replace_file(f.base() / "shift.db", copy).has_value());

  const auto added = f.call("add_role", R"({"name":"後で足す"})");
  ASSERT_TRUE(added.ok) << added.value;
  f.shared.db.reset();
  auto conn = db::open(f.base() / "shift.db");
  ASSERT_TRUE(conn.has_value());
  const auto names = test_support::query_rows(*conn, "SELECT name FROM role WHERE name IN ('前からある','後で足す') ORDER BY id");
  EXPECT_EQ(names, (std::vector<std::string>{"前からある", "後で足す"}));
}

}  // namespace lib_startup_leftovers_test
