#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "company/records/cost_report.hpp"
#include "company/records/work_report.hpp"
#include "company/report_fixture.hpp"

namespace company_records_cost_report_test {

namespace work = company::work;
namespace fx = report_fixture;
using util::json::Json;

Json payload(const char* basis, Json pins = nullptr) {
  Json p = {{"basis", basis}};
  if (!pins.is_null()) p["pins"] = std::move(pins);
  return p;
}

Result<Json> costs_of(const company::Company& doc, const Json& p, std::int32_t year = 2026,
                      std::uint32_t month = 4) {
  auto conn = test_support::memory_store();
  return work::costs(conn, doc, p, year, month);
}

TEST(CostSplit, PartsAlwaysAddUpAndLeftoverYenGoToTheLargestRemainders) {
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t total;
    std::vector<std::int64_t> minutes;  // by ascending store id
    std::vector<std::int64_t> shares;
  } cases[] = {
      // Equal remainders: the lowest store id takes the one yen left.
      {1000, {300, 300, 300}, {334, 333, 333}},
      // Stores 3 and 7 with 2 and 1 minutes: remainders 2 and 1, the larger gets the yen.
      {100, {2, 1}, {67, 33}},
      // Two yen left over three equal stores: the two lowest ids.
      {1001, {60, 60, 60}, {334, 334, 333}},
      {0, {10, 20}, {0, 0}},
      // No minute anywhere: nothing is allotted.
      {500, {0, 0}, {0, 0}},
      {500, {}, {}},
      // Yen times minutes far beyond 64 bits still splits exactly.
      {big, {1'000'000, 2'000'000, 3}, {}},
      {-1000, {1, 1, 1}, {-333, -333, -334}},
  };
  for (const auto& c : cases) {
    const auto shares = work::split_total(c.total, c.minutes);
    ASSERT_EQ(shares.size(), c.minutes.size());
    if (!c.shares.empty() || c.minutes.empty()) {
      EXPECT_EQ(shares, c.shares) << c.total;
    }
    const bool any = std::accumulate(c.minutes.begin(), c.minutes.end(), std::int64_t{0}) > 0;
    if (any) {
      __extension__ __int128 sum = 0;
      for (const auto s : shares) sum += s;
      EXPECT_TRUE(sum == c.total) << c.total;
    }
  }
}

TEST(CostPins, LockedStoresOpenOnlyWithTheirPin) {
  // Store 2 is locked but keeps no PIN: it opens without one.
  const auto doc = fx::company({fx::branch(1, "本店", {}, "1234"), fx::branch(2, "駅前店", {}, ""),
                                fx::branch(3, "北口店")},
                               {fx::person(1, 1, 1000)});
  const std::string refused = "本店の暗証番号を確認してください";
  struct Case {
    const char* what;
    Json pins;
    bool open;
  } cases[] = {
      {"no pins", nullptr, false},
      {"pins not an object", Json::array({"1234"}), false},
      {"wrong pin", {{"1", "1235"}}, false},
      {"pin under another store", {{"2", "1234"}}, false},
      {"pin as a number", {{"1", 1234}}, false},
      {"right pin", {{"1", "1234"}}, true},
  };
  for (const auto& c : cases) {
    const auto checked = work::check_pins(doc, payload("plan", c.pins));
    EXPECT_EQ(checked.has_value(), c.open) << c.what;
    const auto reply = costs_of(doc, payload("plan", c.pins));
    EXPECT_EQ(reply.has_value(), c.open) << c.what;
    if (!c.open) {
      EXPECT_EQ(fx::error_of(checked), refused) << c.what;
      EXPECT_EQ(fx::error_of(reply), refused) << c.what;
    }
  }
  // The PINs come before the basis.
  EXPECT_EQ(fx::error_of(costs_of(doc, Json::object())), refused);
  EXPECT_EQ(fx::error_of(costs_of(doc, payload("both", {{"1", "1234"}}))), "予定か実績を選んでください");
}

