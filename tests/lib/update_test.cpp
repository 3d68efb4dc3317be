/*
 * Exercises the updater from its small parts up to a whole installation: version comparison,
 * stored settings, what blocks an update, signatures, the manifest, and then apply_update against
 * a local HTTPS server. The installation tests lay out an old program in a temporary folder, pack
 * a new one, sign it with a test key and offer it in a manifest that the server reads at request
 * time. They check the answer code together with what is left on disk, which requests were made
 * and whether a restart was asked for. The last test feeds the real packaging script's output to
 * the installer.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "db/backup.hpp"
#include "db/profiles.hpp"
#include "db/setting.hpp"
#include "lib/error_mapper.hpp"
#include "lib/update/apply.hpp"
#include "lib/update/config.hpp"
#include "lib/update/install.hpp"
#include "lib/update/manifest.hpp"
#include "lib/update/minisign.hpp"
#include "lib/update/state.hpp"
#include "lib/update/version_compare.hpp"
#include "test_support/app_fixture.hpp"
#include "test_support/https_server.hpp"
#include "test_support/signing.hpp"
#include "test_support/temp_dir.hpp"
#include "version.hpp"

namespace lib_update_test {

namespace fs = std::filesystem;
namespace update = lib::update;
using test_support::AppFixture;
using test_support::HttpsServer;
using test_support::TempDir;
using test_support::TestKey;

// Free space is given to the updater in bytes.
constexpr std::uint64_t mib = 1024 * 1024;

// Read in binary so that archives and signatures come back byte for byte. A file that cannot be
// opened reads as an empty string, so the caller's comparison fails rather than the read throwing.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the parent folders first and replaces earlier content. The stream is a temporary, closed
// at the end of its statement, so the file is complete when this returns.
void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// An install folder as `cmake --install` lays it out: the program, its resources, the marker.
void lay_out_install(const fs::path& folder, std::string_view program_text) {
  write_file(folder / "nemorika", program_text);
  // Set after writing, because a newly created file has no execute permission.
  fs::permissions(folder / "nemorika", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  write_file(folder / "resources" / "manual" / "index.html", "<p>manual</p>");
  write_file(folder / "resources" / "modules" / "window.so", "window");
  write_file(folder / "resources" / "modules" / "render.so", "render");
  // Without this file update::blocked answers not_installed, however complete the rest of the
  // folder is.
  write_file(folder / std::string(update::install_marker), "nemorika\n");
}

// The archive of an install folder, as the packaging script makes it.
std::string pack(const fs::path& folder) {
  TempDir out;
  // The archive gets a folder of its own, so tar does not meet its own output while packing. The
  // bytes are read before that folder is removed on return.
  const fs::path archive = out.path() / "package.tar.gz";
  // Packing "." from inside the folder makes entries such as ./nemorika, with no enclosing folder
  // name in front.
  const std::string command = "tar -czf '" + archive.string() + "' -C '" + folder.string() + "' .";
  // Throws because ASSERT macros work only in functions returning void; GoogleTest reports the
  // exception as a failure of the test.
  if (std::system(command.c_str()) != 0) throw std::runtime_error("tar failed");
  return read_file(archive);
}

// A missing folder gives an empty list, since the error code overloads do not throw. The names are
// sorted because a directory has no fixed order and callers pick entries by index.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    out.push_back(it->path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Takes a store's folder and looks in its backup subfolder. If that does not exist the result is
// empty, which is what the tests expecting no copy compare with.
std::vector<std::string> before_update_copies(const fs::path& store) {
  std::vector<std::string> out;
  for (const std::string& name : names_in(store / "backup")) {
    if (name.find("-before-update") != std::string::npos) out.push_back(name);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Version comparison

TEST(UpdateVersions, NumbersComparePieceByPieceAndSuffixesAreIgnored) {
  // newer is a strict comparison: two versions that read the same are not newer in either
  // direction.
  struct Row {
    const char* a;
    const char* b;
    bool newer;
  };
  // Some rows as they are read: "v2.0.0" is 0.0.0, "1..4" is 1.0.4 and "1.++4" is 1.0, all below
  // 1.3.0. The number 18446744073709551615 is the largest that fits in 64 bits and still counts;
  // one more reads 0.
  const Row rows[] = {
      {"1.3.1", "1.3.0", true},
      {"1.3.0", "1.3.0", false},
      {"1.3", "1.3.0", false},        // a missing piece reads 0
      {"1.3.0", "1.3", false},
      {"1.3.0.1", "1.3", true},
      {"1.4.0-beta.2", "1.3.0", true},  // the suffix after "-" plays no part
      {"1.3.0-rc9", "1.3.0", false},
      {"1.10.0", "1.9.9", true},      // numbers, not text
      {"1.9.9", "1.10.0", false},
      {"v2.0.0", "1.3.0", false},     // "v2" is no number and reads 0
      {"1.+4.0", "1.3.0", true},      // a leading "+" is allowed
      {"1.++4", "1.3.0", false},
      {"1..4", "1.3", false},         // an empty piece reads 0
      {"1.18446744073709551616", "1.3", false},  // too large for 64 bits: 0
      {"1.18446744073709551615", "1.3", true},
      {"", "0", false},
      {"0.0.1", "", true},
  };
  for (const Row& row : rows) EXPECT_EQ(update::newer(row.a, row.b), row.newer) << row.a << " vs " << row.b;
}

// ---------------------------------------------------------------------------------------------
// Update state and settings

void set_setting(AppFixture& f, std::string_view key, std::string_view value) {
  // The lock is released on return, so state_of and the commands can take it next.
  auto lock = f.shared.db->lock();
  ASSERT_TRUE(db::setting::set(lock.conn(), key, value).has_value());
}

std::string setting(AppFixture& f, std::string_view key) {
  auto lock = f.shared.db->lock();
  // The fallback tells a missing row apart from one holding an empty string. The tests need both:
  // a cleared version reads "", one that was not written reads "(none)".
  return db::setting::get(lock.conn(), key, "(none)");
}

// The running version and the day are fixed, so results depend neither on the build nor on the
// clock. Both paths are "/" because the callers do not look at whether the program could be
// replaced.
update::UpdateState state_of(AppFixture& f, std::string_view today = "2026-03-05") {
  auto lock = f.shared.db->lock();
  return update::state(lock.conn(), "1.3.0", today, f.services, "/", "/");
}

TEST(UpdateState, ACommandAnswersInFullWithTheDefaultsOfAFreshStore) {
  AppFixture f;
  // The command reports the real version of the build, so the expected text is put together from
  // app::version. With no day stored, a check is due.
  const std::string expected = std::string(R"({"current":")") + app::version +
                               R"(","checkOn":true,"lastChecked":"","found":"","shouldCheck":true,)"
                               R"("canInstall":false,"blocked":"not_installed"})";
  EXPECT_EQ(f.text("update_state"), expected);
  EXPECT_TRUE(std::regex_match(update::today(), std::regex(R"(\d{4}-\d{2}-\d{2})")));
}

TEST(UpdateState, OnlyOffTurnsTheCheckOffAndTheDayDecidesWhetherToCheck) {
  AppFixture f;
  {
    // The block ends before state_of is called, because state_of takes the same lock.
    auto lock = f.shared.db->lock();
    ASSERT_TRUE(lock.conn().run("DELETE FROM app_setting WHERE key = 'update_check'").has_value());
  }
  EXPECT_TRUE(state_of(f).check_on) << "a missing row counts as on";
  // Only the exact lower-case word off disables the check; upper case, an empty value and other
  // words leave it on.
  for (const char* value : {"OFF", "no", "", "on"}) {
    set_setting(f, update::setting_check, value);
    EXPECT_TRUE(state_of(f).check_on) << value;
  }
  EXPECT_EQ(f.text("set_update_check", R"({"on":false})"), "null");
  EXPECT_EQ(setting(f, update::setting_check), "off");
  EXPECT_FALSE(state_of(f).check_on);
  EXPECT_FALSE(state_of(f).should_check) << "with the check off there is nothing to check";
  EXPECT_EQ(f.text("set_update_check", R"({"on":true})"), "null");
  EXPECT_EQ(setting(f, update::setting_check), "on");

  // Of the three days tried, only the stored one needs no check. A later day does, and so does the
  // word unknown in place of a date.
  set_setting(f, update::setting_last_checked, "2026-03-05");
  EXPECT_FALSE(state_of(f, "2026-03-05").should_check);
  EXPECT_TRUE(state_of(f, "2026-03-06").should_check);
  EXPECT_TRUE(state_of(f, "unknown").should_check);
  EXPECT_EQ(state_of(f).last_checked, "2026-03-05");
}

TEST(UpdateState, AFoundVersionIsReportedOnlyWhenNewerEvenWithTheCheckOff) {
  AppFixture f;
  // The stored text is judged when it is read, so a version recorded before an update drops out
  // once the program has caught up. "1.3" equals 1.3.0 and is not reported, "x1.4.0" reads as
  // 0.4.0, and "1.4.0-beta" is reported with the suffix that the comparison ignores.
  const std::pair<const char*, const char*> rows[] = {
      {"1.3.1", "1.3.1"}, {"1.3.0", ""}, {"1.3", ""}, {"1.4.0-beta", "1.4.0-beta"},
      {"x1.4.0", ""},     {"1.2.9", ""}, {"", ""},
  };
  for (const auto& [stored, reported] : rows) {
    set_setting(f, update::setting_found, stored);
    EXPECT_EQ(state_of(f).found, reported) << stored;
  }
  // 10 is above 3 as a number although it sorts before it as text.
  set_setting(f, update::setting_found, "1.10.0");
  EXPECT_EQ(f.text("set_update_check", R"({"on":false})"), "null");
  EXPECT_EQ(state_of(f).found, "1.10.0");
}

TEST(UpdateState, ACompletedCheckStampsTheDayAndRecordsOrClearsTheVersion) {
  AppFixture f;
  EXPECT_EQ(f.text("update_checked", R"({"found":"1.4.0"})"), "null");
  EXPECT_EQ(setting(f, update::setting_found), "1.4.0");
  EXPECT_EQ(setting(f, update::setting_last_checked), update::today());
  // Recording the result also marks the day, so no second check is due on it.
  EXPECT_FALSE(state_of(f, update::today()).should_check);

  // A missing field and an explicit null both clear the version. The row then holds an empty
  // string instead of being deleted.
  EXPECT_EQ(f.text("update_checked", "{}"), "null");
  EXPECT_EQ(setting(f, update::setting_found), "");
  EXPECT_EQ(f.text("update_checked", R"({"found":"1.5.0"})"), "null");
  EXPECT_EQ(f.text("update_checked", R"({"found":null})"), "null");
  EXPECT_EQ(setting(f, update::setting_found), "");
  // Comparing the position with 0 requires the message to start with this text, while the rest is
  // left open.
  EXPECT_EQ(f.text("update_checked", R"({"found":5})").find("invalid args `found` for command `update_checked`"), 0u);
}

TEST(UpdateState, AFailedWriteIsMappedAndTheFirstWriteStays) {
  AppFixture f;
  {
    auto lock = f.shared.db->lock();
    // There are two triggers because saving a setting may insert a row or update one. Both look
    // only at update_found, so the write of the day goes through. The raised text is the one
    // SQLite uses for a locked database, which the command answers as lib::BUSY.
    ASSERT_TRUE(lock.conn()
                    .exec("CREATE TRIGGER refuse_found BEFORE INSERT ON app_setting WHEN NEW.key = 'update_found' "
                          "BEGIN SELECT RAISE(ABORT, 'database is locked'); END;"
                          "CREATE TRIGGER refuse_found_update BEFORE UPDATE ON app_setting WHEN NEW.key = "
                          "'update_found' BEGIN SELECT RAISE(ABORT, 'database is locked'); END;")
                    .has_value());
  }
  EXPECT_EQ(f.text("update_checked", R"({"found":"1.4.0"})"), lib::BUSY);
  // The day is written before the version, and the failure of the second write does not take the
  // first one back.
  EXPECT_EQ(setting(f, update::setting_last_checked), update::today());
  EXPECT_EQ(setting(f, update::setting_found), "(none)");
}

// ---------------------------------------------------------------------------------------------
// What blocks an installation

class UpdateBlocked : public ::testing::Test {
 protected:
  // Each test gets its own folder, so removing the marker or changing permissions does not reach
  // the others.
  void SetUp() override { lay_out_install(folder, "old"); }
  // The install folder is derived from the program path by program_folder, so a test only has to
  // name a program.
  std::optional<std::string> blocked(const fs::path& program) {
    return update::blocked(services, program, update::program_folder(program));
  }

  // Must stay ahead of folder, which is built from it: members are initialised in the order they
  // are declared.
  TempDir place;
  fs::path folder = place.path() / "nemorika";
  test_support::FakeServices services;
};

TEST_F(UpdateBlocked, ExactlyFiveHundredMebibytesFreeIsEnough) {
  const fs::path program = folder / "nemorika";
  // The limit is 524288000 bytes and is itself enough; a single byte less is refused.
  services.free_bytes = 500 * mib;
  EXPECT_EQ(blocked(program), std::nullopt);
  services.free_bytes = 500 * mib - 1;
  EXPECT_EQ(blocked(program), "no_space");
  services.free_bytes = 499 * mib;
  EXPECT_EQ(blocked(program), "no_space");
  services.free_bytes = std::nullopt;
  EXPECT_EQ(blocked(program), "no_space") << "unknown free space counts as too little";
}

TEST_F(UpdateBlocked, OnlyAnInstallFolderCanBeReplaced) {
  // These paths do not lead into the folder laid out in SetUp. The last two are the odd ones: a
  // root without a file name, and a bare relative name.
  EXPECT_EQ(blocked("/Volumes/ネモリカ/nemorika"), "not_installed");
  EXPECT_EQ(blocked("/private/var/folders/xy/nemorika"), "not_installed");
  EXPECT_EQ(blocked("/"), "not_installed");
  EXPECT_EQ(blocked("nemorika"), "not_installed");
  fs::remove(folder / std::string(update::install_marker));
  EXPECT_EQ(blocked(folder / "nemorika"), "not_installed") << "a build tree or a copy made by hand";
}

TEST_F(UpdateBlocked, ASystemWideInstallThatCannotBeWrittenIsNotOurs) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  // The write permission is taken from the folder around the install, not from the install itself.
  // The swap leaves the old program beside the new one, so it needs to write there.
  fs::permissions(place.path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(blocked(folder / "nemorika"), "not_installed");
}

// ---------------------------------------------------------------------------------------------
// Settings of the build, signatures, the manifest

TEST(UpdateConfig, TheServerMustBeAnHttpsOriginAndBothSettingsPresent) {
  const TestKey key;
  // Puts the two values into the settings text unescaped, so they must not contain quotes or
  // backslashes.
  auto settings = [&](std::string_view server, std::string_view public_key) {
    return update::read_config(R"({"server":")" + std::string(server) + R"(","publicKey":")" +
                               std::string(public_key) + R"("})");
  };
  // The port is kept and the fixed manifest path is added after it.
  const auto good = settings("https://updates.example.com:8443", key.setting());
  ASSERT_TRUE(good) << good.error();
  EXPECT_EQ(good->endpoint, "https://updates.example.com:8443/nemorika/u1/latest.json");
  // A trailing slash on the origin does not lead to a double slash in the address.
  EXPECT_EQ(settings("https://updates.example.com/", key.setting()).value().endpoint,
            "https://updates.example.com/nemorika/u1/latest.json");

  // None of these is a bare https origin: in turn they are empty, plain http, without a host, with
  // a path, with a user name, with a query, and without a scheme.
  for (const std::string_view server : {"", "http://updates.example.com", "https://", "https://a/b",
                                        "https://user@host", "https://host?x", "updates.example.com"}) {
    EXPECT_FALSE(settings(server, key.setting())) << server;
  }
  // An empty or unreadable key makes the whole setting unusable, even when the server is fine.
  EXPECT_FALSE(settings("https://updates.example.com", ""));
  EXPECT_FALSE(settings("https://updates.example.com", "not a key"));
  EXPECT_FALSE(update::read_config("{}"));
  EXPECT_FALSE(update::read_config("not json"));
}

TEST(UpdateConfig, ABuildSettingHas152CharactersAndTheKeyLineAloneIsReadToo) {
  const TestKey key;
  // The real comment line names the key id in up to 16 hex digits (minisign drops leading zeros);
  // with all 16 the setting is 152 characters.
  std::string file = key.public_file();
  file.replace(0, file.find('\n'), "untrusted comment: minisign public key 0123456789ABCDEF");
  EXPECT_EQ(test_support::to_base64(file).size(), 152u);
  // The second line of the file, 56 characters, without its line end.
  const std::string line = key.public_file().substr(key.public_file().find('\n') + 1, 56);
  const std::string data = "package";
  // Three accepted forms: the file in Base64, the key line alone, and the file as plain text. Each
  // must give a key that really verifies, not just one that can be read.
  for (const std::string& setting : {test_support::to_base64(file), line, file}) {
    const auto read = update::read_public_key(setting);
    ASSERT_TRUE(read) << setting;
    EXPECT_TRUE(update::verify(*read, key.sign(data), data)) << setting;
  }
}

TEST(UpdateSignature, BothFormsVerifyAndEveryChangeIsCaught) {
  const TestKey key;
  const TestKey other;
  // value() throws if the key cannot be read, which ends the test before the checks that would
  // mean nothing without it.
  const auto public_key = update::read_public_key(key.setting()).value();
  const std::string data = "the package's bytes";

  // The signature may be over the data itself or over its hash, and a verifier has to take both.
  EXPECT_TRUE(update::verify(public_key, key.sign(data, /*prehashed=*/true), data));
  EXPECT_TRUE(update::verify(public_key, key.sign(data, /*prehashed=*/false), data));
  EXPECT_TRUE(update::verify(public_key, test_support::to_base64(key.sign(data)), data)) << "Base64 of the file";

  struct Case {
    const char* what;
    std::string signature;
    std::string data;
  };
  // Replaces the ten characters of "timestamp:" by the same text with a 9 behind it. The data and
  // its own signature are untouched, so the change shows only in the signature that covers the
  // comment.
  std::string comment_changed = key.sign(data);
  comment_changed.replace(comment_changed.find("timestamp:"), 10, "timestamp:9");
  std::string truncated = key.sign(data);
  truncated.resize(truncated.find("trusted comment"));
  // A plain foreign key already differs in its key id. Under our id that first comparison passes,
  // and only the signature check itself is left to refuse it.
  const Case cases[] = {
      {"other data", key.sign(data), data + "!"},
      {"cut data", key.sign(data), data.substr(0, 5)},
      {"another key", other.sign(data), data},
      {"another key under our id", other.with_id_of(key).sign(data), data},
      {"a changed trusted comment", comment_changed, data},
      {"no trusted comment", truncated, data},
      {"nothing", "", data},
      {"not Base64", "%%%", data},
  };
  for (const Case& c : cases) EXPECT_FALSE(update::verify(public_key, c.signature, c.data)) << c.what;
  // A foreign key id gets its own message, apart from a signature that does not match.
  EXPECT_EQ(update::verify(public_key, other.sign(data), data).error(), "signed with another key");
}

