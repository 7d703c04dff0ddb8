/*
 * Exercises loading and saving the settings file and working out the default data folder, against
 * real files below a temporary home. The fixture points HOME at that folder and unsets
 * XDG_CONFIG_HOME, so the user's own configuration stays out of the results. Tests then put bytes
 * on disk or change the environment, call the function and compare its result, the exact error
 * text and what is left on disk. Tables hold the variants, with a trace naming the case that
 * failed.
 */
#include "settings.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>

#include "descriptor_limit.h"
#include "io_error.h"
#include "settings_test_env.h"

namespace tarnvale {
namespace {

using test_env::read_bytes;
using test_env::ScopedEnv;
using test_env::TempDir;
using test_env::write_bytes;
namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
 protected:
  fs::path home() const { return tmp_.path() / "home"; }
  fs::path config_folder() const { return home() / ".config" / "com.fenwold.tarnvale"; }
  fs::path settings_file() const { return config_folder() / "settings.json"; }

  // Declaration order matters: home_env_ calls home(), which reads tmp_, so tmp_ has to be
  // constructed first. Destruction runs in reverse, restoring the variables before the folder they
  // point to is removed.
  TempDir tmp_;
  ScopedEnv home_env_{"HOME", home().string()};
  ScopedEnv config_env_{"XDG_CONFIG_HOME", std::nullopt};
  AppHandle app_;
};

// Not even the home folder exists at this point, so the load has to create the whole chain of
// parents. A missing file counts as success with no dataDir, not as an error.
TEST_F(SettingsTest, FirstRunCreatesTheFolderButNoFile) {
  auto loaded = load_settings(app_);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_FALSE(loaded.value().dataDir.has_value());
  EXPECT_TRUE(fs::is_directory(config_folder()));
  EXPECT_TRUE(fs::is_empty(config_folder()));
}

// An unset, empty or relative value falls back to .config below HOME; only the absolute one moves
// the folder. Asking for the path also creates the folder, which the last check relies on.
TEST_F(SettingsTest, ConfigHomeCountsOnlyWhenSetAndAbsolute) {
  fs::path custom = tmp_.path() / "xdg";
  struct Case {
    std::optional<std::string> value;
    fs::path folder;
  };
  for (const Case& c : {Case{std::nullopt, config_folder()}, Case{"", config_folder()},
                        Case{"relative/xdg", config_folder()}, Case{custom.string(), custom / "com.fenwold.tarnvale"}}) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    // Ends with each pass, putting back the fixture's unset state before the next case.
    ScopedEnv env("XDG_CONFIG_HOME", c.value);
    auto path = settings_path(app_);
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(path.value(), c.folder / "settings.json");
    EXPECT_TRUE(fs::is_directory(c.folder));
  }
}

