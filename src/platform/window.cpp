#include "platform/window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/dispatch.hpp"
#include "lib/startup.hpp"
#include "lib/update/apply.hpp"
#include "platform/desktop_services.hpp"
#include "platform/dialog_fit.hpp"
#include "platform/embedded_files.hpp"
#include "util/json.hpp"

namespace platform {

namespace {

// The page lives under its own scheme so that it is a secure origin of its own, served from
// memory, and so that anything outside it is recognisably foreign.
constexpr const char* app_scheme = "nemorika";
constexpr std::string_view app_prefix = "nemorika://app/";
constexpr const char* start_page = "nemorika://app/index.html";

constexpr const char* command_channel = "nemorika";
constexpr const char* smoke_channel = "nemorika_smoke";
// Services of the bridge that are not commands: the check for a newer version and the file
// dialogs.
constexpr const char* updater_channel = "nemorika_updater";
constexpr const char* dialog_channel = "nemorika_dialog";

constexpr int default_width = 1366;
constexpr int default_height = 800;
constexpr int min_width = 1100;
constexpr int min_height = 640;

bool env_is_one(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::string_view(value) == "1";
}

bool is_app_uri(const char* uri) { return uri != nullptr && std::string_view(uri).starts_with(app_prefix); }


// A page message that cannot be a command is answered like a command that failed, so the page's
// promise always settles the same way.
std::string malformed_message() {
  return lib::wire_text(lib::Answer::failure("a command message needs a command name and an object of arguments"));
}

// One message from the page, read out of the JavaScript world at once so that nothing of it
// has to outlive the signal.
struct Message {
  std::optional<std::string> command;
  util::json::Json args;
};

Message read_message(JSCValue* value) {
  Message message;
  if (!jsc_value_is_object(value)) return message;
  JSCValue* command = jsc_value_object_get_property(value, "command");
  if (jsc_value_is_string(command)) {
    char* text = jsc_value_to_string(command);
    message.command = text;
    g_free(text);
  }
  g_object_unref(command);

  JSCValue* args = jsc_value_object_get_property(value, "args");
  if (jsc_value_is_undefined(args) || jsc_value_is_null(args)) {
    message.args = util::json::Json::object();
  } else if (char* json = jsc_value_to_json(args, 0)) {
    auto parsed = util::json::parse(json);
    g_free(json);
    if (parsed) {
      message.args = std::move(*parsed);
    } else {
      message.command.reset();
    }
  } else {
    // Functions and other values that have no JSON form.
    message.command.reset();
  }
  g_object_unref(args);
  return message;
}

// A command waiting for its turn, with what it needs to answer the page afterwards.
struct Pending {
  Message message;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

// Everything the window face holds for the life of the window.
struct Face {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  DesktopServices services;
  std::optional<lib::Shared> shared;
  std::optional<lib::App> app;
  // Installing an update and the interface's check run beside the commands; their answers come
  // back to this thread. Gone before the application state they use.
  std::optional<lib::update::Background> background;
  std::deque<Pending> queue;
  bool running = false;
  bool smoke = false;
  int status = 0;
};

std::string run_command(Face& face, const Message& message) {
  if (!message.command) return malformed_message();
  if (!face.app) return lib::wire_text(lib::Answer::failure("the program has not finished starting"));
  auto answer = lib::dispatch_command(*face.app, *message.command, message.args);
  if (!answer) answer = lib::unknown_command(*message.command);
  return lib::wire_text(*answer);
}

// Commands run one at a time, in arrival order, on this thread. A command that spins a nested
// main loop (a native dialog) could let the next message in while it still runs; that message
// waits in the queue instead of running inside the first.
void drain(Face& face) {
  if (face.running) return;
  face.running = true;
  while (!face.queue.empty()) {
    Pending next = std::move(face.queue.front());
    face.queue.pop_front();
    const std::string text = run_command(face, next.message);
    JSCValue* value = jsc_value_new_string(next.context, text.c_str());
    webkit_script_message_reply_return_value(next.reply, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(next.reply);
    g_object_unref(next.context);
  }
  face.running = false;
}

// An answer from a background job, on its way to the page.
struct Later {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string text;
};

gboolean deliver_later(gpointer data) {
  std::unique_ptr<Later> later(static_cast<Later*>(data));
  JSCValue* value = jsc_value_new_string(later->context, later->text.c_str());
  webkit_script_message_reply_return_value(later->reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(later->reply);
  g_object_unref(later->context);
  return G_SOURCE_REMOVE;
}

// Starts a background job whose answer goes back to the page through this thread's main loop;
// WebKit may only be touched here. An update that restarts the program never answers.
template <class Start>
void answer_in_background(WebKitScriptMessageReply* reply, JSCValue* value, Start start) {
  auto* later = new Later{webkit_script_message_reply_ref(reply),
                          JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), std::string()};
  start([later](lib::Answer answer) {
    later->text = lib::wire_text(answer);
    g_idle_add(deliver_later, later);
  });
}

gboolean on_command(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  Face& face = *static_cast<Face*>(data);
  Message message = read_message(value);
  if (face.app && face.background && message.command == "apply_update") {
    answer_in_background(reply, value, [&](auto answer) {
      lib::update::start_apply_update(*face.background, *face.app, std::move(answer));
    });
    return TRUE;
  }
  face.queue.push_back(Pending{std::move(message), webkit_script_message_reply_ref(reply),
                               JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))});
  drain(face);
  return TRUE;
}

// The interface's check for a newer version: a service of the bridge, not a command.
gboolean on_update_check(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  Face& face = *static_cast<Face*>(data);
  if (!face.background) {
    JSCValue* text = jsc_value_new_string(jsc_value_get_context(value),
                                          lib::wire_text(lib::Answer::failure("the program has not finished starting")).c_str());
    webkit_script_message_reply_return_value(reply, text);
    g_object_unref(text);
    return TRUE;
  }
  answer_in_background(reply, value, [&](auto answer) {
    lib::update::start_update_check(*face.background, face.services, std::move(answer));
  });
  return TRUE;
}

// --- File dialogs --------------------------------------------------------------------------------
//
// The page asks with {kind: "open" | "save", defaultPath, filters: [{name, extensions}]} and hears
// the chosen path, or null when the user cancelled. The system's own dialog runs without a
// nested main loop, so commands keep being answered while it is open.

struct DialogAsk {
  bool save = false;
  std::string default_path;
  std::vector<std::pair<std::string, std::vector<std::string>>> filters;
};

std::optional<DialogAsk> read_dialog_ask(JSCValue* value) {
  char* json = jsc_value_to_json(value, 0);
  auto parsed = util::json::parse(json != nullptr ? json : "null");
  g_free(json);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const util::json::Json& ask = *parsed;
  DialogAsk out;
  const auto kind = ask.find("kind");
  if (kind == ask.end() || !kind->is_string()) return std::nullopt;
  if (*kind == "save") {
    out.save = true;
  } else if (*kind != "open") {
    return std::nullopt;
  }
  if (const auto path = ask.find("defaultPath"); path != ask.end() && path->is_string()) {
    out.default_path = path->get<std::string>();
  }
  if (const auto filters = ask.find("filters"); filters != ask.end() && filters->is_array()) {
    for (const auto& filter : *filters) {
      if (!filter.is_object()) return std::nullopt;
      const auto name = filter.find("name");
      const auto extensions = filter.find("extensions");
      if (name == filter.end() || !name->is_string() || extensions == filter.end() || !extensions->is_array()) {
        return std::nullopt;
      }
      std::vector<std::string> list;
      for (const auto& extension : *extensions) {
        if (!extension.is_string()) return std::nullopt;
        list.push_back(extension.get<std::string>());
      }
      out.filters.emplace_back(name->get<std::string>(), std::move(list));
    }
  }
  return out;
}

struct OpenDialog {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

void answer_page(WebKitScriptMessageReply* reply, JSCContext* context, const lib::Answer& answer) {
  JSCValue* text = jsc_value_new_string(context, lib::wire_text(answer).c_str());
  webkit_script_message_reply_return_value(reply, text);
  g_object_unref(text);
}

void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<OpenDialog> open(static_cast<OpenDialog*>(data));
  util::json::Json path(nullptr);
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = chosen;
      g_free(chosen);
    }
  }
  answer_page(open->reply, open->context, lib::Answer::success(std::move(path)));
  webkit_script_message_reply_unref(open->reply);
  g_object_unref(open->context);
  g_object_unref(dialog);
}

