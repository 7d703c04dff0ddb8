/*
 * Sends host commands through the dispatcher by name with JSON arguments, then checks the replies,
 * as exact text where the encoding matters, and the files left in a temporary folder. Each test
 * that touches the disk first adds its folder to one grants object shared by the whole process,
 * and the call helper hands that object to dispatch in a fresh handle. Grants pile up from test to
 * test, so tests stay apart by each using a temporary folder of its own.
 */
#include "commands.h"

#include <gtest/gtest.h>

#include "grants.h"
#include "temp_dir.h"

using nlohmann::json;
using namespace tarnvale;
using tarnvale::testing::read_file;
using tarnvale::testing::TempDir;
using tarnvale::testing::write_file;

namespace {

// These tests are about what the commands answer in a folder they may act on: each test's folder
// is taken as chosen in the folder dialog (grants_test covers the refusals).
Grants& session() {
  // Built on first use and kept until the process ends, so the pointer put into each handle by
  // call() stays valid.
  static Grants grants;
  return grants;
}

void choose(const std::filesystem::path& folder) { session().allow_folder(folder.string()); }

// An unhandled name fails the expectation and yields an empty Reply, where value() would throw.
// EXPECT is needed because gtest's ASSERT macros return without a value.
Reply call(const std::string& name, const json& args) {
  AppHandle app;
  app.grants = &session();
  auto r = dispatch(name, args, app);
  EXPECT_TRUE(r.has_value()) << name;
  return r.value_or(Reply{});
}

}  // namespace

TEST(Dispatch, UnknownOrMiscasedNamesAreNotHandled) {
  for (const char* name : {"Read_Tree", "read_tree ", "", "READ_TREE", "destroy", "readTree"}) {
    SCOPED_TRACE(name);
    // An empty optional means that no command has this name, which differs from a command that ran
    // and answered with ok false.
    EXPECT_FALSE(dispatch(name, json::object(), AppHandle{}).has_value());
    EXPECT_EQ(find_command(name), nullptr);
  }
  // Without this check, a lookup that finds nothing at all would pass the loop above.
  EXPECT_NE(find_command("read_tree"), nullptr);
}