TEST(UpdateSignature, SignaturesOfTheMinisignProgramVerify) {
  TempDir dir;
  const fs::path pub = dir.path() / "key.pub";
  const fs::path sec = dir.path() / "key.sec";
  const fs::path file = dir.path() / "package.tar.gz";
  write_file(file, "package bytes\n");
  // With its input closed the program cannot stop and wait for a prompt. Its output is dropped,
  // and the exit status is what counts.
  const std::string quiet = " </dev/null >/dev/null 2>&1";
  // -W makes a key without a password, so signing below needs no input either.
  ASSERT_EQ(std::system(("minisign -G -W -p '" + pub.string() + "' -s '" + sec.string() + "'" + quiet).c_str()), 0)
      << "is minisign installed?";
  ASSERT_EQ(std::system(("minisign -S -s '" + sec.string() + "' -m '" + file.string() + "' -t 'nemorika test'" + quiet)
                            .c_str()),
            0);
  const std::string setting = test_support::to_base64(read_file(pub));
  // minisign writes the key id without its leading zeros: one key in some hundreds makes a
  // shorter file, and its setting is a few characters short of the usual 152.
  EXPECT_LE(setting.size(), 152u);
  const auto key = update::read_public_key(setting);
  ASSERT_TRUE(key) << key.error();
  // minisign writes the signature beside the signed file under this ending unless told otherwise.
  const std::string signature = read_file(file.string() + ".minisig");
  EXPECT_TRUE(update::verify(*key, signature, read_file(file)));
  EXPECT_FALSE(update::verify(*key, signature, "package bytes?\n"));
}

