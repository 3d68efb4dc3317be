/*
 * Drives the command table through an app fixture: a command name and its arguments as JSON text
 * go in, and the reply is compared as an ok flag with a value or as plain text. The refusal cases
 * share one fixture, so a look at the store list after the loop shows whether a refused call had
 * an effect. The month and company guards are then called directly, the second on an in-memory
 * database that has to be migrated first.
 */
#include "lib/dispatch.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "db/schema.hpp"
#include "lib/guards.hpp"
#include "test_support/app_fixture.hpp"

namespace lib_dispatch_test {

using test_support::AppFixture;

TEST(Dispatch, RefusesBadArgumentsBeforeAnyFunctionRuns) {
  AppFixture f;
  struct Case {
    const char* name;
    const char* args;
    const char* answer;
  };
  // The id rows cover a missing key, null, a fraction, a string and an integer out of range:
  // 9223372036854775808 is one more than the largest signed 64-bit value, 9223372036854775807.
  const Case cases[] = {
      // Names match exactly.
      {"Storage_info", "{}", "Command Storage_info not found"},
      {"storage_info ", "{}", "Command storage_info  not found"},
      {"switch_store_profile", "{}",
       "invalid args `id` for command `switch_store_profile`: command switch_store_profile missing required key id"},
      {"switch_store_profile", R"({"id":null})",
       "invalid args `id` for command `switch_store_profile`: invalid type: null, expected i64"},
      {"switch_store_profile", R"({"id":1.5})",
       "invalid args `id` for command `switch_store_profile`: invalid type: floating point `1.5`, expected i64"},
      {"switch_store_profile", R"({"id":"2"})",
       "invalid args `id` for command `switch_store_profile`: invalid type: string, expected i64"},
      {"switch_store_profile", R"({"id":9223372036854775808})",
       "invalid args `id` for command `switch_store_profile`: invalid value: integer `9223372036854775808`, expected "
       "i64"},
      {"create_store_profile", R"({"name":7})",
       "invalid args `name` for command `create_store_profile`: invalid type: integer `7`, expected a string"},
      {"open_manual", R"({"mode":3})",
       "invalid args `mode` for command `open_manual`: invalid type: integer `3`, expected a string"},
  };
  for (const auto& c : cases) {
    const auto answer = f.call(c.name, c.args);
    EXPECT_FALSE(answer.ok) << c.name << " " << c.args;
    EXPECT_EQ(answer.value, c.answer) << c.name << " " << c.args;
  }
  // Nothing ran: still one profile, still the first one selected.
  EXPECT_EQ(f.text("list_store_profiles"), R"({"activeId":1,"stores":[{"id":1,"name":""}]})");
}

TEST(Dispatch, OptionalArgumentsMayBeAbsentOrNullAndUnknownKeysAreIgnored) {
  AppFixture f;
  // With no manual to find, the sentence about the missing paper shows that the call got past its
  // arguments. An absent mode and a null one must end there alike.
  f.services.resources = f.base();  // no manual folder in it
  EXPECT_EQ(f.text("open_manual", "{}"), "使い方の紙が見つかりませんでした");
  EXPECT_EQ(f.text("open_manual", R"({"mode":null})"), "使い方の紙が見つかりませんでした");
  EXPECT_EQ(f.text("storage_info", R"({"unused":[1,2,3]})"), R"("v14 / staff 0")");
}

TEST(Dispatch, TheTableHoldsEachNameOnce) {
  const auto names = lib::command_names();
  // A set drops duplicates, so a name listed twice would leave it smaller than the list.
  const std::set<std::string_view> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  EXPECT_TRUE(unique.count("startup_trouble"));
}

TEST(Guards, MonthGuardTakesYears2000To2100AndMonths1To12) {
  struct Case {
    std::int32_t year;
    std::uint32_t month;
    bool ok;
  };
  // The rows sit on both sides of the bounds. 2026-0 and 2026-13 keep a valid year, so only the
  // month can be the reason for refusing them.
  for (const Case c : {Case{2000, 1, true}, Case{2100, 12, true}, Case{1999, 12, false}, Case{2101, 1, false},
                       Case{2026, 0, false}, Case{2026, 13, false}}) {
    const auto r = lib::month_guard(c.year, c.month);
    EXPECT_EQ(r.has_value(), c.ok) << c.year << "-" << c.month;
    if (!r) {
      EXPECT_EQ(r.error(), "その年月は開けません。「前の月」「次の月」で移動してください。");
    }
  }
}

TEST(Guards, CompanyGuardRefusesWhileTheCompanyDocumentIsStored) {
  auto conn = db::Connection::open_memory().value();
  ASSERT_TRUE(db::migrate(conn).has_value());
  EXPECT_TRUE(lib::company_guard(conn).has_value());
  ASSERT_TRUE(conn.run("INSERT INTO company_state (id, revision, body) VALUES (1, 1, '{}')").has_value());
  EXPECT_EQ(lib::company_guard(conn).error(), "この操作は複数店舗の管理画面から行ってください");
  // Without the table the guard's query fails, which is a different case from finding no row as in
  // the first call.
  ASSERT_TRUE(conn.exec("DROP TABLE company_state").has_value());
  // A failing query is the mapper's sentence, never a silent "off".
  EXPECT_EQ(lib::company_guard(conn).error(), "うまくいきませんでした。少し待ってから、もう一度お試しください。");
}

}  // namespace lib_dispatch_test
