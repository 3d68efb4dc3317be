/*
 * Checks how the scheduling rules are read, validated and stored: one JSON document in row 1 of
 * the scheduling_rules table. Most validation tests start from a valid document, change one copy
 * of it per case, save it and compare both the returned message and the stored body. Since save
 * reports only the first broken rule, the order of its checks is tested too, with documents that
 * break two rules at once. Further tests cover the guards that keep pattern edits and deletions in
 * line with the stored rules, and what happens when the body or the database cannot be read.
 */
#include "db/scheduling.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "db/dates.hpp"
#include "test_support/store_fixture.hpp"

namespace db_scheduling_test {

using db::DateNeeds;
using db::NeedProfile;
using db::PatternRule;
using db::RoleNeed;
using db::SchedulingRules;
using db::StaffPair;
using db::TimeNeed;
using db::TimeRange;
using db::conditions::PatternInput;

// The messages are spelled out here instead of being taken from the code under test, so a changed
// wording shows up as a failure.
const std::string kNotSevenDays = "曜日の設定を7日分そろえてください";
const std::string kNotSevenNeeds = "人数の設定を7曜日分そろえてください";
const std::string kTooManyBands = "1日に登録できる時間帯は12個までです";
// One message for three faults of a band: outside 0–1440 minutes, off the 15-minute grid, or an
// end that is not after the start.
const std::string kBadBand =
    "時間は0:00〜24:00の15分刻みで、始まりより後に終わるようにしてください。日をまたぐ場合は翌曜日にも入力してください";
const std::string kOverlap = "時間帯が重なっています";
const std::string kTotal = "必要人数は0〜300人で入力してください";
// Covers an unknown role as well as one named twice in the same band.
const std::string kRole = "役割の選択を確認してください";
const std::string kRoleCount = "役割の人数は0〜300人で入力してください";
const std::string kRoleSum = "合計の必要人数は、役割ごとの人数の合計以上にしてください";
// Shared by the limits on profiles (100), date entries (10,000) and pairs (500).
const std::string kTooMany = "登録できる条件の数を超えています";
const std::string kProfile = "人数パターンの名前・番号を確認してください";
const std::string kDate = "日付の設定を確認してください";
// Returned for a person paired with themselves, an unknown staff id, or a pair already given in
// either order.
const std::string kPair = "同時勤務を避ける組み合わせが重複しているか、スタッフの選択が違っています";
const std::string kPattern = "勤務パターンを選び直してください";
// Also the answer to a second rule for the same pattern, not only to an unknown rest value.
const std::string kRest = "勤務後の休みの選択を確認してください";
const std::string kBreak = "休憩が勤務時間の中に収まるようにしてください";
// Comes from check_pattern_edit, whereas kBreak comes from save: the same misfit, seen from the
// pattern's side.
const std::string kEditBreak =
    "指定済みの休憩が新しい勤務時間に収まりません。「休憩・勤務後の休み」で休憩開始を変更するか、自動設定へ戻してから保"
    "存してください";
const std::string kDeleteRule =
    "この勤務には休憩・勤務後の休みの追加設定があります。その設定を解除して保存してから削除してください";

// A document that uses every record and passes every check against the fixture's store: a
// retired staff member in a pair, an inactive role in a band, an archived profile, a date
// entry naming a profile, nulls and empty lists among the weekdays.
const std::string kValidBody =
    R"({"openingHours":[null,[{"startMin":540,"endMin":1320}],[],null,null,null,)"
    R"([{"startMin":600,"endMin":1440},{"startMin":0,"endMin":60}]],)"
    R"("weekdayNeeds":[null,[{"startMin":540,"endMin":720,"total":3,"roles":[{"roleId":3,"count":1},)"
    R"({"roleId":4,"count":2}]},{"startMin":720,"endMin":900,"total":0,"roles":[{"roleId":3,"count":0}]}],)"
    R"(null,null,null,null,[]],)"
    R"("profiles":[{"id":"p-1","name":"週末の昼","archived":false,"needs":[{"startMin":600,"endMin":900,)"
    R"("total":2,"roles":[]}]},{"id":"p-2","name":"昔の","archived":true,"needs":[]}],)"
    R"("dateNeeds":[{"date":"2026-05-03","profileId":"p-1","profileName":"週末の昼","needs":[{"startMin":600,)"
    R"("endMin":900,"total":2,"roles":[]}]},{"date":"2026-05-04","profileId":"gone","profileName":null,"needs":[]}],)"
    R"("pairs":[{"staffA":3,"staffB":5,"sameDay":false},{"staffA":4,"staffB":3,"sameDay":true}],)"
    R"("patternRules":[{"patternId":1,"breakStartMin":720,"restAfter":"none"},)"
    R"({"patternId":2,"breakStartMin":null,"restAfter":"after_end"},)"
    R"({"patternId":3,"breakStartMin":null,"restAfter":"next_day"}]})";

// All six keys are written even when their lists are empty, in the same order as in kValidBody.
const std::string kEmptyBody =
    R"({"openingHours":[],"weekdayNeeds":[],"profiles":[],"dateNeeds":[],"pairs":[],"patternRules":[]})";

// Used to push minute sums past the integer range. kMax leaves 7 when divided by 15, so kMax - 7
// lies on the quarter-hour grid and a break starting there can be refused only by the range check.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Uses EXPECT, as ASSERT cannot be used in a function that returns a value. On bad text it records
// the failure and hands back empty rules, so callers should make sure that something was read.
SchedulingRules parse_rules(const std::string& text) {
  auto json = util::json::parse(text);
  EXPECT_TRUE(json.has_value()) << json.error();
  if (!json) return {};
  auto rules = util::json::read<db::SchedulingRules>(*json);
  EXPECT_TRUE(rules.has_value()) << rules.error();
  return rules.value_or(SchedulingRules{});
}

// Turns success into an empty string, so one comparison covers both outcomes and a mismatch prints
// the message.
std::string outcome(const Result<void>& r) { return r ? std::string() : r.error(); }

// The seeded store (roles 1–4, patterns 1–3: 540–1020 break 45, 840–1320 break 45, 540–1080
// break 60) with staff 3 and 5 active, 4 retired, role 4 inactive, and pattern 9 whose break
// is absurdly long, as only a damaged or foreign database would hold it.
class Scheduling : public ::testing::Test {
 protected:
  // The ids are fixed because kValidBody refers to them. Retired staff 4 and inactive role 4 are
  // used there on purpose: existing is enough, being active is not required. The break of pattern
  // 9 equals kMax.
  void SetUp() override {
    ASSERT_TRUE(conn.exec("INSERT INTO staff(id, name, status) VALUES (3, 'a', 'active'), (4, 'b', 'retired'),"
                          " (5, 'c', 'active');"
                          "UPDATE role SET active = 0 WHERE id = 4;"
                          "INSERT INTO shift_pattern(id, name, start_min, end_min, break_min)"
                          " VALUES (9, 'x', 540, 1020, 9223372036854775807);")
                    .has_value());
  }