TEST(UpdateManifest, OffersOnlyANewerVersionWithAPackageForThisSystem) {
  // Written out instead of asking for the running platform, so the rows mean the same on each
  // machine.
  const std::string platform = "linux-x86_64";
  auto manifest = [&](std::string_view version, std::string_view platforms) {
    return R"({"version":")" + std::string(version) + R"(","notes":"良くなりました","pub_date":"2026-03-01T00:00:00Z",)" +
           R"("platforms":)" + std::string(platforms) + "}";
  };
  const std::string ours = R"({"linux-x86_64":{"url":"https://u.example/p.tar.gz","signature":"sig"}})";

  // The result has two levels: the outer one fails when the manifest cannot be used, the inner one
  // is empty when it offers nothing newer. The assertion below needs both before the fields are
  // read.
  const auto offered = update::read_manifest(manifest("1.4.0", ours), "1.3.0", platform);
  ASSERT_TRUE(offered && *offered);
  EXPECT_EQ((*offered)->version, "1.4.0");
  EXPECT_EQ((*offered)->url, "https://u.example/p.tar.gz");
  EXPECT_EQ((*offered)->signature, "sig");
  EXPECT_EQ((*offered)->notes, "良くなりました");

  // The version is compared before the platforms are looked at, so an empty platform list is no
  // error here.
  const auto same = update::read_manifest(manifest("1.3.0", "{}"), "1.3.0", platform);
  ASSERT_TRUE(same);
  EXPECT_FALSE(*same) << "nothing newer: whatever the platforms";

  // A newer version without a complete package for this platform is an error, not the answer that
  // nothing is newer. The next line leaves out only the signature, and the one after asks for an
  // empty platform name.
  EXPECT_FALSE(update::read_manifest(manifest("1.4.0", R"({"windows-x86_64":{"url":"https://x","signature":"s"}})"),
                                     "1.3.0", platform));
  EXPECT_FALSE(update::read_manifest(manifest("1.4.0", R"({"linux-x86_64":{"url":"https://x"}})"), "1.3.0", platform));
  EXPECT_FALSE(update::read_manifest(manifest("1.4.0", ours), "1.3.0", ""));
  EXPECT_FALSE(update::read_manifest(R"({"platforms":{}})", "1.3.0", platform));
  EXPECT_FALSE(update::read_manifest(R"({"version":"1.4.0"})", "1.3.0", platform));
  EXPECT_FALSE(update::read_manifest("<html>", "1.3.0", platform));
}

// ---------------------------------------------------------------------------------------------
// Installation against a loopback update server

class UpdateInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handlers capture this and read the members when a request arrives, so a test can change
    // the offer or the package after the server has started.
    server.server.Get(std::string(update::manifest_path),
                      [this](const httplib::Request&, httplib::Response& res) { res.set_content(manifest, "application/json"); });
    server.server.Get("/package.tar.gz", [this](const httplib::Request& req, httplib::Response& res) {
      // Kept so that a test can check which content type the download asked for.
      accept = req.get_header_value("Accept");
      res.set_content(package, "application/octet-stream");
    });
    // The package's first half, then the connection drops.
    server.server.Get("/cut.tar.gz", [this](const httplib::Request&, httplib::Response& res) {
      // Announces the full size, sends half on the first call and gives up on the second, when the
      // offset is no longer 0. The client sees a connection that ended too early.
      res.set_content_provider(package.size(), "application/octet-stream",
                               [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset > 0) return false;
                                 sink.write(package.data(), package.size() / 2);
                                 return true;
                               });
    });
    // A whole answer of half an archive.
    server.server.Get("/half.tar.gz", [this](const httplib::Request&, httplib::Response& res) {
      // Unlike the cut download, this transfer is complete and can carry a valid signature, so the
      // refusal has to come from unpacking.
      res.set_content(package.substr(0, package.size() / 2), "application/octet-stream");
    });
    // Slower than any check should wait.
    server.server.Get("/slow.json", [this](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      res.set_content(manifest, "application/json");
    });
    // Waits until the test lets it go.
    server.server.Get("/held.tar.gz", [this](const httplib::Request&, httplib::Response& res) {
      // The limit of ten seconds lets the server finish even when a test fails before releasing
      // the download.
      held.wait_for(std::chrono::seconds(10));
      res.set_content(package, "application/octet-stream");
    });
    // Must come before the settings are written, because the server's origin goes into them.
    server.start();

    const std::string settings = R"({"server":")" + server.origin() + R"(","publicKey":")" + key.setting() + R"("})";
    lay_out_install(folder, "old program");
    write_file(folder / "resources" / std::string(update::settings_file), settings);
    lay_out_install(build.path(), "new program");
    // The packed program carries the same settings as the installed one, so the second check after
    // a successful swap still finds this server and key.
    write_file(build.path() / "resources" / std::string(update::settings_file), settings);
    package = pack(build.path());

    // Points the updater at the folder laid out here instead of at the running test program.
    f.services.program = folder / "nemorika";
    f.services.resources = folder / "resources";
    // The server's certificate comes from a test authority that the system does not know, so the
    // updater has to be told about it.
    f.services.ca_file = test_support::TestCa::get().ca_file();
    // The default offer is a good one, and a test changes only what it is about. 9.9.9 is meant to
    // be above the running version.
    offer("9.9.9", server.url("/package.tar.gz"), key.sign(package));
  }

  // The handlers read the members below: no request may still run when they go.
  void TearDown() override { server.stop(); }

  // Only rewrites the manifest text. Call it again after changing the package, because the
  // signature was made for particular bytes. The signature is passed as minisign text and is
  // Base64 only inside the manifest.
  void offer(std::string_view version, const std::string& url, const std::string& signature,
             std::string_view platform = update::platform_name()) {
    util::json::Json entry = util::json::Json::object();
    entry["url"] = url;
    entry["signature"] = test_support::to_base64(signature);
    util::json::Json doc = util::json::Json::object();
    doc["version"] = version;
    doc["notes"] = "より速く";
    doc["pub_date"] = "2026-03-01T00:00:00Z";
    doc["platforms"] = util::json::Json::object();
    doc["platforms"][std::string(platform)] = entry;
    manifest = util::json::dump(doc);
  }

  // The answer is JSON, so a code comes back inside quotes.
  std::string apply() { return f.text("apply_update"); }
  std::string program() const { return read_file(folder / "nemorika"); }
  // An untouched place holds just "nemorika"; a half-finished or completed update shows up as a
  // further name.
  std::vector<std::string> beside() const { return names_in(place.path()); }

  TempDir place;
  fs::path folder = place.path() / "nemorika";
  TempDir build;
  AppFixture f;
  HttpsServer server;
  TestKey key;
  std::string package;
  std::string manifest;
  std::string accept;
  std::promise<void> let_go;
  // Made from let_go, which therefore has to be declared first. It is shared so that the handler
  // can wait on it without using it up.
  std::shared_future<void> held = let_go.get_future().share();
};

TEST_F(UpdateInstall, ANewerSignedPackageIsInstalledAfterACopyOfTheStoreAndTheProgramRestarts) {
  EXPECT_EQ(apply(), R"("ok")");
  EXPECT_EQ(program(), "new program");
  EXPECT_TRUE(fs::exists(folder / "resources" / "manual" / "index.html"));
  // Exactly one restart, and of the installed path, which by then holds the new program.
  EXPECT_EQ(f.services.restarts, std::vector<fs::path>{folder / "nemorika"});
  EXPECT_EQ(accept, "application/octet-stream");

  const auto copies = before_update_copies(f.base());
  // Stops here if the count is wrong, because the next lines read copies[0].
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(std::regex_match(copies[0], std::regex(R"(auto-(\d{4}-\d{2}-\d{2}_\d{4}|unknown)-before-update-v14\.nmrbk)")))
      << copies[0];
  // The copy is also opened and checked, so a file with the right name alone is not enough.
  EXPECT_EQ(db::backup::check(f.base() / "backup" / copies[0]).kind, "ok");

  // The old program waits beside the new one, to be swapped back or cleared by the next update.
  const auto names = beside();
  ASSERT_EQ(names.size(), 2u);
  // The old program's folder has a name that sorts before "nemorika", so it is the first of the
  // two.
  EXPECT_EQ(read_file(place.path() / names[0] / "nemorika"), "old program");
  EXPECT_EQ(names[1], "nemorika");

  // Nothing newer now (the new program is still the old version here, so offer the running one).
  offer(app::version, server.url("/package.tar.gz"), key.sign(package));
  EXPECT_EQ(apply(), R"("no_update")");
}

TEST_F(UpdateInstall, EveryBadPackageIsRefusedAndTheProgramStaysAsItWas) {
  const TestKey other;
  struct Case {
    // Each row sets up its offer just before its update runs, so a row may replace what the one
    // before it had served.
    const char* what;
    std::function<void()> serve;
    const char* code;
  };
  // A missing platform entry already fails in the manifest and answers offline. The other rows get
  // as far as the package and answer install_failed.
  const Case cases[] = {
      {"a signature of other bytes", [&] { offer("9.9.9", server.url("/package.tar.gz"), key.sign(package + "x")); },
       "install_failed"},
      {"signed with another key", [&] { offer("9.9.9", server.url("/package.tar.gz"), other.sign(package)); },
       "install_failed"},
      {"another key under our key's id",
       [&] { offer("9.9.9", server.url("/package.tar.gz"), other.with_id_of(key).sign(package)); }, "install_failed"},
      {"a plain http address",
       [&] { offer("9.9.9", "http://127.0.0.1:" + std::to_string(server.port) + "/package.tar.gz", key.sign(package)); },
       "install_failed"},
      {"a download cut short", [&] { offer("9.9.9", server.url("/cut.tar.gz"), key.sign(package)); }, "install_failed"},
      {"a signed archive of half a package",
       [&] { offer("9.9.9", server.url("/half.tar.gz"), key.sign(package.substr(0, package.size() / 2))); },
       "install_failed"},
      {"no package for this system",
       [&] { offer("9.9.9", server.url("/package.tar.gz"), key.sign(package), "plan9-mips"); }, "offline"},
      {"a missing package", [&] { offer("9.9.9", server.url("/nothing.tar.gz"), key.sign(package)); },
       "install_failed"},
  };
  // Compared after each row, so a download or an unpacked folder left behind by a refused package
  // is noticed.
  const auto before = beside();
  for (const Case& c : cases) {
    c.serve();
    // Read after the offer is made and before the update runs, so the difference counts only this
    // row's requests.
    const int asked = server.requests.load();
    EXPECT_EQ(apply(), "\"" + std::string(c.code) + "\"") << c.what;
    EXPECT_EQ(program(), "old program") << c.what;
    EXPECT_EQ(beside(), before) << c.what;
    // The copy of the store is made before the package is judged, so a refused update leaves one
    // too.
    EXPECT_FALSE(before_update_copies(f.base()).empty()) << c.what;
    if (std::string_view(c.what) == "a plain http address") {
      // One request means that the address was refused for its scheme, without trying to fetch the
      // package.
      EXPECT_EQ(server.requests.load(), asked + 1) << "only the manifest was asked for";
    }
  }
  EXPECT_TRUE(f.services.restarts.empty());
}

TEST_F(UpdateInstall, APackageThatIsNoInstallFolderIsNotSwappedIn) {
  TempDir wrong;
  // The archive is well formed and properly signed, so what refuses it is the check that it
  // contains an install folder.
  write_file(wrong.path() / "README", "not a program");
  package = pack(wrong.path());
  offer("9.9.9", server.url("/package.tar.gz"), key.sign(package));
  EXPECT_EQ(apply(), R"("install_failed")");
  EXPECT_EQ(program(), "old program");
  // The unpacked files are cleared away again, not just left unused.
  EXPECT_EQ(beside(), std::vector<std::string>{"nemorika"});

  package = "signed, but no archive at all";
  offer("9.9.9", server.url("/package.tar.gz"), key.sign(package));
  EXPECT_EQ(apply(), R"("install_failed")");
  EXPECT_EQ(beside(), std::vector<std::string>{"nemorika"});
}

TEST_F(UpdateInstall, WhenTheNewProgramCannotStartTheOldOneIsSwappedBack) {
  // The swap has already happened when the restart is refused, so the old program can only be back
  // because it was undone.
  f.services.refuse_restart = true;
  EXPECT_EQ(apply(), R"("install_failed")");
  EXPECT_EQ(program(), "old program");
  // The next update clears what the failed one left beside the folder.
  f.services.refuse_restart = false;
  EXPECT_EQ(apply(), R"("ok")");
  EXPECT_EQ(program(), "new program");
  // Two names are the new program and the one it replaced. Remains of the failed attempt would
  // make three.
  EXPECT_EQ(beside().size(), 2u);
}

TEST_F(UpdateInstall, NothingNewerOrNoServerStillLeavesTheCopy) {
  // Offering the version that is already running ends the update after the copy and the manifest.
  offer(app::version, server.url("/package.tar.gz"), key.sign(package));
  EXPECT_EQ(apply(), R"("no_update")");
  EXPECT_EQ(before_update_copies(f.base()).size(), 1u);

  server.stop();
  // Points the settings at a port where nothing listens, so the connection itself fails.
  write_file(folder / "resources" / std::string(update::settings_file),
             R"({"server":"https://127.0.0.1:)" + std::to_string(test_support::closed_port()) + R"(","publicKey":")" +
                 key.setting() + R"("})");
  EXPECT_EQ(apply(), R"("offline")");
  EXPECT_EQ(program(), "old program");
  EXPECT_FALSE(before_update_copies(f.base()).empty());
}

