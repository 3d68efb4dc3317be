/*
 * Checks the legal settings, which are stored as rows of key and text and read into one typed
 * record. A missing, NULL or unreadable value gives the field's default, so many tests compare
 * against a default-built LegalSettings. The readers for integers, reals and weekdays are first
 * tried alone on a map of values, then through the database with set_many for writing and get for
 * reading. Batches are saved whole or not at all, and a database error is returned instead of
 * being hidden behind defaults. Each database test opens its own in-memory store.
 */
#include "db/legal_settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "test_support/store_fixture.hpp"

namespace db::legal {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LegalSettings. Failed comparisons then show readable JSON.
void PrintTo(const LegalSettings& value, std::ostream* os) { *os << util::json::write_text(value); }

}  // namespace db::legal

namespace db_legal_settings_test {

using db::legal::LegalSettings;
using db::legal::Pair;
using db::legal::Values;

// A failed read is recorded as a failure and then returns the defaults, so a test that expects
// defaults still can't pass on an error.
LegalSettings read(db::Connection& conn) {
  auto s = db::legal::get(conn);
  EXPECT_TRUE(s.has_value()) << s.error();
  return s.value_or(LegalSettings{});
}

// Saves a batch of one pair; nullopt stores NULL. The function is void because ASSERT_TRUE needs
// that, and a failure there leaves only this helper, not the calling test.
void store(db::Connection& conn, const std::string& key, const std::optional<std::string>& value) {
  auto r = db::legal::set_many(conn, {Pair{key, value}});
  ASSERT_TRUE(r.has_value()) << r.error();
}

// Takes a snapshot of the table, notes included, in row order, so a changed, added or removed row
// makes two snapshots differ.
std::string table_text(db::Connection& conn) {
  auto stmt = conn.query("SELECT key, value, note FROM legal_setting ORDER BY rowid");
  EXPECT_TRUE(stmt.has_value());
  std::string out;
  // The first test keeps a failed query from being dereferenced; the loop ends when step gives no
  // further row.
  while (stmt && stmt->step().value_or(false)) {
    // NULL is spelled out so that it can't be confused with an empty text.
    out += stmt->text(0) + "=" + (stmt->is_null(1) ? "NULL" : stmt->text(1)) + "|" + stmt->text(2) + "\n";
  }
  return out;
}

TEST(LegalSettings, AnEmptyTableAndTheSeedRowsBothGiveTheDefaults) {
  auto conn = test_support::memory_store();
  const LegalSettings seeded = read(conn);
  // The seeded texts and the defaults in the record are two separate sources; this keeps them in
  // agreement.
  EXPECT_EQ(seeded, LegalSettings{});
  ASSERT_TRUE(conn.exec("DELETE FROM legal_setting").has_value());
  EXPECT_EQ(read(conn), LegalSettings{});
  EXPECT_FALSE(read(conn).legal_holiday_weekday.has_value());
}

TEST(LegalSettings, JsonKeysInRecordOrderWithTheDefaults) {
  // The whole text is compared, so moving, renaming or adding a field in the record shows up here.
  EXPECT_EQ(util::json::write_text(LegalSettings{}),
            R"({"dailyLimitMin":480,"weeklyLimitMin":2400,"specialWorkplace":false,"weekStart":0,)"
            R"("breakTh1Min":360,"breakNeed1Min":45,"breakTh2Min":480,"breakNeed2Min":60,"holidayPerWeek":1,)"
            R"("legalHolidayWeekday":null,"nightFromMin":1320,"nightToMin":1740,"has36":false,)"
            R"("otMonthLimitMin":2700,"otYearLimitMin":21600,"otMonthOverCount":6,"otYearStartMonth":4,)"
            R"("specialClause":false,"otYearSpecialMin":43200,"totalMonthLimitMin":6000,)"
            R"("totalAvgLimitMin":4800,"totalAvgMonths":6,"otOverThresholdMin":3600,"rateOvertime":1.25,)"
            R"("rateOvertimeOver":1.5,"rateNight":0.25,"rateHoliday":1.35,"minorAge":18,"flexWork":false})");
  LegalSettings changed;
  // Weekday 0 is a real value and must come back as 0, not as the null that means no weekday.
  changed.legal_holiday_weekday = 0;
  changed.rate_night = 0.3;
  auto back = util::json::read<LegalSettings>(util::json::write(changed));
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, changed);
}