  // Two layers: the outer result says whether the query worked, the inner optional whether the row
  // exists. A failed query is recorded and then looks like a missing row.
  std::optional<std::string> stored_body() {
    auto body = conn.maybe_one<std::string>("SELECT body FROM scheduling_rules WHERE id = 1");
    EXPECT_TRUE(body.has_value()) << body.error();
    return body.value_or(std::nullopt);
  }

  // Writes past save and its checks, to plant bodies that save would refuse or never produce. Any
  // earlier body is replaced.
  void store_body(const std::string& text) {
    ASSERT_TRUE(conn.run("INSERT OR REPLACE INTO scheduling_rules(id, body) VALUES (1, ?1)", text).has_value());
  }

  // gtest builds a new fixture object for each test, so every test starts with its own memory
  // database.
  db::Connection conn = test_support::memory_store();
};

TEST_F(Scheduling, WithoutARowTheEmptyDocumentIsLoadedAndSavingItCreatesTheRow) {
  auto empty = db::scheduling::load(conn);
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_EQ(*empty, SchedulingRules{});
  // Loading alone must not create the row.
  EXPECT_FALSE(stored_body().has_value());

  ASSERT_TRUE(db::scheduling::save(conn, *empty).has_value());
  EXPECT_EQ(stored_body(), kEmptyBody);
  auto back = db::scheduling::load(conn);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, SchedulingRules{});
}

// kValidBody is compared byte for byte with what is stored, so it has to stay in the written form:
// no spaces, fields in order, nulls written out.
TEST_F(Scheduling, AValidDocumentIsStoredCompactInFieldOrderAndLoadsBackTheSame) {
  const SchedulingRules rules = parse_rules(kValidBody);
  // patternRules is the last key of the document. Its three entries show that the text was read to
  // the end, so the comparisons below do not pass on two empty documents.
  ASSERT_EQ(rules.pattern_rules.size(), 3u);
  ASSERT_EQ(outcome(db::scheduling::save(conn, rules)), "");
  EXPECT_EQ(stored_body(), kValidBody);

  auto back = db::scheduling::load(conn);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, rules);
  // Nothing is sorted or filled in: the opening bands keep their given (unsorted) order.
  EXPECT_EQ(back->opening_hours[6]->front(), (TimeRange{600, 1440}));

  // A second save replaces the body as a whole.
  ASSERT_TRUE(db::scheduling::save(conn, SchedulingRules{}).has_value());
  EXPECT_EQ(stored_body(), kEmptyBody);
}

