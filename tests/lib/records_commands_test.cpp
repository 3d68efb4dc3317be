#include "lib/commands/records.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/error_mapper.hpp"
#include "lib/guards.hpp"
#include "test_support/app_fixture.hpp"

namespace lib_records_commands_test {

using test_support::AppFixture;
using util::json::Json;

const std::string ok = "null";
const std::string times_missing(lib::commands::worked_times_missing);
const std::string end_first(lib::commands::worked_end_first);
const std::string month_refused(lib::month_refused);
const std::string company_refused(lib::company_refused);
const std::string partner_gone(lib::PARTNER_GONE);

struct Case {
  const char* command;
  const char* args;
  std::string answer;
};

// Staff 7 (active, 1,000 yen an hour) and 8 (retired, 1,200 yen an hour), both of the seed
// role ホール (3). The seed early pattern (1) runs 540–1020 with a 45-minute break, the full
// pattern (3) 540–1080 with 60.
class RecordCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    exec("INSERT INTO staff (id, name, hourly_wage) VALUES (7, '山田', 1000);"
         "INSERT INTO staff (id, name, status, hourly_wage) VALUES (8, '佐藤', 'retired', 1200);"
         "INSERT INTO staff_role (staff_id, role_id) VALUES (7, 3), (8, 3);");
  }

  void exec(const char* batch) {
    auto lock = f.shared.db->lock();
    auto r = lock.conn().exec(batch);
    ASSERT_TRUE(r.has_value()) << r.error();
  }

  void company_on() { exec("INSERT INTO company_state (id, revision, body) VALUES (1, 1, '{}')"); }

  void expect_all(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(f.text(c.command, c.args), c.answer) << c.command << " " << c.args;
  }

  Json value(std::string_view command, std::string_view args) {
    auto answer = f.call(command, args);
    EXPECT_TRUE(answer.ok) << command << " " << args << ": " << answer.value;
    return answer.value;
  }

  // The member's entry of a list of objects keyed by "staffId"; null when there is none.
  static Json of_staff(const Json& list, std::int64_t id) {
    for (const Json& item : list) {
      if (item["staffId"] == id) return item;
    }
    return nullptr;
  }

  AppFixture f;
};

TEST_F(RecordCommands, SetActualRefusesBadTimesBeforeAnythingElseEvenInCompanyMode) {
  const std::vector<Case> bad = {
      {"set_actual", R"({"actual":{"staffId":7,"date":"2026-03-02","worked":true,"startMin":540,"note":""}})",
       times_missing},
      {"set_actual", R"({"actual":{"staffId":7,"date":"2026-03-02","worked":true,"endMin":1020,"note":""}})",
       times_missing},
      // Checked before the staff member is looked at.
      {"set_actual", R"({"actual":{"staffId":99,"date":"2026-03-02","worked":true,"note":""}})", times_missing},
      {"set_actual",
       R"({"actual":{"staffId":7,"date":"2026-03-02","worked":true,"startMin":600,"endMin":600,"note":""}})",
       end_first},
      {"set_actual",
       R"({"actual":{"staffId":7,"date":"2026-03-02","worked":true,"startMin":601,"endMin":600,"note":""}})",
       end_first},
      {"set_actual",
       R"({"actual":{"staffId":7,"date":"2026-03-02","worked":true,"startMin":4319,"endMin":4319,"note":""}})",
       end_first},
  };
  expect_all(bad);
  company_on();
  expect_all(bad);
  EXPECT_EQ(f.text("list_actual", R"({"year":2026,"month":3})"), company_refused);
}

TEST_F(RecordCommands, MonthGuardComesBeforeTheCompanyGuard) {
  company_on();
  for (const char* args : {R"({"year":1999,"month":12,"basis":"plan"})", R"({"year":2101,"month":1,"basis":"plan"})",
                           R"({"year":2026,"month":0,"basis":"plan"})", R"({"year":2026,"month":13,"basis":"plan"})"}) {
    for (const char* command : {"list_actual", "work_report", "legal_report"}) {
      EXPECT_EQ(f.text(command, args), month_refused) << command << " " << args;
    }
  }
}