TEST_F(UpdateInstall, ACopyThatCannotBeMadeStopsEverythingBeforeTheServerIsAsked) {
  // A plain file under the folder's name makes it impossible to write a copy there.
  fs::remove_all(f.base() / "backup");
  write_file(f.base() / "backup", "a file where the backup folder should be");
  EXPECT_EQ(apply(), R"("backup_failed")");
  // No request at all shows that the copy comes before the manifest, so a failed copy ends the
  // update early.
  EXPECT_EQ(server.requests.load(), 0);
  EXPECT_EQ(program(), "old program");
}

TEST_F(UpdateInstall, BlockedOrUnconfiguredMakesNoCopyAndAsksNoOne) {
  // The steps run in a fixed order: what blocks the update, then the settings, then the copy, then
  // the server. Each case below stops at one of the first two, so the checks at the end find no
  // copy and no request.
  f.services.free_bytes = 499 * mib;
  EXPECT_EQ(apply(), R"("no_space")");
  // 2 to the power of 40 bytes, far above the limit, so space no longer decides the answer.
  f.services.free_bytes = 1ull << 40;
  f.services.program = fs::path("/Volumes/ネモリカ/nemorika");
  EXPECT_EQ(apply(), R"("not_installed")");
  f.services.program = folder / "nemorika";
  fs::remove(folder / std::string(update::install_marker));
  EXPECT_EQ(apply(), R"("not_installed")");
  // Put back so that the following cases get past the check for an install and reach the settings.
  write_file(folder / std::string(update::install_marker), "nemorika\n");

  fs::remove(folder / "resources" / std::string(update::settings_file));
  EXPECT_EQ(apply(), R"("not_ready")");
  write_file(folder / "resources" / std::string(update::settings_file), R"({"server":"","publicKey":""})");
  EXPECT_EQ(apply(), R"("not_ready")") << "a build without the settings";

  EXPECT_EQ(server.requests.load(), 0);
  EXPECT_TRUE(before_update_copies(f.base()).empty());
  EXPECT_EQ(program(), "old program");
}