// Works on the JSON reader alone, without a database. Reading checks only shape and types; whether
// values make sense is left to save.
TEST(SchedulingRead, LeftOutKeysTakeTheirEmptyValuesButNullIsRefused) {
  // Returns the error instead of recording a failure as parse_rules does, because refusals are
  // expected here.
  auto read = [](const std::string& text) -> Result<SchedulingRules> {
    auto json = util::json::parse(text);
    if (!json) return util::fail(json.error());
    return util::json::read<db::SchedulingRules>(*json);
  };

  auto empty = read("{}");
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_EQ(*empty, SchedulingRules{});

  auto sparse = read(R"({"weekdayNeeds":[null,[{"startMin":0,"endMin":60,"total":1}],null,null,null,null,null],)"
                     R"("profiles":[{"id":"a","name":"n","needs":[{"startMin":0,"endMin":60,"total":1}]}],)"
                     R"("dateNeeds":[{"date":"2026-01-01","needs":[{"startMin":0,"endMin":60,"total":1}]}],)"
                     R"("patternRules":[{"patternId":1,"restAfter":"ANY text"}],"unknown":[1,2]})");
  // An unknown key is skipped, and a rest value that save would refuse is still read as it stands.
  ASSERT_TRUE(sparse.has_value()) << sparse.error();
  EXPECT_EQ(sparse->weekday_needs[1]->front(), (TimeNeed{0, 60, 1, {}}));
  EXPECT_FALSE(sparse->profiles[0].archived);
  EXPECT_TRUE(sparse->profiles[0].needs[0].roles.empty());
  EXPECT_FALSE(sparse->date_needs[0].profile_id.has_value());
  EXPECT_TRUE(sparse->date_needs[0].needs[0].roles.empty());
  EXPECT_EQ(sparse->pattern_rules[0].rest_after, "ANY text");
  EXPECT_FALSE(sparse->pattern_rules[0].break_start_min.has_value());

  // The array form of a record holds all its values and reads like the object.
  auto arrays = read(R"([[],[],[["a","n",true,[[0,60,1,[[3,1]]]]]],[],[[3,5,true]],[[1,null,"none"]]])");
  ASSERT_TRUE(arrays.has_value()) << arrays.error();
  // Values in the array form follow the field order: [0,60,1,[[3,1]]] is start, end, total and
  // roles, and [3,1] is role 3 with count 1.
  EXPECT_EQ(arrays->profiles[0].needs[0].roles[0], (RoleNeed{3, 1}));
  EXPECT_EQ(arrays->pairs[0], (StaffPair{3, 5, true}));

  // A key may be left out where an empty value or default exists, but an explicit null is accepted
  // only for optional fields.
  const char* refused[] = {
      R"({"profiles":null})",
      R"({"weekdayNeeds":[null,[{"startMin":0,"endMin":60,"total":1,"roles":null}],null,null,null,null,null]})",
      R"({"profiles":[{"id":"a","name":"n","archived":null,"needs":[]}]})",
      R"({"profiles":[{"id":"a","name":"n"}]})",                            // needs is required
      R"({"pairs":[{"staffA":3,"staffB":5}]})",                             // sameDay is required
      R"({"patternRules":[{"patternId":1,"restAfter":null}]})",             // null for required text
      R"({"pairs":[{"staffA":3.5,"staffB":5,"sameDay":false}]})",           // not an integer
      R"({"pairs":[{"staffA":3,"staffA":4,"staffB":5,"sameDay":false}]})",  // a key twice
      R"([[],[],[],[],[]])",                                                // an array form missing a value
  };
  for (const char* text : refused) EXPECT_FALSE(read(text).has_value()) << text;
}