// Covers both outcomes with one table: an empty error marks a text that must load. An empty
// dataDir string stays distinct from null or a missing key, which both give nullopt.
TEST_F(SettingsTest, LoadsWhatTheReaderAcceptsAndReportsTheRest) {
  struct Case {
    std::string text;
    std::optional<std::string> dataDir;  // when the load succeeds
    std::string error;                   // otherwise
  };
  // Columns count from 1 and point at the last character read when the error was found. In
  // {"dataDir": true} the value fills columns 13 to 16, so 16 is reported, while an array is
  // refused at its opening bracket, column 13. A wrong type is reported as soon as it is met: the
  // text ending in -7 gives the type error, not the missing brace.
  const Case cases[] = {
      {"{}", std::nullopt, ""},
      {" \n{\"dataDir\": null}\n\t", std::nullopt, ""},
      {"{\"dataDir\": \"/j\"}", "/j", ""},
      {"{\"other\": [1, {\"dataDir\": 5}], \"dataDir\": \"/j\", \"more\": true}", "/j", ""},
      {"{\"dataDir\": \"\"}", "", ""},
      {"", std::nullopt,
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1, "
       "column 1"},
      {"{\n  \"dataDir\": 5\n}", std::nullopt,
       "invalid type for \"dataDir\": number, expected a string or null at line 2, column 14"},
      {"{\"dataDir\": 5.25}", std::nullopt,
       "invalid type for \"dataDir\": number, expected a string or null at line 1, column 16"},
      {"{\"dataDir\": -7", std::nullopt,
       "invalid type for \"dataDir\": number, expected a string or null at line 1, column 14"},
      {"{\"dataDir\": 1e999}", std::nullopt, "number overflow parsing '1e999' at line 1, column 17"},
      {"{\"dataDir\": true}", std::nullopt,
       "invalid type for \"dataDir\": boolean, expected a string or null at line 1, column 16"},
      {"{\"dataDir\": [\"/j\"]}", std::nullopt,
       "invalid type for \"dataDir\": array, expected a string or null at line 1, column 13"},
      {"\n[]", std::nullopt, "invalid type: array, expected an object at line 2, column 1"},
      {"\"/j\"", std::nullopt, "invalid type: string, expected an object at line 1, column 4"},
      {"null", std::nullopt, "invalid type: null, expected an object at line 1, column 4"},
      {"\xEF\xBB\xBF{}", std::nullopt, "unexpected byte-order mark at line 1, column 1"},
      {"{\"dataDir\": \"/j\"} x", std::nullopt,
       "syntax error while parsing value - invalid literal; last read: '\"/j\"} x'; expected end of input at line "
       "1, column 19"},
      {"{\"dataDir\": \"/j\",}", std::nullopt,
       "syntax error while parsing object key - unexpected '}'; expected string literal at line 1, column 18"},
      {"{\"dataDir\": \"\xFF\"}", std::nullopt, io_error_text(EILSEQ)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Also creates the config folder on the first pass, since no load has done so yet.
    write_bytes(settings_file(), c.text);
    auto loaded = load_settings(app_);
    if (c.error.empty()) {
      ASSERT_TRUE(loaded.ok()) << loaded.error();
      EXPECT_EQ(loaded.value().dataDir, c.dataDir);
    } else {
      ASSERT_FALSE(loaded.ok());
      EXPECT_EQ(loaded.error(), c.error);
    }
    // Loading never repairs or rewrites the file.
    EXPECT_EQ(read_bytes(settings_file()), c.text);
  }
}

// The value is stored as given: empty, relative and untrimmed texts are neither refused nor
// tidied. Quotes, backslashes and control characters below 0x20 are escaped, while 0x7F, the slash
// and non-ASCII text, U+2028 included, go out raw.
TEST_F(SettingsTest, SavesTheExactLayoutAndLoadsItBack) {
  struct Case {
    std::string dataDir;
    std::string body;  // between the quotes in the file
  };
  const Case cases[] = {
      {"/home/ana/Documents/Tarnvale", "/home/ana/Documents/Tarnvale"},
      {"", ""},
      {" relative, untrimmed ", " relative, untrimmed "},
      {"/a\"b\\c/", "/a\\\"b\\\\c/"},
      {"\b\t\n\f\r\x01\x1f\x7f/", "\\b\\t\\n\\f\\r\\u0001\\u001f\x7f/"},
      {"/home/zoë/日記 ✓/\u2028", "/home/zoë/日記 ✓/\u2028"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataDir);
    auto saved = save_settings(app_, c.dataDir);
    ASSERT_TRUE(saved.ok()) << saved.error();
    // Compares the whole file, so the two-space indent and the absence of a final newline are part
    // of the format.
    EXPECT_EQ(read_bytes(settings_file()), "{\n  \"dataDir\": \"" + c.body + "\"\n}");
    EXPECT_FALSE(fs::exists(config_folder() / "settings.json.tmp"));
    auto loaded = load_settings(app_);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded.value().dataDir, std::optional<std::string>(c.dataDir));
  }
}

