/*
 * Runs the commands that bring company data out of the app: the jinjer CSV, the printed pages and
 * the PDF export. `CompanyFixture` enables company mode and stores one person with one duty, so
 * the expected output can be written out by hand. The tests read the written files back, as code
 * page 932 text or through the pdfinfo and pdftotext tools. The other half of the concern is where
 * output may land: neither the template nor a store's database may be overwritten, under whichever
 * of the tested names.
 */
#include "lib/commands/company_output.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "company/model/storage.hpp"
#include "company/records/jinjer.hpp"
#include "db/profiles.hpp"
#include "lib/error_mapper.hpp"
#include "test_support/app_fixture.hpp"
#include "test_support/store_fixture.hpp"
#include "test_support/duty_fixture.hpp"

namespace lib_company_output_test {

namespace fs = std::filesystem;
using test_support::AppFixture;

// What a command prints, every run of blanks made one space.
std::string run(const std::string& command) {
  // The result stays empty when the command cannot be started. The pipe carries standard output
  // alone, so callers add `2>&1` to see a tool's complaint in the failed assertion.
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const auto n = fread(buffer, 1, sizeof buffer, pipe)) {
      for (std::size_t i = 0; i < n; ++i) {
        // The comparison is with the last character kept, not the previous one in the buffer, so a
        // run of blanks split between two reads still shrinks to one. Line breaks are kept, and a
        // caller can match the end of a line.
        if (buffer[i] == ' ' && !out.empty() && out.back() == ' ') continue;
        out += buffer[i];
      }
    }
    pclose(pipe);
  }
  return out;
}

// A path as a JSON string, any character escaped.
std::string quoted(const fs::path& p) { return util::json::dump(util::json::Json(p.string())); }

// Company mode on one store named `store_name`, with person "髙橋" (jinjer "T01") who works
// there 9:00 to 18:00 with a break from 12:00 on 3 April 2026.
struct CompanyFixture : AppFixture {
  // Holds the templates and outputs of a test, so that a test can count what a command left
  // behind.
  test_support::TempDir files;

  // A constructor cannot use the ASSERT macros, because they return from the function; that is why
  // the checks here are EXPECTs.
  explicit CompanyFixture(const std::string& store_name = "本店", const std::string& person_name = "髙橋") {
    services.resources = fs::path(NEMORIKA_BINARY).parent_path() / "resources";
    // Enabling comes before the lock is taken and the document loaded, since it is what creates
    // the document edited below.
    EXPECT_EQ(text("company_enable"), "null");
    auto lock = shared.db->lock();
    auto loaded = company::storage::load(lock.conn());
    EXPECT_TRUE(loaded.has_value() && loaded->has_value());
    // Two layers are taken off here: the outer one says whether loading worked, the inner one
    // whether a document is stored at all.
    company::Company doc = std::move(**loaded);
    doc.stores[0].name = store_name;
    company::Person person;
    // Person and duty both take their id from `next_id`, the counter the whole document shares, so
    // the ids cannot collide.
    person.staff.id = doc.next_id++;
    person.staff.name = person_name;
    person.home_store_id = doc.stores[0].id;
    person.memberships = {{doc.stores[0].id, {}}};
    person.conditions_confirmed = true;
    doc.people.push_back(person);
    // The jinjer id is kept in the planning policy, keyed by person id, and not on the person.
    // "T01" is the value that the first column of a template row has to match.
    doc.planning_policy.people.push_back({.person_id = person.staff.id, .grade = "unspecified", .jinjer_id = "T01"});
    // The start is left to the helper's default, which the CSV test shows as 9:00. The end 1080 is
    // 18:00, and a pause of 60 from 720 runs from 12:00 to 13:00.
    doc.duties.push_back(test_support::company_duty({.id = doc.next_id++,
                                                     .person = person.staff.id,
                                                     .store = doc.stores[0].id,
                                                     .date = "2026-04-03",
                                                     .label = "日勤",
                                                     .to = 1080,
                                                     .pause = 60,
                                                     .pause_start = 720}));
    // Saving goes straight to storage instead of through a command, so a test can also store names
    // that would be refused on entry today. The revision just loaded is passed along with the
    // document.
    auto saved = company::storage::save(lock.conn(), doc, doc.revision, "テスト");
    EXPECT_TRUE(saved.has_value()) << saved.error();
  }

  // The one person's id.
  std::int64_t person_id() {
    // The fixture appends its person last, so `back()` finds it. The lock is taken anew on every
    // call.
    auto lock = shared.db->lock();
    return company::storage::load(lock.conn()).value()->people.back().staff.id;
  }