// One stored text and what each reader makes of it; "-" marks the default (or none).
struct ReadCase {
  std::optional<std::string> text;  // none: the value is NULL
  std::optional<std::int64_t> num;
  std::optional<double> real;
  // The weekday reader takes no default, so nullopt here is the very result expected from it.
  std::optional<std::uint64_t> weekday;
};

TEST(LegalSettings, EachReaderAcceptsItsFormsAndFallsBackOnAnythingElse) {
  // Neither default occurs as a value in the cases, so a fallback can't be mistaken for a number
  // that was read.
  constexpr std::int64_t N = -77;  // the default handed to num
  constexpr double R = 9.5;        // the default handed to real
  // The limits of the types separate the readers. 9223372036854775808 is one too many for a signed
  // 64-bit integer but fits an unsigned one, so num falls back while weekday keeps it.
  // 18446744073709551616 is one too many for both, so only real reads it. Text with a point or an
  // exponent is for real alone.
  const std::vector<ReadCase> cases = {
      {"480", 480, 480.0, 480},
      {"+480", 480, 480.0, 480},
      {"-15", -15, -15.0, std::nullopt},
      {"0", 0, 0.0, 0},
      {"+3", 3, 3.0, 3},
      {"9", 9, 9.0, 9},  // no weekday, kept all the same
      {"007", 7, 7.0, 7},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), 9223372036854775807.0, 9223372036854775807u},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), -9223372036854775808.0, std::nullopt},
      {"9223372036854775808", std::nullopt, 9223372036854775808.0, 9223372036854775808u},
      {"18446744073709551616", std::nullopt, 18446744073709551616.0, std::nullopt},
      {"1.3", std::nullopt, 1.3, std::nullopt},
      {"-0.25", std::nullopt, -0.25, std::nullopt},
      {".5", std::nullopt, 0.5, std::nullopt},
      {"5.", std::nullopt, 5.0, std::nullopt},
      {"4.5e2", std::nullopt, 450.0, std::nullopt},
      {"1E-2", std::nullopt, 0.01, std::nullopt},
      {"2e+1", std::nullopt, 20.0, std::nullopt},
      {"1e-999", std::nullopt, 0.0, std::nullopt},  // too small for a double: zero, not unreadable
      {"1,3", std::nullopt, std::nullopt, std::nullopt},
      {" 480", std::nullopt, std::nullopt, std::nullopt},
      {"480 ", std::nullopt, std::nullopt, std::nullopt},
      {"4 80", std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt, std::nullopt},
      {"+-1", std::nullopt, std::nullopt, std::nullopt},
      {"--1", std::nullopt, std::nullopt, std::nullopt},
      {".", std::nullopt, std::nullopt, std::nullopt},
      {"1e", std::nullopt, std::nullopt, std::nullopt},
      {"e5", std::nullopt, std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt, std::nullopt},
      {"４８０", std::nullopt, std::nullopt, std::nullopt},  // full-width digits
      {"yes", std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // Adds the stored text to any failure below, since the checks themselves show only the
    // results.
    SCOPED_TRACE(c.text.value_or("NULL"));
    const Values values{{"k", c.text}};
    EXPECT_EQ(db::legal::num(values, "k", N), c.num.value_or(N));
    EXPECT_EQ(db::legal::real(values, "k", R), c.real.value_or(R));
    EXPECT_EQ(db::legal::weekday(values, "k"), c.weekday);
  }
  // A missing key is the same as NULL.
  EXPECT_EQ(db::legal::num({}, "k", N), N);
  // The empty braces make a map without any keys.
  EXPECT_EQ(db::legal::real({}, "k", R), R);
  EXPECT_EQ(db::legal::weekday({}, "k"), std::nullopt);
}