TEST_F(SettingsTest, FailuresReportTheSystemTextAndKeepThePreviousFile) {
  ASSERT_TRUE(save_settings(app_, "/old").ok());
  // The guard lives only inside this lambda, so the load further down can open files again. With
  // no descriptor to be had, the save must fail before it touches the stored "/old".
  auto saved = [&] {
    tarnvale::testing::NoFreeDescriptors none;
    return save_settings(app_, "/new");
  }();
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), io_error_text(EMFILE));
  EXPECT_EQ(load_settings(app_).value().dataDir, std::optional<std::string>("/old"));

  fs::remove_all(config_folder());
  // Puts a folder where the file belongs, so the path exists but reading it gives EISDIR instead
  // of counting as a first run.
  fs::create_directories(settings_file());
  auto loaded = load_settings(app_);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), io_error_text(EISDIR));

  // The real folder has to go before a plain file can take its name. With .config a file, the
  // config folder cannot be created, so load and save both fail with ENOTDIR.
  fs::remove_all(home() / ".config");
  write_bytes(home() / ".config", "not a folder");
  for (const auto& error : {load_settings(app_).error(), save_settings(app_, "/x").error()}) {
    EXPECT_EQ(error, io_error_text(ENOTDIR));
  }
}

// The last usable XDG_DOCUMENTS_DIR line wins, spaces around the name and equals sign are
// accepted, and a trailing slash is dropped: "/srv/docs/" gives /srv/docs/Tarnvale. A relative
// value, a longer variable name and $HOMEx are passed over, leaving Documents below home.
TEST_F(SettingsTest, DefaultFolderFollowsUserDirsAndCreatesNothing) {
  struct Case {
    std::string user_dirs;  // empty: no user-dirs.dirs file
    fs::path documents;
  };
  const Case cases[] = {
      {"", home() / "Documents"},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n",
       home() / "Papers"},
      {"XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", "/srv/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/First\"\n  XDG_DOCUMENTS_DIR = \"$HOME/Last\"\n", home() / "Last"},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", home()},
      {"XDG_DOCUMENTS_DIR=\"relative\"\nXDG_DOCUMENTS_DIRS=\"/x\"\nXDG_DOCUMENTS_DIR=\"$HOMEx\"\n",
       home() / "Documents"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user_dirs);
    // Clears the previous case's user-dirs.dirs. The first case then runs with no home folder at
    // all and must still get an answer.
    fs::remove_all(home());
    if (!c.user_dirs.empty()) write_bytes(home() / ".config" / "user-dirs.dirs", c.user_dirs);
    auto folder = default_data_dir(app_);
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(folder.value(), (c.documents / "Tarnvale").string());
    EXPECT_FALSE(fs::exists(c.documents / "Tarnvale"));
    EXPECT_FALSE(fs::exists(home() / "Documents"));
  }

  // The last case's file is still below .config and would lead to Documents, so getting FromXdg
  // shows that the file in XDG_CONFIG_HOME was read instead.
  fs::path xdg = tmp_.path() / "xdg";
  write_bytes(xdg / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/FromXdg\"\n");
  ScopedEnv config("XDG_CONFIG_HOME", xdg.string());
  EXPECT_EQ(default_data_dir(app_).value(), (home() / "FromXdg" / "Tarnvale").string());
}

TEST_F(SettingsTest, DefaultFolderTextReplacesInvalidBytesAndFallsBackToThePasswordEntry) {
  // The lone 0xE9 is not valid UTF-8, so it comes back as U+FFFD in the returned text.
  ScopedEnv odd_home("HOME", "/tmp/caf\xE9");
  EXPECT_EQ(default_data_dir(app_).value(), "/tmp/caf\uFFFD/Documents/Tarnvale");

  // An empty HOME counts as missing. This override saved the odd value above and is destroyed
  // first, so the nested restores end at the fixture's HOME.
  ScopedEnv no_home("HOME", "");
  // Without this the lookup could reach the real user's .config, where a user-dirs.dirs file may
  // name another documents folder and break the expected path.
  ScopedEnv config("XDG_CONFIG_HOME", (tmp_.path() / "xdg").string());
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(default_data_dir(app_).value(), std::string(entry->pw_dir) + "/Documents/Tarnvale");
}

}  // namespace
}  // namespace tarnvale
