/*
 * Checks the commands that edit, list, diagnose and restore a month's roster, by sending JSON
 * arguments through the app fixture and comparing the answers as text. Cells are written with
 * set_assignment, while whole months are put in place by calling db::shift::replace_month
 * directly, which is also what produces the backups. Each test has its own fixture and adds staff
 * 7 and 8 first, because rows for unknown staff are refused by the foreign keys. The helpers take
 * the database lock in their own scope and give it back before a command runs.
 */
#include "lib/commands/roster.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/plan.hpp"
#include "diagnose/post.hpp"
#include "lib/error_mapper.hpp"
#include "lib/guards.hpp"
#include "test_support/app_fixture.hpp"

namespace lib_roster_commands_test {

using test_support::AppFixture;

constexpr const char* pick_pattern = "勤務のしかたを選んでください";
// Also the answer when the two times are equal or when one of them is missing.
constexpr const char* end_before_start = "終わりの時間が、始まりの時間より前になっています";
// The answer for an empty kind as well as for an unknown one.
constexpr const char* unknown_kind = "その入れ方はできません。もう一度選び直してください";

// Two people of the seed role ホール (3): ids 7 and 8.
void add_staff(AppFixture& f) {
  auto lock = f.shared.db->lock();
  ASSERT_TRUE(lock.conn()
                  .exec("INSERT INTO staff (id, name) VALUES (7, '山田'), (8, '佐藤');"
                        "INSERT INTO staff_role (staff_id, role_id) VALUES (7, 3), (8, 3);")
                  .has_value());
}

// One row in company_state is what switches the mode on. Prepare the data first and call this
// afterwards, since set_assignment, clear_assignment and restore_shift_backup are refused from
// then on.
void company_mode_on(AppFixture& f) {
  auto lock = f.shared.db->lock();
  ASSERT_TRUE(lock.conn().exec("INSERT INTO company_state (id, revision, body) VALUES (1, 1, '{}')").has_value());
}

// Puts rows in place of everything stored for the month. Rows that were there before are kept as a
// backup labelled with note; a month that was still empty leaves no backup.
void replace_month(AppFixture& f, std::int32_t year, std::uint32_t month, const std::vector<db::Assignment>& rows,
                   const char* note) {
  auto lock = f.shared.db->lock();
  auto r = db::shift::replace_month(lock.conn(), year, month, rows, note);
  // A failed ASSERT in a helper returns from the helper alone; the calling test is marked as
  // failed but goes on.
  ASSERT_TRUE(r.has_value()) << r.error();
}

db::Assignment rest(std::int64_t staff, const char* date) {
  return {staff, date, "rest", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false};
}

// A duty on pattern 1 without times or a break of its own.
db::Assignment early(std::int64_t staff, const char* date) {
  return {staff, date, "pattern", 1, std::nullopt, std::nullopt, std::nullopt, false};
}

// Inserts the entry as raw JSON, so a test can pass an object, an array or an incomplete entry.
std::string set_args(const std::string& assignment) { return R"({"assignment":)" + assignment + "}"; }

// Takes the month's listing before and after a series of refused calls; the two texts must be
// identical.
TEST(RosterCommands, RefusalsChangeNothing) {
  AppFixture f;
  add_staff(f);
  // One stored row keeps the comparison from being between two empty lists. It lies on 2 March,
  // the day most of the refused writes aim at.
  ASSERT_EQ(f.text("set_assignment", set_args(R"({"staffId":8,"date":"2026-03-02","kind":"rest"})")), "null");
  const std::string month_args = R"({"year":2026,"month":3})";
  const std::string before = f.text("list_assignments", month_args);

  const std::string refused_month(lib::month_refused);
  struct Case {
    const char* command;
    std::string args;
    std::string answer;
  };
  // A custom duty needs both times, and the end strictly after the start: 600 to 600 is refused
  // just like 900 to 600. A pattern duty needs a patternId, and null counts as missing. An entry
  // in array form is too short with five values.
  const std::vector<Case> cases = {
      // The month guard, on every command that has one.
      {"list_assignments", R"({"year":1999,"month":12})", refused_month},
      {"diagnose_current", R"({"year":2101,"month":1})", refused_month},
      {"list_shift_backups", R"({"year":2026,"month":13})", refused_month},
      {"list_shift_backups", R"({"year":2026,"month":0})", refused_month},
      // The kind and the fields it needs.
      {"set_assignment", set_args(R"({"staffId":7,"date":"2026-03-02","kind":"pattern"})"), pick_pattern},
      {"set_assignment", set_args(R"({"staffId":7,"date":"2026-03-02","kind":"pattern","patternId":null})"),
       pick_pattern},
      {"set_assignment", set_args(R"({"staffId":7,"date":"2026-03-02","kind":"custom","fromMin":600,"toMin":600})"),
       end_before_start},
      {"set_assignment", set_args(R"({"staffId":7,"date":"2026-03-02","kind":"custom","fromMin":900,"toMin":600})"),
       end_before_start},
      {"set_assignment", set_args(R"({"staffId":7,"date":"2026-03-02","kind":"custom","toMin":600})"),
       end_before_start},
      {"set_assignment", set_args(R"({"staffId":7,"date":"2026-03-02","kind":"custom","fromMin":600})"),
       end_before_start},
      {"set_assignment", set_args(R"({"staffId":7,"date":"2026-03-02","kind":"holiday"})"), unknown_kind},
      {"set_assignment", set_args(R"({"staffId":7,"date":"2026-03-02","kind":""})"), unknown_kind},
      // What the reader refuses, worded as the dispatcher words it.
      {"set_assignment", set_args(R"({"staffId":7,"kind":"rest"})"),
       "invalid args `assignment` for command `set_assignment`: missing field `date`"},
      {"set_assignment", set_args(R"([7,"2026-03-02","rest",null,null])"),
       "invalid args `assignment` for command `set_assignment`: invalid length 5, expected 8 elements"},
      {"set_assignment", R"({})",
       "invalid args `assignment` for command `set_assignment`: "
       "command set_assignment missing required key assignment"},
      // An unknown staff member or pattern, refused by the foreign keys.
      {"set_assignment", set_args(R"({"staffId":99,"date":"2026-03-02","kind":"rest"})"),
       std::string(lib::PARTNER_GONE)},
      {"set_assignment", set_args(R"({"staffId":7,"date":"2026-03-02","kind":"pattern","patternId":99})"),
       std::string(lib::PARTNER_GONE)},
      // An unknown backup.
      {"restore_shift_backup", R"({"backupId":42})", std::string(lib::PICK_AGAIN)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.text(c.command, c.args), c.answer) << c.command << " " << c.args;
  }
  // The listing covers March 2026, the month of the refused writes that carry a date.
  EXPECT_EQ(f.text("list_assignments", month_args), before);
}

TEST(RosterCommands, CompanyModeStopsTheWritesButNotTheReadsOrTheEntryChecks) {
  AppFixture f;
  add_staff(f);
  // The month is empty at this point, so this call only fills it.
  replace_month(f, 2026, 3, {early(7, "2026-03-02")}, "シフトを作る");
  // Replacing the row above creates the backup that the restore below names as id 1. It really
  // exists, so the refusal there comes from the mode and not from an unknown id.
  replace_month(f, 2026, 3, {rest(7, "2026-03-02")}, "シフトを作る");
  company_mode_on(f);

  const std::string refused(lib::company_refused);
  EXPECT_EQ(f.text("set_assignment", set_args(R"({"staffId":7,"date":"2026-03-03","kind":"rest"})")), refused);
  EXPECT_EQ(f.text("clear_assignment", R"({"staffId":7,"date":"2026-03-02"})"), refused);
  EXPECT_EQ(f.text("restore_shift_backup", R"({"backupId":1})"), refused);
  // A wrong entry is refused for what it is, before the mode is asked.
  EXPECT_EQ(f.text("set_assignment", set_args(R"({"staffId":7,"date":"2026-03-03","kind":"holiday"})")), unknown_kind);

  const std::string month_args = R"({"year":2026,"month":3})";
  // Still the one row stored before the mode was switched on: the write for the 3rd added nothing
  // and the clear of the 2nd removed nothing.
  EXPECT_EQ(f.text("list_assignments", month_args),
            R"([{"staffId":7,"date":"2026-03-02","kind":"rest","patternId":null,"fromMin":null,"toMin":null,)"
            R"("breakMin":null,"overMustRest":false}])");
  const auto backups = f.call("list_shift_backups", month_args);
  ASSERT_TRUE(backups.ok) << backups.value;
  // A restore uses up its backup, so finding it here shows that the refused restore did not touch
  // it.
  EXPECT_EQ(backups.value.size(), 1u);
  EXPECT_TRUE(f.call("diagnose_current", month_args).ok);
}

TEST(RosterCommands, CellsAreSetAsSentOverwrittenAndCleared) {
  AppFixture f;
  add_staff(f);
  const std::string month_args = R"({"year":2026,"month":3})";

  // Past midnight is a valid custom duty; a pattern duty keeps times of its own; the array
  // form may stop after six values.
  for (const char* entry :
       {R"({"staffId":8,"date":"2026-03-02","kind":"custom","fromMin":1320,"toMin":1740,"breakMin":30})",
        R"({"staffId":7,"date":"2026-03-02","kind":"pattern","patternId":1,"fromMin":600,"toMin":900,)"
        R"("overMustRest":true,"extra":"ignored"})",
        R"([7,"2026-03-31","rest",null,null,null])", R"([8,"2026-03-31","pattern",2,null,null,15])"}) {
    // In the first entry 1320 to 1740 is 22:00 to 5:00 the next day, counted on past 1440. The
    // six-value array leaves out the break and overMustRest, and the seventh value of the last
    // entry is the break. Unknown keys such as extra are ignored.
    EXPECT_EQ(f.text("set_assignment", set_args(entry)), "null") << entry;
  }
  // The listing goes by date and then by staff id, not by the order of writing: 8 was written
  // first on the 2nd but is listed after 7. Left-out values come back as null, and overMustRest as
  // false.
  EXPECT_EQ(f.text("list_assignments", month_args),
            R"([{"staffId":7,"date":"2026-03-02","kind":"pattern","patternId":1,"fromMin":600,"toMin":900,)"
            R"("breakMin":null,"overMustRest":true},)"
            R"({"staffId":8,"date":"2026-03-02","kind":"custom","patternId":null,"fromMin":1320,"toMin":1740,)"
            R"("breakMin":30,"overMustRest":false},)"
            R"({"staffId":7,"date":"2026-03-31","kind":"rest","patternId":null,"fromMin":null,"toMin":null,)"
            R"("breakMin":null,"overMustRest":false},)"
            R"({"staffId":8,"date":"2026-03-31","kind":"pattern","patternId":2,"fromMin":null,"toMin":null,)"
            R"("breakMin":15,"overMustRest":false}])");

  // A second write of the same cell replaces every field of the first.
  EXPECT_EQ(f.text("set_assignment", set_args(R"({"staffId":7,"date":"2026-03-02","kind":"rest"})")), "null");
  EXPECT_EQ(f.text("clear_assignment", R"({"staffId":8,"date":"2026-03-02"})"), "null");
  // Clearing is repeatable: an empty cell answers like a filled one.
  EXPECT_EQ(f.text("clear_assignment", R"({"staffId":8,"date":"2026-03-02"})"), "null");  // already empty
  EXPECT_EQ(f.text("clear_assignment", R"({"staffId":8,"date":"2026-03-31"})"), "null");
  EXPECT_EQ(f.text("list_assignments", month_args),
            R"([{"staffId":7,"date":"2026-03-02","kind":"rest","patternId":null,"fromMin":null,"toMin":null,)"
            R"("breakMin":null,"overMustRest":false},)"
            R"({"staffId":7,"date":"2026-03-31","kind":"rest","patternId":null,"fromMin":null,"toMin":null,)"
            R"("breakMin":null,"overMustRest":false}])");
  // Neighbouring months are not part of the month.
  EXPECT_EQ(f.text("list_assignments", R"({"year":2026,"month":4})"), "[]");
}

// Checks that an empty month gives no findings, and that a filled one gives exactly what the
// diagnosis returns when it is called directly.
TEST(RosterCommands, DiagnoseCurrentLooksAtTheStoredRosterOnlyOnceThereIsOne) {
  AppFixture f;
  add_staff(f);
  {
    // Closes 4 March so that a duty on that day must lead to a finding.
    auto lock = f.shared.db->lock();
    ASSERT_TRUE(lock.conn().exec("INSERT INTO calendar_day (date, kind) VALUES ('2026-03-04', 'closed')").has_value());
  }
  const std::string month_args = R"({"year":2026,"month":3})";
  // The seed needs are not met at all, yet an empty month has nothing to look at.
  EXPECT_EQ(f.text("diagnose_current", month_args), "[]");

  ASSERT_EQ(f.text("set_assignment", set_args(R"({"staffId":7,"date":"2026-03-02","kind":"pattern","patternId":1})")),
            "null");
  // The duty on the closed day; the one on the 2nd lies on a day this test did not close.
  ASSERT_EQ(f.text("set_assignment", set_args(R"({"staffId":7,"date":"2026-03-04","kind":"pattern","patternId":1})")),
            "null");
  const auto answer = f.call("diagnose_current", month_args);
  ASSERT_TRUE(answer.ok) << answer.value;
  // Reads the JSON back into findings, so they can be compared as values with the direct result.
  auto findings = util::json::read<std::vector<diagnose::Finding>>(answer.value);
  ASSERT_TRUE(findings.has_value()) << findings.error();

  // The same look as the diagnosis itself takes of the month's input and its stored rows.
  {
    // Taken only after the command has answered, and held while the input and the rows are read
    // over the same connection.
    auto lock = f.shared.db->lock();
    auto input = db::plan::build(lock.conn(), 2026, 3);
    auto rows = db::shift::list_assignments(lock.conn(), 2026, 3);
    ASSERT_TRUE(input.has_value() && rows.has_value());
    // Vector equality also requires the findings to be in the same order.
    EXPECT_EQ(*findings, diagnose::post::diagnose(*input, *rows));
  }
  // The comparison above would also hold if both sides missed the closed day, so this looks for
  // that one finding by kind, date and staff member.
  bool closed_day_duty = false;
  for (const auto& finding : *findings) {
    closed_day_duty |=
        finding.kind == diagnose::kind::closed_day_shift && finding.date == "2026-03-04" && finding.staff_id == 7;
  }
  EXPECT_TRUE(closed_day_duty) << answer.value;
}

// Follows backups from creation to use: three replacements of March leave two backups, and
// restoring the older one brings its rows back and removes it from the list.
TEST(RosterCommands, MonthBackupsAreListedNewestFirstAndRestoringConsumesOne) {
  AppFixture f;
  add_staff(f);
  // Given in listing order, by date and then staff id, because the restored month is later
  // compared with this vector as text.
  const std::vector<db::Assignment> first = {early(7, "2026-03-02"), rest(8, "2026-03-02")};
  const std::vector<db::Assignment> second = {rest(7, "2026-03-05")};
  // March is empty here, so this makes no backup. The next call keeps these two rows, and the one
  // after it keeps the single row of second.
  replace_month(f, 2026, 3, first, "シフトを作る");
  replace_month(f, 2026, 3, second, "先月をもとに作る");
  replace_month(f, 2026, 3, {early(8, "2026-03-09")}, "シフトを作る");
  replace_month(f, 2026, 4, {rest(7, "2026-04-01")}, "シフトを作る");
  // Replacing with no rows empties April and keeps its one row as a backup.
  replace_month(f, 2026, 4, {}, "シフトを作る");

  const std::string month_args = R"({"year":2026,"month":3})";
  const auto listed = f.call("list_shift_backups", month_args);
  ASSERT_TRUE(listed.ok) << listed.value;
  auto backups = util::json::read<std::vector<db::shift::Backup>>(listed.value);
  ASSERT_TRUE(backups.has_value()) << backups.error();
  ASSERT_EQ(backups->size(), 2u);
  const db::shift::Backup newer = (*backups)[0];
  const db::shift::Backup older = (*backups)[1];
  // Ids grow with each backup, so the higher id in front means newest first.
  EXPECT_GT(newer.id, older.id);
  // A backup carries the label of the operation that replaced what it keeps.
  EXPECT_EQ(newer.note, "シフトを作る");
  EXPECT_EQ(newer.rows, 1);
  // The two rows of first were stored as シフトを作る, but their backup carries the label of the second
  // call, which pushed them out.
  EXPECT_EQ(older.note, "先月をもとに作る");
  EXPECT_EQ(older.rows, 2);
  EXPECT_EQ(older.year, 2026);
  EXPECT_EQ(older.month, 3u);
  // rfind with position 0 matches only at the very start, so this checks that id is the first key
  // of the object.
  EXPECT_EQ(util::json::dump(listed.value[0]).rfind(R"({"id":)", 0), 0u);

  // Restores the older backup while a newer one exists, so restoring is not tied to the latest.
  EXPECT_EQ(f.text("restore_shift_backup", R"({"backupId":)" + std::to_string(older.id) + "}"), "null");
  EXPECT_EQ(f.text("list_assignments", month_args), util::json::dump(util::json::write(first)));
  // Only the newer backup is left. The duty of 9 March that the restore replaced was not kept as a
  // backup of its own.
  EXPECT_EQ(f.text("list_shift_backups", month_args), "[" + util::json::dump(util::json::write(newer)) + "]");
  // The other month keeps its own backup.
  EXPECT_EQ(f.text("list_assignments", R"({"year":2026,"month":4})"), "[]");
  const auto april = f.call("list_shift_backups", R"({"year":2026,"month":4})");
  ASSERT_TRUE(april.ok);
  EXPECT_EQ(april.value.size(), 1u);

  // Consumed: a second restore of it finds nothing, and changes nothing.
  EXPECT_EQ(f.text("restore_shift_backup", R"({"backupId":)" + std::to_string(older.id) + "}"), lib::PICK_AGAIN);
  EXPECT_EQ(f.text("list_assignments", month_args), util::json::dump(util::json::write(first)));
}

}  // namespace lib_roster_commands_test
