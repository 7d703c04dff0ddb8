#include "app.h"

#include <glib-unix.h>
#include <malloc.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets.h"
#include "bridge_script.h"
#include "command_line.h"
#include "commands.h"
#include "config.h"
#include "folder_watch.h"
#include "grants.h"
#include "instance_lock.h"
#include "journal_folder.h"
#include "preferences.h"
#include "request.h"
#include "settings.h"
#include "startup_read.h"
#include "utf8.h"
#include "web_sandbox.h"
#include "window_icon.h"

using nlohmann::json;

namespace tarnvale {
namespace {

constexpr const char* SCHEME = "tarnvale";
// The page's doors, all through the module in its process (host/page_extension), which defines them
// in the main frame of the app's own page alone. A command's request and its reply's JSON text:
constexpr const char* COMMAND_MESSAGE = "tarnvale-command";
// read_tree and start-up's reads, whose answers may hold a whole journal: the files' bytes are handed
// over as they were read, in one message, where a reply's text would first be escaped into a string.
constexpr const char* BYTES_MESSAGE = "tarnvale-read";
// The window's own request ("destroy").
constexpr const char* WINDOW_MESSAGE = "tarnvale-window";
// The page gets this long to save and destroy the window itself after a close request.
constexpr guint CLOSE_FALLBACK_SECONDS = 5;
// An answer this large (a whole journal) leaves memory behind worth handing back to the system.
constexpr size_t LARGE_ANSWER = 1 << 20;
// From this many day files on, start-up answers with what the first frame shows before the rest:
// below it the whole read costs the page little more than the preview would.
constexpr size_t PREVIEW_MIN_DAYS = 1000;



struct App {
  AppConfig config;
  bool automation = false;
  // The folder of host/page_extension, whose doors are the page's only way to the host.
  std::string page_extensions;
  // WebKit's sandbox for the web view's process, where this system can run it (web_sandbox.h).
  bool web_sandbox = false;
  GtkApplication* application = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  GThreadPool* workers = nullptr;
  guint close_fallback = 0;
  std::unique_ptr<FolderWatch> folder_watch;
  Grants grants;
  AppHandle handle;
  // Touched on the worker only, like every command that reads or writes the folder.
  StartupRead startup_read;
  bool read_ahead_queued = false;
  // A touchpad's Ctrl+scroll, added up until it makes one text size step.
  double zoom_scroll = 0;
};

// The start-up answer's first line, without its closing brace, and the folder it names (null for none).
struct StartupHead {
  std::string line;
  json root;
};

// One command of the page's, asked through the module's message and answered with the reply's text
// or (at the bytes door) the answer's bytes, or (with no message) the read-ahead. It travels between
// the main thread and the worker as a raw pointer and is owned again wherever it lands. Its
// arguments are moved in, never copied: a copy of a parsed request would walk all of it.
struct Job {
  App* app;
  std::string command;
  json args;
  WebKitUserMessage* message = nullptr;
  bool bytes = false;
  std::string answer;
  // Start-up's first line where the main thread already read it (answer_preview).
  std::optional<StartupHead> head;

