/*
 * Checks how a company document is written to JSON and read back, how long a duty's rest lasts,
 * which planning policies are accepted, and how dates and shift patterns turn into blocks and
 * duties. The refusal cases start from a sample document that reads, change one thing in its
 * parsed form and pass it through read, so a failure can be put down to that change. Where cases
 * alter a document or policy, each gets a fresh one.
 */
#include <gtest/gtest.h>

#include <string>

#include "company/model/document.hpp"
#include "company/model/policy.hpp"
#include "company/planning/make_duty.hpp"
#include "test_support/company_fixture.hpp"
#include "test_support/duty_fixture.hpp"

namespace company_model_document_test {

using company::Company;
using company::company_from_json;
using company::company_to_json;
using company::Duty;
using util::json::Json;

// The stored text of a small document, parsed, for tests that change one key.
Json stored(const Company& doc) { return util::json::parse(company_to_json(doc)).value(); }

Result<Company> read(const Json& doc) { return company_from_json(util::json::dump(doc)); }

TEST(CompanyDocument, WritesCompactTextThatReadsBackToTheSameDocumentAndBytes) {
  auto doc = test_support::small_company(2, 1);
  doc.revision = 4;
  doc.stores[0].tables.push_back({"role",
                                  {"id", "name", "rate"},
                                  {{Json(1), Json("ホール\t\"夜\""), Json(2.5)}, {Json(2), Json(nullptr), Json(-3)}}});
  doc.people[0].max_month_minutes = 9600;
  doc.people[1].staff.weekly_hours = db::WeeklyHours{std::nullopt, std::vector<db::TimeRange>{{540, 1020}}};
  doc.sources.push_back({1, 7, 2});
  doc.duties[0].late_task = "closing";
  doc.duties[0].pattern_id = 3;
  doc.wishes.push_back({2, "2026-01-06", "time", 600, 900});
  doc.travel.push_back({1, 2, 45});
  doc.early_patterns.push_back({1, 3});
  doc.planning_policy.enabled = true;
  doc.planning_policy.rest_days_per_block = 2;
  doc.planning_policy.people.push_back({1, "senior", true, false, "A-01"});
  doc.planning_policy.shift_classes.push_back({1, 3, "late"});
  // actual_days is optional, and the arrow relies on small_company having set it; on an empty
  // optional this would be undefined.
  doc.actual_days->push_back({1, "2026-01-05", {{1, "実績", 540, 1080, 60, 780}}, "遅刻\n連絡あり"});

  const std::string text = company_to_json(doc);
  // The search covers texts as well as the gaps between tokens, so the sample data must hold no
  // plain space. The tab and the line break above pass because they are written as escapes.
  EXPECT_EQ(text.find_first_of(" \n\t"), std::string::npos) << "no white space between tokens, escapes in texts";
  // rfind with position 0 matches at the very start or not at all, so this also fixes the order of
  // the leading keys.
  EXPECT_EQ(text.rfind(R"({"format":2,"revision":4,"nextId":4,"stores":[{"id":1,"name":"本店",)", 0), 0u) << text;
  EXPECT_NE(text.find(R"("rows":[[1,"ホール\t\"夜\"",2.5],[2,null,-3]])"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("maxMonthMinutes":9600,"maxEarlyCount":null,"conditionsConfirmed":true)"), std::string::npos);
  EXPECT_NE(text.find(R"("planningPolicy":{"enabled":true,"restDaysPerBlock":2,"maxConsecutive":0,)"),
            std::string::npos);

  auto back = company_from_json(text);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, doc);
  EXPECT_EQ(company_to_json(*back), text);
}

