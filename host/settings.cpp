/*
 * Finds, reads and writes the JSON file that remembers the journal folder, and works out a default
 * folder from the user's home and XDG settings. Loading and saving both start at settings_path,
 * which creates the app's configuration folder, so even a load can touch the disk. File text goes
 * through nlohmann's SAX parser into a handler that keeps the top-level dataDir and stops at the
 * first error. A byte counter shared by the parser's iterators and that handler gives type errors
 * a line and column. Failures travel as one string in a Result.
 */
#include "settings.h"

#include "json_text.h"

#include <glib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "io_error.h"
#include "journal_folder.h"
#include "utf8.h"

namespace tarnvale {
namespace fs = std::filesystem;

namespace {

constexpr const char* SETTINGS_FILE_NAME = "settings.json";
constexpr const char* DEFAULT_FOLDER_NAME = "Tarnvale";

// Read at every call: tests and the desktop session may change the environment between commands.
std::optional<fs::path> home_folder() {
  // An empty HOME counts as unset and falls through to the password database.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return fs::path(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no limit, hence the fixed size. The strings in entry
  // point into buf, so the path has to be copied out before buf is gone.
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 even when the user has no entry and reports that by leaving found null,
  // so both are checked.
  if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0') {
    return fs::path(found->pw_dir);
  }
  return std::nullopt;
}

std::optional<fs::path> config_home() {
  // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask, and the home folder's .config is
  // used instead.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') return fs::path(xdg);
  auto home = home_folder();
  if (!home) return std::nullopt;
  return *home / ".config";
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: "$HOME/..." or an absolute path in double quotes; the last
// assignment wins. Parsed here rather than through GLib, whose answer is cached for the process.
std::optional<fs::path> documents_from_user_dirs(const fs::path& config, const fs::path& home) {
  // When the file can't be opened the loop body never runs and the answer is nullopt, the same as
  // for a file without a usable assignment.
  std::ifstream in(config / "user-dirs.dirs", std::ios::binary);
  std::optional<fs::path> found;
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR";
  while (std::getline(in, line)) {
    std::size_t i = line.find_first_not_of(" \t");
    // This matches a prefix only: XDG_DOCUMENTS_DIR_OLD="/x" passes here and is dropped below,
    // where '=' must come next after optional blanks.
    if (i == std::string::npos || line.compare(i, key.size(), key) != 0) continue;
    i = line.find_first_not_of(" \t", i + key.size());
    if (i == std::string::npos || line[i] != '=') continue;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line[i] != '"') continue;
    std::size_t close = line.rfind('"');
    // With a single quote on the line, rfind finds the opening one again, close equals i, and the
    // line is skipped.
    if (close <= i) continue;
    std::string value = line.substr(i + 1, close - i - 1);
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    // "$HOME/Docs" with home /home/me gives /home/me/Docs; "$HOMEX/a" fails the test of the sixth
    // character and, not starting with '/', leaves an earlier find in place. The strings are
    // joined by hand because the path operator / would let the absolute "/Docs" replace home.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
      found = value.size() == 5 ? home : fs::path(home.string() + value.substr(5));
    } else if (!value.empty() && value[0] == '/') {
      found = fs::path(value);
    }
  }
  return found;
}

// The reader tracks how many bytes the JSON lexer has consumed, so that a member of the wrong
// type can be reported at its place in the file like a syntax error.
class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  // Copies share one counter through the pointer, so the count goes on however often the parser
  // copies its iterator.
  CountingIterator(const char* at, std::size_t* consumed) : at_(at), consumed_(consumed) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    ++*consumed_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_ = nullptr;
  std::size_t* consumed_ = nullptr;
};

std::string position_text(const std::string& text, std::size_t end) {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < end && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(end - line_start);
}

// "[json.exception.parse_error.101] parse error at line 1, column 1: DESCRIPTION" becomes
// "DESCRIPTION at line 1, column 1"; errors that carry no position (a number too large for a
// double) get the one of the byte where reading stopped.
std::string reader_text(const std::string& what, const std::string& text, std::size_t stopped) {
  std::string rest = what;
  // Text without the library's prefix is kept whole, so other exceptions can pass through here
  // too.
  if (auto bracket = rest.find("] "); rest.rfind("[json.exception.", 0) == 0 && bracket != std::string::npos) {
    rest = rest.substr(bracket + 2);
  }
  const std::string lead = "parse error at ";
  auto colon = rest.find(": ");
  if (rest.rfind(lead, 0) == 0 && colon != std::string::npos) {
    return rest.substr(colon + 2) + " at " + rest.substr(lead.size(), colon - lead.size());
  }
  return rest + " at " + position_text(text, stopped);
}

// Event handler for sax_parse: a callback that returns false ends the parse. It holds references
// to the text and the counter, which must outlive it, and reads the counter during each event to
// know where the value ended.
class SettingsReader {
 public:
  using json = nlohmann::json;

  SettingsReader(const std::string& text, const std::size_t& consumed) : text_(text), consumed_(consumed) {}

  bool null() { return scalar("null", nullptr, true); }
  bool boolean(bool) { return scalar("boolean", nullptr, false); }
  bool number_integer(json::number_integer_t) { return number(); }
  bool number_unsigned(json::number_unsigned_t) { return number(); }
  bool number_float(json::number_float_t, const json::string_t&) { return number(); }
  bool string(json::string_t& value) { return scalar("string", &value, false); }
  bool binary(json::binary_t&) { return scalar("binary", nullptr, false); }

