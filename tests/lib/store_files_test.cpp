#include "lib/store_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lib/error_mapper.hpp"
#include "test_support/app_fixture.hpp"
#include "test_support/store_fixture.hpp"

namespace lib_store_files_test {

namespace fs = std::filesystem;
using test_support::AppFixture;

std::string quoted(const fs::path& p) { return util::json::dump(util::json::Json(p.string())); }

// Every file of the data folder with its bytes. The shared-memory index is left out: reading
// may touch it, and it holds nothing the journal does not.
std::map<std::string, std::string> disk(const fs::path& base) {
  auto all = test_support::snapshot(base);
  std::erase_if(all, [](const auto& entry) { return entry.first.ends_with("-shm"); });
  return all;
}

// Two stores, each with a member of its own and a roster for October 2026, the first selected.
struct TwoStores : AppFixture {
  test_support::TempDir elsewhere;

  TwoStores() {
    services.resources = fs::path(NEMORIKA_BINARY).parent_path() / "resources";
    EXPECT_EQ(text("create_store_profile", R"({"name":"二号店"})"), "2");
    for (const char* id : {"2", "1"}) {
      EXPECT_EQ(text("switch_store_profile", std::string(R"({"id":)") + id + "}"), "null");
      {
        auto lock = shared.db->lock();
        EXPECT_TRUE(lock.conn().run("INSERT INTO staff (name) VALUES (?1)", std::string("職員") + id).has_value());
      }
      EXPECT_TRUE(call("make_shift", R"({"year":2026,"month":10})").ok) << id;
    }
    // A database the start-up recovery set aside, with its journal, and the registry's journal.
    test_support::write_bytes(base() / "shift-よめませんでした-2026-10-01_0900.db", "set aside");
    test_support::write_bytes(base() / "stores" / "2" / "shift-よめませんでした-2026-10-01_0900-2.db-wal", "journal");
    test_support::write_bytes(base() / "stores-よめませんでした-2026-10-01_0900.sqlite", "old registry");
  }

  // Other names for a file of the data folder: a link to its folder, a link to the file, a
  // hard link, a spelling with "..", and one relative to the working folder.
  std::vector<fs::path> spellings(const fs::path& file, const std::string& ext) {
    const fs::path folder_link = elsewhere.path() / ("folder-" + file.parent_path().filename().string());
    if (!fs::exists(fs::symlink_status(folder_link))) fs::create_directory_symlink(file.parent_path(), folder_link);
    const std::string stem = std::to_string(made_++);
    const fs::path file_link = elsewhere.path() / ("link-" + stem + ext);
    const fs::path hard_link = elsewhere.path() / ("hard-" + stem + ext);
    fs::create_symlink(file, file_link);
    fs::create_hard_link(file, hard_link);
    return {file,
            folder_link / file.filename(),
            file_link,
            hard_link,
            file.parent_path() / "backup" / ".." / "." / file.filename(),
            fs::relative(file, fs::current_path())};
  }

 private:
  int made_ = 0;
};

TEST(StoreFiles, NoCommandWritesOverAnyStoresFilesByAnyName) {
  TwoStores f;
  const fs::path first = f.base() / "shift.db";
  const fs::path second = f.base() / "stores" / "2" / "shift.db";

  // Store 2 open: a backup onto the first store, its journals, the registry or a set-aside file.
  ASSERT_EQ(f.text("switch_store_profile", R"({"id":2})"), "null");
  std::vector<fs::path> onto_first = f.spellings(first, ".nmrbk");
  for (const char* name : {"shift.db-wal", "shift.db-journal", "stores.sqlite", "stores.sqlite-journal",
                           "shift-よめませんでした-2026-10-01_0900.db",
                           "shift-よめませんでした-2026-10-01_0900.db-wal",
                           "stores-よめませんでした-2026-10-01_0900.sqlite", "nemorika.lock"}) {
    onto_first.push_back(f.base() / name);
  }
  auto before = disk(f.base());
  for (const fs::path& target : onto_first) {
    EXPECT_EQ(f.text("make_backup", R"({"path":)" + quoted(target) + "}"), lib::SAVE_HERE) << target;
  }
  EXPECT_EQ(disk(f.base()), before);

  // Store 1 open: a roster of every kind onto the second store, whatever it is called.
  ASSERT_EQ(f.text("switch_store_profile", R"({"id":1})"), "null");
  std::vector<fs::path> onto_second = f.spellings(second, ".pdf");
  onto_second.push_back(f.base() / "stores" / "2" / "shift.db-journal");
  onto_second.push_back(f.base() / "stores" / "2" / "shift-よめませんでした-2026-10-01_0900-2.db-wal");
  before = disk(f.base());
  for (const char* kind : {"pdf", "excel", "png"}) {
    for (const fs::path& target : onto_second) {
      EXPECT_EQ(f.text("export_shift", std::string(R"({"year":2026,"month":10,"kind":")") + kind +
                                           R"(","path":)" + quoted(target) + "}"),
                lib::SAVE_HERE)
          << kind << " " << target;
    }
  }
  EXPECT_EQ(disk(f.base()), before);