  // Tests write templates as UTF-8 and get them on disk in code page 932. `value()` throws for
  // text the code page cannot hold, so a template has to stay within it.
  fs::path write_template(const std::string& name, const std::string& utf8) {
    const fs::path path = files.path() / name;
    test_support::write_bytes(path, company::jinjer::encode_cp932(utf8).value());
    return path;
  }

  // The request is for store 1 and April 2026, where the fixture's duty lies. The answer is "null"
  // on success and otherwise the sentence the user would see.
  std::string jinjer(const fs::path& tmpl, const fs::path& out) {
    return text("company_jinjer_csv", fmt::format(R"({{"year":2026,"month":4,"storeId":1,"templatePath":{},"path":{}}})",
                                                  quoted(tmpl), quoted(out)));
  }
};

// The header has 32 columns: id, name and the days 4/1 to 4/30. The rows are appended as they
// come, so the caller supplies their line ends, and an empty string gives a template with nobody
// in it.
std::string april_template(const std::string& rows) {
  std::string header = "従業員ID,氏名";
  for (int d = 1; d <= 30; ++d) header += fmt::format(",4/{}", d);
  return header + "\r\n" + rows;
}

// The template names one person without any days, and the command has to fill in all thirty.
TEST(CompanyJinjerCsv, WritesTheFilledTemplateInCodePage932) {
  CompanyFixture f;
  const auto tmpl = f.write_template("t.csv", april_template("T01,髙橋\r\n"));
  const auto out = f.files.path() / "出力.CSV";  // the extension in capitals is a CSV file too
  ASSERT_EQ(f.jinjer(tmpl, out), "null");
  const auto text = company::jinjer::decode_cp932(test_support::read_bytes(out));
  ASSERT_TRUE(text.has_value()) << "strict code page 932";
  // The 1st and 2nd are days off. The duty on the 3rd becomes one cell with start, end, break
  // start and break end, quoted because it contains commas. The loop adds the days off from the
  // 4th to the 30th.
  std::string expected_row = "T01,髙橋,休み,休み,\"9:00,18:00,12:00,13:00\"";
  for (int d = 4; d <= 30; ++d) expected_row += ",休み";
  // The leading line break ties the match to the start of a row, so extra text before "T01" would
  // fail.
  EXPECT_TRUE(text->ends_with("\r\n" + expected_row + "\r\n")) << *text;
  // The first line feed must sit right behind a carriage return. With the two counts below, header
  // and person row are the only lines.
  EXPECT_EQ(text->find('\n'), text->find("\r\n") + 1);
  EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 2);
  EXPECT_EQ(std::count(text->begin(), text->end(), '\r'), 2);
}

// The template is empty, so the name has to come from the company document. The emoji in it has no
// place in code page 932, and the whole file is refused instead of getting a substitute character.
TEST(CompanyJinjerCsv, ANameCodePage932CannotHoldWritesNothing) {
  CompanyFixture f("本店", "髙橋😀");
  const auto tmpl = f.write_template("t.csv", april_template(""));
  const auto out = f.files.path() / "out.csv";
  EXPECT_EQ(f.jinjer(tmpl, out), company::jinjer::unusable_character);
  EXPECT_FALSE(fs::exists(out));
  // One entry in the folder is the template itself, so no half-written or temporary file was left
  // beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(f.files.path()), fs::directory_iterator()), 1);
}

// Output and template are compared as files, not as text: a relative path, a detour through
// "sub/.." and a symbolic link all lead to the template. "out.txt" is a different file and is
// refused for its extension, with the same sentence.
TEST(CompanyJinjerCsv, TheTemplateIsNeverTheOutputWhateverItsSpelling) {
  CompanyFixture f;
  const std::string body = april_template("T01,髙橋\r\n");
  const auto tmpl = f.write_template("t.csv", body);
  // The folder must really exist, or the path through "sub/.." would not resolve to the template.
  fs::create_directory(f.files.path() / "sub");
  fs::create_symlink(tmpl, f.files.path() / "link.csv");
  const std::string refused(lib::commands::jinjer_same_file);
  for (const fs::path& out : {tmpl, fs::relative(tmpl, fs::current_path()), f.files.path() / "sub" / ".." / "t.csv",
                              f.files.path() / "link.csv", f.files.path() / "out.txt"}) {
    EXPECT_EQ(f.jinjer(tmpl, out), refused) << out;
  }
  // The bytes are compared after all the attempts, so a command that refused only after opening
  // the file for writing would be caught.
  EXPECT_EQ(test_support::read_bytes(tmpl), company::jinjer::encode_cp932(body).value());
  // A folder is no template.
  EXPECT_EQ(f.jinjer(f.files.path() / "sub", f.files.path() / "out.csv"), lib::commands::jinjer_no_template);
  // A missing template gets the same sentence as a folder given in its place.
  EXPECT_EQ(f.jinjer(f.files.path() / "none.csv", f.files.path() / "out.csv"), lib::commands::jinjer_no_template);
}