TEST_F(RecordCommands, AllSixRefuseInCompanyModeAndChangeNothing) {
  ASSERT_EQ(f.text("set_actual", R"({"actual":{"staffId":7,"date":"2026-03-02","worked":false,"note":"病欠"}})"), ok);
  company_on();
  expect_all({
      {"set_actual", R"({"actual":{"staffId":7,"date":"2026-03-03","worked":false,"note":""}})", company_refused},
      {"clear_actual", R"({"staffId":7,"date":"2026-03-02"})", company_refused},
      {"list_actual", R"({"year":2026,"month":3})", company_refused},
      {"work_report", R"({"year":2026,"month":3,"basis":"actual"})", company_refused},
      {"legal_report", R"({"year":2026,"month":3,"basis":"plan"})", company_refused},
      {"get_wage_rates", "{}", company_refused},
  });
  exec("DELETE FROM company_state");
  EXPECT_EQ(f.text("list_actual", R"({"year":2026,"month":3})"),
            R"([{"staffId":7,"date":"2026-03-02","worked":false,"startMin":null,"endMin":null,"breakMin":null,)"
            R"("note":"病欠"}])");
}

TEST_F(RecordCommands, ArgumentsAndUnknownStaffAreRefusedInTheirOwnWords) {
  expect_all({
      {"set_actual", R"({"actual":{"staffId":99,"date":"2026-03-02","worked":false,"note":""}})", partner_gone},
      {"clear_actual", R"({"staffId":7})", "invalid args `date` for command `clear_actual`: "
                                           "command clear_actual missing required key date"},
      {"work_report", R"({"year":2026,"month":3})", "invalid args `basis` for command `work_report`: "
                                                    "command work_report missing required key basis"},
  });
  EXPECT_EQ(f.text("list_actual", R"({"year":2026,"month":3})"), "[]");
}

TEST_F(RecordCommands, SetActualTidiesTheRecordAndReplacesTheDay) {
  expect_all({
      // The break is pulled into the worked span, from above and from below.
      {"set_actual",
       R"({"actual":{"staffId":7,"date":"2026-03-02","worked":true,"startMin":540,"endMin":1020,"breakMin":600,"note":"a"}})",
       ok},
      {"set_actual",
       R"({"actual":{"staffId":8,"date":"2026-03-02","worked":true,"startMin":540,"endMin":1020,"breakMin":-30,"note":""}})",
       ok},
      // An absence keeps its note only.
      {"set_actual",
       R"({"actual":{"staffId":7,"date":"2026-03-03","worked":false,"startMin":540,"endMin":1020,"breakMin":30,"note":"病欠"}})",
       ok},
      // A missing break stays missing.
      {"set_actual", R"({"actual":{"staffId":7,"date":"2026-03-04","worked":true,"startMin":1320,"endMin":1800,"note":""}})",
       ok},
  });
  EXPECT_EQ(f.text("list_actual", R"({"year":2026,"month":3})"),
            R"([{"staffId":7,"date":"2026-03-02","worked":true,"startMin":540,"endMin":1020,"breakMin":480,"note":"a"},)"
            R"({"staffId":8,"date":"2026-03-02","worked":true,"startMin":540,"endMin":1020,"breakMin":0,"note":""},)"
            R"({"staffId":7,"date":"2026-03-03","worked":false,"startMin":null,"endMin":null,"breakMin":null,"note":"病欠"},)"
            R"({"staffId":7,"date":"2026-03-04","worked":true,"startMin":1320,"endMin":1800,"breakMin":null,"note":""}])");

  ASSERT_EQ(f.text("set_actual", R"({"actual":{"staffId":7,"date":"2026-03-02","worked":false,"note":"b"}})"), ok);
  ASSERT_EQ(f.text("clear_actual", R"({"staffId":8,"date":"2026-03-02"})"), ok);
  ASSERT_EQ(f.text("clear_actual", R"({"staffId":8,"date":"2026-03-02"})"), ok);
  ASSERT_EQ(f.text("clear_actual", R"({"staffId":7,"date":"2026-03-04"})"), ok);
  EXPECT_EQ(f.text("list_actual", R"({"year":2026,"month":3})"),
            R"([{"staffId":7,"date":"2026-03-02","worked":false,"startMin":null,"endMin":null,"breakMin":null,"note":"b"},)"
            R"({"staffId":7,"date":"2026-03-03","worked":false,"startMin":null,"endMin":null,"breakMin":null,"note":"病欠"}])");
  // The month is the month: neighbours are not listed.
  EXPECT_EQ(f.text("list_actual", R"({"year":2026,"month":2})"), "[]");
}