  // The read-ahead.
  explicit Job(App* owner) : app(owner) {}
  Job(App* owner, std::string name, json&& arguments, WebKitUserMessage* asked, bool answer_bytes)
      : app(owner), command(std::move(name)), args(std::move(arguments)), message(asked), bytes(answer_bytes) {}
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  ~Job() { g_clear_object(&message); }
  bool is_read_ahead() const { return message == nullptr; }
  // Answered with the bytes of the answer (the bytes door) rather than the reply's JSON text.
  bool wants_bytes() const { return bytes; }
};

using OwnedJob = std::unique_ptr<Job>;

OwnedJob take_job(gpointer data) { return OwnedJob(static_cast<Job*>(data)); }

// The allocator keeps what a large answer freed for the next one; a journal is read once.
void release_text(std::unique_ptr<std::string> text) {
  const bool large = text->size() >= LARGE_ANSWER;
  text.reset();
  if (large) malloc_trim(0);
}

// `text` where it lies: the bytes own it from here, until the web view has taken it.
GBytes* bytes_of(std::string text) {
  auto owned = std::make_unique<std::string>(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { release_text(std::unique_ptr<std::string>(static_cast<std::string*>(p))); },
                                             owned.get());
  owned.release();
  return bytes;
}

void finish_with_text(WebKitURISchemeRequest* request, std::string text, const char* mime, const std::string& policy) {
  g_autoptr(GBytes) bytes = bytes_of(std::move(text));
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, mime);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  soup_message_headers_append(headers, "Content-Type", mime);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
}

// The answer as the reply's bytes (for a command, its JSON text's UTF-8), handed over where it lies.
void finish_job(OwnedJob job) {
  if (job->message == nullptr) return;
  g_autoptr(GBytes) bytes = bytes_of(std::move(job->answer));
  GVariant* body = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes, TRUE);
  webkit_user_message_send_reply(job->message, webkit_user_message_new(webkit_user_message_get_name(job->message), body));
}

gboolean deliver_on_main(gpointer data) {
  finish_job(take_job(data));
  return G_SOURCE_REMOVE;
}

// read_tree's answer at the bytes door: a line of JSON (the outcome; for a tree, whether it is
// missing, what could not be read, and each file's path and length in bytes), then the files'
// bytes one after another as they were read. Nothing is escaped, and the page parses no text.
std::string tree_answer(const Tree& tree) {
  const auto text = [](const std::string& s) { return is_valid_utf8(s) ? s : lossy_text(s); };
  json files = json::array();
  size_t bytes = 0;
  for (const auto& [path, contents] : tree.files) {
    files.push_back(json::array({text(path), contents.size()}));
    bytes += contents.size();
  }
  json unreadable = json::object();
  for (const auto& [path, reason] : tree.unreadable) unreadable[text(path)] = text(reason);
  const json head = {{"ok", true}, {"missing", tree.missing}, {"unreadable", std::move(unreadable)}, {"files", std::move(files)}};
  std::string body = head.dump(-1, ' ', false, json::error_handler_t::replace);
  body.reserve(body.size() + 1 + bytes);
  body += '\n';
  for (const auto& [path, contents] : tree.files) body += contents;
  return body;
}

std::string tree_body(const json& args, const AppHandle& handle) {
  const bool has_root = args.is_object() && args.contains("root") && args["root"].is_string();
  // The command table words a bad argument as it does for the channel.
  if (!has_root) return encode_reply(*dispatch("read_tree", args, handle)) + "\n";
  auto read = read_journal_tree(handle, args["root"].get<std::string>());
  if (!read.ok()) return encode_reply(failure_reply(read.error())) + "\n";
  return tree_answer(read.value());
}

// The settings' reply, the default folder's reply where no folder is remembered (else null) and the
// folder to open (or null when neither answered one).
StartupHead startup_head(App* app) {
  const Reply settings = *dispatch("load_settings", json::object(), app->handle);
  std::optional<Reply> fallback;
  json root;
  if (settings.ok) {
    const json value = json::parse(settings.json, nullptr, false);
    if (value.is_object() && value.contains("dataDir") && value["dataDir"].is_string()) {
      root = value["dataDir"];
    } else {
      fallback = *dispatch("default_data_dir", json::object(), app->handle);
      if (fallback->ok) root = json::parse(fallback->json, nullptr, false);
    }
  }
  if (!root.is_string()) root = nullptr;
  std::string head = "{\"settings\":" + encode_reply(settings) + ",\"defaultDataDir\":" + (fallback ? encode_reply(*fallback) : "null") +
                     ",\"root\":" + root.dump(-1, ' ', false, json::error_handler_t::replace);
  return {std::move(head), std::move(root)};
}

// Everything start-up reads, as one answer of bytes: the first line, then the folder's tree as
// read_tree's answer at the bytes door gives it, taken from the read-ahead when nothing there changed since.
std::string startup_body(App* app, std::optional<StartupHead> read) {
  auto [head, root] = read ? std::move(*read) : startup_head(app);
  std::string body = std::move(head) + "}\n";
  if (root.is_null()) return body;
  auto ahead = app->startup_read.take(root.get<std::string>());
  std::string tree = ahead ? std::move(*ahead) : tree_body(json{{"root", root}}, app->handle);
  body.reserve(body.size() + tree.size());
  body += tree;
  return body;
}