TEST(CompanyDocument, KeysThatMayBeLeftOutTakeTheirDefaultsAndAreWrittenBack) {
  auto base = stored(test_support::small_company(1, 1));
  base.erase("planningPolicy");
  base.erase("actualDays");
  base["people"][0].erase("conditionsConfirmed");
  base["people"][0].erase("maxMonthMinutes");
  base["duties"][0].erase("patternId");
  base["duties"][0].erase("lateTask");
  base["duties"][0]["note"] = {{"any", Json::array({1, 2})}};  // an unknown key is skipped

  auto doc = read(base);
  ASSERT_TRUE(doc.has_value()) << doc.error();
  EXPECT_EQ(doc->planning_policy, company::policy::PlanningPolicy{});
  EXPECT_FALSE(doc->actual_days.has_value());
  EXPECT_FALSE(doc->people[0].conditions_confirmed);
  EXPECT_FALSE(doc->people[0].max_month_minutes.has_value());
  const std::string again = company_to_json(*doc);
  EXPECT_NE(again.find(R"("actualDays":null})"), std::string::npos) << again;
  EXPECT_NE(again.find(R"("patternId":null,)"), std::string::npos);
  EXPECT_NE(again.find(R"("lateTask":null})"), std::string::npos);
  // This search works because actualDays was erased: day records have a note key of their own,
  // which would be found here.
  EXPECT_EQ(again.find("note"), std::string::npos);

  auto empty_policy = stored(test_support::small_company(1, 0));
  // An empty policy object reads, so its keys may all be left out; null in its place is refused in
  // the next test.
  empty_policy["planningPolicy"] = Json::object();
  ASSERT_TRUE(read(empty_policy).has_value());
}

