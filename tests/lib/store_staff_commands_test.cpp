/*
 * Drives the role, staff and store commands by name through a fresh AppFixture and compares the
 * exact text each one answers: JSON on success, a Japanese sentence on refusal. Small builders
 * produce the JSON arguments, while direct SQL sets up rows the commands would not make and reads
 * back what a refusal must have left alone. Expected ids follow insertion order in a store that
 * starts with four roles and no staff, so calls inside a test depend on the ones before them. The
 * last test puts the store in company mode, where argument checks still answer ahead of the
 * general refusal.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/error_mapper.hpp"
#include "test_support/app_fixture.hpp"

namespace lib_store_staff_commands_test {

using test_support::AppFixture;

// Expected from each write in company mode whose arguments pass their own checks.
constexpr std::string_view company_refused = "この操作は複数店舗の管理画面から行ってください";

// Goes through the JSON writer so that tabs, newlines and quotes in a name are escaped. The blank
// name made of a tab and a newline would otherwise be malformed JSON and never reach the name
// check.
std::string quoted(std::string_view text) { return util::json::dump(util::json::Json(std::string(text))); }

std::string name_arg(std::string_view name) { return R"({"name":)" + quoted(name) + "}"; }
// For example, id 4 and the name x give {"id":4,"name":"x"}.
std::string rename_arg(std::int64_t id, std::string_view name) {
  return R"({"id":)" + std::to_string(id) + R"(,"name":)" + quoted(name) + "}";
}
std::string id_arg(std::int64_t id) { return R"({"id":)" + std::to_string(id) + "}"; }
std::string active_arg(std::int64_t id, bool on) {
  // The parentheses around the choice are needed: + binds tighter than ?:, so without them the
  // whole concatenation would become the condition.
  return R"({"id":)" + std::to_string(id) + R"(,"active":)" + (on ? "true" : "false") + "}";
}

// n counts copies of the piece, not bytes: twenty copies of a three-byte kanji are 60 bytes. Zero
// or less gives an empty string.
std::string repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// The lock lasts only until this function returns, so the next command finds it free. A failed
// ASSERT leaves this helper but not the calling test, which goes on with the failure recorded.
void sql(AppFixture& f, std::string_view text) {
  auto lock = f.shared.db->lock();
  auto r = lock.conn().exec(text);
  ASSERT_TRUE(r.has_value()) << r.error();
}

// Reads the value as text even for counts and ids, so results compare with strings such as "0". A
// failed query comes back as an "error: " text and shows up in the caller's comparison.
std::string one_text(AppFixture& f, std::string_view query) {
  auto lock = f.shared.db->lock();
  auto r = lock.conn().one<std::string>(query);
  return r ? *r : "error: " + r.error();
}

// A `save_staff` argument with every required field; `extra` holds further fields (never one
// of these: a key given twice is refused).
std::string staff_arg(std::string_view name, std::string_view extra = "", std::string_view role_ids = "[]",
                      std::string_view status = "active") {
  // The extra fields go last, with a comma only when there are some: an extra of "id":1 ends the
  // text with "roleIds":[],"id":1}}. The role list and the status are pasted in as they are, so
  // role_ids must already be a JSON array.
  return R"({"input":{"name":)" + quoted(name) + R"(,"employment":"part_time","status":")" + std::string(status) +
         R"(","availableWeekdays":127,"fixedWeekdays":0,"roleIds":)" + std::string(role_ids) +
         (extra.empty() ? "" : ",") + std::string(extra) + "}}";
}

// The tests enter company mode by writing this one row, not by a command. Nothing takes it out
// again, so the fixture stays in that mode until it is destroyed.
void company_on(AppFixture& f) { sql(f, "INSERT INTO company_state (id, revision, body) VALUES (1, 1, '{}')"); }

// The roles as "id:name:order:active" lines, in listing order.
std::string roles(AppFixture& f) {
  // An answer that is no JSON is reported here and then read as an empty array, so the caller
  // compares an empty string and fails as well instead of throwing.
  auto parsed = util::json::parse(f.text("list_roles"));
  EXPECT_TRUE(parsed.has_value());
  std::string out;
  for (const auto& r : parsed.value_or(util::json::Json::array())) {
    out += std::to_string(r["id"].get<std::int64_t>()) + ":" + r["name"].get<std::string>() + ":" +
           std::to_string(r["sortOrder"].get<std::int64_t>()) + ":" + (r["active"].get<bool>() ? "on" : "off") + "\n";
  }
  return out;
}

// What a fresh fixture lists. Tests compare with it to show that nothing changed, and append to it
// for added roles; the first added role gets id 5.
const std::string seed_roles = "1:店長:1:on\n2:責任者:2:on\n3:ホール:3:on\n4:キッチン:4:on\n";

// ---- role names -----------------------------------------------------------------------------

struct NameCase {
  // Sent exactly as written, outer spaces included, since trimming is part of what is tested.
  std::string name;
  std::string answer;  // error sentence; empty when the name is taken
};

TEST(RoleCommands, NamesAreTrimmedCountedInCharactersAndUniqueAmongActiveRoles) {
  // The limit is 20 characters, so the long names have 21. Twenty-one kana are 63 bytes and
  // twenty-one letters are 21 bytes, yet both get the same sentence. The padded names are quoted
  // without their spaces in the answer, which shows that the duplicate check works on the trimmed
  // name.
  const std::vector<NameCase> refused = {
      {"", "名前を入れてください"},
      {"   ", "名前を入れてください"},
      {"　　", "名前を入れてください"},  // ideographic spaces only
      {" \t　\n", "名前を入れてください"},
      {repeat("あ", 21), "仕事の名前は20文字までにしてください"},
      {repeat("a", 21), "仕事の名前は20文字までにしてください"},
      {"　ホール　", "「ホール」は、もうあります"},
      {" 店長", "「店長」は、もうあります"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    // A fixture for each row keeps a name that was wrongly accepted from changing the answer for
    // the next one.
    AppFixture f;
    EXPECT_EQ(f.text("add_role", name_arg(c.name)), c.answer);
    // Renaming キッチン runs the same rules; its own name is no conflict.
    EXPECT_EQ(f.text("rename_role", rename_arg(4, c.name)), c.answer);
    // Both commands must refuse before writing anything, so the listing is still the seed.
    EXPECT_EQ(roles(f), seed_roles);
  }

  AppFixture f;
  // Twenty characters of three bytes each fit: characters count, not bytes.
  EXPECT_EQ(f.text("add_role", name_arg("　" + repeat("洗", 20) + "　")), "5");
  // Twenty one-byte letters are accepted just as twenty kanji were. The new roles also take the
  // next places in the order, 5 and 6.
  EXPECT_EQ(f.text("add_role", name_arg(repeat("b", 20))), "6");
  // Trimmed, this is the name role 4 already has. The seed line for it reappears unchanged below,
  // so the stored text is the trimmed one.
  EXPECT_EQ(f.text("rename_role", rename_arg(4, " キッチン ")), "null");
  EXPECT_EQ(roles(f), seed_roles + "5:" + repeat("洗", 20) + ":5:on\n6:" + repeat("b", 20) + ":6:on\n");
}

TEST(RoleCommands, AddRenameDeactivateAndDelete) {
  AppFixture f;
  // Role 5 is added, renamed and deleted, while role 2 is retired and brought back. The steps
  // build on each other, because which names are free depends on which roles are active at that
  // moment.
  EXPECT_EQ(f.text("add_role", name_arg("洗い場")), "5");
  EXPECT_EQ(f.text("rename_role", rename_arg(5, "仕込み")), "null");
  EXPECT_EQ(f.text("set_role_active", active_arg(2, false)), "null");
  // A retired role's name is free again.
  EXPECT_EQ(f.text("add_role", name_arg("責任者")), "6");
  // Inactive roles are listed after the active ones: role 2 keeps its order number 2 but moves
  // behind number 6.
  EXPECT_EQ(roles(f), "1:店長:1:on\n3:ホール:3:on\n4:キッチン:4:on\n5:仕込み:5:on\n6:責任者:6:on\n2:責任者:2:off\n");
  // ... but the old one cannot come back while the new one holds it.
  EXPECT_EQ(f.text("set_role_active", active_arg(2, true)),
            "「責任者」は、もうあります。名前を変えてから戻してください");
  // Four zeros mean that nothing uses the role, which is what lets the deletion on the next line
  // succeed.
  EXPECT_EQ(f.text("role_usage", id_arg(5)), R"({"staff":0,"needs":0,"dayNeeds":0,"coverage":0})");
  EXPECT_EQ(f.text("delete_role", id_arg(5)), "null");
  // Removing role 6 frees its name, so role 2 can be switched on again right after.
  EXPECT_EQ(f.text("delete_role", id_arg(6)), "null");
  EXPECT_EQ(f.text("set_role_active", active_arg(2, true)), "null");
  EXPECT_EQ(f.text("set_role_active", active_arg(2, true)), "null");  // already on: its own name is no conflict
  // With 5 and 6 gone and role 2 active under its old order number, the list equals the seed
  // again.
  EXPECT_EQ(roles(f), seed_roles);
}

TEST(RoleCommands, UnknownIds) {
  AppFixture f;
  EXPECT_EQ(f.text("rename_role", rename_arg(99, "洗い場")), "その仕事は見つかりませんでした");
  EXPECT_EQ(f.text("delete_role", id_arg(99)), "その仕事は見つかりませんでした");
  // Switching an unknown role on and switching it off give different answers: on asks the user to
  // pick again, off says the role was not found.
  EXPECT_EQ(f.text("set_role_active", active_arg(99, true)), lib::PICK_AGAIN);
  EXPECT_EQ(f.text("set_role_active", active_arg(99, false)), "その仕事は見つかりませんでした");
  // Usage does not report an unknown id. It answers zeros, the same as for a role that exists but
  // is unused.
  EXPECT_EQ(f.text("role_usage", id_arg(99)), R"({"staff":0,"needs":0,"dayNeeds":0,"coverage":0})");
  EXPECT_EQ(roles(f), seed_roles);
}

TEST(RoleCommands, TheLastActiveRoleStays) {
  AppFixture f;
  EXPECT_EQ(f.text("add_role", name_arg("洗い場")), "5");
  // Role 5 was added first so that one active role remains while the four seeded ones are switched
  // off.
  for (int id = 1; id <= 4; ++id) EXPECT_EQ(f.text("set_role_active", active_arg(id, false)), "null") << id;
  EXPECT_EQ(f.text("set_role_active", active_arg(5, false)), "仕事は、少なくともひとつは残してください");
  // Nothing uses role 5, so this refusal can only come from the rule about the last active role.
  EXPECT_EQ(f.text("delete_role", id_arg(5)), "仕事は、少なくともひとつは残してください");
  EXPECT_EQ(one_text(f, "SELECT group_concat(id) FROM role WHERE active = 1"), "5");
  // An inactive, unused role can still go.
  EXPECT_EQ(f.text("add_role", name_arg("臨時")), "6");
  // Roles 5 and 6 are both active at this point, so switching 6 off still leaves one.
  EXPECT_EQ(f.text("set_role_active", active_arg(6, false)), "null");
  EXPECT_EQ(f.text("delete_role", id_arg(6)), "null");
}

TEST(RoleCommands, ARoleInUseIsNotDeletedAndTheSentenceNamesItsUses) {
  AppFixture f;
  EXPECT_EQ(f.text("add_role", name_arg("洗い場")), "5");
  EXPECT_EQ(f.text("save_staff", staff_arg("青木", "", "[5]")), "1");
  // This person holds roles 5 and 1 and still counts once for role 5, which gives the three people
  // expected below.
  EXPECT_EQ(f.text("save_staff", staff_arg("井上", "", "[5,1]")), "2");
  EXPECT_EQ(f.text("save_staff", staff_arg("上田", "", "[5]")), "3");
  sql(f, "INSERT INTO coverage_group_role (group_id, role_id) VALUES (1, 5)");
  // Only two of the four kinds of use are above zero, and the refusal that follows names just
  // those two: staff with a head count, coverage without a number.
  EXPECT_EQ(f.text("role_usage", id_arg(5)), R"({"staff":3,"needs":0,"dayNeeds":0,"coverage":1})");
  EXPECT_EQ(f.text("delete_role", id_arg(5)),
            "この仕事はスタッフ3人・最低これだけは出す人で使われているので、消せません。「これからは使わない」にしてく"
            "ださい");

  EXPECT_EQ(f.text("add_role", name_arg("配達")), "6");
  // Role 6 gets the two kinds of use that role 5 lacked, so the two refusals together cover all
  // four. The counts 1 and 2 written here do not appear in the sentence.
  sql(f,
      "INSERT INTO need_default (day_kind, role_id, pattern_id, count) VALUES ('normal', 6, 1, 1);"
      "INSERT INTO need_override (date, role_id, pattern_id, count) VALUES ('2026-05-03', 6, 1, 2);");
  EXPECT_EQ(
      f.text("delete_role", id_arg(6)),
      "この仕事は必要な人数・その日だけの人数で使われているので、消せません。「これからは使わない」にしてください");
  // Four seeded roles and two added ones: neither refused deletion removed a row.
  EXPECT_EQ(one_text(f, "SELECT COUNT(*) FROM role"), "6");
}

// ---- staff ----------------------------------------------------------------------------------

struct StaffCase {
  const char* what;
  std::string fields;  // inside the input object, after the name
  std::string name = "山田";
  std::string answer;
};

// Rows with two faults fix the order of the checks: the name comes before the hours, the hours
// before the length of the week, the week before the negative numbers, and the wage before the
// allowance. Moving a check in the command changes which sentence these rows get.
TEST(StaffCommands, ARecordIsCheckedInOrderAndTheFirstFaultIsTheAnswer) {
  // A week needs seven entries, one for each weekday, so six are refused. An empty list is
  // accepted, as the save in SaveChangeAndList shows.
  const std::string six_days = R"("weeklyHours":[null,null,null,null,null,null])";
  // The band from 600 to 610 ends at 10:10, which is off the 15-minute grid. The two bands from
  // 600 to 720 and from 660 to 780 share the hour from 660 to 720.
  const std::vector<StaffCase> cases = {
      {"blank name", "", "", "名前を入れてください"},
      {"full-width blanks", "", "　　", "名前を入れてください"},
      {"name before hours", R"("availableFrom":600,"availableTo":540)", " ", "名前を入れてください"},
      {"equal hours", R"("availableFrom":600,"availableTo":600)", "山田",
       "終わりの時間が、始まりの時間より前になっています"},
      {"hours before week", R"("availableFrom":700,"availableTo":600,)" + six_days, "山田",
       "終わりの時間が、始まりの時間より前になっています"},
      {"six days", six_days, "山田", "曜日の設定を7日分そろえてください"},
      {"week before numbers", six_days + R"(,"hourlyWage":-1)", "山田", "曜日の設定を7日分そろえてください"},
      {"bad band", R"("weeklyHours":[[{"startMin":600,"endMin":610}],null,null,null,null,null,null])", "山田",
       "時間は0:00〜24:"
       "00の15分刻みで、始まりより後に終わるようにしてください。日をまたぐ場合は翌曜日にも入力してください"},
      {"overlap",
       R"("weeklyHours":[null,[{"startMin":600,"endMin":720},{"startMin":660,"endMin":780}],null,null,null,null,null])",
       "山田", "時間帯が重なっています"},
      {"desired days", R"("desiredDays":-1,"allowance":-1)", "山田", "希望の勤務日数に、0より小さい数は入れられません"},
      {"desired hours", R"("desiredHours":-1)", "山田", "希望の勤務時間に、0より小さい数は入れられません"},
      {"consecutive", R"("maxConsecutive":-1)", "山田", "続けて出られる日数に、0より小さい数は入れられません"},
      {"wage and allowance", R"("hourlyWage":-1,"allowance":-5)", "山田", "時給に、0より小さい数は入れられません"},
      {"monthly", R"("monthlyWage":-1)", "山田", "月給に、0より小さい数は入れられません"},
      {"commute", R"("commuteFee":-1)", "山田", "交通費に、0より小さい数は入れられません"},
      {"allowance", R"("allowance":-1)", "山田", "手当に、0より小さい数は入れられません"},
  };
  // One fixture serves all rows because none may store anything; the count after the loop checks
  // that for the whole table at once.
  AppFixture f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(f.text("save_staff", staff_arg(c.name, c.fields)), c.answer);
  }
  EXPECT_EQ(one_text(f, "SELECT COUNT(*) FROM staff"), "0");
}

TEST(StaffCommands, SaveChangeAndList) {
  AppFixture f;
  // The weekday masks carry a bit beyond the seven days: 255 is stored as 127, and 130, which is
  // 128 + 2, as 2. Fields left out here are listed as null, while desiredDays keeps its explicit
  // 0.
  const std::string input =
      R"({"input":{"id":null,"name":" 佐藤 ","employment":"part","status":"active","availableWeekdays":255,)"
      R"("weeklyHours":[],"availableFrom":540,"availableTo":1080,"fixedWeekdays":130,"desiredDays":0,)"
      R"("hourlyWage":1200,"roleIds":[3,4]}})";
  EXPECT_EQ(f.text("save_staff", input), "1");
  // Unlike a role name, a staff name keeps its outer spaces. The order of the keys is part of the
  // comparison.
  EXPECT_EQ(f.text("list_staff", R"({"includeRetired":false})"),
            R"([{"id":1,"name":" 佐藤 ","employment":"part","status":"active","startedOn":null,"birthday":null,)"
            R"("availableWeekdays":127,"weeklyHours":[],"availableFrom":540,"availableTo":1080,"fixedWeekdays":2,)"
            R"("desiredDays":0,"desiredHours":null,"maxConsecutive":null,"hourlyWage":1200,"monthlyWage":null,)"
            R"("commuteFee":null,"allowance":null,"sortOrder":1,"roleIds":[3,4]}])");
  // Someone saved through the command is not a sample, so clearing the samples leaves them alone.
  EXPECT_EQ(one_text(f, "SELECT is_sample FROM staff WHERE id = 1"), "0");

  // A change keeps the id; a retired member shows only when asked for.
  EXPECT_EQ(f.text("save_staff", staff_arg("佐藤", R"("id":1)", "[4]", "retired")), "1");
  EXPECT_EQ(f.text("save_staff", staff_arg("鈴木")), "2");
  EXPECT_EQ(f.text("list_staff", R"({"includeRetired":false})").find("佐藤"), std::string::npos);
  const std::string all = f.text("list_staff", R"({"includeRetired":true})");
  EXPECT_NE(all.find(R"("name":"佐藤","employment":"part_time","status":"retired")"), std::string::npos) << all;
  EXPECT_NE(all.find(R"("roleIds":[4])"), std::string::npos) << all;

  // The flag has no default, so a call without arguments is refused when the arguments are read.
  EXPECT_EQ(f.text("list_staff"),
            "invalid args `includeRetired` for command `list_staff`: command list_staff missing required key "
            "includeRetired");
}

// Company mode holds people to the same bound, so a name saved here can always be saved there.
TEST(StaffCommands, ANameKeepsToTheBoundCompanyModeHoldsTooButAnOldLongOneStillSaves) {
  constexpr std::string_view too_long = "職員名は1〜80文字で入力してください";
  AppFixture f;
  // Characters, not bytes: 80 kanji are 240 bytes.
  EXPECT_EQ(f.text("save_staff", staff_arg(repeat("山", 80))), "1");
  // One character past the limit of 80.
  EXPECT_EQ(f.text("save_staff", staff_arg(repeat("山", 81))), too_long);
  EXPECT_EQ(f.text("save_staff", staff_arg(repeat("a", 344))), too_long);
  // Changing an existing person meets the same limit when the long name differs from the stored
  // one.
  EXPECT_EQ(f.text("save_staff", staff_arg(repeat("山", 81), R"("id":1)")), too_long);
  EXPECT_EQ(one_text(f, "SELECT COUNT(*) FROM staff"), "1");

  // A name stored before the bound existed reads back whole, and a save that leaves it (the form
  // sends it trimmed) keeps it; only a new long name is refused.
  const std::string old_name = repeat("佐", 200);
  // Inserted by SQL because the command would refuse 200 characters. The stored text has a space
  // on each side, so the later save under the trimmed name passes only if outer spaces are ignored
  // in the comparison.
  sql(f, "INSERT INTO staff (id, name) VALUES (2, ' " + old_name + " ')");
  EXPECT_NE(f.text("list_staff", R"({"includeRetired":false})").find(old_name), std::string::npos);
  EXPECT_EQ(f.text("save_staff", staff_arg(old_name, R"("id":2,"hourlyWage":1100)")), "2");
  EXPECT_EQ(one_text(f, "SELECT hourly_wage FROM staff WHERE id = 2"), "1100");
  // A single added character makes it a new name of 201 characters, and the limit applies again.
  EXPECT_EQ(f.text("save_staff", staff_arg(old_name + "子", R"("id":2)")), too_long);
  // The exception belongs to the row being saved: person 1 is stored under another name and may
  // not take this one.
  EXPECT_EQ(f.text("save_staff", staff_arg(repeat("佐", 200), R"("id":1)")), too_long) << "another's long name";
  EXPECT_EQ(f.text("save_staff", staff_arg("佐藤", R"("id":2)")), "2");
  EXPECT_EQ(one_text(f, "SELECT name FROM staff WHERE id = 2"), "佐藤");
}

TEST(StaffCommands, ClearingSampleStaffRemovesOnlyThem) {
  AppFixture f;
  sql(f, "INSERT INTO staff (name, is_sample) VALUES ('見本A', 1), ('本物', 0), ('見本B', 1)");
  // The answer is the number of people removed, so a second call with no samples left answers 0.
  EXPECT_EQ(f.text("clear_sample_staff"), "2");
  EXPECT_EQ(one_text(f, "SELECT group_concat(name) FROM staff"), "本物");
  EXPECT_EQ(f.text("clear_sample_staff"), "0");
}

// ---- store ----------------------------------------------------------------------------------

TEST(StoreCommands, RoundTripRenamesTheProfileAndIgnoresLockStepAndPin) {
  AppFixture f;
  // Set before the save, whose payload claims step 9; reading 3 back afterwards shows that the
  // payload's step was ignored.
  EXPECT_EQ(f.text("set_setup_step", R"({"step":3})"), "null");
  EXPECT_EQ(f.text("save_store", R"({"store":{"name":"駅前店","openWeekdays":126,"openFrom":600,"openTo":1320,)"
                                 R"("costLocked":true,"setupStep":9,"hasPin":true,"extra":1}})"),
            "null");
  // The lock and the PIN flag also stay false although the payload said true, and the unknown
  // field is dropped without an error.
  EXPECT_EQ(
      f.text("get_store"),
      R"({"name":"駅前店","openWeekdays":126,"openFrom":600,"openTo":1320,"costLocked":false,"setupStep":3,"hasPin":false})");
  // The profile list has its own copy of the name, which must follow the store's.
  EXPECT_NE(f.text("list_store_profiles").find(R"({"id":1,"name":"駅前店"})"), std::string::npos);

  // Hours may be left out; any integer is a step.
  EXPECT_EQ(f.text("save_store", R"({"store":{"name":"","openWeekdays":0,"openFrom":null,"costLocked":false,)"
                                 R"("setupStep":0,"hasPin":false}})"),
            "null");
  EXPECT_EQ(f.text("set_setup_step", R"({"step":-4})"), "null");
  // openTo was left out and openFrom was null in the save; both read back as null.
  EXPECT_EQ(
      f.text("get_store"),
      R"({"name":"","openWeekdays":0,"openFrom":null,"openTo":null,"costLocked":false,"setupStep":-4,"hasPin":false})");

  // Closing at the opening minute is refused just like closing before it.
  for (const char* hours : {R"("openFrom":600,"openTo":600)", R"("openFrom":600,"openTo":540)"}) {
    EXPECT_EQ(f.text("save_store", R"({"store":{"name":"x","openWeekdays":1,)" + std::string(hours) +
                                       R"(,"costLocked":false,"setupStep":0,"hasPin":false}})"),
              "終わりの時間が、始まりの時間より前になっています")
        << hours;
  }
  // A missing field is caught while the arguments are read, so the answer names the argument
  // rather than giving a sentence for the user.
  EXPECT_EQ(f.text("save_store", R"({"store":{"openWeekdays":1,"costLocked":false,"setupStep":0,"hasPin":false}})"),
            "invalid args `store` for command `save_store`: missing field `name`");
  // The name is still the empty one from the last accepted save, not x, so none of the refused
  // saves wrote anything.
  EXPECT_EQ(one_text(f, "SELECT name FROM store"), "");
}

// ---- company mode ---------------------------------------------------------------------------

struct CompanyCase {
  const char* command;
  std::string args;
  std::string answer;
};

TEST(StoreStaffCommands, InCompanyModeWritesAreRefusedAfterTheArgumentsOwnChecks) {
  AppFixture f;
  // Gives clear_sample_staff a row it would otherwise delete, so its refusal is a real one and not
  // a count of zero.
  sql(f, "INSERT INTO staff (name, is_sample) VALUES ('見本', 1)");
  company_on(f);
  const std::string refused(company_refused);
  // Valid arguments get the company sentence, and faulty ones keep the sentence they get outside
  // company mode. The two kinds together show that the mode is checked after the arguments.
  const std::vector<CompanyCase> cases = {
      {"add_role", name_arg("洗い場"), refused},
      {"add_role", name_arg("　"), "名前を入れてください"},
      {"add_role", name_arg(repeat("あ", 21)), "仕事の名前は20文字までにしてください"},
      {"rename_role", rename_arg(3, "フロア"), refused},
      {"rename_role", rename_arg(3, ""), "名前を入れてください"},
      {"delete_role", id_arg(4), refused},
      {"set_role_active", active_arg(4, false), refused},
      {"set_setup_step", R"({"step":9})", refused},
      {"save_store", R"({"store":{"name":"x","openWeekdays":1,"costLocked":false,"setupStep":0,"hasPin":false}})",
       refused},
      {"save_store",
       R"({"store":{"name":"x","openWeekdays":1,"openFrom":600,"openTo":600,"costLocked":false,"setupStep":0,"hasPin":false}})",
       "終わりの時間が、始まりの時間より前になっています"},
      {"save_staff", staff_arg("山田"), refused},
      {"save_staff", staff_arg("山田", R"("hourlyWage":-1)"), "時給に、0より小さい数は入れられません"},
      {"clear_sample_staff", "{}", refused},
  };
  // The roles, the store and the full staff list, retired people included, are joined into one
  // text, so a change by any row shows in the comparison after the loop.
  const std::string before = roles(f) + f.text("get_store") + f.text("list_staff", R"({"includeRetired":true})");
  for (const auto& c : cases) EXPECT_EQ(f.text(c.command, c.args), c.answer) << c.command << " " << c.args;
  EXPECT_EQ(roles(f) + f.text("get_store") + f.text("list_staff", R"({"includeRetired":true})"), before);

  // Reading goes on in company mode.
  EXPECT_EQ(roles(f), seed_roles);
  // The seeded store already uses role 1 for coverage, which is why this count is 1.
  EXPECT_EQ(f.text("role_usage", id_arg(1)), R"({"staff":0,"needs":0,"dayNeeds":0,"coverage":1})");
  EXPECT_TRUE(f.text("get_store").starts_with(R"({"name":)"));
}

}  // namespace lib_store_staff_commands_test