// A large journal's start-up answer, given at once on the main thread instead of after the
// read-ahead on the worker: the first line names every day file ("preview"), and the tree holds only
// what the first frame shows (read_preview). The page asks read_tree for the whole journal after.
// Nullopt where the folder gets no preview; the page's "today" only picks which days to read.
std::optional<std::string> startup_preview_body(const StartupHead& read, const json& args) {
  if (!args.is_object() || !args.contains("today") || !args["today"].is_string()) return std::nullopt;
  const std::string today = args["today"].get<std::string>();
  const auto& [head, root] = read;
  if (today.size() != 10 || !root.is_string()) return std::nullopt;
  auto preview = read_preview(root.get<std::string>(), std::string_view(today).substr(4), PREVIEW_MIN_DAYS);
  if (!preview) return std::nullopt;
  const json days = preview->days;
  return head + ",\"preview\":" + days.dump(-1, ' ', false, json::error_handler_t::replace) + "}\n" + tree_answer(preview->tree);
}

void run_job(Job& job) {
  if (job.wants_bytes()) {
    job.answer = job.command == "startup" ? startup_body(job.app, std::move(job.head)) : tree_body(job.args, job.app->handle);
    return;
  }
  auto reply = dispatch(job.command, job.args, job.app->handle);
  job.answer = encode_reply(*reply);  // the name was checked before the job was queued
}

// The folder the page will open (the remembered one, else the default), read while the web
// view starts; the page's first read_tree of it is answered from this if nothing changed since.
void read_ahead(App* app) {
  auto settings = load_settings(app->handle);
  if (!settings.ok()) return;
  std::string root;
  if (settings.value().dataDir) {
    root = *settings.value().dataDir;
  } else {
    auto fallback = default_data_dir(app->handle);
    if (!fallback.ok()) return;
    root = fallback.value();
  }
  app->startup_read.prefetch(root, [&] { return tree_body(json{{"root", root}}, app->handle); });
}

// The page's first read_tree of the folder read ahead (at the bytes door, as the answer is written)
// takes that answer; any other command that touches the folder first makes it stale, and it is dropped.
bool answer_read_ahead(Job& job) {
  StartupRead& ahead = job.app->startup_read;
  // Looked at where it lies: the request's arguments are never copied.
  const auto found = job.args.find("root");  // end() for arguments that are no object
  const json* root = found != job.args.end() ? &*found : nullptr;
  if (job.command == "startup") return false;  // takes the read-ahead itself
  if (job.wants_bytes() && root != nullptr && root->is_string()) {
    auto answer = ahead.take(root->get<std::string>());
    if (answer) job.answer = std::move(*answer);
    return answer.has_value();
  }
  if (job.command != "load_settings" && job.command != "default_data_dir") ahead.drop();
  return false;
}

void run_on_worker(gpointer data, gpointer) {
  OwnedJob job = take_job(data);
  if (job->is_read_ahead()) {
    read_ahead(job->app);
    return;
  }
  if (!answer_read_ahead(*job)) run_job(*job);
  g_main_context_invoke(nullptr, deliver_on_main, job.release());
}

gboolean run_on_main(gpointer data) {
  OwnedJob job = take_job(data);
  run_job(*job);
  finish_job(std::move(job));
  return G_SOURCE_REMOVE;
}

// Start-up's answer for a large journal is read here, on the main thread, so that it does not wait
// behind the read-ahead of the whole folder on the worker. It may overtake the worker's queue: it
// only reads, and what it reads is only shown; the journal the page adopts is read_tree's, in order.
// Without a preview the worker answers start-up from the first line read here.
bool answer_preview(Job& job) {
  if (job.command != "startup") return false;
  job.head = startup_head(job.app);
  auto body = startup_preview_body(*job.head, job.args);
  if (body) job.answer = std::move(*body);
  return body.has_value();
}

