#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/error_mapper.hpp"
#include "test_support/app_fixture.hpp"
#include "test_support/disk_space_seam.hpp"
#include "test_support/store_fixture.hpp"
#include "test_support/temp_dir.hpp"

namespace lib_disk_full_test {

namespace fs = std::filesystem;
using test_support::AppFixture;

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A data folder with the first store set up (its name, a staff member, a role of its own), a
// second store, and a copy of the first store from before it was renamed, kept outside.
void set_up(const fs::path& base, const fs::path& copy) {
  AppFixture f(base);
  const auto store = [](const char* name) {
    return std::string(R"({"store":{"name":")") + name + R"(","openWeekdays":127,"openFrom":null,"openTo":null}})";
  };
  ASSERT_EQ(f.text("save_store", store("控えの店")), "null");
  ASSERT_EQ(f.text("make_backup", util::json::dump(util::json::Json{{"path", copy.string()}})), "null");
  ASSERT_EQ(f.text("save_store", store("本店")), "null");
  ASSERT_EQ(f.text("save_staff", R"({"input":{"name":"既存の山田","employment":"part_time","status":"active",)"
                                 R"("availableWeekdays":127,"fixedWeekdays":0,"roleIds":[1]}})"),
            "1");
  ASSERT_NE(f.text("add_role", R"({"name":"既存の役割"})"), lib::DISK_FULL);
  ASSERT_EQ(f.text("create_store_profile", R"({"name":"二号店"})"), "2");
}

struct Write {
  const char* command;
  std::string args;
  // Where the change shows once the program starts again: a command, its arguments, a text.
  const char* shown_by;
  const char* shown_args;
  const char* shown;
};

TEST(DiskFull, AStoreOnAFullDiskStaysAsItIsAndNoChangeIsAnsweredAsDone) {
  test_support::TempDir dir;
  const fs::path ready = dir.path() / "ready";
  const fs::path copy = dir.path() / "copy.nmrbk";
  set_up(ready, copy);
  const std::vector<Write> writes = {
      {"add_role", R"({"name":"満杯テスト"})", "list_roles", "{}", "満杯テスト"},
      {"rename_role", R"({"id":1,"name":"改名テスト"})", "list_roles", "{}", "改名テスト"},
      {"save_store", R"({"store":{"name":"満杯店","openWeekdays":127,"openFrom":null,"openTo":null}})", "get_store",
       "{}", "満杯店"},
      {"save_staff",
       R"({"input":{"name":"満杯の田中","employment":"part_time","status":"active","availableWeekdays":127,)"
       R"("fixedWeekdays":0,"roleIds":[1]}})",
       "list_staff", R"({"includeRetired":true})", "満杯の田中"},
      {"save_pattern", R"({"pattern":{"name":"満杯朝","startMin":480,"endMin":720,"breakMin":0}})", "list_patterns",
       "{}", "満杯朝"},
      {"save_calendar_day", R"({"date":"2027-01-05","kind":"closed","note":"満杯メモ"})", "list_calendar",
       R"({"year":2027,"month":1})", "満杯メモ"},
      {"set_assignment",
       R"({"assignment":{"staffId":1,"date":"2027-01-06","kind":"custom","fromMin":540,"toMin":1020}})",
       "list_assignments", R"({"year":2027,"month":1})", "2027-01-06"},
      {"restore_backup", util::json::dump(util::json::Json{{"path", copy.string()}}), "get_store", "{}", "控えの店"},
      {"company_enable", "{}", "company_status", "{}", R"("enabled":true)"},
      {"create_store_profile", R"({"name":"三号店"})", "list_store_profiles", "{}", "三号店"},
      {"switch_store_profile", R"({"id":2})", "list_store_profiles", "{}", R"("activeId":2)"},
  };
  // Free space at the next start: too little for the journal's index, enough for the index but
  // not for a change, and enough for a few changes.
  for (const std::uint64_t free : {4ull << 10, 40ull << 10, 150ull << 10}) {
    for (const Write& w : writes) {
      SCOPED_TRACE(std::to_string(free >> 10) + " KiB free: " + w.command);
      const fs::path base = dir.path() / "case";
      fs::remove_all(base);
      fs::copy(ready, base, fs::copy_options::recursive);

      lib::Answer answer;
      {
        test_support::DiskSpace space(base, free);
        testing::internal::CaptureStderr();
        AppFixture f(base);
        (void)testing::internal::GetCapturedStderr();
        // Without room for the journal's index the manager is told why nothing can be saved.
        EXPECT_EQ(f.text("startup_trouble"), free < (32u << 10) ? R"("disk_full")" : "null");
        // Whatever the disk, the store is the manager's own, as it was.
        EXPECT_TRUE(holds(f.text("list_staff", R"({"includeRetired":true})"), "既存の山田"));
        EXPECT_TRUE(holds(f.text("list_roles"), "既存の役割"));
        answer = f.call(w.command, w.args);
        if (!answer.ok) {
          EXPECT_EQ(answer.value.get<std::string>(), lib::DISK_FULL);
        }
        if (free < (32u << 10)) {
          EXPECT_FALSE(answer.ok) << util::json::dump(answer.value);
        }
      }

      // Space is back: the store is where it was, with everything that was answered as done.
      AppFixture again(base);
      EXPECT_EQ(again.text("startup_trouble"), "null");
      for (const auto& entry : fs::directory_iterator(base)) {
        EXPECT_FALSE(holds(entry.path().filename().string(), "よめませんでした")) << entry.path();
        EXPECT_FALSE(entry.path().filename().string().ends_with(".kept")) << entry.path();
      }
      if (std::string(w.command) != "restore_backup" && std::string(w.command) != "switch_store_profile") {
        EXPECT_TRUE(holds(again.text("list_staff", R"({"includeRetired":true})"), "既存の山田"));
      }
      EXPECT_EQ(holds(again.text(w.shown_by, w.shown_args), w.shown), answer.ok) << util::json::dump(answer.value);
    }
  }
}

}  // namespace lib_disk_full_test