// Extensions match in either case: files saved elsewhere may end in ".PDF".
std::string either_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (const unsigned char c : extension) {
    if (std::isalpha(c) != 0) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(c));
      pattern += static_cast<char>(std::toupper(c));
      pattern += ']';
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

// GTK draws the chooser itself when no desktop portal takes it, sized from the font and from the
// size it last had: on a small screen it comes out taller than the screen, centred on the window
// with its top and its buttons cut. Once it is shown, it is fitted to the work area of the
// window's monitor and centred on the window. A chooser a portal draws is no window of ours and
// keeps its own size.
void fit_chooser_to_screen(GtkWidget* window) {
  GdkWindow* own = gtk_widget_get_window(window);
  if (own == nullptr) return;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(own), own);
  if (monitor == nullptr) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  Box parent;
  gtk_window_get_position(GTK_WINDOW(window), &parent.x, &parent.y);
  gtk_window_get_size(GTK_WINDOW(window), &parent.width, &parent.height);
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    GtkWindow* chooser = GTK_WINDOW(item->data);
    if (!GTK_IS_FILE_CHOOSER_DIALOG(chooser) || gtk_window_get_transient_for(chooser) != GTK_WINDOW(window) ||
        !gtk_widget_get_visible(GTK_WIDGET(chooser))) {
      continue;
    }
    int width = 0;
    int height = 0;
    gtk_window_get_size(chooser, &width, &height);
    const Box fit = fit_dialog({area.x, area.y, area.width, area.height}, parent, width, height);
    gtk_window_resize(chooser, fit.width, fit.height);
    gtk_window_move(chooser, fit.x, fit.y);
  }
  g_list_free(toplevels);
}

