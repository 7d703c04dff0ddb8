/*
 * Runs path_to_string over a table of plain paths and URLs, and checks either the path text it
 * returns or its one error message.
 */
#include "dialogs.h"

#include <gtest/gtest.h>

namespace tarnvale {
namespace {

TEST(DialogPathToString, TurnsPathsAndLocalFileUrlsIntoPathText) {
  struct Case {
    std::string location;
    std::string text;  // empty: "URL is not a valid path"
  };
  // A URL's host passes when it is empty or localhost in either case, so localhost.example fails.
  // Bytes that are not UTF-8 become U+FFFD one by one: \xFF\xFE gives two.
  const Case cases[] = {
      {"/home/ana/Journal export.md", "/home/ana/Journal export.md"},
      {"/home/zoë/日記", "/home/zoë/日記"},
      {"/home/a\xFF\xFE/x.md", "/home/a\uFFFD\uFFFD/x.md"},
      {"file:///home/ana/My%20Notes/j.md", "/home/ana/My Notes/j.md"},
      {"file://localhost/home/ana/j.md", "/home/ana/j.md"},
      {"file://LOCALHOST/x", "/x"},
      {"FILE:///x", "/x"},
      {"file:/x", "/x"},
      {"file:///%C3%BC/%FF.md", "/ü/\uFFFD.md"},
      {"file:///a%2Fb%25", "/a/b%"},
      {"file:///x.md?query#fragment", "/x.md"},
      {"file://server/share/x.md", ""},
      {"file://localhost.example/x", ""},
      {"sftp:///x.md", ""},
      {"https://localhost/x.md", ""},
      {"mailto:ana@example.com", ""},
      {"file:x.md", ""},
      {"file://", ""},
      {"file:///a%zz", ""},
      {"file:///a%00b", ""},
      {"relative/x.md", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    auto text = path_to_string(c.location);
    // Empty text can stand for failure because no case here expects an empty path as a success.
    if (c.text.empty()) {
      ASSERT_FALSE(text.ok()) << text.value();
      EXPECT_EQ(text.error(), "URL is not a valid path");
    } else {
      ASSERT_TRUE(text.ok()) << text.error();
      EXPECT_EQ(text.value(), c.text);
    }
  }
}

}  // namespace
}  // namespace tarnvale