TEST_F(RecordCommands, WorkReportUsesTheRecordedDayOnlyOnTheActualBasis) {
  exec("INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) VALUES (7, '2026-03-02', 'pattern', 1);");
  ASSERT_EQ(f.text("set_actual",
                   R"({"actual":{"staffId":7,"date":"2026-03-02","worked":true,"startMin":540,"endMin":1080,"breakMin":60,"note":""}})"),
            ok);

  const Json actual = value("work_report", R"({"year":2026,"month":3,"basis":"actual"})");
  ASSERT_TRUE(actual.is_object());
  ASSERT_EQ(util::json::dump(actual["records"]),
            R"([{"staffId":7,"date":"2026-03-02","day":1,"worked":true,"startMin":540,"endMin":1080,"breakMin":60,)"
            R"("workMin":480,"nightMin":0,"isActual":true}])");
  const Json& cost = actual["cost"];
  EXPECT_EQ(cost["basis"], "actual");
  EXPECT_EQ(cost["actualDays"], 1);
  EXPECT_EQ(of_staff(cost["staff"], 7)["base"], 8000);
  std::vector<std::string> keys;
  for (const auto& item : actual.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"records", "cost"}));

  // Any other text, a differently written "actual" included, reports the plan.
  for (const char* basis : {"plan", "Actual", ""}) {
    const Json plan = value("work_report", std::string(R"({"year":2026,"month":3,"basis":")") + basis + "\"}");
    ASSERT_EQ(plan["records"].size(), 1u) << basis;
    EXPECT_EQ(plan["records"][0]["workMin"], 435) << basis;
    EXPECT_EQ(plan["records"][0]["isActual"], false) << basis;
    EXPECT_EQ(plan["cost"]["basis"], basis);
    EXPECT_EQ(plan["cost"]["actualDays"], 0) << basis;
    EXPECT_EQ(of_staff(plan["cost"]["staff"], 7)["base"], 7250) << basis;
  }
}

TEST_F(RecordCommands, SomeoneNoLongerActiveIsPaidOnlyForTheDaysRecordedAsWorked) {
  // 山田 (7) has four full days from Monday 2 March, 佐藤 (8) six, to Saturday 7 March; 佐藤 was
  // retired after one of them was recorded. Six days of eight hours would be a week's overtime.
  exec("INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) VALUES "
       "(7, '2026-03-02', 'pattern', 3), (7, '2026-03-03', 'pattern', 3), (7, '2026-03-04', 'pattern', 3), "
       "(7, '2026-03-05', 'pattern', 3), (8, '2026-03-02', 'pattern', 3), (8, '2026-03-03', 'pattern', 3), "
       "(8, '2026-03-04', 'pattern', 3), (8, '2026-03-05', 'pattern', 3), (8, '2026-03-06', 'pattern', 3), "
       "(8, '2026-03-07', 'pattern', 3);");
  ASSERT_EQ(f.text("set_actual", R"({"actual":{"staffId":8,"date":"2026-03-02","worked":true,)"
                                 R"("startMin":540,"endMin":1080,"breakMin":60,"note":""}})"),
            ok);
  const auto days_of = [](const Json& work, std::int64_t id) {
    return std::count_if(work["records"].begin(), work["records"].end(),
                         [&](const Json& r) { return r["staffId"] == id; });
  };

  // The plan follows the roster, which no longer shows him: his duties are no cost.
  const Json plan = value("work_report", R"({"year":2026,"month":3,"basis":"plan"})");
  EXPECT_TRUE(of_staff(plan["cost"]["staff"], 8).is_null());
  EXPECT_EQ(plan["cost"]["total"], 32000);

  // On the hours worked he is paid for the one recorded day, not for the five only planned, and
  // those five make no overtime of his either. 山田's unrecorded days are worked as planned.
  const Json actual = value("work_report", R"({"year":2026,"month":3,"basis":"actual"})");
  const Json paid = of_staff(actual["cost"]["staff"], 8);
  ASSERT_FALSE(paid.is_null());
  EXPECT_EQ(paid["days"], 1);
  EXPECT_EQ(paid["workMin"], 480);
  EXPECT_EQ(paid["overtimeMin"], 0);
  EXPECT_EQ(paid["base"], 9600);
  EXPECT_EQ(paid["total"], 9600);
  EXPECT_EQ(of_staff(actual["cost"]["staff"], 7)["days"], 4);
  EXPECT_EQ(actual["cost"]["total"], 32000 + 9600);
  EXPECT_EQ(actual["cost"]["actualDays"], 1);

  // The records and the labour-law report keep all of his days on both bases.
  for (const char* basis : {"plan", "actual"}) {
    const std::string args = std::string(R"({"year":2026,"month":3,"basis":")") + basis + "\"}";
    EXPECT_EQ(days_of(value("work_report", args), 8), 6) << basis;
    const Json line = of_staff(value("legal_report", args)["month"], 8);
    ASSERT_FALSE(line.is_null()) << basis;
    EXPECT_EQ(line["days"], 6) << basis;
    EXPECT_EQ(line["workMin"], 2880) << basis;
  }

  // Recorded as absent, the day is gone on the actual basis only, and nothing is left to pay.
  ASSERT_EQ(f.text("set_actual", R"({"actual":{"staffId":8,"date":"2026-03-02","worked":false,"note":""}})"), ok);
  const Json absent = value("work_report", R"({"year":2026,"month":3,"basis":"actual"})");
  EXPECT_EQ(days_of(absent, 8), 5);
  EXPECT_TRUE(of_staff(absent["cost"]["staff"], 8).is_null());
  EXPECT_EQ(days_of(value("work_report", R"({"year":2026,"month":3,"basis":"plan"})"), 8), 6);
}