// Why a command asked at the bytes door is refused; empty when it is not. Only the two whose answers
// may hold a whole journal are answered there.
std::string bytes_refusal(const char* name, const json& args) {
  if (name == nullptr || !args.is_object()) return REQUEST_MALFORMED;
  if (std::strcmp(name, "read_tree") != 0 && std::strcmp(name, "startup") != 0) return std::string("command ") + name + " not found";
  return "";
}

// A refusal as the door words it: the reply's text, or a bytes answer's first line.
void refuse(App* app, WebKitUserMessage* message, bool bytes, const std::string& error) {
  auto job = std::make_unique<Job>(app, "", json(), WEBKIT_USER_MESSAGE(g_object_ref(message)), bytes);
  job->answer = encode_reply(failure_reply(error)) + (bytes ? "\n" : "");
  finish_job(std::move(job));
}

// The bytes door: read_tree or start-up, "(ss)" as the name and the arguments' JSON text.
void on_bytes_request(App* app, WebKitUserMessage* message) {
  GVariant* params = webkit_user_message_get_parameters(message);
  const char* name = nullptr;
  const char* raw = nullptr;
  if (params != nullptr && g_variant_is_of_type(params, G_VARIANT_TYPE("(ss)"))) g_variant_get(params, "(&s&s)", &name, &raw);
  auto parsed = parse_request(raw ? raw : "");
  if (!parsed.ok()) return refuse(app, message, true, parsed.error());
  const std::string refusal = bytes_refusal(name, parsed.value());
  if (!refusal.empty()) return refuse(app, message, true, refusal);
  auto job = std::make_unique<Job>(app, name, std::move(parsed.value()), WEBKIT_USER_MESSAGE(g_object_ref(message)), true);
  if (answer_preview(*job)) return finish_job(std::move(job));
  // The same worker as the other commands, so the page's calls keep their order.
  g_thread_pool_push(app->workers, job.release(), nullptr);
}

// A command: "s", the request's JSON text {"cmd": name, "args": {...}}; the reply is the JSON text
// of {"ok": true, "value": ...} or {"ok": false, "error": "..."}.
void on_command(App* app, WebKitUserMessage* message) {
  GVariant* params = webkit_user_message_get_parameters(message);
  const char* raw = params != nullptr && g_variant_is_of_type(params, G_VARIANT_TYPE_STRING) ? g_variant_get_string(params, nullptr) : "";
  auto parsed = parse_request(raw);
  if (!parsed.ok()) return refuse(app, message, false, parsed.error());
  json& request = parsed.value();
  const auto cmd = request.find("cmd");  // end() for a request that is no object
  if (cmd == request.end() || !cmd->is_string()) return refuse(app, message, false, REQUEST_MALFORMED);
  const std::string name = cmd->get<std::string>();
  const CommandInfo* info = find_command(name);
  if (info == nullptr) return refuse(app, message, false, "command " + name + " not found");
  const auto given = request.find("args");
  json args = given != request.end() ? std::move(*given) : json::object();
  auto job = std::make_unique<Job>(app, name, std::move(args), WEBKIT_USER_MESSAGE(g_object_ref(message)), false);
  // Dialogs need the main loop; file work runs on one worker so the window never freezes and
  // the page's calls keep their order.
  if (info->thread == Thread::main) {
    g_idle_add(run_on_main, job.release());
  } else {
    g_thread_pool_push(app->workers, job.release(), nullptr);
  }
}

void destroy_window(App* app);

// The window's own request: "destroy".
void on_window_request(App* app, WebKitUserMessage* message) {
  GVariant* params = webkit_user_message_get_parameters(message);
  const bool destroy = params != nullptr && g_variant_is_of_type(params, G_VARIANT_TYPE_STRING) &&
                       std::strcmp(g_variant_get_string(params, nullptr), "destroy") == 0;
  // Answer first: once the view is gone the page can no longer be told anything.
  webkit_user_message_send_reply(message, webkit_user_message_new(WINDOW_MESSAGE, nullptr));
  if (destroy) destroy_window(app);
}