TEST(CompanyJinjerCsv, ATemplateFarBeyondAnyRealOneIsRefusedUnread) {
  CompanyFixture f;
  const auto tmpl = f.write_template("t.csv", april_template("T01,髙橋\r\n"));
  const auto out = f.files.path() / "out.csv";
  // This first run shows that the template is good as it stands, so the later refusal can come
  // from its size alone. The output is then removed, or the final existence check would find this
  // file.
  ASSERT_EQ(f.jinjer(tmpl, out), "null");
  fs::remove(out);
  // Sparse: the size is there without the disk or the time to write it.
  fs::resize_file(tmpl, lib::commands::jinjer_template_max_bytes + 1);
  // The file is one byte over the limit, so the limit itself is the largest size that this test
  // leaves open.
  EXPECT_EQ(f.jinjer(tmpl, out), lib::commands::jinjer_template_too_large);
  EXPECT_FALSE(fs::exists(out));
}

// Store 1 is the current one, and each output below is aimed at the files of store 2. The refusal
// has to recognise the target through dots, relative paths, symbolic links and a hard link.
TEST(CompanyOutput, NoOutputLandsOnAnotherStoresFilesByAnyName) {
  CompanyFixture f;
  {
    auto lock = f.shared.db->lock();
    ASSERT_TRUE(db::profiles::create(f.base(), lock.conn(), "二号店").has_value());
  }
  const fs::path second = f.base() / "stores" / "2" / "shift.db";
  fs::create_directory_symlink(second.parent_path(), f.files.path() / "second");
  fs::create_symlink(second, f.files.path() / "link.csv");
  // A hard link has no target to resolve: its path is as real as the original. It can be
  // recognised only by comparing the files themselves.
  fs::create_hard_link(second, f.files.path() / "hard.csv");
  // The whole folder of store 2 is recorded before the attempts and compared afterwards, so
  // changes to files beside the database count as well.
  const auto before = test_support::snapshot(second.parent_path());
  // The list also holds the name of SQLite's write-ahead log, since overwriting that file would
  // harm the database just as much as overwriting the database file.
  for (const fs::path& target : {second, second.parent_path() / "backup" / ".." / "shift.db",
                                 f.files.path() / "second" / "shift.db", second.parent_path() / "shift.db-wal",
                                 fs::relative(second, fs::current_path())}) {
    EXPECT_EQ(f.text("company_export", R"({"year":2026,"month":4,"kind":"store","storeIds":[1],"personId":null,"path":)" +
                                           quoted(target) + "}"),
              lib::SAVE_HERE)
        << target;
  }
  const auto tmpl = f.write_template("t.csv", april_template("T01,髙橋\r\n"));
  for (const char* name : {"link.csv", "hard.csv"}) {
    // Both names end in ".csv" and differ from the template, so what refuses them is the file
    // behind the name.
    EXPECT_EQ(f.jinjer(tmpl, f.files.path() / name), lib::SAVE_HERE) << name;
  }
  EXPECT_EQ(test_support::snapshot(second.parent_path()), before);

  // A name holding a NUL is refused whole, never cut short at it.
  const std::string nul(1, '\0');
  const auto out = f.files.path() / "out.csv";
  // Read as a C string this path would end at "out.csv", an allowed name. The refusal shows that
  // the full name was looked at.
  EXPECT_EQ(f.jinjer(tmpl, f.files.path() / ("out.csv" + nul + ".csv")), lib::SAVE_HERE);
  // Cut at the NUL, this would be the existing template "t.csv", and the command would have
  // succeeded.
  EXPECT_EQ(f.jinjer(f.files.path() / ("t.csv" + nul + "x"), out), lib::commands::jinjer_no_template);
  EXPECT_EQ(f.text("company_export", R"({"year":2026,"month":4,"kind":"store","storeIds":[1],"personId":null,"path":)" +
                                         quoted(f.files.path() / ("a.pdf" + nul + "b")) + "}"),
            lib::SAVE_HERE);
  // These are the two names that cut paths would have created, "out.csv" and "a.pdf".
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(f.files.path() / "a.pdf"));
}

// Printing and the CSV give the same sentence when no company document exists yet. For the CSV,
// that answer comes in place of any remark about the paths it was given.
TEST(CompanyOutput, NothingToPrintBeforeCompanyMode) {
  AppFixture f;
  const std::string args = R"({"year":2026,"month":4,"kind":"store","storeIds":[1],"personId":null})";
  EXPECT_EQ(f.text("company_print", args), lib::commands::company_off);
  EXPECT_EQ(f.text("company_jinjer_csv",
                   R"({"year":2026,"month":4,"storeId":1,"templatePath":"/tmp/a.csv","path":"/tmp/nowhere/b.csv"})"),
            lib::commands::company_off);
}