gboolean on_dialog(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  Face& face = *static_cast<Face*>(data);
  JSCContext* context = jsc_value_get_context(value);
  const auto ask = read_dialog_ask(value);
  if (!ask) {
    answer_page(reply, context, lib::Answer::failure("a dialog request needs a kind, a suggested path and filters"));
    return TRUE;
  }
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      ask->save ? "保存する場所を決める" : "ファイルを選ぶ", GTK_WINDOW(face.window),
      ask->save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, ask->save ? "保存する" : "開く",
      "やめる");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_local_only(files, TRUE);
  if (ask->save) {
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    // Only a name is suggested; the folder is the user's to pick.
    const std::string name = std::filesystem::path(ask->default_path).filename().string();
    if (!name.empty()) gtk_file_chooser_set_current_name(files, name.c_str());
  }
  for (const auto& [name, extensions] : ask->filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name.c_str());
    for (const std::string& extension : extensions) {
      gtk_file_filter_add_pattern(filter, either_case_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(files, filter);
  }
  auto* open = new OpenDialog{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context))};
  g_signal_connect(chooser, "response", G_CALLBACK(on_dialog_response), open);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  fit_chooser_to_screen(face.window);
  return TRUE;
}

// Serves the page's files from memory by exact path; anything else is "not found", never the page.
void serve_file(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<EmbeddedFile> file;
  if (is_app_uri(uri) && path != nullptr) file = find_embedded(path);

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  WebKitURISchemeResponse* response = nullptr;
  if (file) {
    // The embedded bytes live as long as the program: the stream reads them in place.
    GInputStream* stream =
        g_memory_input_stream_new_from_data(file->bytes.data(), static_cast<gssize>(file->bytes.size()), nullptr);
    response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(file->bytes.size()));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, std::string(file->content_type).c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", std::string(content_security_policy).c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    // The headers given below take the place of the response's own, the type included: without
    // it, nosniff makes the engine refuse the style sheet.
    soup_message_headers_append(headers, "Content-Type", std::string(file->content_type).c_str());
  } else {
    static constexpr char body[] = "Not Found";
    GInputStream* stream = g_memory_input_stream_new_from_data(body, sizeof body - 1, nullptr);
    response = webkit_uri_scheme_response_new(stream, sizeof body - 1);
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, 404, "Not Found");
    webkit_uri_scheme_response_set_content_type(response, "text/plain; charset=utf-8");
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// The page stays what it is: no navigation away from the program's own files, no new windows.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (is_app_uri(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