// Every request of the page's reaches the host here, from the module in the web view's process,
// which sends them only for the main frame of the app's own page. The view must be at the app's
// origin too: a message while it shows anything else is left unanswered (the sender hears an error).
gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  auto* app = static_cast<App*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  if (uri == nullptr || !g_str_has_prefix(uri, (app->config.origin + "/").c_str())) return FALSE;
  const char* name = webkit_user_message_get_name(message);
  if (std::strcmp(name, COMMAND_MESSAGE) == 0) {
    on_command(app, message);
  } else if (std::strcmp(name, BYTES_MESSAGE) == 0) {
    on_bytes_request(app, message);
  } else if (std::strcmp(name, WINDOW_MESSAGE) == 0) {
    on_window_request(app, message);
  } else {
    return FALSE;
  }
  return TRUE;
}

// The page hears which journal files changed in the folder it watches. Encoded as ASCII-only JSON,
// which is a JavaScript expression as it is, whatever the paths hold.
void deliver_folder_change(App* app, const std::string& root, const std::vector<std::string>& paths) {
  if (app->view == nullptr) return;
  const json event = {{"root", root}, {"paths", paths}};
  const std::string script = "window.__tarnvaleHost && window.__tarnvaleHost.folderChanged(" +
                             event.dump(-1, ' ', true, json::error_handler_t::replace) + ")";
  webkit_web_view_evaluate_javascript(app->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void destroy_window(App* app) {
  if (app->window != nullptr) gtk_widget_destroy(app->window);
}

gboolean close_fallback(gpointer data) {
  auto* app = static_cast<App*>(data);
  app->close_fallback = 0;
  destroy_window(app);
  return G_SOURCE_REMOVE;
}

void on_close_script_done(GObject* source, GAsyncResult* result, gpointer data) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  const bool delivered = value != nullptr && jsc_value_to_boolean(value);
  // A page without the bridge (still loading, or broken) cannot save anything: close at once.
  if (!delivered) destroy_window(static_cast<App*>(data));
}

// Every way of asking the window to close ends here: the page saves, then destroys the window.
void request_close(App* app) {
  if (app->window == nullptr) return;
  webkit_web_view_evaluate_javascript(
      app->view, "!!window.__tarnvaleHost && (window.__tarnvaleHost.closeRequested(), true)", -1, nullptr, nullptr,
      nullptr, on_close_script_done, app);
  if (app->close_fallback == 0) app->close_fallback = g_timeout_add_seconds(CLOSE_FALLBACK_SECONDS, close_fallback, app);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  request_close(static_cast<App*>(data));
  return TRUE;
}

void on_view_close(WebKitWebView*, gpointer data) { request_close(static_cast<App*>(data)); }

// The journal is read ahead once the page has begun to arrive: earlier, the read would take a
// core from the web view's own processes while they start, on a machine that may have only two.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* app = static_cast<App*>(data);
  if (event != WEBKIT_LOAD_COMMITTED || app->read_ahead_queued) return;
  app->read_ahead_queued = true;
  g_thread_pool_push(app->workers, std::make_unique<Job>(app).release(), nullptr);
}

gboolean on_signal(gpointer data) {
  request_close(static_cast<App*>(data));
  return G_SOURCE_CONTINUE;
}

// With its window gone the application has nothing left to hold it, and its run ends.
void on_window_destroyed(GtkWidget*, gpointer data) {
  auto* app = static_cast<App*>(data);
  app->window = nullptr;
  app->view = nullptr;
  app->folder_watch->watch("");
  if (app->close_fallback != 0) g_source_remove(app->close_fallback);
  app->close_fallback = 0;
}

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<App*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!g_str_has_prefix(uri, (app->config.origin + "/").c_str())) {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not part of the page");
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  const Asset* asset = lookup_asset(app->config.assets, path != nullptr && *path ? path : "/");
  auto body = asset ? decompress_asset(*asset) : Result<std::string>(fail("no entry document"));
  if (!body.ok()) {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, body.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  finish_with_text(request, std::move(body.value()), std::string(asset->mime).c_str(), app->config.content_security_policy);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto* app = static_cast<App*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string own = app->config.origin + "/";
  // The page never leaves its own origin, and never opens a second window.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || uri == nullptr || !g_str_has_prefix(uri, own.c_str())) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<App*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* app = static_cast<App*>(data);
  g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->config.product_name.c_str());
  webkit_application_info_set_version(info, APP_VERSION_PARTS[0], APP_VERSION_PARTS[1], APP_VERSION_PARTS[2]);
  webkit_automation_session_set_application_info(session, info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), app);
}

