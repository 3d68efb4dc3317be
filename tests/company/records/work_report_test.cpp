/*
 * Checks the JSON that work::report returns for a month: the days with planned and recorded work,
 * the warnings and the labour-law figures. Each call runs on a fresh in-memory store, so the
 * document and the payload's basis decide what differs between replies. The first test runs one
 * document under both bases, and the second follows a week that starts in the month before.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "company/model/work.hpp"
#include "company/records/work_report.hpp"
#include "company/report_fixture.hpp"

namespace company_records_work_report_test {

namespace work = company::work;
namespace fx = report_fixture;
using util::json::Json;

Result<Json> report_of(const company::Company& doc, const Json& payload, std::int32_t year = 2026,
                       std::uint32_t month = 4) {
  auto conn = test_support::memory_store();
  return work::report(conn, doc, payload, year, month);
}

TEST(WorkReport, DaysShowPlanBasisAndRecordedDays) {
  auto doc = fx::company({fx::branch(1, "本店"), fx::branch(2, "駅前店")},
                         {fx::person(1, 1, 1000), fx::person(2, 1, 1000)},
                         {fx::duty(10, 1, 2, "2026-04-06", 600, 900), fx::duty(11, 1, 1, "2026-04-06", 540, 590),
                          fx::duty(12, 1, 1, "2026-04-07", 540, 1020, 60),
                          fx::duty(13, 1, 1, "2026-03-31", 540, 1020, 60)});
  // An actual day without blocks is still a record: it says that nobody worked, and under the
  // actual basis it replaces the planned 420 minutes with none.
  const company::ActualDay absent{1, "2026-04-07", {}, "休み"};
  const company::ActualDay extra{1, "2026-04-08", {{2, "応援", 600, 720, 0, 600}}, ""};
  // The row of 15 March lies outside the month and must count neither in the days nor in
  // `actualDays`, which stays 2.
  doc.actual_days = {absent, extra, {1, "2026-03-15", {}, ""}};

  // Kept in document order, with the 10:00 duty before the 9:00 one, so the test can tell
  // `planned`, which keeps that order, from `blocks`, which is sorted by start.
  const Json planned6 = Json::parse(R"([
    {"storeId":2,"label":"日勤","fromMin":600,"toMin":900,"breakMin":0,"breakStartMin":600},
    {"storeId":1,"label":"日勤","fromMin":540,"toMin":590,"breakMin":0,"breakStartMin":540}])");
  const Json planned7 = Json::parse(
      R"([{"storeId":1,"label":"日勤","fromMin":540,"toMin":1020,"breakMin":60,"breakStartMin":540}])");
  const Json extra_blocks = util::json::write(extra.blocks);

  for (const char* basis : {"plan", "actual"}) {
    const bool actual = std::string(basis) == "actual";
    auto reply = report_of(doc, {{"basis", basis}});
    ASSERT_TRUE(reply.has_value()) << reply.error();
    const Json& r = *reply;
    EXPECT_EQ(r["revision"], 7);
    EXPECT_EQ(r["basis"], basis);
    // March's rows stay out; person 2 has no row at all.
    ASSERT_EQ(r["days"].size(), 3u) << basis;
    const Json& d6 = r["days"][0];
    EXPECT_EQ(d6["date"], "2026-04-06");
    EXPECT_EQ(d6["planned"], planned6) << "duty order";
    EXPECT_EQ(d6["blocks"], Json::array({planned6[1], planned6[0]})) << "by start";
    // Nothing is recorded for this day, so its blocks are the planned ones under either basis.
    EXPECT_EQ(d6["recorded"], false);
    EXPECT_EQ(d6["actual"], nullptr);
    EXPECT_EQ(d6["note"], "");

    const Json& d7 = r["days"][1];
    EXPECT_EQ(d7["planned"], planned7);
    EXPECT_EQ(d7["blocks"], actual ? Json::array() : planned7) << basis;
    EXPECT_EQ(d7["recorded"], true);
    EXPECT_EQ(d7["actual"], util::json::write(absent));
    EXPECT_EQ(d7["note"], "休み");

    const Json& d8 = r["days"][2];
    EXPECT_EQ(d8["planned"], Json::array());
    EXPECT_EQ(d8["blocks"], actual ? extra_blocks : Json::array()) << basis;
    EXPECT_EQ(d8["recorded"], true);

    EXPECT_EQ(r["actualDays"], 2);
    EXPECT_EQ(r["warnings"], Json::array());
    // Both people are checked, worked or not.
    ASSERT_EQ(r["legal"]["month"].size(), 2u);
    // The 6th gives 300 + 50 = 350 minutes under both bases. The plan adds 480 - 60 = 420 for the
    // 7th; the actual basis counts 0 for that day and adds the 120 recorded on the 8th.
    EXPECT_EQ(r["legal"]["month"][0]["workMin"], actual ? 350 + 120 : 350 + 420) << basis;
    EXPECT_EQ(r["legal"]["month"][1]["workMin"], 0);
  }

  // A missing basis, an unknown word, a number and a payload that is no object all get the same
  // message, with no fallback to the plan.
  for (const Json& bad : {Json::object(), Json{{"basis", "予定"}}, Json{{"basis", 1}}, Json::array()}) {
    EXPECT_EQ(fx::error_of(report_of(doc, bad)), "予定か実績を選んでください") << bad.dump();
  }
}

TEST(WorkReport, LabourLawUsesTheHomeStoreAndReadsAtLeastTheMonthBefore) {
  // Home store 2 averages over one month and starts its agreement year in April, so the single
  // store's rule would read no month before April; the company reads March all the same, and the
  // week from Sunday 29 March to Saturday 4 April is whole: 7 × 480 minutes, 960 over the week.
  const std::vector<db::legal::Pair> home = {{"total_avg_months", "1"}, {"ot_year_start_month", "4"}};
  std::vector<company::Duty> duties;
  const char* week[] = {"2026-03-29", "2026-03-30", "2026-03-31", "2026-04-01",
                        "2026-04-02", "2026-04-03", "2026-04-04"};
  std::int64_t id = 10;
  for (const char* date : week) duties.push_back(fx::duty(id++, 1, 1, date, 480, 1020, 60));
  // At store 1 too, whose own 4-hour day would make every one of these days overtime.
  const auto doc = fx::company({fx::branch(1, "本店", {{"daily_limit_min", "240"}}), fx::branch(2, "駅前店", home)},
                               {fx::person(1, 2, 1000)}, duties);
  auto reply = report_of(doc, {{"basis", "plan"}});
  ASSERT_TRUE(reply.has_value()) << reply.error();
  ASSERT_EQ((*reply)["legal"]["month"].size(), 1u);
  const Json& line = (*reply)["legal"]["month"][0];
  // Only the four April days count as the month's work, although March was read as well.
  EXPECT_EQ(line["workMin"], 4 * 480);
  // The whole week has 3360 minutes, 960 above 2400. The April days alone come to 1920, under that
  // limit, so without March there would be no overtime here. Under store 1's 240-minute day each
  // date would be 240 over.
  EXPECT_EQ(line["overtimeMin"], 960);
}

}  // namespace company_records_work_report_test