TEST(CostReport, HomeStoreRulesPriceAllWorkAndTheTotalSplitsOverTheStores) {
  // Store 2 (home of person 1) has a 4-hour daily limit, a doubled night rate and no holiday
  // rate; store 1 keeps the defaults. Person 1 works 5 hours at each store.
  const auto doc = fx::company(
      {fx::branch(1, "本店"),
       fx::branch(2, "駅前店", {{"daily_limit_min", "240"}, {"rate_night", "0.5"}, {"rate_holiday", "0"}})},
      {fx::person(1, 2, 1000), fx::person(2, 1, 1000), fx::person(3, 2, std::nullopt), fx::person(4, 2, 900)},
      {// 20:00 to 1:00 at store 1: 180 night minutes, priced at store 2's night rate.
       fx::duty(10, 1, 1, "2026-04-06", 1200, 1500), fx::duty(11, 1, 2, "2026-04-07", 540, 840),
       fx::duty(12, 3, 2, "2026-04-08", 540, 600), fx::duty(13, 4, 1, "2026-04-08", 540, 600),
       // Outside the month: neither priced nor split.
       fx::duty(14, 1, 1, "2026-05-01", 540, 840)});
  auto reply = costs_of(doc, payload("plan"));
  ASSERT_TRUE(reply.has_value()) << reply.error();
  const Json& r = *reply;
  EXPECT_EQ(r["revision"], 7);
  EXPECT_EQ(r["basis"], "plan");

  // 600 minutes at 1000 yen, 180 night minutes at +0.5, and 2 × 60 minutes over store 2's daily
  // limit at +0.25.
  const Json first = {{"staffId", 1},          {"days", 2},           {"workMin", 600},      {"nightMin", 180},
                      {"overtimeMin", 120},    {"overtimeOverMin", 0}, {"holidayMin", 0},     {"base", 10000},
                      {"nightExtra", 1500},    {"overtimeExtra", 500}, {"overtimeOverExtra", 0},
                      {"holidayExtra", 0},     {"monthly", 0},        {"commute", 0},        {"allowance", 0},
                      {"total", 12000}};
  EXPECT_EQ(r["staff"][0], first);
  // No work: listed with nothing, in no store, never "wages unset".
  EXPECT_EQ(r["staff"][1]["days"], 0);
  EXPECT_EQ(r["staff"][1]["total"], 0);
  EXPECT_EQ(r["staff"].size(), 4u);

  const Json stores = Json::parse(R"([
    {"storeId":1,"minutes":360,"total":6900,"staff":[
      {"personId":1,"minutes":300,"days":1,"total":6000},{"personId":4,"minutes":60,"days":1,"total":900}]},
    {"storeId":2,"minutes":360,"total":6000,"staff":[
      {"personId":1,"minutes":300,"days":1,"total":6000},{"personId":3,"minutes":60,"days":1,"total":0}]}])");
  EXPECT_EQ(r["stores"], stores);
  EXPECT_EQ(r["total"], 12900);
  // Store 2's holiday rate is 0: named once, however many of its people worked.
  EXPECT_EQ(r["ratesUnset"], Json::array({"holiday"}));
  EXPECT_EQ(r["wagesUnset"], Json::array({3}));
  EXPECT_EQ(r.size(), 7u);
}

TEST(CostReport, OverlapsNearTheMonthRefuseTheCostButNotTheWorkReport) {
  const std::string refusal_tail = " 二重計上を防ぐため、人件費は重複を直してから表示します。";
  struct Case {
    const char* first;
    const char* second;
    bool cost_refused;
    bool warned;  // in the work report's warnings of April
  } cases[] = {
      {"2026-04-10", "2026-04-10", true, true},
      // Across midnight into the month.
      {"2026-03-31", "2026-04-01", true, true},
      // The month before and after are guarded too, though not warned about.
      {"2026-03-31", "2026-03-31", true, false},
      {"2026-05-31", "2026-05-31", true, false},
      {"2026-02-10", "2026-02-10", false, false},
      {"2026-06-01", "2026-06-01", false, false},
  };
  for (const auto& c : cases) {
    const bool next_day = std::string(c.first) != c.second;
    // 22:00 to 2:00 at store 1; then 1:00 to 5:00 the next day, or 23:00 to 23:30 the same day.
    const auto doc = fx::company({fx::branch(1, "本店"), fx::branch(2, "駅前店")}, {fx::person(1, 1, 1000)},
                                 {fx::duty(10, 1, 1, c.first, 1320, 1560),
                                  next_day ? fx::duty(11, 1, 2, c.second, 60, 300)
                                           : fx::duty(11, 1, 2, c.second, 1380, 1410)});
    const std::string message = std::string("職員1さんの") + c.first + "と" + c.second +
                                "の勤務時刻が重なっています。勤務の記録を確認してください。";
    const auto cost = costs_of(doc, payload("plan"));
    EXPECT_EQ(!cost.has_value(), c.cost_refused) << c.first;
    if (c.cost_refused) {
      EXPECT_EQ(fx::error_of(cost), message + refusal_tail) << c.first;
    }

    auto conn = test_support::memory_store();
    const auto report = work::report(conn, doc, payload("plan"), 2026, 4);
    ASSERT_TRUE(report.has_value()) << report.error();
    EXPECT_EQ((*report)["warnings"], c.warned ? Json::array({message}) : Json::array()) << c.first;
  }
}

TEST(CostReport, ActualBasisPricesTheRecordedDay) {
  auto doc = fx::company({fx::branch(1, "本店"), fx::branch(2, "駅前店")}, {fx::person(1, 1, 1200)},
                         {fx::duty(10, 1, 1, "2026-04-06", 540, 1020, 60)});
  // He went to store 2 for two hours instead.
  doc.actual_days->push_back({1, "2026-04-06", {{2, "応援", 600, 720, 0, 600}}, "応援"});
  const auto plan = costs_of(doc, payload("plan"));
  const auto actual = costs_of(doc, payload("actual"));
  ASSERT_TRUE(plan.has_value() && actual.has_value());
  EXPECT_EQ((*plan)["total"], 8400);
  EXPECT_EQ((*plan)["stores"][0]["total"], 8400);
  EXPECT_EQ((*actual)["total"], 2400);
  EXPECT_EQ((*actual)["stores"][0]["staff"], Json::array());
  EXPECT_EQ((*actual)["stores"][1]["staff"][0]["total"], 2400);
}

}  // namespace company_records_cost_report_test