// Cases named "ahead of" break two rules and expect the message of the one checked earlier, which
// pins the order: opening hours, length of the weekday needs, counts, weekday bands, profiles,
// dates, pairs, pattern rules.
TEST_F(Scheduling, BadDocumentsAreRefusedWithTheFirstBrokenRuleAndLeaveTheStoredBody) {
  using Edit = std::function<void(SchedulingRules&)>;
  struct Case {
    const char* what;
    // Changes a fresh copy of the valid document, so no case sees the edits of another.
    Edit edit;
    std::string error;
  };
  auto need = [](std::int64_t start, std::int64_t end, std::int64_t total, std::vector<RoleNeed> roles = {}) {
    return TimeNeed{start, end, total, std::move(roles)};
  };
  // Puts bands on Monday of the weekday needs (the valid document has seven entries).
  auto monday = [](std::vector<TimeNeed> needs) { return [=](SchedulingRules& r) { r.weekday_needs[1] = needs; }; };
  // Returns n identical entries. With an empty id each of them is invalid too, so kTooMany can
  // only come from a count made before the entries are examined.
  auto profiles = [](std::size_t n, std::string id) {
    return std::vector<NeedProfile>(n, NeedProfile{std::move(id), "名", false, {}});
  };
  // The defaults give a rule that is acceptable apart from the pattern or break under test.
  auto rule = [](std::int64_t pattern, std::optional<std::int64_t> break_start, std::string rest = "none") {
    return PatternRule{pattern, break_start, std::move(rest)};
  };

  const std::vector<Case> cases = {
      // Opening hours and the length of the weekday needs come before anything is read.
      {"six opening days", [](auto& r) { r.opening_hours.pop_back(); }, kNotSevenDays},
      {"six opening days ahead of six need days",
       [](auto& r) {
         r.opening_hours.pop_back();
         r.weekday_needs.pop_back();
       },
       kNotSevenDays},
      {"opening band off the quarter hour",
       [](auto& r) {
         // 545 is 36 × 15 + 5, five minutes off the grid.
         r.opening_hours[0] = std::vector<TimeRange>{{545, 600}};
       },
       kBadBand},
      {"opening bands overlapping",
       [](auto& r) {
         // The second band starts at 720, fifteen minutes before the first one ends.
         r.opening_hours[3] = std::vector<TimeRange>{{540, 735}, {720, 900}};
       },
       kOverlap},
      {"thirteen opening bands",
       [](auto& r) {
         // The thirteen identical bands overlap as well, so the number of bands must be checked
         // before their overlap.
         r.opening_hours[2] = std::vector<TimeRange>(13, TimeRange{0, 15});
       },
       kTooManyBands},
      {"bad opening band ahead of six need days",
       [](auto& r) {
         // 1445 is past the end of the day. The faulty band is reported although the weekday needs
         // have the wrong length too.
         r.opening_hours[0] = std::vector<TimeRange>{{0, 1445}};
         r.weekday_needs.resize(6);
       },
       kBadBand},
      {"six need days", [](auto& r) { r.weekday_needs.pop_back(); }, kNotSevenNeeds},
      {"eight need days", [](auto& r) { r.weekday_needs.push_back(std::nullopt); }, kNotSevenNeeds},
      {"six need days ahead of too many profiles",
       [&](auto& r) {
         r.weekday_needs.pop_back();
         r.profiles = profiles(101, "");
       },
       kNotSevenNeeds},
      // The counts are checked before any entry is: these profiles, dates and pairs are all bad too.
      {"101 profiles", [&](auto& r) { r.profiles = profiles(101, ""); }, kTooMany},
      {"too many profiles ahead of a bad weekday band",
       [&](auto& r) {
         r.profiles = profiles(101, "");
         r.weekday_needs[1] = std::vector<TimeNeed>{need(0, 60, 301)};
       },
       kTooMany},
      {"10,001 date entries",
       [](auto& r) {
         // The date "x" is invalid and repeated, but the count is refused first.
         r.date_needs.assign(10'001, DateNeeds{"x", {}, {}, {}});
       },
       kTooMany},
      {"501 pairs",
       [](auto& r) {
         // Each entry pairs staff 4 with themselves, which would give kPair if the count did not
         // come first.
         r.pairs.assign(501, StaffPair{4, 4, false});
       },
       kTooMany},
      // Need bands, on a weekday.
      {"need bands overlapping", monday({need(540, 720, 1), need(600, 900, 1)}), kOverlap},
      {"need band off the day", monday({need(1380, 1500, 1)}), kBadBand},
      {"thirteen need bands", monday(std::vector<TimeNeed>(13, need(0, 15, 1))), kTooManyBands},
      {"need band ahead of a bad total", monday({need(0, 60, 999), need(30, 90, 1)}), kOverlap},
      {"total above 300", monday({need(0, 60, 301)}), kTotal},
      {"negative total", monday({need(0, 60, -1)}), kTotal},
      {"unknown role", monday({need(0, 60, 5, {{99, 1}})}), kRole},
      {"unknown role ahead of a bad count", monday({need(0, 60, 5, {{99, -1}})}), kRole},
      {"role twice in one band", monday({need(0, 60, 5, {{3, 1}, {3, 1}})}), kRole},
      {"role count above 300", monday({need(0, 60, 300, {{3, 301}})}), kRoleCount},
      {"negative role count", monday({need(0, 60, 5, {{3, -1}})}), kRoleCount},
      {"roles adding up to more than the total", monday({need(0, 60, 3, {{3, 2}, {4, 2}})}), kRoleSum},
      {"bad total in the second band", monday({need(0, 60, 1), need(60, 120, 400)}), kTotal},
      {"bad weekday band ahead of a bad profile",
       [&](auto& r) {
         // The last weekday is used, so all the weekdays have to be checked before the first
         // profile.
         r.weekday_needs[6] = std::vector<TimeNeed>{need(0, 60, -5)};
         r.profiles[0].name = "";
       },
       kTotal},
      // Profiles.
      {"empty profile id", [](auto& r) { r.profiles[1].id = ""; }, kProfile},
      {"profile id of 81 bytes", [](auto& r) { r.profiles[1].id = std::string(78, 'a') + "あ"; }, kProfile},
      {"profile id repeated", [](auto& r) { r.profiles[1].id = "p-1"; }, kProfile},
      {"blank profile name", [](auto& r) { r.profiles[1].name = " \t "; }, kProfile},
      {"full-width blank profile name", [](auto& r) { r.profiles[1].name = "\u3000\u3000"; }, kProfile},
      {"profile name of 61 characters", [](auto& r) { r.profiles[1].name = std::string(61, 'x'); }, kProfile},
      {"leading spaces count toward the 60",
       [](auto& r) {
         // One space and 60 characters make 61. Trimmed, the name would fit, so the length is
         // taken from the name as given.
         std::string name = " ";
         for (int i = 0; i < 60; ++i) name += "名";
         r.profiles[1].name = name;
       },
       kProfile},
      {"bad band in a profile",
       [&](auto& r) {
         // A count of 2 against a total of 1. The band lies clear of the profile's 600–900 band,
         // so overlap cannot be the cause.
         r.profiles[0].needs.push_back(need(0, 60, 1, {{1, 2}}));
       },
       kRoleSum},
      {"bad band in an archived profile", [&](auto& r) { r.profiles[1].needs.push_back(need(0, 7, 1)); }, kBadBand},
      {"bad profile ahead of a bad date",
       [](auto& r) {
         r.profiles[0].id = "";
         r.date_needs[0].date = "2026-02-30";
       },
       kProfile},
      // Dates.
      {"date that does not exist", [](auto& r) { r.date_needs[1].date = "2026-02-29"; }, kDate},
      {"one-digit month", [](auto& r) { r.date_needs[1].date = "2026-5-04"; }, kDate},
      {"date repeated", [](auto& r) { r.date_needs[1].date = "2026-05-03"; }, kDate},
      {"bad band on a date",
       [&](auto& r) {
         // Even a count of 0 makes the second mention of a role a repetition; the counts add up to
         // 1 and would fit the total.
         r.date_needs[1].needs.push_back(need(0, 60, 1, {{1, 1}, {1, 0}}));
       },
       kRole},
      {"bad date ahead of a bad pair",
       [](auto& r) {
         // Setting staff_b to 3 turns the first pair into staff 3 with themselves, so the pair is
         // wrong as well.
         r.date_needs[0].date = "";
         r.pairs[0].staff_b = 3;
       },
       kDate},
      // Pairs.
      {"pair of one person",
       [](auto& r) {
         // Staff 4 exists, so only the pairing with themselves can be refused.
         r.pairs[0] = StaffPair{4, 4, false};
       },
       kPair},
      {"pair naming nobody", [](auto& r) { r.pairs[1].staff_a = 99; }, kPair},
      {"pair repeated the other way round",
       [](auto& r) {
         // The mirror of the pair 3 and 5. The differing sameDay value does not make it a new
         // pair.
         r.pairs.push_back(StaffPair{5, 3, true});
       },
       kPair},
      {"bad pair ahead of a bad pattern rule",
       [&](auto& r) {
         // The first pair becomes staff 5 with themselves, while the rule names a pattern that
         // does not exist.
         r.pairs[0].staff_a = 5;
         r.pattern_rules[0].pattern_id = 99;
       },
       kPair},
      // Pattern rules.
      {"rule for no pattern", [&](auto& r) { r.pattern_rules.push_back(rule(99, std::nullopt)); }, kPattern},
      {"rule for no pattern with a bad rest",
       [&](auto& r) { r.pattern_rules.push_back(rule(99, std::nullopt, "bogus")); }, kPattern},
      {"second rule for a pattern", [&](auto& r) { r.pattern_rules.push_back(rule(1, std::nullopt)); }, kRest},
      {"rest in capitals", [](auto& r) { r.pattern_rules[1].rest_after = "NONE"; }, kRest},
      {"empty rest", [](auto& r) { r.pattern_rules[1].rest_after = ""; }, kRest},
      {"bad rest ahead of a bad break",
       [&](auto& r) {
         // A break start of 1 is off the grid and before the pattern's start; the unknown rest
         // value is still reported first.
         r.pattern_rules[0].rest_after = "later";
         r.pattern_rules[0].break_start_min = 1;
       },
       kRest},
      {"break before the start", [](auto& r) { r.pattern_rules[0].break_start_min = 525; }, kBreak},
      {"break off the quarter hour", [](auto& r) { r.pattern_rules[0].break_start_min = 725; }, kBreak},
      {"break running past the end", [](auto& r) { r.pattern_rules[0].break_start_min = 990; }, kBreak},
      {"break starting after the end", [](auto& r) { r.pattern_rules[0].break_start_min = 1200; }, kBreak},
      // A start plus break beyond the integer range must not wrap round into a pass.
      {"break start at the top of the integer range", [](auto& r) { r.pattern_rules[0].break_start_min = kMax - 7; },
       kBreak},
      {"stored break too long to add", [&](auto& r) { r.pattern_rules.push_back(rule(9, 540)); }, kBreak},
  };

  // Saved first so that a body is there to be kept: every refusal must leave exactly this text
  // behind.
  const SchedulingRules valid = parse_rules(kValidBody);
  ASSERT_EQ(outcome(db::scheduling::save(conn, valid)), "");
  for (const auto& c : cases) {
    SchedulingRules rules = valid;
    c.edit(rules);
    EXPECT_EQ(outcome(db::scheduling::save(conn, rules)), c.error) << c.what;
    EXPECT_EQ(stored_body(), kValidBody) << c.what;
  }
}

// The accepting side of the limits tested above; each case sits on or just inside one.
TEST_F(Scheduling, BordersThatPass) {
  using Edit = std::function<void(SchedulingRules&)>;
  struct Case {
    const char* what;
    Edit edit;
  };
  // 60 characters but 180 bytes in UTF-8: profile names are limited by characters. Profile ids are
  // limited by bytes, so 77 letters and one three-byte character make the permitted 80.
  std::string name60;
  for (int i = 0; i < 60; ++i) name60 += "名";
  // For pattern 1, which ends at 1020 and has a 45-minute break, a break start of 975 ends exactly
  // on time. The 990 of the previous test would end at 1035.
  const std::vector<Case> cases = {
      {"no weekday lists at all",
       [](auto& r) {
         // An empty list is accepted as "nothing set"; a list that has entries needs all seven.
         r.opening_hours.clear();
         r.weekday_needs.clear();
       }},
      {"seven null weekdays", [](auto& r) { r.opening_hours.assign(7, std::nullopt); }},
      {"total 0 without roles",
       [](auto& r) {
         r.weekday_needs[2] = std::vector<TimeNeed>{{0, 60, 0, {}}};
       }},
      {"role counts adding up to the total",
       [](auto& r) {
         // 150 + 150 equals the total of 300, which is also the highest total allowed.
         r.weekday_needs[2] = std::vector<TimeNeed>{{0, 60, 300, {{1, 150}, {2, 150}}}};
       }},
      {"twelve bands touching",
       [](auto& r) {
         // The bands run from 0–120 to 1320–1440. Each starts where the one before ends, which is
         // not an overlap, and the last ends exactly at midnight.
         std::vector<TimeRange> bands;
         for (int i = 0; i < 12; ++i) bands.push_back({i * 120, i * 120 + 120});
         r.opening_hours[0] = bands;
       }},
      {"profile name of 60 Japanese characters", [&](auto& r) { r.profiles[1].name = name60; }},
      {"profile id of 80 bytes", [](auto& r) { r.profiles[1].id = std::string(77, 'a') + "あ"; }},
      {"29 February of a leap year", [](auto& r) { r.date_needs[1].date = "2024-02-29"; }},
      {"another pair with the same person",
       [](auto& r) {
         r.pairs.push_back(StaffPair{5, 4, false});
       }},
      {"break starting with the pattern", [](auto& r) { r.pattern_rules[0].break_start_min = 540; }},
      {"break ending with the pattern", [](auto& r) { r.pattern_rules[0].break_start_min = 975; }},
      {"100 profiles, 10,000 dates, 500 pairs",
       [this](auto& r) {
         // Fills all three lists to their limits at once. Entries must also be valid and distinct,
         // hence the generated ids, dates and staff.
         r.profiles.clear();
         for (int i = 0; i < 100; ++i) r.profiles.push_back({"id" + std::to_string(i), "名", false, {}});
         r.date_needs.clear();
         for (int i = 0; i < 10'000; ++i) {
           // Counting on from 1 January 2000 by day number gives 10,000 different dates that
           // exist, leap days included.
           const auto d = db::civil_from_days(db::days_from_civil(db::Date{2000, 1, 1}) + i);
           r.date_needs.push_back({db::date_str(d.year, d.month, d.day), {}, {}, {}});
         }
         r.pairs.clear();
         for (std::int64_t i = 0; i < 500; ++i) {
           // Pairs may name only existing staff, so each partner is inserted before the save. The
           // rows stay in the database, which does not matter to the other cases as this one comes
           // last.
           ASSERT_TRUE(conn.run("INSERT INTO staff(id, name) VALUES (?1, 'p')", 1000 + i).has_value());
           r.pairs.push_back({1000 + i, 3, false});
         }
       }},
  };
  const SchedulingRules valid = parse_rules(kValidBody);
  for (const auto& c : cases) {
    SchedulingRules rules = valid;
    c.edit(rules);
    EXPECT_EQ(outcome(db::scheduling::save(conn, rules)), "") << c.what;
    // What was accepted is stored as given, with nothing sorted, trimmed or filled in. The body
    // now changes with each case.
    EXPECT_EQ(stored_body(), util::json::write_text(rules)) << c.what;
  }
}

// Foreign keys are switched off and the tables that depend on roles go first, so that the role
// table can be dropped. Any save that reaches the store then fails on it.
TEST_F(Scheduling, TheStoreIsReadAfterTheWeekdayListsAndBeforeAnyReference) {
  ASSERT_TRUE(conn.exec("PRAGMA foreign_keys = OFF; DROP TABLE staff_role; DROP TABLE need_default;"
                        " DROP TABLE need_override; DROP TABLE coverage_group_role; DROP TABLE role;")
                  .has_value());
  SchedulingRules rules;
  rules.opening_hours.resize(6);
  // The wrong number of days is reported, so this check comes before the store is touched.
  EXPECT_EQ(outcome(db::scheduling::save(conn, rules)), kNotSevenDays);
  rules.opening_hours.clear();
  // 101 profiles break a limit, but the missing table is reported: the store is read before the
  // counts are checked.
  rules.profiles.assign(101, NeedProfile{});
  EXPECT_EQ(outcome(db::scheduling::save(conn, rules)), "no such table: role");
  EXPECT_FALSE(stored_body().has_value());
}

TEST_F(Scheduling, StaffWhoseStoredWeeklyHoursDoNotReadFailTheSave) {
  // The staff are read through their listing, which refuses the whole list for one bad row.
  ASSERT_TRUE(conn.exec("UPDATE staff SET weekly_hours = '[1,2]' WHERE id = 4").has_value());
  // The document is empty and names no staff, yet the save fails, because the staff are read in
  // any case.
  const auto r = db::scheduling::save(conn, SchedulingRules{});
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("Conversion error")) << r.error();
  EXPECT_FALSE(stored_body().has_value());
}