// Where the page's process finds host/page_extension: beside the executable in the build tree,
// or in the package's own folder under lib. Empty where neither holds it: the app cannot run then.
std::string page_extension_dir() {
  g_autofree gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (exe == nullptr) return "";
  g_autofree gchar* dir = g_path_get_dirname(exe);
  for (const char* relative : {"page-extension", "../lib/tarnvale/web-extension"}) {
    g_autofree gchar* candidate = g_build_filename(dir, relative, nullptr);
    g_autofree gchar* module = g_build_filename(candidate, "libtarnvale_page.so", nullptr);
    if (g_file_test(module, G_FILE_TEST_IS_REGULAR)) return candidate;
  }
  return "";
}

void on_close_action(GSimpleAction*, GVariant*, gpointer data) { request_close(static_cast<App*>(data)); }

// The page is zoomed as a whole: its measurements are in CSS pixels, so the highlight layer and the
// field stay aligned at every size. The size is remembered at once; a failure to remember it leaves
// the size for this session.
void step_text_size(App* app, int direction) {
  const double size = next_text_size(webkit_web_view_get_zoom_level(app->view), direction);
  webkit_web_view_set_zoom_level(app->view, size);
  if (auto saved = save_text_size(app->handle, size); !saved.ok()) std::fprintf(stderr, "Tarnvale: %s\n", saved.error().c_str());
}

void on_text_larger(GSimpleAction*, GVariant*, gpointer data) { step_text_size(static_cast<App*>(data), 1); }
void on_text_smaller(GSimpleAction*, GVariant*, gpointer data) { step_text_size(static_cast<App*>(data), -1); }
void on_text_reset(GSimpleAction*, GVariant*, gpointer data) { step_text_size(static_cast<App*>(data), 0); }

// Ctrl with the wheel changes the text size a step per notch; a touchpad's small steps add up to one.
gboolean on_view_scroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
  auto* app = static_cast<App*>(data);
  if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
  double delta = 0;
  if (event->direction == GDK_SCROLL_UP) delta = -1;
  if (event->direction == GDK_SCROLL_DOWN) delta = 1;
  if (event->direction == GDK_SCROLL_SMOOTH) delta = event->delta_y;
  app->zoom_scroll += delta;
  if (std::abs(app->zoom_scroll) >= 1) {
    step_text_size(app, app->zoom_scroll < 0 ? 1 : -1);
    app->zoom_scroll = 0;
  }
  return TRUE;
}

// The window's own shortcuts, taken by the window before the web view sees the key. Ctrl+Q quits and
// Ctrl+W closes the window; with one window both are its close request, so the page files and saves
// first. Ctrl+plus, Ctrl+minus and Ctrl+0 change the text size.
void add_window_shortcuts(App* app) {
  struct Shortcut {
    GActionMap* map;
    const char* name;
    const char* action;
    void (*run)(GSimpleAction*, GVariant*, gpointer);
    std::vector<const char*> accelerators;
  };
  const Shortcut shortcuts[] = {
      {G_ACTION_MAP(app->application), "quit", "app.quit", on_close_action, {"<Primary>q"}},
      {G_ACTION_MAP(app->window), "close", "win.close", on_close_action, {"<Primary>w"}},
      {G_ACTION_MAP(app->window), "text-larger", "win.text-larger", on_text_larger, {"<Primary>plus", "<Primary>equal", "<Primary>KP_Add"}},
      {G_ACTION_MAP(app->window), "text-smaller", "win.text-smaller", on_text_smaller, {"<Primary>minus", "<Primary>KP_Subtract"}},
      {G_ACTION_MAP(app->window), "text-reset", "win.text-reset", on_text_reset, {"<Primary>0", "<Primary>KP_0"}},
  };
  for (const auto& shortcut : shortcuts) {
    g_autoptr(GSimpleAction) action = g_simple_action_new(shortcut.name, nullptr);
    g_signal_connect(action, "activate", G_CALLBACK(shortcut.run), app);
    g_action_map_add_action(shortcut.map, G_ACTION(action));
    std::vector<const char*> accels = shortcut.accelerators;
    accels.push_back(nullptr);
    gtk_application_set_accels_for_action(app->application, shortcut.action, accels.data());
  }
  webkit_web_view_set_zoom_level(app->view, load_preferences(app->handle).text_size);
  g_signal_connect(app->view, "scroll-event", G_CALLBACK(on_view_scroll), app);
}