TEST(LegalSettings, ARateThatIsNotAFiniteNumberReadsAsNotSet) {
  auto conn = test_support::memory_store();
  // Two kinds of text end up here: words for infinity and not-a-number, and numbers too large for
  // a double. 1e309 is just past the limit of about 1.8e308, and the last one passes it through
  // its many digits although e300 alone would fit.
  for (const char* text : {"inf", "-inf", "INF", "infinity", "Infinity", "nan", "NaN", "-nan", "1e999", "-1e999",
                           "1e309", "179769313486231570814527423731704356798070567567e300"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(
        db::legal::set_many(
            conn, {{"rate_overtime", text}, {"rate_overtime_over", text}, {"rate_night", text}, {"rate_holiday", text}})
            .has_value());
    const LegalSettings s = read(conn);
    // All four rates are checked because each is read under its own key.
    for (double rate : {s.rate_overtime, s.rate_overtime_over, s.rate_night, s.rate_holiday}) {
      EXPECT_FALSE(std::isfinite(rate));
    }
    // Not set: written as null, never as a number.
    EXPECT_TRUE(util::json::write(s)["rateNight"].is_null());
  }
  // Words the reader does not know are unreadable, so they give the default.
  store(conn, "rate_night", "infinite");
  // The word starts with "inf", so this also shows that the whole text has to match, not just its
  // beginning.
  EXPECT_EQ(read(conn).rate_night, 0.25);
  // The largest finite double is still a number.
  store(conn, "rate_night", "1.7976931348623157e308");
  EXPECT_EQ(read(conn).rate_night, std::numeric_limits<double>::max());
}

TEST(LegalSettings, FlagsAreAnyIntegerOtherThanZero) {
  auto conn = test_support::memory_store();
  // The text must first read as an integer: "+0" is zero and so false, while "1.0" and "yes" are
  // no integers and fall back to false.
  const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {"1", true},    {"2", true},    {"-1", true}, {"+0", false},         {"0", false},
      {"yes", false}, {"1.0", false}, {"", false},  {std::nullopt, false},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text.value_or("NULL"));
    ASSERT_TRUE(
        db::legal::set_many(
            conn, {{"has_36", text}, {"special_workplace", text}, {"special_clause", text}, {"flex_work", text}})
            .has_value());
    const LegalSettings s = read(conn);
    EXPECT_EQ(s.has36, want);
    EXPECT_EQ(s.special_workplace, want);
    EXPECT_EQ(s.special_clause, want);
    EXPECT_EQ(s.flex_work, want);
  }
}