  bool start_object(std::size_t) { return open("object"); }
  bool start_array(std::size_t) { return open("array"); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(json::string_t& name) {
    // Depth 1 is always the top object, since open refuses an array at depth 0. A dataDir nested
    // deeper, as in {"a":{"dataDir":5}}, is therefore passed over whatever its type.
    if (depth_ == 1) next_is_data_dir_ = name == "dataDir";
    return true;
  }

  bool parse_error(std::size_t stopped, const std::string&, const nlohmann::detail::exception& ex) {
    error_ = reader_text(ex.what(), text_, stopped);
    return false;
  }

  const std::string& error() const { return error_; }
  const std::optional<std::string>& data_dir() const { return data_dir_; }

 private:
  bool number() {
    // The lexer reads one byte past a number unless the number ends the text.
    std::size_t end = consumed_;
    // In {"dataDir":5} the lexer has taken the closing brace, byte 13, when the number is
    // reported, so end steps back to 12, the digit. For the text "5" nothing follows and end stays
    // 1; the digit test tells this from "5 ", where the space was consumed.
    bool at_end = consumed_ == text_.size() && end > 0 && text_[end - 1] >= '0' && text_[end - 1] <= '9';
    if (!at_end && end > 0) --end;
    return value_at("number", nullptr, false, end);
  }

  // Strings and literals end with their own last byte, so unlike for numbers the counter needs no
  // correction.
  bool scalar(const char* type, json::string_t* text, bool is_null) {
    return value_at(type, text, is_null, consumed_);
  }

  bool value_at(const char* type, json::string_t* text, bool is_null, std::size_t end) {
    if (depth_ == 0) return type_error("invalid type: " + std::string(type) + ", expected an object", end);
    if (depth_ == 1 && next_is_data_dir_) {
      next_is_data_dir_ = false;
      if (is_null) {
        // A repeated dataDir replaces the earlier one, so a later null takes back a string already
        // stored.
        data_dir_.reset();
      } else if (text != nullptr) {
        data_dir_ = std::move(*text);
      } else {
        return data_dir_type_error(type, end);
      }
    }
    return true;
  }

  bool open(const char* type) {
    if (depth_ == 0 && std::string(type) != "object") {
      return type_error("invalid type: " + std::string(type) + ", expected an object", consumed_);
    }
    // Checked before depth_ grows, while the flag still refers to the member whose value is being
    // opened.
    if (depth_ == 1 && next_is_data_dir_) return data_dir_type_error(type, consumed_);
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    return true;
  }

  bool data_dir_type_error(const char* type, std::size_t end) {
    return type_error("invalid type for \"dataDir\": " + std::string(type) + ", expected a string or null", end);
  }

  bool type_error(const std::string& description, std::size_t end) {
    error_ = description + " at " + position_text(text_, end);
    return false;
  }

  const std::string& text_;
  const std::size_t& consumed_;
  int depth_ = 0;
  bool next_is_data_dir_ = false;
  // Empty both when the member is absent and when it is null; callers can't tell the two apart.
  std::optional<std::string> data_dir_;
  std::string error_;
};

}  // namespace

std::string encode_settings_file(const std::string& dataDir) {
  std::string out = "{\n  \"dataDir\": ";
  append_json_string(out, dataDir);
  out += "\n}";
  return out;
}

Result<Settings> parse_settings_file(const std::string& text) {
  // The JSON library would skip a byte-order mark silently; the settings file never has one.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) return fail("unexpected byte-order mark at line 1, column 1");
  std::size_t consumed = 0;
  SettingsReader reader(text, consumed);
  bool ok = false;
  try {
    // sax_parse is strict by default, so text after the closing brace is an error, as is an empty
    // file.
    ok = nlohmann::json::sax_parse(CountingIterator(text.data(), &consumed),
                                   CountingIterator(text.data() + text.size(), &consumed), &reader);
  } catch (const std::exception& ex) {
    return fail(reader_text(ex.what(), text, consumed));
  }
  // The fixed text covers a parse that stops without the handler having stored a reason.
  if (!ok) return fail(reader.error().empty() ? "invalid settings file" : reader.error());
  return Settings{reader.data_dir()};
}

Result<fs::path> settings_path(const AppHandle&) {
  auto config = config_home();
  if (!config) return fail(UNKNOWN_PATH);
  fs::path folder = *config / APP_IDENTIFIER;
  std::error_code ec;
  // An existing folder is not an error here, so this can run on each load and save.
  fs::create_directories(folder, ec);
  if (ec) return fail(io_error_text(ec.value()));
  return folder / SETTINGS_FILE_NAME;
}

Result<Settings> load_settings(const AppHandle& app) {
  auto path = settings_path(app);
  if (!path.ok()) return fail(path.error());
  struct stat st {};
  // A file that is not there gives empty Settings, as on a first run; one that is found but can't
  // be read or parsed is a failure.
  if (::stat(path.value().c_str(), &st) != 0) return Settings{};
  auto text = read_utf8_file(path.value());
  if (!text.ok()) return fail(text.error());
  return parse_settings_file(text.value());
}

Result<Done> save_settings(const AppHandle& app, const std::string& dataDir) {
  auto path = settings_path(app);
  if (!path.ok()) return fail(path.error());
  // The file is written whole from dataDir alone, so other members it held are not carried over.
  return atomic_write(path.value(), encode_settings_file(dataDir));
}

Result<std::string> default_data_dir(const AppHandle&) {
  auto home = home_folder();
  if (!home) return fail(UNKNOWN_PATH);
  std::optional<fs::path> documents;
  // Without a usable entry in user-dirs.dirs the folder falls back to Documents under home:
  // /home/me/Documents/Tarnvale.
  if (auto config = config_home()) documents = documents_from_user_dirs(*config, *home);
  if (!documents) documents = *home / "Documents";
  return lossy_text((*documents / DEFAULT_FOLDER_NAME).string());
}

}  // namespace tarnvale
