// Control characters in names and short texts: refused when they come in, made harmless when
// an older store already holds them, so that no page, picture, document or workbook breaks.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/guards.hpp"
#include "test_support/app_fixture.hpp"
#include "test_support/store_fixture.hpp"
#include "test_support/temp_dir.hpp"

namespace lib_control_characters_test {

namespace fs = std::filesystem;
using test_support::AppFixture;
using util::json::Json;

std::string arg(const Json& value) { return util::json::dump(value); }

void sql(AppFixture& f, std::string_view text) {
  auto lock = f.shared.db->lock();
  auto r = lock.conn().exec(text);
  ASSERT_TRUE(r.has_value()) << r.error();
}

TEST(ControlCharacters, EveryNameAndShortTextRefusesThemWithItsOwnSentence) {
  AppFixture f;
  sql(f, "INSERT INTO staff (id, name) VALUES (7, '山田')");
  Json store = util::json::parse(f.text("get_store")).value();
  const std::string store_name = "店舗名を1〜80文字で入力してください";
  const std::string staff_name = "職員名は1〜80文字で入力してください";
  const std::string role_name = "仕事の名前は20文字までにしてください";
  const std::string name_missing = "名前を入れてください";
  const std::string note = std::string(lib::note_refused);
  const auto staff = [](const Json& id, const char* name) {
    return Json{{"input",
                 {{"id", id}, {"name", name}, {"employment", "part_time"}, {"status", "active"},
                  {"availableWeekdays", 127}, {"fixedWeekdays", 0}, {"roleIds", Json::array()}}}};
  };
  const auto actual = [](const char* text) {
    return Json{{"actual",
                 {{"staffId", 7}, {"date", "2026-10-01"}, {"worked", true}, {"startMin", 540}, {"endMin", 1020},
                  {"breakMin", 60}, {"note", text}}}};
  };
  struct Case {
    const char* command;
    Json args;
    std::string expected;
  };
  // U+000B is what a line break pasted from a word processor becomes; U+000C and U+001F come
  // with other pasted text.
  const Case cases[] = {
      {"create_store_profile", {{"name", "二号\v店"}}, store_name},
      {"save_store", {{"store", [&] { Json s = store; s["name"] = "本\f店"; return s; }()}}, store_name},
      {"add_role", {{"name", "ホ\vール"}}, role_name},
      {"rename_role", {{"id", 1}, {"name", "ホール\x1F"}}, role_name},
      {"save_staff", staff(nullptr, "山\v田"), staff_name},
      {"save_staff", staff(7, "山田\n"), staff_name},
      {"save_pattern", {{"pattern", {{"name", "早\v番"}, {"startMin", 540}, {"endMin", 1020}, {"breakMin", 60}}}},
       name_missing},
      {"save_coverage_group",
       {{"group", {{"name", "夜\t"}, {"roleIds", {1}}, {"normal", 1}, {"busy", 1}, {"quiet", 1}}}}, name_missing},
      {"save_calendar_day", {{"date", "2026-10-01"}, {"kind", "busy"}, {"note", "棚\n卸"}}, note},
      {"set_actual", actual("残って\v対応"), note},
      {"save_scheduling_rules", {{"rules", {{"profiles", {{{"id", "p1"}, {"name", "平\v日"}, {"needs", Json::array()}}}}}}},
       "人数パターンの名前・番号を確認してください"},
      {"save_scheduling_rules",
       {{"rules",
         {{"dateNeeds",
           {{{"date", "2026-10-01"}, {"profileId", "p1"}, {"profileName", "平\f日"}, {"needs", Json::array()}}}}}}},
       "日付の設定を確認してください"},
  };
  // The shared-memory index may change on any read; it holds nothing the journal does not.
  const auto disk = [&] {
    auto all = test_support::snapshot(f.base());
    std::erase_if(all, [](const auto& entry) { return entry.first.ends_with("-shm"); });
    return all;
  };
  const auto before = disk();
  for (const Case& c : cases) EXPECT_EQ(f.text(c.command, arg(c.args)), c.expected) << c.command << " " << c.args;
  EXPECT_EQ(disk(), before) << "nothing was stored";

  // A memo may run over several lines, and keep a tab.
  EXPECT_EQ(f.text("set_actual", arg(actual("残って対応\r\n片付け\tまで"))), "null");
}

// A store from before the refusals: the store, a member and a pattern all named with control
// characters, and a roster for October 2026.
struct OldStore : AppFixture {
  test_support::TempDir out;

  OldStore() {
    services.resources = fs::path(NEMORIKA_BINARY).parent_path() / "resources";
    sql(*this,
        "UPDATE store SET name = '本' || char(11) || '店' || char(12) WHERE id = 1;"
        "INSERT INTO staff (name) VALUES ('山' || char(31) || '田'), (char(11) || '佐藤' || char(1)), ('A<&>' || char(8));"
        "UPDATE shift_pattern SET name = char(11) || '早' || char(12) || '番' WHERE id = (SELECT MIN(id) FROM shift_pattern);");
    EXPECT_TRUE(call("make_shift", R"({"year":2026,"month":10})").ok);
  }
};

TEST(ControlCharacters, ARosterOfNamesStoredWithThemStillDrawsAndSaves) {
  OldStore f;
  const auto svg = f.call("shift_svg", R"({"year":2026,"month":10})");
  ASSERT_TRUE(svg.ok) << svg.value;
  const std::string page = svg.value.get<std::string>();
  for (const char c : page) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 || c == '\n' || c == '\t' || c == '\r') << "byte " << int(byte);
  }
  EXPECT_NE(page.find("本 店 "), std::string::npos);
  EXPECT_NE(page.find("山 田"), std::string::npos);
  EXPECT_NE(page.find("A&lt;&amp;&gt; "), std::string::npos);

  const auto preview = f.call("preview_shift", R"({"year":2026,"month":10})");
  EXPECT_TRUE(preview.ok) << preview.value;
  for (const char* kind : {"pdf", "png", "excel"}) {
    const fs::path target = f.out.path() / (std::string("roster.") + kind);
    const auto saved = f.call("export_shift", arg({{"year", 2026}, {"month", 10}, {"kind", kind}, {"path", target.string()}}));
    EXPECT_TRUE(saved.ok) << kind << ": " << saved.value;
    EXPECT_TRUE(fs::exists(target)) << kind;
  }
}

}  // namespace lib_control_characters_test