// The test hook must fail, not hang, when the page cannot do its part.
void end_smoke_with_failure(Face& face) {
  face.status = 1;
  gtk_main_quit();
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  // A navigation we refused ourselves reports itself as failed too; that is no news.
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    return FALSE;
  }
  std::fprintf(stderr, "page failed to load: %s: %s\n", uri, error->message);
  Face& face = *static_cast<Face*>(data);
  if (face.smoke) end_smoke_with_failure(face);
  return FALSE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  Face& face = *static_cast<Face*>(data);
  std::fprintf(stderr, "the page's process ended (%s)\n",
               reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crashed");
  if (face.smoke) {
    end_smoke_with_failure(face);
    return;
  }
  // The page holds nothing the core does not: showing it afresh loses no work.
  webkit_web_view_load_uri(face.view, start_page);
}

void on_destroy(GtkWidget*, gpointer data) {
  static_cast<Face*>(data)->window = nullptr;
  if (gtk_main_level() > 0) gtk_main_quit();
}

// --- Test hook -------------------------------------------------------------------------------
//
// With NEMORIKA_SMOKE_TEST=1 a probe is added to the page once it has loaded. It sends commands
// through the same bridge the interface uses, asks for a file that is not in the program and for
// one on disk, tries to leave the page, waits for the page's own answer to appear and its fonts to
// load, and reports what it saw on a channel of its own. The program prints that report with the window's title
// and size as one JSON line, and closes. Nothing of this exists otherwise: the command table is
// untouched and the channel is not registered.