TEST(Dispatch, ArgumentErrorsNameCommandAndKeyAndRunNothing) {
  TempDir dir;
  const std::string root = dir.path().string();
  choose(dir.path());
  struct Case {
    std::string command;
    json args;
    std::string key;
  };
  // Keys are missing, null or of the wrong type, at the top level or inside a list or map. Where
  // one entry of several is bad it comes second: with a.md valid and b.md set to 3, a command that
  // wrote as it checked would leave a.md behind and fail the empty-folder check at the end.
  const Case cases[] = {
      {"save_settings", json::object(), "dataDir"},
      {"save_settings", {{"dataDir", nullptr}}, "dataDir"},
      {"save_settings", {{"dataDir", 5}}, "dataDir"},
      {"read_tree", {{"root", json::array()}}, "root"},
      {"write_files", {{"root", root}}, "files"},
      {"write_files", {{"root", root}, {"files", {{"journals/a.md", "a"}, {"journals/b.md", 3}}}}, "files"},
      {"write_files", {{"root", root}, {"files", json::array({"journals/a.md"})}}, "files"},
      {"write_files", {{"files", {{"journals/a.md", "a"}}}}, "root"},
      {"remove_files", {{"root", root}, {"paths", "journals/a.md"}}, "paths"},
      {"remove_files", {{"root", root}, {"paths", json::array({"journals/a.md", nullptr})}}, "paths"},
      {"write_text_file", {{"path", root + "/x.md"}}, "contents"},
      {"open_url", {{"url", true}}, "url"},
      {"pick_save_file", json::object(), "defaultName"},
      {"read_text_file", json(nullptr), "path"},
      {"read_files", {{"root", root}, {"paths", "journals/a.md"}}, "paths"},
      {"write_files", {{"root", root}, {"files", {{"journals/a.md", "a"}}}, {"expected", json::array()}}, "expected"},
      {"write_files", {{"root", root}, {"files", {{"journals/a.md", "a"}}}, {"expected", {{"journals/a.md", 1}}}}, "expected"},
      {"remove_files", {{"root", root}, {"paths", {"journals/a.md"}}, {"expected", {{"journals/a.md", nullptr}}}}, "expected"},
      {"watch_folder", json::object(), "root"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.dump());
    Reply r = call(c.command, c.args);
    ASSERT_FALSE(r.ok);
    // A failed reply carries its message as a JSON string, so it is decoded before it is searched.
    const json value = json::parse(r.json);
    ASSERT_TRUE(value.is_string());
    const std::string message = value.get<std::string>();
    EXPECT_NE(message.find(c.command), std::string::npos) << message;
    // The backticks matter: a bare "files" would already be found in the command name write_files,
    // and "url" in open_url.
    EXPECT_NE(message.find("`" + c.key + "`"), std::string::npos) << message;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a rejected call wrote something";
}

TEST(Dispatch, ResultsAreCompactJsonInTheirMemberOrder) {
  TempDir dir;
  choose(dir.path());
  // Granted although it does not exist, so that read_tree gets as far as answering "missing".
  choose(dir / "gone");
  write_file(dir / "journals/2024-05-01.md", "hi \"you\"\n");
  Reply tree = call("read_tree", {{"root", dir.path().string()}, {"ignored", 1}});
  ASSERT_TRUE(tree.ok);
  // Compared as text, since parsing would hide the member order and any added spaces.
  EXPECT_EQ(encode_reply(tree),
            R"({"ok":true,"value":{"files":{"journals/2024-05-01.md":"hi \"you\"\n"},"missing":false,"unreadable":{}}})");

  Reply missing = call("read_tree", {{"root", (dir / "gone").string()}});
  EXPECT_EQ(missing.json, R"({"files":{},"missing":true,"unreadable":{}})");

  // The byte 0xFF occurs nowhere in valid UTF-8. Such a file is listed with its error while the
  // readable one is still returned.
  write_file(dir / "notebooks/bad.md", "\xff");
  Reply unreadable = call("read_tree", {{"root", dir.path().string()}});
  // The J delimiter is needed because the expected text contains a parenthesis followed by a
  // quote, which would end a plain raw string.
  EXPECT_EQ(unreadable.json, R"J({"files":{"journals/2024-05-01.md":"hi \"you\"\n"},"missing":false,"unreadable":{"notebooks/bad.md":"Invalid or incomplete multibyte or wide character (os error 84)"}})J");

  Reply some = call("read_files", {{"root", dir.path().string()}, {"paths", {"notebooks/bad.md", "journals/none.md"}}});
  EXPECT_EQ(some.json, R"J({"files":{},"unreadable":{"notebooks/bad.md":"Invalid or incomplete multibyte or wide character (os error 84)"},"absent":["journals/none.md"]})J");

  Reply checked = call("write_files", {{"root", dir.path().string()},
                                       {"files", {{"journals/2024-05-01.md", "mine"}}},
                                       {"expected", {{"journals/2024-05-01.md", "not what is there"}}}});
  EXPECT_EQ(checked.json, R"({"changed":["journals/2024-05-01.md"]})");
  // A null expectation means the file must not exist yet. It is accepted here, while remove_files
  // rejects it in the argument cases above.
  Reply created = call("write_files", {{"root", dir.path().string()},
                                       {"files", {{"journals/2024-05-02.md", "new"}}},
                                       {"expected", {{"journals/2024-05-02.md", nullptr}}}});
  EXPECT_EQ(created.json, R"({"changed":[]})");
  // The file holds "new", not "other", so it is reported as changed and must survive the removal.
  Reply kept = call("remove_files", {{"root", dir.path().string()},
                                     {"paths", {"journals/2024-05-02.md"}},
                                     {"expected", {{"journals/2024-05-02.md", "other"}}}});
  EXPECT_EQ(kept.json, R"({"changed":["journals/2024-05-02.md"]})");
  EXPECT_EQ(read_file(dir / "journals/2024-05-02.md"), "new");
  // Without the app's watcher (in tests, the fuzzer) there is nothing to report changes to.
  EXPECT_EQ(encode_reply(call("watch_folder", {{"root", dir.path().string()}})),
            R"({"ok":false,"error":"Watching the folder is not available."})");

  // Without "expected" the reply is plain null instead of a "changed" list.
  Reply written = call("write_files", {{"root", dir.path().string()}, {"files", {{"notebooks/idea.md", "x"}}}});
  ASSERT_TRUE(written.ok);
  EXPECT_EQ(written.json, "null");
  EXPECT_EQ(read_file(dir / "notebooks/idea.md"), "x");

  Reply removed = call("remove_files", {{"root", dir.path().string()}, {"paths", {"notebooks/idea.md"}}});
  ASSERT_TRUE(removed.ok);
  EXPECT_FALSE(std::filesystem::exists(dir / "notebooks/idea.md"));
}