TEST(CompanyDocument, RefusesWhatTheRecordsDoNotAllow) {
  struct Case {
    const char* what;
    void (*change)(Json&);
  };
  // planningPolicy and conditionsConfirmed may be missing, as the test above shows, but not null.
  // 60.0 is refused although its value is whole, because the field wants an integer. 256 and -1
  // lie one step outside 0 to 255.
  const Case cases[] = {
      {"planningPolicy null", [](Json& d) { d["planningPolicy"] = nullptr; }},
      {"conditionsConfirmed null", [](Json& d) { d["people"][0]["conditionsConfirmed"] = nullptr; }},
      {"duty without label", [](Json& d) { d["duties"][0].erase("label"); }},
      {"duty without early", [](Json& d) { d["duties"][0].erase("early"); }},
      {"duty without locked", [](Json& d) { d["duties"][0].erase("locked"); }},
      {"breakMin 60.0", [](Json& d) { d["duties"][0]["breakMin"] = 60.0; }},
      {"format missing", [](Json& d) { d.erase("format"); }},
      {"restDaysPerBlock 256", [](Json& d) { d["planningPolicy"]["restDaysPerBlock"] = 256; }},
      {"restDaysPerBlock -1", [](Json& d) { d["planningPolicy"]["restDaysPerBlock"] = -1; }},
      {"profile without jinjerId",
       [](Json& d) {
         d["planningPolicy"]["people"] =
             Json::array({{{"personId", 1}, {"grade", "senior"}, {"canClean", true}, {"canClose", false}}});
       }},
      {"block without breakStartMin",
       [](Json& d) {
         d["actualDays"] = Json::array(
             {{{"personId", 1},
               {"date", "2026-01-05"},
               {"blocks",
                Json::array({{{"storeId", 1}, {"label", "x"}, {"fromMin", 540}, {"toMin", 600}, {"breakMin", 0}}})},
               {"note", ""}}});
       }},
      {"a table value in place of the store list", [](Json& d) { d["stores"] = Json::object(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = stored(test_support::small_company(1, 1));
    c.change(doc);
    EXPECT_FALSE(read(doc).has_value());
  }
  // A negative break reads: the consistency check refuses it later.
  auto negative = stored(test_support::small_company(1, 1));
  negative["duties"][0]["breakMin"] = -5;
  EXPECT_TRUE(read(negative).has_value());
  // A key given twice fails even with equal values.
  std::string text = company_to_json(test_support::small_company(1, 1));
  const auto at = text.find(R"("duties":[{"id":2,)");
  // Without a match, npos plus the length would wrap to a small offset and the second id would
  // land in the wrong place.
  ASSERT_NE(at, std::string::npos);
  text.insert(at + std::string(R"("duties":[{)").size(), R"("id":2,)");
  EXPECT_FALSE(company_from_json(text).has_value());
}

TEST(CompanyDuty, RestUntilFollowsTheRestRuleOnTheAbsoluteScale) {
  // Days since 1 January 1970 times 1440 minutes: 29466720 is midnight at the start of the duty's
  // date.
  const std::int64_t base = 20463 * 1440;  // 2026-01-10
  struct Case {
    std::int64_t from, to;
    const char* rest;
    std::int64_t until;
  };
  // With none the rest ends with the duty. With next_day it ends at 2880, when the day after the
  // duty's date is over, whatever the end time. With after_end it covers the day after the one the
  // duty ends on: 1740 falls on the 11th, so the 12th is free and the rest lasts until 4320. An
  // end at 1440 still belongs to the 10th and gives 2880; 1441 already gives 4320.
  const Case cases[] = {
      {1320, 1740, "none", base + 1740},      {1320, 1740, "next_day", base + 2880},
      {1320, 1740, "after_end", base + 4320}, {540, 1440, "after_end", base + 2880},
      {540, 1441, "after_end", base + 4320},  {540, 1020, "next_day", base + 2880},
  };
  for (const auto& c : cases) {
    const Duty duty =
        test_support::company_duty({.date = "2026-01-10", .from = c.from, .to = c.to, .rest_after = c.rest});
    EXPECT_EQ(duty.rest_until(), c.until) << c.from << "-" << c.to << " " << c.rest;
  }
  // Day -1 starts at -1440. The duty ends within that day, so the rest covers 1 January 1970 and
  // lasts until 1440. This guards the rounding to whole days for negative values.
  const Duty before_epoch =
      test_support::company_duty({.date = "1969-12-31", .from = 0, .to = 1, .rest_after = "after_end"});
  EXPECT_EQ(before_epoch.rest_until(), 1440);
}

TEST(PlanningPolicy, ValidateNamesTheFirstBrokenRule) {
  using company::policy::PlanningPolicy;
  // The cases below may refer to store 1 and to people 1 and 2; person 9 and store 2 are unknown
  // to this document.
  auto doc = test_support::small_company(2, 0);
  struct Case {
    const char* what;
    void (*change)(PlanningPolicy&);
    const char* error;  // nullptr: accepted
  };
  const char* limits = "休日・連勤の上限を確認してください";
  const char* profiles = "職員の本部向け設定を確認してください";
  const char* classes = "早番・遅番の分類を確認してください";
  // The limits are inclusive: 6 and 31 pass, 7 and 32 fail.
  const Case cases[] = {
      {"largest limits", [](PlanningPolicy& p) { p.rest_days_per_block = 6, p.max_consecutive = 31; }, nullptr},
      {"rest days 7", [](PlanningPolicy& p) { p.rest_days_per_block = 7; }, limits},
      {"consecutive 32", [](PlanningPolicy& p) { p.max_consecutive = 32; }, limits},
      {"80-byte jinjer id",
       [](PlanningPolicy& p) {
         p.people.push_back({1, "junior", false, false, std::string(80, 'a')});
       },
       nullptr},
      {"81-byte jinjer id",
       [](PlanningPolicy& p) {
         std::string id;
         // Each あ takes three bytes in UTF-8, so 27 of them make 81 bytes: the limit of 80 counts
         // bytes, not characters.
         for (int i = 0; i < 27; ++i) id += "あ";
         p.people.push_back({1, "junior", false, false, id});
       },
       profiles},
      {"comma",
       [](PlanningPolicy& p) {
         p.people.push_back({1, "junior", false, false, "a,b"});
       },
       profiles},
      {"capital grade",
       [](PlanningPolicy& p) {
         p.people.push_back({1, "Senior", false, false, ""});
       },
       profiles},
      {"unknown person",
       [](PlanningPolicy& p) {
         p.people.push_back({9, "senior", false, false, ""});
       },
       profiles},
      {"same person twice",
       [](PlanningPolicy& p) {
         p.people.assign(2, {2, "middle", true, true, ""});
       },
       profiles},
      {"same class twice",
       [](PlanningPolicy& p) {
         p.shift_classes.assign(2, {1, 4, "early"});
       },
       classes},
      {"unknown kind",
       [](PlanningPolicy& p) {
         p.shift_classes.push_back({1, 4, "night"});
       },
       classes},
      {"unknown store",
       [](PlanningPolicy& p) {
         p.shift_classes.push_back({2, 4, "late"});
       },
       classes},
      {"pattern the store lacks",
       [](PlanningPolicy& p) {
         // validate accepts a pattern id that the store lacks, so code that uses the classes
         // cannot count on finding the pattern. The store itself must be known.
         p.shift_classes.push_back({1, 999, "late"});
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlanningPolicy policy;
    c.change(policy);
    auto r = policy.validate(doc);
    if (c.error == nullptr) {
      EXPECT_TRUE(r.has_value()) << r.error();
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(PlanningPolicy, BlocksCountSevenDaysFromTheDatesOwnFirstOfJanuary) {
  using company::policy::block;
  using company::policy::day_number;
  struct Case {
    const char* date;
    const char* first;
    const char* after;
  };
  // Blocks are counted from 1 January of the date's own year, and the second date is exclusive. 31
  // December 2025 has 364 days before it, 52 full weeks, so it opens a block that runs through 6
  // January. 3 January 2026 is not placed in that block, because its own count starts on 1
  // January. In the leap year 2024 the same position falls on 30 December.
  const Case cases[] = {
      {"2025-01-01", "2025-01-01", "2025-01-08"}, {"2025-01-08", "2025-01-08", "2025-01-15"},
      {"2025-12-31", "2025-12-31", "2026-01-07"}, {"2026-01-03", "2026-01-01", "2026-01-08"},
      {"2024-12-30", "2024-12-30", "2025-01-06"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(block(c.date), std::make_pair(day_number(c.first), day_number(c.after))) << c.date;
  }
  EXPECT_EQ(day_number("1970-01-01"), 0);
  EXPECT_EQ(day_number("2026-01-10"), 20463);
}

TEST(MakeDuty, TakesTimesFromThePatternAndBreakAndRestFromItsRule) {
  db::plan::PlanInput plan;
  plan.days.push_back({0, "2026-02-01", 0, true, "normal", ""});
  plan.days.push_back({1, "2026-02-02", 1, true, "normal", ""});
  const db::conditions::Pattern day{3, "日勤", 540, 1080, 60, 1};
  const db::conditions::Pattern short_one{4, "短", 540, 570, 60, 2};
  const std::vector<company::EarlyPattern> early{{2, 3}};

  // The third argument is the store and the fifth an index into plan.days, so 1 gives 2 February.
  auto plain = company::planning::make_duty(early, plan, 1, 7, 1, day);
  EXPECT_EQ(plain.id, 0);
  EXPECT_EQ(plain.date, "2026-02-02");
  EXPECT_EQ(plain.label, "日勤");
  // Without a rule the break is centred in the duty: (540 + 1080 - 60) / 2 = 780.
  EXPECT_EQ(plain.break_start_min, 780);
  EXPECT_EQ(plain.rest_after, "none");
  EXPECT_FALSE(plain.early) << "the pattern is early at store 2 only";
  EXPECT_FALSE(plain.locked);
  EXPECT_EQ(company::planning::make_duty(early, plan, 2, 7, 0, day).early, true);
  // The break is longer than the duty, so centring would give (540 + 570 - 60) / 2 = 525, before
  // the start; it is held at 540.
  EXPECT_EQ(company::planning::make_duty(early, plan, 1, 7, 0, short_one).break_start_min, 540);

  // Added only now, so the calls above ran without a rule. For pattern 3 it replaces both the
  // centred 780 and the rest of none.
  plan.rules.pattern_rules.push_back({3, 720, "next_day"});
  auto ruled = company::planning::make_duty(early, plan, 1, 7, 0, day);
  EXPECT_EQ(ruled.break_start_min, 720);
  EXPECT_EQ(ruled.rest_after, "next_day");
}

}  // namespace company_model_document_test
