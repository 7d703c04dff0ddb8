/*
 * Answers the page's commands: a name is looked up in a fixed table, its JSON arguments are turned
 * into C++ values, paths the page names are checked against what this session permits, and the
 * result goes back as compact JSON text. Bad arguments are thrown as ArgumentError and become a
 * reply in dispatch; failures of the work itself travel as Result and become one in to_reply.
 * Paths chosen in a dialog are recorded in the grants before they are sent, so a pick has to come
 * before the page can name its path back. The table never changes once built; session state is
 * reached through AppHandle.
 */
#include "commands.h"

#include <glib.h>

#include <functional>
#include <utility>
#include <vector>

#include "dialogs.h"
#include "folder_watch.h"
#include "grants.h"
#include "json_text.h"
#include "journal_folder.h"
#include "opener.h"
#include "settings.h"
#include "single_files.h"
#include "utf8.h"

using nlohmann::json;

namespace tarnvale {
namespace {

// Thrown only between argument extraction and dispatch; never crosses into a command.
struct ArgumentError {
  std::string message;
};

// Never returns, so callers use the value right after their check. A missing root gives: invalid
// args `root` for command `read_tree`: expected a string.
[[noreturn]] void bad_argument(std::string_view command, std::string_view key, std::string_view expected) {
  throw ArgumentError{"invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                      "`: expected " + std::string(expected)};
}

// Missing, null and non-object arguments fail with the same message as a wrong type. The reference
// points into args, so it must not outlive them.
const json& member(std::string_view command, const json& args, const char* key, std::string_view expected) {
  if (!args.is_object()) bad_argument(command, key, expected);
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) bad_argument(command, key, expected);
  return *it;
}

// An empty string passes; watch_folder depends on that.
std::string string_arg(std::string_view command, const json& args, const char* key) {
  const json& v = member(command, args, key, "a string");
  if (!v.is_string()) bad_argument(command, key, "a string");
  return v.get<std::string>();
}

// One value that is not a string refuses the whole map before anything is written. The pairs come
// out in the JSON object's key order, which is sorted, not in the order the page wrote them.
std::vector<std::pair<std::string, std::string>> file_map_arg(std::string_view command, const json& args, const char* key) {
  const json& v = member(command, args, key, "an object of strings");
  if (!v.is_object()) bad_argument(command, key, "an object of strings");
  std::vector<std::pair<std::string, std::string>> files;
  files.reserve(v.size());
  for (const auto& [name, text] : v.items()) {
    if (!text.is_string()) bad_argument(command, key, "an object of strings");
    files.emplace_back(name, text.get<std::string>());
  }
  return files;
}

// An optional member: absent or null means not given.
bool given(const json& args, const char* key) {
  if (!args.is_object()) return false;
  auto it = args.find(key);
  return it != args.end() && !it->is_null();
}

// Journal path to the text the page last saw there, or null where it saw no file.
ExpectedMap expected_arg(std::string_view command, const json& args, const char* key) {
  // A null for the whole map is refused here, while a null for one path inside it has a meaning;
  // callers for whom the map is optional ask given first.
  const json& v = member(command, args, key, "an object of strings or nulls");
  if (!v.is_object()) bad_argument(command, key, "an object of strings or nulls");
  ExpectedMap expected;
  for (const auto& [name, text] : v.items()) {
    if (text.is_null()) {
      // The path is kept with an empty value, so "no file was seen here" stays distinct from a
      // path that is not listed.
      expected.insert_or_assign(name, std::nullopt);
    } else if (text.is_string()) {
      expected.insert_or_assign(name, text.get<std::string>());
    } else {
      bad_argument(command, key, "an object of strings or nulls");
    }
  }
  return expected;
}

// Order and duplicates are kept as sent.
std::vector<std::string> string_list_arg(std::string_view command, const json& args, const char* key) {
  const json& v = member(command, args, key, "an array of strings");
  if (!v.is_array()) bad_argument(command, key, "an array of strings");
  std::vector<std::string> list;
  list.reserve(v.size());
  for (const auto& item : v) {
    if (!item.is_string()) bad_argument(command, key, "an array of strings");
    list.push_back(item.get<std::string>());
  }
  return list;
}

// Page text arrives as parsed JSON and files are read as validated UTF-8, but a path from the
// system may not be: such bytes are replaced rather than sent as invalid JSON.
std::string json_string(std::string_view s) {
  std::string out;
  if (is_valid_utf8(s)) {
    append_json_string(out, s);
  } else {
    append_json_string(out, lossy_text(s));
  }
  return out;
}

// Texts that are mostly ASCII travel as ASCII alone (see append_json_ascii); texts mostly of other
// characters would grow by their escapes more than they gain.
bool mostly_ascii(const FileMap& map) {
  size_t total = 0;
  size_t other = 0;
  for (const auto& [path, text] : map) {
    total += text.size();
    // Adds 1 for a byte of 0x80 or more and 0 otherwise. Without the cast a signed char would
    // shift to -1 and wrap the count.
    for (const char c : text) other += static_cast<unsigned char>(c) >> 7;
  }
  // True while at most one byte in sixteen is not ASCII: with 1600 bytes, 100 such bytes pass
  // (1600 <= 1600) and 101 do not (1616). An empty map counts as ASCII. Paths are not weighed.
  return other * 16 <= total;
}

// The form is chosen once for the whole map, so the files and the unreadable entries of one reply
// may be written differently.
void append_file_map(std::string& out, const FileMap& map) {
  const bool ascii = mostly_ascii(map);
  out += '{';
  bool first = true;
  for (const auto& [path, text] : map) {
    if (!first) out += ',';
    first = false;
    // A path that is not valid UTF-8 goes through json_string even in the ASCII form, because only
    // there are its bad bytes replaced.
    if (ascii && is_valid_utf8(path)) {
      append_json_ascii(out, path);
    } else {
      out += json_string(path);
    }
    out += ':';
    if (ascii) {
      append_json_ascii(out, text);
    } else {
      append_json_string(out, text);
    }
  }
  out += '}';
}

void append_string_list(std::string& out, const std::vector<std::string>& list) {
  out += '[';
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ',';
    out += json_string(list[i]);
  }
  out += ']';
}

// The overload is picked by the type a command's Result carries; a command with nothing to report
// sends null.
std::string encode(const Done&) { return "null"; }
std::string encode(const std::string& s) { return json_string(s); }
// A dialog closed without a choice reaches the page as null, which differs from an empty string,
// sent as "".
std::string encode(const std::optional<std::string>& s) { return s ? json_string(*s) : "null"; }
std::string encode(const Settings& s) { return "{\"dataDir\":" + encode(s.dataDir) + "}"; }
// Written directly: a ten-year journal is several megabytes, and building a JSON document
// first doubled the cost of every start-up read.
std::string encode(const Tree& t) {
  // An estimate that spares repeated reallocation: 48 covers the fixed text (44 characters with
  // both maps empty), and 8 per file covers four quotes, a colon and a comma. The sixteenth added
  // below leaves room for escapes. A low guess only costs a reallocation.
  size_t size = 48;
  for (const auto& [path, text] : t.files) size += path.size() + text.size() + 8;
  std::string out;
  out.reserve(size + size / 16);
  out += "{\"files\":";
  append_file_map(out, t.files);
  out += t.missing ? ",\"missing\":true" : ",\"missing\":false";
  out += ",\"unreadable\":";
  append_file_map(out, t.unreadable);
  out += '}';
  return out;
}
std::string encode(const FileSet& set) {
  std::string out = "{\"files\":";
  append_file_map(out, set.files);
  out += ",\"unreadable\":";
  append_file_map(out, set.unreadable);
  out += ",\"absent\":";
  append_string_list(out, set.absent);
  out += '}';
  return out;
}
std::string encode(const Changed& c) {
  std::string out = "{\"changed\":";
  append_string_list(out, c.paths);
  out += '}';
  return out;
}

// The encode overloads must stay above this template: for standard types such as std::string, one
// declared further down would not be found.
template <class T>
Reply to_reply(const Result<T>& r) {
  if (r.ok()) return Reply{true, encode(r.value())};
  return failure_reply(r.error());
}

// The command's answer where the check allowed it; the refusal otherwise, with nothing done.
template <class Run>
Reply if_allowed(const Result<Done>& allowed, Run run) {
  if (!allowed.ok()) return failure_reply(allowed.error());
  return run();
}

// A path the person confirmed in a dialog is one the page may name back this session.
Reply picked(const Result<std::optional<std::string>>& pick, const AppHandle& app, void (Grants::*record)(const std::string&)) {
  // Only a confirmed choice is recorded, and as the same text the page receives, so the string it
  // sends back matches. The member pointer says which kind of grant it becomes.
  if (pick.ok() && pick.value() && app.grants != nullptr) (app.grants->*record)(*pick.value());
  return to_reply(pick);
}

using Runner = std::function<Reply(const json&, const AppHandle&)>;

// The info stands apart from the runner so that a caller can learn the thread before running
// anything.
struct Command {
  CommandInfo info;
  Runner run;
};

// Built on first use and constant afterwards, so worker threads can read it without a lock and
// pointers to its entries stay valid.
const std::vector<Command>& table() {
  static const std::vector<Command> commands = {
      {{"load_settings", Thread::worker}, [](const json&, const AppHandle& app) { return to_reply(load_settings(app)); }},
      {{"save_settings", Thread::worker},
       [](const json& a, const AppHandle& app) {
         // Arguments are read before the folder is checked, here and in the other runners, so a
         // malformed call is reported as such whatever the path. The lambda may capture by
         // reference because it runs before the runner returns.
         auto dataDir = string_arg("save_settings", a, "dataDir");
         return if_allowed(check_journal_folder(app, dataDir), [&] { return to_reply(save_settings(app, dataDir)); });
       }},
      {{"default_data_dir", Thread::worker}, [](const json&, const AppHandle& app) { return to_reply(default_data_dir(app)); }},
      {{"pick_folder", Thread::main},
       [](const json&, const AppHandle& app) { return picked(pick_folder(app), app, &Grants::allow_folder); }},
      {{"read_tree", Thread::worker},
       [](const json& a, const AppHandle& app) { return to_reply(read_journal_tree(app, string_arg("read_tree", a, "root"))); }},
      {{"read_files", Thread::worker},
       [](const json& a, const AppHandle& app) {
         auto root = string_arg("read_files", a, "root");
         auto paths = string_list_arg("read_files", a, "paths");
         return if_allowed(check_journal_folder(app, root), [&] { return to_reply(read_files(root, paths)); });
       }},
      {{"write_files", Thread::worker},
       [](const json& a, const AppHandle& app) {
         auto root = string_arg("write_files", a, "root");
         auto files = file_map_arg("write_files", a, "files");
         std::optional<ExpectedMap> expected;
         // Absent or null means writing without comparison; an empty object still selects the
         // checked write.
         if (given(a, "expected")) expected = expected_arg("write_files", a, "expected");
         return if_allowed(check_journal_folder(app, root), [&] {
           return expected ? to_reply(write_files_checked(root, files, *expected)) : to_reply(write_files(root, files));
         });
       }},
      {{"remove_files", Thread::worker},
       [](const json& a, const AppHandle& app) {
         auto root = string_arg("remove_files", a, "root");
         auto paths = string_list_arg("remove_files", a, "paths");
         std::optional<FileMap> expected;
         if (given(a, "expected")) {
           // Unlike in write_files, a null text is refused here: a file to be removed needs the
           // text that was seen.
           auto listed = file_map_arg("remove_files", a, "expected");
           expected.emplace(listed.begin(), listed.end());
         }
         return if_allowed(check_journal_folder(app, root), [&] {
           return expected ? to_reply(remove_files_checked(root, paths, *expected)) : to_reply(remove_files(root, paths));
         });
       }},
      // The watcher's monitors and its reports belong to the main loop. The folder watched is the
      // one the page has open, which open_data_dir shows.
      {{"watch_folder", Thread::main},
       [](const json& a, const AppHandle& app) {
         auto root = string_arg("watch_folder", a, "root");
         // An empty root names no folder, so it skips the check and is passed on as it is.
         if (!root.empty()) {
           auto allowed = check_journal_folder(app, root);
           if (!allowed.ok()) return failure_reply(allowed.error());
         }
         // Comes after the check, so a refused folder is never recorded as the watched one.
         if (app.grants != nullptr) app.grants->watching(root);
         if (app.folder_watch == nullptr) return failure_reply("Watching the folder is not available.");
         return to_reply(app.folder_watch->watch(root));
       }},
      {{"pick_save_file", Thread::main},
       [](const json& a, const AppHandle& app) {
         auto name = string_arg("pick_save_file", a, "defaultName");
         return picked(pick_save_file(app, name), app, &Grants::chose_file_to_save);
       }},
      {{"pick_open_file", Thread::main},
       [](const json&, const AppHandle& app) { return picked(pick_open_file(app), app, &Grants::chose_file_to_open); }},
      {{"write_text_file", Thread::worker},
       [](const json& a, const AppHandle& app) {
         auto path = string_arg("write_text_file", a, "path");
         auto contents = string_arg("write_text_file", a, "contents");
         return if_allowed(check_file_to_write(app, path), [&] { return to_reply(write_text_file(path, contents)); });
       }},
      {{"read_text_file", Thread::worker},
       [](const json& a, const AppHandle& app) {
         auto path = string_arg("read_text_file", a, "path");
         return if_allowed(check_file_to_read(app, path), [&] { return to_reply(read_text_file(path)); });
       }},
      {{"open_url", Thread::worker},
       [](const json& a, const AppHandle&) { return to_reply(open_url(string_arg("open_url", a, "url"))); }},
      // Takes no argument: the folder shown is the host's own idea of the journal's, whatever the page sends.
      {{"open_data_dir", Thread::worker},
       [](const json&, const AppHandle& app) {
         // Fails before anything is opened when the host has no folder to show.
         auto folder = current_journal_folder(app);
         if (!folder.ok()) return failure_reply(folder.error());
         return to_reply(open_folder(folder.value()));
       }},
  };
  return commands;
}

const Command* find(std::string_view name) {
  for (const auto& c : table()) {
    if (c.info.name == name) return &c;
  }
  return nullptr;
}

}  // namespace

// The check comes first, so a refused root is never read. It returns a Result, not a Reply, for
// callers that do not go through dispatch.
Result<Tree> read_journal_tree(const AppHandle& app, const std::string& root) {
  auto allowed = check_journal_folder(app, root);
  if (!allowed.ok()) return fail(allowed.error());
  return read_tree(root);
}

// The pointer stays valid for the life of the table; callers must not free it.
const CommandInfo* find_command(std::string_view name) {
  const Command* c = find(name);
  return c ? &c->info : nullptr;
}

// Does not look at the command's thread: the caller must ask find_command first and call from the
// right one. An unknown name gives nullopt, distinct from a command that ran and failed.
std::optional<Reply> dispatch(std::string_view name, const json& args, const AppHandle& app) {
  const Command* c = find(name);
  if (c == nullptr) return std::nullopt;
  try {
    // Only ArgumentError is caught here; another exception from a command passes to the caller.
    return c->run(args, app);
  } catch (const ArgumentError& e) {
    return failure_reply(e.message);
  }
}

// Messages can contain paths or page text, so they are escaped, and invalid UTF-8 is replaced.
Reply failure_reply(const std::string& message) { return Reply{false, json_string(message)}; }

// The json member is inserted untouched and must already be complete JSON: a failure holding "x"
// with its quotes becomes {"ok":false,"error":"x"}.
std::string encode_reply(const Reply& reply) {
  return std::string(reply.ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"error\":") + reply.json + "}";
}

}  // namespace tarnvale