constexpr const char* smoke_probe = R"JS(
(() => {
  const report = (r) => window.webkit.messageHandlers.nemorika_smoke.postMessage(r);
  const send = (command, args) => window.webkit.messageHandlers.nemorika.postMessage({command, args});
  const settle = (promise) => promise.then((r) => r.status, () => 'refused');
  const probe = async () => {
    try {
      const answer = await send('storage_info', {});
      const store = await send('get_store', {});
      const unknown = await send('__no_such_command', {});
      const missing = await settle(fetch('/__no_such_file'));
      const file = await settle(fetch('file:///etc/hostname'));
      // A page that got away would never send the report: the deadline fails the run instead.
      const popup = window.open('about:blank', '_blank');
      const link = document.createElement('a');
      link.href = 'about:blank';
      document.body.appendChild(link);
      link.click();
      link.remove();
      await new Promise((resolve) => setTimeout(resolve, 500));
      // The page's own use of the bridge: once its start-up requests have answered, the root
      // leaves its waiting line for a page of its own (the set-up, the shell or a trouble page).
      const root = document.getElementById('root');
      const decided = () => root && root.textContent !== '' && !root.textContent.includes('データを確認しています…');
      for (let i = 0; i < 200 && !decided(); ++i) {
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      // The shipped typeface, loaded from the program for the text on the page.
      await document.fonts.ready;
      const fonts = Array.from(document.fonts)
        .filter((f) => f.status === 'loaded')
        .map((f) => f.family.replace(/["']/g, '') + ' ' + f.weight);
      // The file-dialog service answers on its own channel; a malformed ask opens nothing.
      const dialog = JSON.parse(await window.webkit.messageHandlers.nemorika_dialog.postMessage({kind: 'neither'}));
      const heading = document.querySelector('#root h1, #root h2');
      report({
        href: location.href,
        title: document.title,
        lang: document.documentElement.lang,
        language: navigator.language,
        shown: decided() ? {heading: heading ? heading.textContent : null} : null,
        fonts,
        dialog,
        answer: JSON.parse(answer),
        store: JSON.parse(store),
        unknown,
        missing,
        file,
        popup: popup === null ? 'refused' : 'opened',
      });
    } catch (e) {
      report({error: String(e)});
    }
  };
  if (document.readyState === 'complete') probe(); else window.addEventListener('load', probe);
})();
)JS";

gboolean on_smoke_report(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  Face& face = *static_cast<Face*>(data);
  util::json::Json out = util::json::Json::object();
  out["title"] = gtk_window_get_title(GTK_WINDOW(face.window));
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(face.window), &width, &height);
  out["width"] = width;
  out["height"] = height;
  char* json = jsc_value_to_json(value, 0);
  auto page = util::json::parse(json != nullptr ? json : "null");
  g_free(json);
  out["page"] = page ? *page : util::json::Json(nullptr);
  std::printf("%s\n", util::json::dump(out).c_str());
  std::fflush(stdout);

  JSCValue* nothing = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, nothing);
  g_object_unref(nothing);
  gtk_main_quit();
  return TRUE;
}

// Generous for a page that loads from memory in a second or two (its script and two Japanese
// typefaces) even on a machine busy with other tests, short enough that a run whose page never
// reports fails before the test's outer time limit of a minute.
constexpr guint smoke_deadline_seconds = 40;

gboolean on_smoke_deadline(gpointer data) {
  std::fprintf(stderr, "the page sent no report within %u seconds\n", smoke_deadline_seconds);
  end_smoke_with_failure(*static_cast<Face*>(data));
  return G_SOURCE_REMOVE;
}

void add_smoke_probe(Face& face, WebKitUserContentManager* content) {
  g_timeout_add_seconds(smoke_deadline_seconds, on_smoke_deadline, &face);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, smoke_channel, nullptr);
  g_signal_connect(content, "script-message-with-reply-received::nemorika_smoke", G_CALLBACK(on_smoke_report), &face);
  WebKitUserScript* script = webkit_user_script_new(smoke_probe, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// --- Paint trace -----------------------------------------------------------------------------
//
// With NEMORIKA_PAINT_TRACE=1 the window notes on its error stream, each line
// "nemorika-trace <wall-clock ms since the epoch> <what>", when start-up reaches its steps (the
// window shown, the store open, the page asked for, committed and loaded) and, from a script
// added to the page, every painted frame in which the roster grid's day cells read differently
// from the frame before ("cells" and their texts joined by "|"), and the first frame that shows
// the waiting line. bench/ui measures the time from the process's start to the grid from
// outside with it. Nothing of this exists otherwise: the channel is not registered, the script
// not added.

constexpr const char* trace_channel = "nemorika_trace";

void trace(const char* what, std::string_view detail = {}) {
  std::string line = "nemorika-trace " + std::to_string(g_get_real_time() / 1000) + ' ' + what;
  if (!detail.empty()) line.append(" ").append(detail);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

constexpr const char* trace_probe = R"JS(
(() => {
  const post = (what) => window.webkit.messageHandlers.nemorika_trace.postMessage(what);
  let cells = '';
  let waiting = false;
  let asked = false;
  // A frame counts as painted at the first task after its animation frame.
  const look = () => {
    asked = false;
    requestAnimationFrame(() => setTimeout(() => {
      const at = Date.now();
      if (!waiting && document.body && document.body.textContent.includes('データを確認しています…')) {
        waiting = true;
        post(at + ' waiting');
      }
      const now = Array.from(document.querySelectorAll('[data-cell]'), (c) => c.textContent).join('|');
      if (now !== cells) {
        cells = now;
        post(at + ' cells ' + now);
      }
    }, 0));
  };
  new MutationObserver(() => {
    if (!asked) {
      asked = true;
      look();
    }
  }).observe(document, {subtree: true, childList: true, characterData: true});
})();
)JS";

gboolean on_trace(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  char* text = jsc_value_to_string(value);
  const std::string_view line = text != nullptr ? text : "";
  std::fprintf(stderr, "nemorika-trace %.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
  g_free(text);
  JSCValue* nothing = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, nothing);
  g_object_unref(nothing);
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      trace("load-started");
      break;
    case WEBKIT_LOAD_COMMITTED:
      trace("load-committed");
      break;
    case WEBKIT_LOAD_FINISHED:
      trace("load-finished");
      break;
    default:
      break;
  }
}

void add_trace_probe(Face& face, WebKitUserContentManager* content) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content, trace_channel, nullptr);
  g_signal_connect(content, "script-message-with-reply-received::nemorika_trace", G_CALLBACK(on_trace), nullptr);
  WebKitUserScript* script = webkit_user_script_new(trace_probe, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(face.view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

// ---------------------------------------------------------------------------------------------

WebKitWebContext* make_context() {
  // Ephemeral: the interface keeps nothing between runs, so the web view writes nothing to disk
  // (and nothing into the data folder, where the store lives).
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context, app_scheme, serve_file, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme);
  // The interface is Japanese whatever the desktop's language: dates and times in its fields
  // read the Japanese way (2027/01/05, 24-hour clock) rather than in the system locale's order.
  const gchar* languages[] = {"ja", nullptr};
  webkit_web_context_set_preferred_languages(context, languages);
  return context;
}

}  // namespace

