/*
 * Checks reading and writing a single text file by path, using real files in a temporary folder.
 * Successful calls must carry the bytes through unchanged, and failed ones must give the system's
 * error text. A failed write must also leave the existing target intact.
 */
#include "single_files.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "descriptor_limit.h"
#include "io_error.h"
#include "settings_test_env.h"

namespace tarnvale {
namespace {

using test_env::read_bytes;
using test_env::TempDir;
using test_env::write_bytes;
namespace fs = std::filesystem;

TEST(SingleFileRead, ReturnsTheBytesAsStoredOrTheSystemText) {
  TempDir tmp;
  // A byte-order mark, CRLF, a lone CR and a multi-byte dash: stripping the mark or converting
  // line ends would change the result.
  const std::string stored = "\xEF\xBB\xBF# Journal\r\nline\rlast \xE2\x80\x94 end";
  write_bytes(tmp.path() / "import.md", stored);
  auto text = read_text_file((tmp.path() / "import.md").string());
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(text.value(), stored);

  write_bytes(tmp.path() / "latin1.md", "caf\xE9");
  fs::create_directory(tmp.path() / "folder.md");
  struct Case {
    std::string path;
    int err;
  };
  // The explicit length 7 keeps the NUL in the string. Cut at the NUL, that path would name
  // import.md, which exists and reads well, so only a refusal gives EINVAL.
  const Case failures[] = {
      {(tmp.path() / "latin1.md").string(), EILSEQ},
      {(tmp.path() / "missing.md").string(), ENOENT},
      {(tmp.path() / "folder.md").string(), EISDIR},
      {(tmp.path() / "import.md").string() + std::string("\0.other", 7), EINVAL},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.path);
    auto failed = read_text_file(c.path);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), io_error_text(c.err));
  }
}

TEST(SingleFileWrite, WritesTheTextUnchangedCreatingFoldersAndLeavingNoTemporaryFile) {
  TempDir tmp;
  fs::path target = tmp.path() / "new" / "deeper" / "Journal export.md";
  // The first pass has to create both folders; the second replaces a longer text with a shorter
  // one, so a leftover tail would show.
  for (const std::string& contents : {std::string("\xEF\xBB\xBF# First\r\nline\n"), std::string("second")}) {
    SCOPED_TRACE(contents);
    auto written = write_text_file(target.string(), contents);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(read_bytes(target), contents);
    // Lists the whole folder, so a stray temporary file is found whatever its name.
    std::vector<fs::path> entries(fs::directory_iterator(target.parent_path()), fs::directory_iterator());
    EXPECT_EQ(entries, std::vector<fs::path>{target});
  }
}

TEST(SingleFileWrite, FailureLeavesTheTargetAsItWas) {
  TempDir tmp;
  fs::path target = tmp.path() / "export.md";
  write_bytes(target, "kept");
  // Descriptors run out only within the lambda, so read_bytes can open the target afterwards.
  auto blocked = [&] {
    tarnvale::testing::NoFreeDescriptors none;
    return write_text_file(target.string(), "lost?");
  }();
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error(), io_error_text(EMFILE));
  EXPECT_EQ(read_bytes(target), "kept");

  // A NUL would make the system write a shorter path than the one named.
  auto cut = write_text_file(target.string() + std::string("\0.other", 7), "x");
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error(), io_error_text(EINVAL));
  EXPECT_EQ(read_bytes(target), "kept");
}

}  // namespace
}  // namespace tarnvale