TEST_F(RecordCommands, JanuaryOvertimeCountsTheDecemberDaysOfItsFirstWeek) {
  // Monday 29 December 2025 to Saturday 3 January 2026, eight hours a day: no daily overtime,
  // but 48 hours in the Sunday-started week, which ends in January.
  exec("INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) VALUES "
       "(7, '2025-12-29', 'pattern', 3), (7, '2025-12-30', 'pattern', 3), (7, '2025-12-31', 'pattern', 3), "
       "(7, '2026-01-01', 'pattern', 3), (7, '2026-01-02', 'pattern', 3), (7, '2026-01-03', 'pattern', 3);");
  const Json january = value("work_report", R"({"year":2026,"month":1,"basis":"plan"})");
  EXPECT_EQ(january["records"].size(), 3u);
  const Json cost = of_staff(january["cost"]["staff"], 7);
  EXPECT_EQ(cost["workMin"], 1440);
  EXPECT_EQ(cost["overtimeMin"], 480);
  EXPECT_EQ(cost["overtimeOverMin"], 0);
  // 1,000 yen an hour: 24 hours' pay plus a quarter on the 8 overtime hours.
  EXPECT_EQ(cost["overtimeExtra"], 2000);
  // The week's overtime belongs to the month of its last day, not to December.
  EXPECT_EQ(of_staff(value("work_report", R"({"year":2025,"month":12,"basis":"plan"})")["cost"]["staff"], 7)
                ["overtimeMin"],
            0);
}

TEST_F(RecordCommands, LegalReportAnswersWithItsKeysInOrder) {
  exec("INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) VALUES (7, '2026-03-02', 'pattern', 1);");
  const Json report = value("legal_report", R"({"year":2026,"month":3,"basis":"plan"})");
  std::vector<std::string> keys;
  for (const auto& item : report.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"findings", "month", "avgDetail", "flexSkipped", "no36"}));
  EXPECT_EQ(report["no36"], true);
  EXPECT_EQ(report["flexSkipped"], false);
  const Json line = of_staff(report["month"], 7);
  ASSERT_FALSE(line.is_null());
  EXPECT_EQ(line["workMin"], 435);
  // A year-end month and a store without staff days answer as well.
  EXPECT_TRUE(f.call("legal_report", R"({"year":2100,"month":12,"basis":"actual"})").ok);
  EXPECT_TRUE(f.call("legal_report", R"({"year":2000,"month":1,"basis":"plan"})").ok);
}

TEST_F(RecordCommands, ADatabaseFailureInsideTheReportsIsMapped) {
  exec("DROP TABLE actual_work");
  const std::string generic(lib::err("no such table: actual_work"));
  EXPECT_EQ(f.text("work_report", R"({"year":2026,"month":3,"basis":"plan"})"), generic);
  EXPECT_EQ(f.text("legal_report", R"({"year":2026,"month":3,"basis":"actual"})"), generic);
  EXPECT_EQ(f.text("list_actual", R"({"year":2026,"month":3})"), generic);
  // The plan basis does not read the actual work.
  EXPECT_TRUE(f.call("legal_report", R"({"year":2026,"month":3,"basis":"plan"})").ok);
}

TEST_F(RecordCommands, WageRatesListTheFourKindsInOrder) {
  EXPECT_EQ(f.text("get_wage_rates"), R"([["overtime",1.25],["overtime_over",1.5],["night",0.25],["holiday",1.35]])");
}

}  // namespace lib_records_commands_test
