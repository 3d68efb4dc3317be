// Parses the command line and starts a face of the program: the window, the browser face, or
// one command from a script.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "lib/dispatch.hpp"
#include "lib/startup.hpp"
#include "platform/browser.hpp"
#include "platform/desktop_services.hpp"
#include "platform/window.hpp"
#include "version.hpp"

namespace {

constexpr const char* usage =
    "使い方:\n"
    "  nemorika [--data-dir DIR]                       ウィンドウを開きます\n"
    "  nemorika [--data-dir DIR] --serve [--port N]    ブラウザーで使えるようにします\n"
    "  nemorika [--data-dir DIR] call NAME [JSON]      命令をひとつ実行して結果を表示します\n"
    "  nemorika --commands                             call で使える命令の名前を一覧します\n"
    "\n"
    "  画面（ディスプレイ）がないパソコンでは --serve で起動し、表示されたアドレスをブラウザーで開きます。\n"
    "\n"
    "  --data-dir DIR   データを置くフォルダー (既定: $XDG_DATA_HOME/nemorika)\n"
    "  --port N         --serve で使うポート (既定: 空いているポート)\n"
    "  --version        版を表示して終わります\n"
    "  --help           この説明を表示して終わります\n";

struct Options {
  std::optional<std::string> data_dir;
  bool serve = false;
  std::optional<int> port;
  std::optional<std::string> call;
  std::string call_args = "{}";
};

int bad_usage(const std::string& what) {
  std::fprintf(stderr, "nemorika: %s\n\n%s", what.c_str(), usage);
  return 2;
}

// A script that installs an update wants to be told so, not to be run again by a restart that
// repeats its arguments: the new version starts with the next run.
class ScriptServices final : public platform::DesktopServices {
 public:
  Result<void> restart(const std::filesystem::path&) override { return {}; }
};

// Runs start-up and one command; the answer goes to standard output, as JSON on success and
// as the plain error text (exit status 1) on failure.
int run_call(const std::filesystem::path& data_dir, const std::string& name, const std::string& args_text) {
  auto args = util::json::parse(args_text);
  if (!args) {
    std::printf("invalid JSON arguments: %s\n", args.error().c_str());
    return 1;
  }
  auto shared = lib::setup_app(data_dir);
  if (!shared) {
    std::fprintf(stderr, "Failed to setup app: %s\n", shared.error().c_str());
    return 1;
  }
  ScriptServices services;
  lib::App app{*shared->db, shared->root, shared->startup, services};
  auto answer = lib::dispatch_command(app, name, *args);
  if (!answer) {
    // The answer is the one every face gives; the person at the terminal is also told where the
    // names are.
    answer = lib::unknown_command(name);
    std::fprintf(stderr, "nemorika: 「%s」という命令はありません。命令の名前は nemorika --commands で一覧できます。\n",
                 name.c_str());
  }
  if (answer->ok) {
    std::printf("%s\n", util::json::dump(answer->value).c_str());
    return 0;
  }
  std::printf("%s\n", answer->value.get<std::string>().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version") {
      std::printf("%s\n", app::version);
      return 0;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
    if (arg == "--commands") {
      for (const auto name : lib::command_names()) std::printf("%.*s\n", static_cast<int>(name.size()), name.data());
      return 0;
    }
    if (arg == "--data-dir" || arg == "--port") {
      if (i + 1 >= argc) return bad_usage(std::string(arg) + " には値が必要です");
      const std::string value = argv[++i];
      if (arg == "--data-dir") {
        options.data_dir = value;
      } else {
        char* end = nullptr;
        const long port = std::strtol(value.c_str(), &end, 10);
        if (end == value.c_str() || *end != '\0' || port < 0 || port > 65535) {
          return bad_usage("ポート番号が正しくありません: " + value);
        }
        options.port = static_cast<int>(port);
      }
      continue;
    }
    if (arg == "--serve") {
      options.serve = true;
      continue;
    }
    if (arg == "call") {
      if (i + 1 >= argc) return bad_usage("call には命令の名前が必要です");
      options.call = argv[++i];
      if (i + 1 < argc) options.call_args = argv[++i];
      if (i + 1 < argc) return bad_usage(std::string("余分な引数があります: ") + argv[i + 1]);
      continue;
    }
    return bad_usage(std::string("知らないオプションです: ") + argv[i]);
  }

  std::filesystem::path data_dir;
  if (options.data_dir) {
    data_dir = *options.data_dir;
  } else if (auto dir = lib::default_data_dir()) {
    data_dir = *dir;
  } else {
    std::fprintf(stderr, "Failed to setup app: %s\n", dir.error().c_str());
    return 1;
  }

  if (options.call) return run_call(data_dir, *options.call, options.call_args);
  if (options.serve) return platform::serve_browser(data_dir, options.port);
  if (options.port) return bad_usage("--port は --serve と一緒に使います");
  return platform::open_window(data_dir);
}
