/*
 * Checks how the text size is loaded, saved and stepped. The first test points XDG_CONFIG_HOME at
 * a temporary folder and works on the file there, both by hand and through the functions under
 * test. The second needs no file.
 */
#include "preferences.h"

#include <gtest/gtest.h>

#include "settings_test_env.h"

namespace fs = std::filesystem;
using namespace tarnvale;
using tarnvale::test_env::ScopedEnv;
using tarnvale::test_env::TempDir;

namespace {

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

TEST(Preferences, TheTextSizeIsRememberedBesideTheSettingsAndTheFileKeepsWhatElseItHolds) {
  TempDir config;
  // Declared after the folder, so the variable is restored before the folder is deleted.
  ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
  const AppHandle app;
  const fs::path file = config.path() / "com.fenwold.tarnvale" / "preferences.json";
  EXPECT_EQ(load_preferences(app).text_size, 1.0) << "no file: the default";

  write(file, R"({"style": "dark", "textSize": 1.1})");
  EXPECT_EQ(load_preferences(app).text_size, 1.1);
  ASSERT_TRUE(save_text_size(app, 1.5).ok());
  EXPECT_EQ(load_preferences(app).text_size, 1.5);
  EXPECT_NE(read(file).find(R"("style": "dark")"), std::string::npos) << read(file);

  // Out of range, wrong type, not an object, not JSON. The unparsable text has to stay last: the
  // checks after the loop use the file as it leaves it.
  for (const char* stored : {R"({"textSize": 9})", R"({"textSize": "big"})", "[1.25]", "not json"}) {
    SCOPED_TRACE(stored);
    write(file, stored);
    EXPECT_EQ(load_preferences(app).text_size, 1.0);
  }
  // A damaged file is the person's to mend: it is not written over.
  EXPECT_FALSE(save_text_size(app, 1.25).ok());
  EXPECT_EQ(read(file), "not json");
}

TEST(Preferences, TextSizesStepBetweenTheirEnds) {
  struct Case {
    double from;
    int direction;
    double to;
  };
  // 1.6 lies between two steps: up gives 1.75, down 1.5. The ends 0.7 and 2.0 stay put, and
  // direction 0 goes back to 1.0.
  const Case cases[] = {{1.0, 1, 1.1}, {1.1, -1, 1.0}, {1.0, -1, 0.9}, {2.0, 1, 2.0}, {0.7, -1, 0.7}, {1.6, 1, 1.75}, {1.6, -1, 1.5}, {1.75, 0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " " << c.direction);
    EXPECT_DOUBLE_EQ(next_text_size(c.from, c.direction), c.to);
  }
}