TEST(Dispatch, StringsAreEscapedAsJsonReadsThemBack) {
  TempDir dir;
  choose(dir.path());
  std::string text = "quote \" backslash \\ tab \t nl \n cr \r bell \x07 nul ";
  // Appended as a single char, because a NUL inside the literal would end the text there.
  text += '\0';
  text += " del \x7f \xC3\xA9 \xF0\x9F\x93\x93 \u2028";
  write_file(dir / "journals/2024-05-01.md", text);
  write_file(dir / "tarnvale.json", "{}");
  Reply tree = call("read_tree", {{"root", dir.path().string()}});
  ASSERT_TRUE(tree.ok);
  const json parsed = json::parse(encode_reply(tree));
  EXPECT_EQ(parsed["value"]["files"]["journals/2024-05-01.md"].get<std::string>(), text);
  EXPECT_EQ(parsed["value"]["files"]["tarnvale.json"].get<std::string>(), "{}");
  EXPECT_FALSE(parsed["value"]["missing"].get<bool>());
  // The journal text holds a real line feed, so this also shows that it travels escaped.
  EXPECT_EQ(encode_reply(tree).find('\n'), std::string::npos) << "answers are compact";
}

TEST(Dispatch, CommandFailuresTravelAsThePlainString) {
  TempDir dir;
  choose(dir.path());
  // The folder itself is granted, so the refusal comes from the path that climbs out of it.
  Reply r = call("write_files", {{"root", dir.path().string()}, {"files", {{"../x.md", "x"}}}});
  EXPECT_EQ(encode_reply(r), R"({"ok":false,"error":"Invalid journal path."})");
}

TEST(Dispatch, MostlyAsciiJournalsTravelAsAsciiAndReadBackExactly) {
  const std::string prose(400, 'a');
  struct Case {
    std::string name;
    std::string text;
    bool ascii;
  };
  const std::vector<Case> cases = {
      {"plain ASCII", prose + "\n\"quoted\" \\ tab\t", true},
      {"a dash in a notebook entry", prose + "\n2024-05-01 \xE2\x80\x94 a thought\n\n", true},
      {"Latin-1, the BMP's last character, beyond it", prose + " caf\xC3\xA9 \xEF\xBF\xBF \xF0\x9F\x93\x93 \xE2\x80\xA8", true},
      {"mostly other characters", std::string(60, 'x') + [] {
         std::string greek;
         // Each alpha takes two bytes, giving 200 bytes of Greek against 60 of ASCII; this answer
         // is expected to keep bytes above 0x7F.
         for (int i = 0; i < 100; ++i) greek += "\xCE\xB1";
         return greek;
       }(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    choose(dir.path());
    write_file(dir / "journals/2024-05-01.md", c.text);
    // The accented file name is a key in the answer, so keys must be escaped as well for the
    // answer to be pure ASCII.
    write_file(dir / "notebooks/caf\xC3\xA9.md", "x");
    const std::string answer = encode_reply(call("read_tree", {{"root", dir.path().string()}}));
    // Where char is signed, bytes from 0x80 up are negative and would pass the comparison without
    // the cast.
    const bool all_ascii = std::all_of(answer.begin(), answer.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    EXPECT_EQ(all_ascii, c.ascii);
    const json parsed = json::parse(answer);
    EXPECT_EQ(parsed["value"]["files"]["journals/2024-05-01.md"].get<std::string>(), c.text);
    EXPECT_EQ(parsed["value"]["files"]["notebooks/caf\xC3\xA9.md"].get<std::string>(), "x");
  }
}