TEST_F(UpdateInstall, TheCopyIsOfTheCurrentStoreInItsOwnFolder) {
  ASSERT_EQ(f.text("create_store_profile", R"({"name":"二号店"})"), "2");
  ASSERT_EQ(f.text("switch_store_profile", R"({"id":2})"), "null");
  // Written after the switch, so only the second store has it, and finding it in the copy shows
  // which store was copied.
  set_setting(f, "marker_of_store_two", "yes");
  // No installation is needed here: the update ends after the copy.
  offer(app::version, server.url("/package.tar.gz"), key.sign(package));
  EXPECT_EQ(apply(), R"("no_update")");
  const fs::path store = db::profiles::dir(f.base(), 2);
  const auto copies = before_update_copies(store);
  ASSERT_EQ(copies.size(), 1u);
  // The first store's folder must stay without a copy, since each store keeps its own.
  EXPECT_TRUE(before_update_copies(f.base()).empty());
  auto copy = db::Connection::open(store / "backup" / copies[0], db::Access::read_only);
  ASSERT_TRUE(copy);
  EXPECT_EQ(db::setting::get(*copy, "marker_of_store_two", ""), "yes");
}

TEST_F(UpdateInstall, RunsOffTheExecutorWhileOtherCommandsGoOn) {
  offer("9.9.9", server.url("/held.tar.gz"), key.sign(package));
  // Carries the answer from the background work to this thread, which reads it once the work is
  // over.
  std::promise<lib::Answer> answered;
  {
    // Leaving the block waits for the work to end. The answer must therefore be there right after
    // it, which the wait of zero seconds below checks.
    update::Background background;
    update::start_apply_update(background, f.app, [&](lib::Answer a) { answered.set_value(std::move(a)); });
    // While the package is on its way, the lock is free for other commands.
    for (int i = 0; i < 1000 && server.requests.load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(server.requests.load(), 2) << "the package download never began";
    // Runs on another thread so that a held lock becomes a timeout with a message instead of
    // blocking this test.
    auto other = std::async(std::launch::async, [&] { return f.text("set_update_check", R"({"on":false})"); });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the installation held the lock";
    EXPECT_EQ(other.get(), "null");
    // Has to happen inside the block: the end of the block waits for the download, and the
    // download waits for this.
    let_go.set_value();
  }
  auto answer = answered.get_future();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(lib::wire_text(answer.get()), R"({"ok":true,"value":"ok"})");
  EXPECT_EQ(program(), "new program");
}

TEST_F(UpdateInstall, TheInterfacesCheckAnswersWithTheOfferOrWhyNot) {
  // The running version is passed in as 1.3.0, so the result does not depend on the version of the
  // build.
  EXPECT_EQ(lib::wire_text(update::check_for_interface(f.services, "1.3.0")),
            R"({"ok":true,"value":{"version":"9.9.9","notes":"より速く","pubDate":"2026-03-01T00:00:00Z"}})");
  offer("1.3.0", server.url("/package.tar.gz"), key.sign(package));
  EXPECT_EQ(lib::wire_text(update::check_for_interface(f.services, "1.3.0")), R"({"ok":true,"value":null})");

  // A server slower than the limit counts as no answer.
  const update::Config slow{server.url("/slow.json"), update::read_public_key(key.setting()).value(), std::nullopt};
  // The server takes 500 ms to answer and the check may wait 100 ms.
  EXPECT_FALSE(update::check(f.services, slow, "1.3.0", std::chrono::milliseconds(100)));

  fs::remove(folder / "resources" / std::string(update::settings_file));
  EXPECT_EQ(lib::wire_text(update::check_for_interface(f.services, "1.3.0")), R"({"ok":false,"error":"not_ready"})");
  // Unlike the removed file just before, these settings can be read but lead to a closed port, so
  // the answer changes from not_ready to offline.
  write_file(folder / "resources" / std::string(update::settings_file),
             R"({"server":"https://127.0.0.1:)" + std::to_string(test_support::closed_port()) + R"(","publicKey":")" +
                 key.setting() + R"("})");
  EXPECT_EQ(lib::wire_text(update::check_for_interface(f.services, "1.3.0")), R"({"ok":false,"error":"offline"})");
}

