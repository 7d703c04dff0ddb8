// Large journal files through the command channel as the page uses it: a 1 MB day and a notebook
// of 100,000 entries are written with write_files and read back whole by read_tree.
#include <gtest/gtest.h>

#include <string>

#include "commands.h"
#include "grants.h"
#include "temp_dir.h"

using nlohmann::json;
using namespace tarnvale;
using tarnvale::testing::read_file;
using tarnvale::testing::TempDir;

namespace {

std::string big_day() {
  std::string text;
  for (int n = 0; text.size() < (1u << 20); ++n) {
    text += n % 10 == 0 ? "/idea thought \xE2\x80\x94 number " + std::to_string(n) + "\n"
                        : "Line " + std::to_string(n) + ": walked to the harbour, \"quoted\" \\ and \xC3\xA9.\n";
  }
  return text;
}

// Each entry takes 36 bytes plus the digits of its number, 4,088,890 bytes in all.
std::string big_notebook() {
  std::string text;
  for (int i = 0; i < 100000; ++i) {
    text += "2025-03-04 \xE2\x80\x94 entry " + std::to_string(i) + "\n\tsecond line\n\n";
  }
  return text;
}

}  // namespace

TEST(LargeFiles, A1MbDayAndA100000EntryNotebookComeBackWhole) {
  TempDir dir;
  const std::string root = dir.path().string();
  Grants grants;
  grants.allow_folder(root);
  AppHandle app;
  // Only the address is stored, so grants has to outlive the dispatch calls below.
  app.grants = &grants;
  const std::string day = big_day();
  const std::string notebook = big_notebook();
  const std::string sidecar = "{\n  \"version\": 2,\n  \"keywords\": [\n    \"idea\"\n  ],\n  \"filed\": []\n}\n";

  auto written = dispatch("write_files",
                          {{"root", root},
                           {"files", {{"journals/2025-03-04.md", day}, {"notebooks/idea.md", notebook}, {"tarnvale.json", sidecar}}}},
                          app);
  // An empty result means no reply at all, so it is tested before ok and json are read.
  ASSERT_TRUE(written && written->ok) << (written ? written->json : "not handled");
  EXPECT_EQ(read_file(dir / "journals/2025-03-04.md"), day);

  auto tree = dispatch("read_tree", {{"root", root}}, app);
  ASSERT_TRUE(tree && tree->ok);
  // Encoding and parsing again puts the contents through the reply's JSON text as well.
  const json answer = json::parse(encode_reply(*tree));
  const json& files = answer["value"]["files"];
  ASSERT_EQ(files.size(), 3u);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both megabyte strings.
  EXPECT_TRUE(files["journals/2025-03-04.md"].get<std::string>() == day) << "the 1 MB day changed";
  EXPECT_TRUE(files["notebooks/idea.md"].get<std::string>() == notebook) << "the notebook changed";
  EXPECT_EQ(files["tarnvale.json"].get<std::string>(), sidecar);
}
