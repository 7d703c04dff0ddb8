#include "request.h"

#include <gtest/gtest.h>

#include <string>

using nlohmann::json;
using namespace tarnvale;

namespace {

std::string nested(std::size_t depth, const std::string& inside = "") {
  return std::string(depth, '[') + inside + std::string(depth, ']');
}

// A command request whose arguments nest `depth` levels inside the envelope's own object.
std::string command_nested(std::size_t depth) {
  return R"({"cmd":"read_tree","args":{"root":)" + nested(depth - 2) + "}}";
}

}  // namespace

TEST(Request, ParsesAnOrdinaryCommand) {
  auto parsed = parse_request(R"({"cmd":"write_files","args":{"root":"/j","files":{"journals/a.md":"a"}}})");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed.value()["args"]["files"]["journals/a.md"], "a");
}

TEST(Request, TheDepthLimitCountsTheEnvelope) {
  EXPECT_EQ(request_depth(command_nested(64)), 64u);
  EXPECT_TRUE(parse_request(command_nested(64)).ok());
  EXPECT_TRUE(parse_request(nested(64)).ok());
  EXPECT_TRUE(parse_request(nested(63)).ok());

  for (const std::string& text : {command_nested(65), nested(65), nested(66)}) {
    auto refused = parse_request(text);
    ASSERT_FALSE(refused.ok()) << text.size();
    EXPECT_EQ(refused.error(), "The request is nested too deeply.");
  }
}

TEST(Request, ObjectsAndArraysBothCount) {
  std::string text = "1";
  for (int i = 0; i < 65; ++i) text = (i % 2 ? "[" + text + "]" : R"({"k":)" + text + "}");
  EXPECT_EQ(request_depth(text), 65u);
  EXPECT_EQ(parse_request(text).error(), REQUEST_TOO_DEEP);
}

TEST(Request, BracketsInsideStringsAreNotCounted) {
  // Escaped quotes and backslashes do not end the string early.
  const std::string inside = std::string(1000, '[') + R"(\"[[[\\)" + std::string(1000, '{');
  const std::string text = R"({"cmd":"write_files","args":{"root":"/j","files":{"journals/a.md":")" + inside + R"("}}})";
  EXPECT_EQ(request_depth(text), 3u);
  auto parsed = parse_request(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed.value()["args"]["files"]["journals/a.md"], std::string(1000, '[') + R"("[[[\)" + std::string(1000, '{'));
  // A backslash that ends a string's text does not swallow its closing quote.
  EXPECT_EQ(request_depth(R"(["\\",[["x"]]])"), 3u);
}

TEST(Request, SizeIsCappedAt64MiB) {
  const std::string head = R"({"cmd":"write_files","args":{"root":"/j","files":{"journals/a.md":")";
  const std::string tail = R"("}}})";
  std::string text = head + std::string(REQUEST_MAX_BYTES - head.size() - tail.size(), 'x') + tail;
  ASSERT_EQ(text.size(), REQUEST_MAX_BYTES);
  EXPECT_TRUE(parse_request(text).ok());
  text.insert(head.size(), "x");
  auto refused = parse_request(text);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "The request is too large.");
}

TEST(Request, A200000DeepArrayIsRefusedWithoutCrashing) {
  const std::string deep = R"({"cmd":"read_files","args":{"root":"/j","paths":)" + nested(200'000) + "}}";
  auto refused = parse_request(deep);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), REQUEST_TOO_DEEP);
  // The scan stops at the limit: it does not count the whole depth first.
  EXPECT_EQ(request_depth(nested(200'000)), REQUEST_MAX_DEPTH + 1);
  // Unbalanced too: an opener run that never closes.
  EXPECT_EQ(parse_request(std::string(200'000, '[')).error(), REQUEST_TOO_DEEP);
}

TEST(Request, TextThatIsNotJsonIsMalformed) {
  for (const std::string text : {"", "{", "cmd=read_tree", "{\"cmd\":\"\xff\"}", "]]]]", "{} {}"}) {
    auto refused = parse_request(text);
    ASSERT_FALSE(refused.ok()) << text;
    EXPECT_EQ(refused.error(), "malformed command request") << text;
  }
  // Unmatched closers never drive the count below zero, and JSON that is not an object still parses.
  EXPECT_EQ(request_depth("]]]][][]"), 1u);
  EXPECT_TRUE(parse_request("[1]").ok());
}