TEST(CompanyOutput, NamesStoredWithControlCharactersStillPrintAndAreKeptOutOfTheCsv) {
  // A store and a person named before such names were refused: a line break pasted from a
  // word processor (U+000B) and a unit separator.
  CompanyFixture f("本\v店", "髙\x1F橋");
  for (const char* kind : {"store", "overview", "person"}) {
    const auto answer = f.call("company_print", fmt::format(R"({{"year":2026,"month":4,"kind":"{}","storeIds":[1],"personId":{}}})",
                                                            kind, f.person_id()));
    // An answer is a list of pages, each a string. The control characters must be gone from all of
    // them, whichever kind of page is asked for.
    ASSERT_TRUE(answer.ok) << kind << ": " << answer.value;
    for (const auto& page : answer.value) {
      for (const char c : page.get<std::string>()) {
        // The cast matters where `char` is signed: the bytes of Japanese text in UTF-8 would be
        // negative there and fail the comparison. Tab, line feed and carriage return are the
        // control characters that XML 1.0 permits.
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t' || c == '\r') << kind;
      }
    }
    const auto pdf = f.files.path() / (std::string(kind) + ".pdf");
    EXPECT_EQ(f.text("company_export", fmt::format(R"({{"year":2026,"month":4,"kind":"{}","storeIds":[1],)"
                                                   R"("personId":{},"path":{}}})",
                                                   kind, f.person_id(), quoted(pdf))),
              "null")
        << kind;
  }

  // A template without anyone in it is filled with the names: jinjer is not handed this one.
  const auto tmpl = f.write_template("t.csv", april_template(""));
  // Here the names would go into the file unchanged, so the command refuses them with the sentence
  // it also uses for characters outside the code page.
  EXPECT_EQ(f.jinjer(tmpl, f.files.path() / "out.csv"), company::jinjer::unusable_character);
  EXPECT_FALSE(fs::exists(f.files.path() / "out.csv"));
}

// Follows one store name with markup characters through both outputs: escaped in the printed
// pages, and readable again as plain text in the PDF.
TEST(CompanyOutput, PrintsEscapedPagesAndExportsThemAsOnePdf) {
  CompanyFixture f("<&>店");
  const auto answer = f.call("company_print", R"({"year":2026,"month":4,"kind":"store","storeIds":[1]})");
  ASSERT_TRUE(answer.ok) << answer.value;
  // One store for one month gives two pages, and the PDF below must have the same number.
  ASSERT_EQ(answer.value.size(), 2U);
  const std::string first = answer.value[0].get<std::string>();
  EXPECT_NE(first.find(">&lt;&amp;&gt;店</text>"), std::string::npos);
  // The raw name must not appear anywhere in the page, since an unescaped "<" would break the
  // markup.
  EXPECT_EQ(first.find("<&>"), std::string::npos);

  const auto pdf = f.files.path() / "company.pdf";
  // The person kind needs a person. The request is refused with a sentence, and the next check
  // makes sure that no empty PDF was created.
  ASSERT_EQ(f.text("company_export", fmt::format(R"({{"year":2026,"month":4,"kind":"person","storeIds":[],)"
                                                 R"("personId":null,"path":"{}"}})",
                                                 pdf.string())),
            "印刷する職員を選んでください");
  EXPECT_FALSE(fs::exists(pdf));
  ASSERT_EQ(f.text("company_export", fmt::format(R"({{"year":2026,"month":4,"kind":"store","storeIds":[1],)"
                                                 R"("personId":null,"path":"{}"}})",
                                                 pdf.string())),
            "null");
  // With a page range pdfinfo prints one size line per page. Its padded columns are why `run`
  // squeezes blanks, and 842.25 x 595.5 points is A4 on its side to within half a point.
  const std::string info = run("pdfinfo -f 1 -l 2 '" + pdf.string() + "' 2>&1");
  EXPECT_NE(info.find("Pages: 2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page 1 size: 842.25 x 595.5 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page 2 size: 842.25 x 595.5 pts"), std::string::npos) << info;
  // The name can be extracted, so the PDF contains real text and not just drawn shapes.
  const std::string words = run("pdftotext -f 1 -l 1 '" + pdf.string() + "' - 2>&1");
  EXPECT_NE(words.find("<&>店"), std::string::npos) << words;

  // The store's own database is no place for it.
  const auto db_file = f.base() / "shift.db";
  EXPECT_EQ(f.text("company_export", fmt::format(R"({{"year":2026,"month":4,"kind":"store","storeIds":[1],)"
                                                 R"("personId":null,"path":"{}"}})",
                                                 db_file.string())),
            "その場所には保存できません。別の場所を選んでください。");
}

}  // namespace lib_company_output_test