// check_pattern_edit compares the new hours and break length with the break start fixed in the
// stored rules. A pattern without a fixed start may be given any hours here.
TEST_F(Scheduling, PatternEditsMustKeepAFixedBreakInside) {
  // Pattern 1 has its break fixed at 600 for 45 minutes; pattern 2 only a rest rule.
  SchedulingRules rules;
  rules.pattern_rules = {{1, 600, "none"}, {2, std::nullopt, "none"}};
  ASSERT_EQ(outcome(db::scheduling::save(conn, rules)), "");

  struct Case {
    const char* what;
    // Values in order: pattern id, name, start, end and break length in minutes.
    PatternInput edit;
    std::string error;
  };
  // The break runs from 600 for the length given in the edit, not the stored 45 minutes. Thus 600
  // + 45 = 645 fits an end of 645 but not 640, 600 + 100 fits 700, and 600 + 61 = 661 misses 660.
  // With kMax the sum must not wrap round into a pass.
  const std::vector<Case> cases = {
      {"same hours", {1, "早番", 540, 1020, 45}, ""},
      {"starting at the break", {1, "早番", 600, 1020, 45}, ""},
      {"ending with the break", {1, "早番", 540, 645, 45}, ""},
      {"longer break still inside", {1, "早番", 540, 700, 100}, ""},
      {"starting after the break start", {1, "早番", 615, 1020, 45}, kEditBreak},
      {"ending inside the break", {1, "早番", 540, 640, 45}, kEditBreak},
      {"break grown past the end", {1, "早番", 540, 660, 61}, kEditBreak},
      {"break too long to add", {1, "早番", 540, 1020, kMax}, kEditBreak},
      {"rule without a break", {2, "遅番", 0, 15, 0}, ""},
      {"pattern without a rule", {3, "通し", 0, 15, 0}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(db::scheduling::check_pattern_edit(conn, c.edit)), c.error) << c.what;
  }

  // Only the first rule of a pattern counts (a body no save would write).
  store_body(
      R"({"patternRules":[{"patternId":1,"restAfter":"none"},{"patternId":1,"breakStartMin":600,"restAfter":"none"}]})");
  // The new end of 560 lies before the 600 of the second rule, so this would be refused if that
  // rule were looked at.
  EXPECT_EQ(outcome(db::scheduling::check_pattern_edit(conn, {1, "早番", 540, 560, 0})), "");
}