void build_window(App* app, bool automation) {
  g_autoptr(WebKitWebContext) context = webkit_web_context_new();
  // Before the web view's process starts: it runs sandboxed where it can, and its module defines the
  // page's doors only for a document at the app's own origin. WebKit binds the module's folder into
  // the sandbox itself (read only); the page needs no other path, since this process serves it all.
  webkit_web_context_set_sandbox_enabled(context, app->web_sandbox);
  webkit_web_context_set_web_extensions_directory(context, app->page_extensions.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_new_string(app->config.origin.c_str()));
  webkit_web_context_set_spell_checking_enabled(context, FALSE);
  webkit_web_context_register_uri_scheme(context, SCHEME, serve_asset, app, nullptr);
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), app);
  }

  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  g_autoptr(WebKitUserScript) bridge = webkit_user_script_new(BRIDGE_SCRIPT, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridge);

  g_autoptr(WebKitSettings) settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings, app->config.gpu_compositing
                                                                 ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                                 : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  app->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                           "settings", settings, "is-controlled-by-automation", automation, nullptr));
  g_signal_connect(app->view, "decide-policy", G_CALLBACK(on_decide_policy), app);
  g_signal_connect(app->view, "close", G_CALLBACK(on_view_close), app);
  g_signal_connect(app->view, "load-changed", G_CALLBACK(on_load_changed), app);
  g_signal_connect(app->view, "user-message-received", G_CALLBACK(on_user_message), app);

  // The default icon, so the main window and every chooser it opens carry it.
  g_autoptr(GdkPixbuf) icon = gdk_pixbuf_new_from_data(window_icon_rgba, GDK_COLORSPACE_RGB, TRUE, 8, WINDOW_ICON_SIZE,
                                                       WINDOW_ICON_SIZE, WINDOW_ICON_SIZE * 4, nullptr, nullptr);
  gtk_window_set_default_icon(icon);

  const WindowConfig& w = app->config.window;
  app->window = gtk_application_window_new(app->application);
  app->handle.window = GTK_WINDOW(app->window);
  gtk_widget_set_name(app->window, w.label.c_str());
  gtk_window_set_role(GTK_WINDOW(app->window), w.label.c_str());
  gtk_window_set_title(GTK_WINDOW(app->window), w.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(app->window), w.width, w.height);
  gtk_window_set_resizable(GTK_WINDOW(app->window), w.resizable);
  GdkGeometry hints{};
  hints.min_width = w.min_width;
  hints.min_height = w.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(app->window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(app->window), GTK_WIDGET(app->view));
  g_signal_connect(app->window, "delete-event", G_CALLBACK(on_delete_event), app);
  g_signal_connect(app->window, "destroy", G_CALLBACK(on_window_destroyed), app);

  add_window_shortcuts(app);

  webkit_web_view_load_uri(app->view, (app->config.origin + app->config.entry_path).c_str());
  gtk_widget_show_all(app->window);
  gtk_window_present(GTK_WINDOW(app->window));
}