// Sets an environment variable for one test and puts back what was there.
class ScopedEnv {
 public:
  // Keeps the pointer, not a copy of the name, so the name must outlive the object.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // Copied into a string before the change, because setenv may invalidate the text getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  // Objects nested on the same variable are destroyed in reverse order, so each puts back the
  // value the one outside it had set.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the old value a second time, at the wrong moment.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  // Empty when the variable did not exist. That is different from an empty value, and it decides
  // between setting the variable back and removing it.
  std::optional<std::string> old_;
};

TEST_F(UpdateInstall, TestSettingsServeOnlyABuildWithoutSettingsAndOnlyOnThisMachine) {
  const auto check = [&] { return lib::wire_text(update::check_for_interface(f.services, "1.3.0")); };
  const auto test_settings = [&](const std::string& origin) {
    return R"({"server":")" + origin + R"(","publicKey":")" + key.setting() + R"("})";
  };
  const std::string offered = R"({"ok":true,"value":{"version":"9.9.9","notes":"より速く","pubDate":"2026-03-01T00:00:00Z"}})";
  // Nothing listens at this address, which makes the answers tell the cases apart: offline means
  // the test settings were used, not_ready that they were refused or ignored.
  const std::string dead = "https://127.0.0.1:" + std::to_string(test_support::closed_port());
  const fs::path settings = folder / "resources" / std::string(update::settings_file);

  {
    // A build that carries settings keeps to them.
    const ScopedEnv env(update::test_settings_variable, test_settings(dead));
    EXPECT_EQ(check(), offered);
  }

  // Both values are empty, which is the state in which the variable is looked at. The file stays
  // like this until it is removed near the end.
  write_file(settings, R"({"server": "", "publicKey": ""})");
  EXPECT_EQ(check(), R"({"ok":false,"error":"not_ready"})") << "nothing set";
  {
    const ScopedEnv env(update::test_settings_variable, test_settings(dead));
    EXPECT_EQ(check(), R"({"ok":false,"error":"offline"})");
    // The installation reads its settings by the same rule as the check.
    EXPECT_EQ(apply(), R"("offline")");
  }
  {
    const ScopedEnv env(update::test_settings_variable, test_settings(server.origin()));
    EXPECT_EQ(check(), offered);
  }
  {
    // Without the fixture's own trust, only the authority the settings name lets the check in.
    f.services.ca_file.reset();
    const ScopedEnv env(update::test_settings_variable, test_settings(server.origin()));
    EXPECT_EQ(check(), R"({"ok":false,"error":"offline"})") << "the system does not trust the test authority";
    std::string with_authority = test_settings(server.origin());
    // Inserted just before the closing brace, so the authority becomes one more field of the same
    // object.
    with_authority.insert(with_authority.size() - 1,
                          R"(,"caFile":")" + test_support::TestCa::get().ca_file().string() + R"(")");
    const ScopedEnv named(update::test_settings_variable, with_authority);
    EXPECT_EQ(check(), offered);
    // An empty authority makes the settings unusable; it is not treated as if the field had been
    // left out.
    const ScopedEnv blank(update::test_settings_variable, R"({"server":")" + server.origin() + R"(","publicKey":")" +
                                                              key.setting() + R"(","caFile":""})");
    EXPECT_EQ(check(), R"({"ok":false,"error":"not_ready"})");
    // Put back before the remaining cases, so that their refusals are not caused by a missing
    // authority.
    f.services.ca_file = test_support::TestCa::get().ca_file();
  }
  // Searches from the end, because the first colon belongs to the scheme.
  const std::string port = server.origin().substr(server.origin().rfind(':'));
  const std::vector<std::string> elsewhere_origins{"https://localhost" + port, "https://127.0.0.1.example" + port,
                                                   "https://127.0.0.10" + port, "https://updates.example"};
  for (const std::string& elsewhere : elsewhere_origins) {
    const ScopedEnv env(update::test_settings_variable, test_settings(elsewhere));
    EXPECT_EQ(check(), R"({"ok":false,"error":"not_ready"})") << elsewhere;
  }
  {
    const ScopedEnv env(update::test_settings_variable, "not json");
    EXPECT_EQ(check(), R"({"ok":false,"error":"not_ready"})");
  }

  // The variable fills in for a settings file with empty values, not for one that is missing, even
  // though it names the working server here.
  fs::remove(settings);
  const ScopedEnv env(update::test_settings_variable, test_settings(server.origin()));
  EXPECT_EQ(check(), R"({"ok":false,"error":"not_ready"})") << "no settings file at all";
}

}  // namespace lib_update_test