// Even a rule without a fixed break and with rest "none" blocks the deletion. Pattern 99 does not
// exist, but no rule names it, so the check lets it through.
TEST_F(Scheduling, APatternWithAnyRuleCannotBeDeleted) {
  SchedulingRules rules;
  rules.pattern_rules = {{1, 600, "next_day"}, {2, std::nullopt, "none"}};
  ASSERT_EQ(outcome(db::scheduling::save(conn, rules)), "");
  EXPECT_EQ(outcome(db::scheduling::check_pattern_delete(conn, 1)), kDeleteRule);
  EXPECT_EQ(outcome(db::scheduling::check_pattern_delete(conn, 2)), kDeleteRule);
  EXPECT_EQ(outcome(db::scheduling::check_pattern_delete(conn, 3)), "");
  EXPECT_EQ(outcome(db::scheduling::check_pattern_delete(conn, 99)), "");
}

TEST_F(Scheduling, AnUnreadableStoredBodyFailsTheReadersButNotASave) {
  // In turn: broken syntax, a pair with required keys missing, an array form without its values,
  // and a key given twice.
  for (const std::string body : {"{not json", R"({"pairs":[{"staffA":1}]})", "[]", R"({"a":1,"a":2})"}) {
    store_body(body);
    auto loaded = db::scheduling::load(conn);
    ASSERT_FALSE(loaded.has_value()) << body;
    EXPECT_TRUE(loaded.error().starts_with("Conversion error from type Text at index: 0, ")) << loaded.error();
    EXPECT_FALSE(db::scheduling::check_pattern_edit(conn, {1, "早番", 540, 1020, 45}).has_value()) << body;
    EXPECT_FALSE(db::scheduling::check_pattern_delete(conn, 1).has_value()) << body;
    // A new pattern needs no look at the rules.
    EXPECT_EQ(outcome(db::scheduling::check_pattern_edit(conn, {std::nullopt, "新", 0, 15, 0})), "") << body;
  }
  // The last unreadable body is still stored at this point. save replaces it without reading it
  // first, so a damaged document can be overwritten.
  ASSERT_EQ(outcome(db::scheduling::save(conn, SchedulingRules{})), "");
  EXPECT_EQ(stored_body(), kEmptyBody);
}

TEST_F(Scheduling, ADatabaseFailureIsReturnedAsItsError) {
  ASSERT_TRUE(conn.exec("DROP TABLE scheduling_rules;").has_value());
  auto loaded = db::scheduling::load(conn);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), "no such table: scheduling_rules");
  EXPECT_EQ(outcome(db::scheduling::check_pattern_delete(conn, 1)), "no such table: scheduling_rules");
  // The empty document passes the checks and the tables they read are intact, so this error comes
  // from the write itself.
  EXPECT_EQ(outcome(db::scheduling::save(conn, SchedulingRules{})), "no such table: scheduling_rules");
}

}  // namespace db_scheduling_test