TEST(LegalSettings, EveryKeyFillsItsOwnField) {
  auto conn = test_support::memory_store();
  // Each value differs from the default of its field, so a key that is not read at all shows up as
  // a mismatch.
  const std::vector<Pair> all = {
      {"daily_limit_min", "420"},
      {"weekly_limit_min", "2640"},
      {"special_workplace", "1"},
      {"week_start", "1"},
      {"break_th1_min", "300"},
      {"break_need1_min", "30"},
      {"break_th2_min", "540"},
      {"break_need2_min", "75"},
      {"holiday_per_week", "2"},
      {"legal_holiday_weekday", "+3"},
      {"night_from_min", "1380"},
      {"night_to_min", "1800"},
      {"has_36", "1"},
      {"ot_month_limit_min", "2000"},
      {"ot_year_limit_min", "20000"},
      {"ot_month_over_count", "5"},
      {"ot_year_start_month", "10"},
      {"special_clause", "1"},
      {"ot_year_special_min", "40000"},
      {"total_month_limit_min", "5900"},
      {"total_avg_limit_min", "4700"},
      {"total_avg_months", "3"},
      {"ot_over_threshold_min", "3000"},
      {"rate_overtime", "1.3"},
      {"rate_overtime_over", "1.6"},
      {"rate_night", "0.3"},
      {"rate_holiday", "1.4"},
      {"minor_age", "20"},
      {"flex_work", "1"},
  };
  ASSERT_TRUE(db::legal::set_many(conn, all).has_value());
  // The values are given by position, in the order the record declares its fields; a field
  // inserted in the middle shifts all that follow.
  const LegalSettings want{420, 2640, true, 1,     300,  30,   540, 75,   2,   3,   1380, 1800, true, 2000, 20000,
                           5,   10,   true, 40000, 5900, 4700, 3,   3000, 1.3, 1.6, 0.3,  1.4,  20,   true};
  EXPECT_EQ(read(conn), want);
  // The unsigned fields keep what was read, bits and all; no range is tested.
  store(conn, "week_start", "-1");
  store(conn, "ot_year_start_month", "13");
  const LegalSettings s = read(conn);
  // The text is read as the signed number -1, and the conversion to unsigned wraps it to the
  // largest 64-bit value.
  EXPECT_EQ(s.week_start, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(s.ot_year_start_month, 13u);
}

TEST(LegalSettings, SavingUpsertsKeepsNotesAndNullReadsAsTheDefault) {
  auto conn = test_support::memory_store();
  const std::string before = table_text(conn);
  // An empty batch is a success and leaves the table as it was.
  ASSERT_TRUE(db::legal::set_many(conn, {}).has_value());
  EXPECT_EQ(table_text(conn), before);

  store(conn, "rate_night", "0.5");
  EXPECT_EQ(read(conn).rate_night, 0.5);
  // Saving nullopt keeps the row and sets its value to NULL, which brings back the default of
  // 0.25.
  store(conn, "rate_night", std::nullopt);
  EXPECT_EQ(read(conn).rate_night, 0.25);
  // The seeded note has survived two saves, so saving must update the value in place; deleting and
  // reinserting the row would lose it.
  EXPECT_EQ(conn.one<std::string>("SELECT note FROM legal_setting WHERE key = 'rate_night'").value_or(""),
            "深夜の加算率");

  // A key that is no setting is stored with an empty note and changes nothing in the record.
  store(conn, "coffee_break_min", "15");
  EXPECT_EQ(read(conn), LegalSettings{});
  // In SQL, joining with NULL gives NULL, so the result "15/" also proves that the note is an
  // empty text and not NULL.
  EXPECT_EQ(conn.one<std::string>("SELECT value || '/' || note FROM legal_setting WHERE key = 'coffee_break_min'")
                .value_or("missing"),
            "15/");
}

TEST(LegalSettings, OneFailingPairLeavesTheWholeBatchUnsaved) {
  auto conn = test_support::memory_store();
  // The trigger fires on updates only, and minor_age is a seeded row, so saving it takes the
  // update path of the upsert.
  ASSERT_TRUE(conn.exec("CREATE TRIGGER refuse_minor_age BEFORE UPDATE ON legal_setting "
                        "WHEN NEW.key = 'minor_age' BEGIN SELECT RAISE(ABORT, 'minor_age refused'); END;")
                  .has_value());
  const std::string before = table_text(conn);
  // The refused pair stands third: an update and an insert come before it and must be undone, and
  // two more pairs follow it.
  auto r = db::legal::set_many(
      conn,
      {{"daily_limit_min", "420"}, {"new_key", "1"}, {"minor_age", "20"}, {"rate_night", "0.3"}, {"has_36", "1"}});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "minor_age refused");
  EXPECT_EQ(table_text(conn), before);
  // The rollback must also close the transaction, or the connection would stay inside it for later
  // work.
  EXPECT_FALSE(conn.in_transaction());
  EXPECT_EQ(read(conn), LegalSettings{});
}

TEST(LegalSettings, PairsReadFromTwoElementArrays) {
  // A JSON null becomes nullopt, which is how a caller asks for a setting to go back to its
  // default.
  auto pairs = util::json::read_text<std::vector<Pair>>(R"([["rate_night","0.3"],["legal_holiday_weekday",null]])");
  ASSERT_TRUE(pairs.has_value()) << pairs.error();
  EXPECT_EQ(*pairs, (std::vector<Pair>{{"rate_night", "0.3"}, {"legal_holiday_weekday", std::nullopt}}));
  // The value may be null but not left out, and a bare number is refused because values travel as
  // text.
  EXPECT_FALSE(util::json::read_text<std::vector<Pair>>(R"([["rate_night"]])").has_value());
  EXPECT_FALSE(util::json::read_text<std::vector<Pair>>(R"([["rate_night",0.3]])").has_value());
}

TEST(LegalSettings, ADatabaseErrorFailsTheRead) {
  auto conn = test_support::memory_store();
  // A missing table is an error, unlike missing rows, which give the defaults.
  ASSERT_TRUE(conn.exec("DROP TABLE legal_setting").has_value());
  auto s = db::legal::get(conn);
  ASSERT_FALSE(s.has_value());
  // Only part of the message is looked for, so any text around it may change.
  EXPECT_NE(s.error().find("no such table"), std::string::npos) << s.error();
}

}  // namespace db_legal_settings_test