namespace lib_update_test {

// ---------------------------------------------------------------------------------------------
// The packaging script's archive, signature and manifest, as the installer takes them

TEST(UpdatePackage, TheScriptsPackageIsVerifiedAndInstalled) {
  // Found relative to the fixtures folder: two levels up, then scripts/package.
  const fs::path script = fs::path(NEMORIKA_FIXTURES).parent_path().parent_path() / "scripts" / "package";
  TempDir dir;
  const fs::path pub = dir.path() / "key.pub";
  const fs::path sec = dir.path() / "key.sec";
  const std::string quiet = " </dev/null >/dev/null 2>&1";
  ASSERT_EQ(std::system(("minisign -G -W -p '" + pub.string() + "' -s '" + sec.string() + "'" + quiet).c_str()), 0)
      << "is minisign installed?";
  const std::string setting = test_support::to_base64(read_file(pub));

  // A small stand-in for an installed program that knows its version.
  const fs::path from = dir.path() / "staged" / "nemorika";
  // A shell script that prints its version is enough as a program. The 9.9.9 it prints comes back
  // in the archive's name and in the manifest.
  lay_out_install(from, "#!/bin/sh\necho 9.9.9\n");
  // The public key here must belong to the secret key used for signing, otherwise the script
  // refuses to pack, as the last case shows.
  write_file(from / "resources" / std::string(update::settings_file),
             R"({"server": "https://updates.example", "publicKey": ")" + setting + "\"}\n");
  const fs::path out = dir.path() / "dist";
  ASSERT_EQ(std::system(("'" + script.string() + "' --from '" + from.string() + "' --secret-key '" + sec.string() +
                         "' --out '" + out.string() + "' --url-base https://downloads.example/nemorika" + quiet)
                            .c_str()),
            0);

  // Built by hand from the version and the platform, so a change to the script's naming shows up
  // when the archive is read.
  const std::string name = "nemorika-9.9.9-" + std::string(update::platform_name()) + ".tar.gz";
  const std::string archive = read_file(out / name);
  const auto release = update::read_manifest(read_file(out / "latest.json"), "1.3.0", update::platform_name());
  ASSERT_TRUE(release && *release);
  EXPECT_EQ((*release)->version, "9.9.9");
  EXPECT_EQ((*release)->url, "https://downloads.example/nemorika/" + name);
  const auto key = update::read_public_key(setting).value();
  // The signature in the manifest and the one in the separate file must both hold for the
  // archive's bytes.
  EXPECT_TRUE(update::verify(key, (*release)->signature, archive));
  EXPECT_TRUE(update::verify(key, read_file(out / (name + ".minisig")), archive));

  const fs::path installed = dir.path() / "home" / "nemorika";
  lay_out_install(installed, "old program");
  // Calls the installer directly with the archive's bytes. The value returned describes the swap
  // and is needed to undo it.
  const auto swap = update::install(installed, "nemorika", archive);
  ASSERT_TRUE(swap) << swap.error();
  EXPECT_EQ(read_file(installed / "nemorika"), "#!/bin/sh\necho 9.9.9\n");
  EXPECT_EQ(read_file(installed / "resources" / "modules" / "window.so"), "window");
  // The settings travel inside the package, so the updated program knows where to look for the
  // next update.
  EXPECT_EQ(read_file(installed / "resources" / std::string(update::settings_file)),
            read_file(from / "resources" / std::string(update::settings_file)));
  // Undoing brings the old folder back under the same path.
  ASSERT_TRUE(update::undo(*swap));
  EXPECT_EQ(read_file(installed / "nemorika"), "old program");

  // A folder without the window's module would be a program that cannot open its window.
  fs::rename(from / "resources" / "modules" / "window.so", dir.path() / "window.so");
  EXPECT_NE(std::system(("'" + script.string() + "' --from '" + from.string() + "' --secret-key '" + sec.string() +
                         "' --out '" + out.string() + "'" + quiet)
                            .c_str()),
            0);
  // Put back so that the refusal that follows can only be due to the settings.
  fs::rename(dir.path() / "window.so", from / "resources" / "modules" / "window.so");

  // A folder whose program would trust another key is not packed.
  write_file(from / "resources" / std::string(update::settings_file), R"({"server": "", "publicKey": ""})");
  // The settings now hold an empty key, which does not match the secret key, and the script has to
  // end with an error status.
  EXPECT_NE(std::system(("'" + script.string() + "' --from '" + from.string() + "' --secret-key '" + sec.string() +
                         "' --out '" + out.string() + "'" + quiet)
                            .c_str()),
            0);
}

}  // namespace lib_update_test