int run_window(const std::filesystem::path& data_dir) {
  if (!gtk_init_check(nullptr, nullptr)) {
    return window_failed("画面（ディスプレイ）が見つからないので、ウィンドウを開けません。--serve を付けて起動すると、ブラウザーで使えます。");
  }
  // GTK takes the user's locale; numbers the core writes keep their decimal point whatever it is.
  std::setlocale(LC_NUMERIC, "C");

  Face face;
  face.smoke = env_is_one("NEMORIKA_SMOKE_TEST");
  const bool tracing = env_is_one("NEMORIKA_PAINT_TRACE");
  if (tracing) trace("gtk-ready");

  WebKitWebContext* context = make_context();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitSettings* settings = webkit_settings_new();
  // The inspector only for whoever asks for it; no window opened by script; no reading of local
  // files by a page, whatever address it came from.
  webkit_settings_set_enable_developer_extras(settings, env_is_one("NEMORIKA_DEVTOOLS"));
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  // Without a graphics device (a virtual display, a machine without a driver) the engine's GL is
  // emulated on the CPU: compiling its shaders and compositing through it took the web process
  // about 0.8 s of CPU before the first roster showed. Drawing on the CPU directly shows the same
  // page for less. A machine with a device keeps the engine's default.
  if (no_render_device()) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  face.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                           content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(context);

  face.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(face.window), "ネモリカ");
  gtk_window_set_default_size(GTK_WINDOW(face.window), default_width, default_height);
  GdkGeometry limits{};
  limits.min_width = min_width;
  limits.min_height = min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(face.window), nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(GTK_WINDOW(face.window), GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(face.window), GTK_WIDGET(face.view));
  g_signal_connect(face.window, "destroy", G_CALLBACK(on_destroy), &face);
  g_signal_connect(face.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(face.view, "load-failed", G_CALLBACK(on_load_failed), &face);
  g_signal_connect(face.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &face);

  webkit_user_content_manager_register_script_message_handler_with_reply(content, command_channel, nullptr);
  g_signal_connect(content, "script-message-with-reply-received::nemorika", G_CALLBACK(on_command), &face);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, updater_channel, nullptr);
  g_signal_connect(content, "script-message-with-reply-received::nemorika_updater", G_CALLBACK(on_update_check),
                   &face);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, dialog_channel, nullptr);
  g_signal_connect(content, "script-message-with-reply-received::nemorika_dialog", G_CALLBACK(on_dialog), &face);
  if (face.smoke) add_smoke_probe(face, content);
  if (tracing) add_trace_probe(face, content);
  g_object_unref(content);

  // The page is asked for first: the engine's own processes take a second or more to start, and
  // they start meanwhile, beside the window's showing and the store's opening. Its messages are
  // only read once the main loop runs, after start-up below: no command can arrive before the
  // shared state is in place.
  webkit_web_view_load_uri(face.view, start_page);
  if (tracing) trace("page-requested");

  gtk_widget_show_all(face.window);
  gtk_widget_grab_focus(GTK_WIDGET(face.view));
  if (tracing) trace("window-shown");

  // Start-up runs here, on the thread that answers the page, after the window exists.
  auto shared = lib::setup_app(data_dir);
  if (!shared) {
    std::fprintf(stderr, "Failed to setup app: %s\n", shared.error().c_str());
    gtk_widget_destroy(face.window);
    return 1;
  }
  face.shared = std::move(*shared);
  face.app.emplace(lib::App{*face.shared->db, face.shared->root, face.shared->startup, face.services});
  face.background.emplace();
  if (tracing) trace("store-open");

  gtk_main();
  // Closing the window ends the loop with the window gone; the test hook ends it with the
  // window still there.
  if (face.window != nullptr) gtk_widget_destroy(face.window);
  return face.status;
}

}  // namespace platform

extern "C" [[gnu::visibility("default")]] int nemorika_run_window(const char* data_dir) {
  return platform::run_window(data_dir);
}