// Launched again while running: the one window comes forward instead of a second one opening.
void on_activate(GApplication*, gpointer data) {
  auto* app = static_cast<App*>(data);
  if (app->window != nullptr) {
    gtk_window_present(GTK_WINDOW(app->window));
    return;
  }
  build_window(app, app->automation);
}

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace

int run(int argc, char** argv) {
  // Help and version are answered before anything else: no display, no application id, no lock.
  CommandLine command = parse_command_line(argc, argv);

  // The desktop entry's id is the Wayland app id; X11 matches the entry by the class instead,
  // which gtk_init would derive from the program name.
  g_set_prgname(APP_IDENTIFIER);
  g_set_application_name(PRODUCT_NAME);
  // GTK's own options first, so that only what neither knows is refused, with or without a display.
  if (command.action == CommandLine::Action::run) {
    if (!gtk_parse_args(&argc, &argv)) die("error while running Tarnvale: GTK cannot be initialised");
    if (CommandLine left = unexpected_arguments(argc, argv); left.action == CommandLine::Action::fail) command = left;
  }
  if (command.action != CommandLine::Action::run) {
    const bool failed = command.action == CommandLine::Action::fail;
    std::fputs(command.text.c_str(), failed ? stderr : stdout);
    return failed ? 2 : 0;
  }
  App app;
  app.automation = command.automation;
  if (!gtk_init_check(&argc, &argv)) die("error while running Tarnvale: cannot open the display");
  gdk_set_program_class(PRODUCT_NAME);
  // Without its module the page has no door to the host, and could neither read nor save anything.
  app.page_extensions = page_extension_dir();
  if (app.page_extensions.empty()) {
    die("error while running Tarnvale: its web view module libtarnvale_page.so is missing (looked in page-extension/ "
        "beside the executable and in ../lib/tarnvale/web-extension/)");
  }

  try {
    auto config = build_on_config_thread([] { return build_config(embedded_assets()); });
    if (!config.ok()) die("unable to create thread with 8MiB stack: " + config.error());
    app.config = std::move(config.value());
  } catch (...) {
    die("the generated application configuration failed during creation");
  }

  // One app per session: a second launch on the same session bus hands over to the first.
  g_autoptr(GtkApplication) application = gtk_application_new(app.config.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  app.application = application;
  g_autoptr(GError) error = nullptr;
  if (!g_application_register(G_APPLICATION(application), nullptr, &error)) {
    die(std::string("error while running Tarnvale: ") + error->message);
  }
  // The command line is the app's own (--automation), not GApplication's.
  char* program_only[] = {argv[0], nullptr};
  if (g_application_get_is_remote(G_APPLICATION(application))) return g_application_run(G_APPLICATION(application), 1, program_only);
  // Without a bus every launch registers as the first; the lock keeps a second one from writing
  // the same folder, as does one started from another session.
  const InstanceLock lock = take_instance_lock(app.handle);
  if (lock.state == InstanceLock::State::busy) {
    std::fprintf(stderr, "Tarnvale is already running.\n");
    return 1;
  }

  const WebSandboxProbe sandbox = probe_web_sandbox();
  app.web_sandbox = sandbox.available;
  if (!sandbox.available) std::fprintf(stderr, "Tarnvale: the web view runs without its sandbox: %s.\n", sandbox.reason.c_str());

  app.workers = g_thread_pool_new(run_on_worker, nullptr, 1, FALSE, &error);
  if (app.workers == nullptr) die(std::string("error while running Tarnvale: ") + (error ? error->message : "no worker"));
  app.folder_watch = std::make_unique<FolderWatch>(
      [&app](const std::string& root, const std::vector<std::string>& paths) { deliver_folder_change(&app, root, paths); });
  app.handle.folder_watch = app.folder_watch.get();
  app.handle.grants = &app.grants;

  g_signal_connect(application, "activate", G_CALLBACK(on_activate), &app);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(sig, on_signal, &app);
  const int status = g_application_run(G_APPLICATION(application), 1, program_only);

  // Let a write that is under way finish; its answer has nowhere to go.
  g_thread_pool_free(app.workers, FALSE, TRUE);
  return status;
}

}  // namespace tarnvale