  // A file of the same names elsewhere is the user's own, and so is any other file beside the
  // first store's.
  EXPECT_EQ(f.text("make_backup", R"({"path":)" + quoted(f.elsewhere.path() / "shift.db") + "}"), "null");
  const auto written = f.call("export_shift", R"({"year":2026,"month":10,"kind":"pdf","path":)" +
                                                  quoted(f.base() / "roster.pdf") + "}");
  EXPECT_TRUE(written.ok) << written.value;
}

TEST(StoreFiles, NothingIsSavedIntoTheStoresOrBackupFoldersOrAsAFolder) {
  TwoStores f;
  ASSERT_EQ(f.text("switch_store_profile", R"({"id":2})"), "null");
  ASSERT_EQ(f.text("switch_store_profile", R"({"id":1})"), "null");
  const fs::path stores = f.base() / "stores";
  // An automatic backup of each store, which the settings list as a restore point.
  std::vector<fs::path> restore_points;
  for (const fs::path& folder : {f.base() / "backup", stores / "2" / "backup"}) {
    for (const auto& entry : fs::directory_iterator(folder)) restore_points.push_back(entry.path());
  }
  ASSERT_EQ(restore_points.size(), 2U);
  fs::create_directory_symlink(stores, f.elsewhere.path() / "stores-link");
  fs::create_directory(f.elsewhere.path() / "sub");

  std::vector<fs::path> targets = restore_points;
  for (const fs::path& target : {
           stores / "3" / "shift.db",              // a store not yet there: its folder must not appear
           stores / "3.adding" / "roster.pdf",     // a store being added, cleared by the next add
           stores / "roster.pdf",                  // the stores folder itself
           stores / "2" / "roster.pdf",            // a store's own folder
           stores / "2" / "backup" / "mine.pdf",   // a store's backups, under a name of its own
           f.base() / "backup" / "mine.nmrbk",
           f.base() / "backup" / "new" / "x.pdf",  // a folder that would be made inside the backups
           f.elsewhere.path() / "stores-link" / "2" / "roster.pdf",  // through a link
           f.base() / "backup" / ".." / "stores" / "roster.pdf",     // through ".."
       }) {
    targets.push_back(target);
  }
  // A target that names a folder by its form, wherever it is.
  for (const std::string& folder : {(f.elsewhere.path() / "sub").string() + "/", (f.elsewhere.path() / "new").string() + "/",
                                   (f.elsewhere.path() / "sub" / ".").string(), (f.base() / "stores").string() + "/"}) {
    targets.emplace_back(folder);
  }
  const auto before = disk(f.base());
  const auto elsewhere = test_support::snapshot(f.elsewhere.path());
  for (const fs::path& target : targets) {
    EXPECT_EQ(f.text("make_backup", R"({"path":)" + quoted(target) + "}"), lib::SAVE_HERE) << target;
    for (const char* kind : {"pdf", "excel", "png"}) {
      EXPECT_EQ(f.text("export_shift", std::string(R"({"year":2026,"month":10,"kind":")") + kind +
                                           R"(","path":)" + quoted(target) + "}"),
                lib::SAVE_HERE)
          << kind << " " << target;
    }
  }
  EXPECT_EQ(disk(f.base()), before);
  EXPECT_EQ(test_support::snapshot(f.elsewhere.path()), elsewhere);
  EXPECT_FALSE(fs::exists(stores / "3"));
}

TEST(StoreFiles, APathHoldingANulIsNoPlaceToSaveOrOpen) {
  TwoStores f;
  const fs::path folder = f.elsewhere.path();
  const auto cut = [&](const std::string& head, const std::string& tail) {
    return quoted(folder / (head + std::string(1, '\0') + tail));
  };
  ASSERT_EQ(f.text("make_backup", R"({"path":)" + quoted(folder / "a") + "}"), "null");
  const std::string whole = test_support::read_bytes(folder / "a");

  EXPECT_EQ(f.text("make_backup", R"({"path":)" + cut("a", "b.nmrbk") + "}"), lib::SAVE_HERE);
  for (const char* kind : {"pdf", "excel", "png"}) {
    EXPECT_EQ(f.text("export_shift", std::string(R"({"year":2026,"month":10,"kind":")") + kind + R"(","path":)" +
                                         cut("a", "b") + "}"),
              lib::SAVE_HERE)
        << kind;
  }
  EXPECT_EQ(test_support::read_bytes(folder / "a"), whole);
  // A file to open is not found under such a name, even when the part before the NUL names one.
  EXPECT_EQ(f.text("check_backup", R"({"path":)" + cut("a", "b") + "}"),
            R"({"kind":"not_ours","version":null,"staff":null,"shifts":null})");
  EXPECT_EQ(f.text("restore_backup", R"({"path":)" + cut("a", "b") + "}"), "not_ours");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"a"});
}

}  // namespace lib_store_files_test
