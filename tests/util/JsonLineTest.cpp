// JSON Lines objects of plain values: strings escaped as written, objects
// read back member by member, and the lines that are no such object.
#include <gtest/gtest.h>

#include "util/JsonLine.h"

namespace {

TEST(JsonLine, StringsAreEscaped) {
  std::string out;
  JsonAppendString(out, std::string("a\"b\\c\nd\re\tf\x01g\x7F" "é", 16));
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\nd\\re\\tf\\u0001g\\u007fé\"");
}

TEST(JsonLine, ObjectsAreReadMemberByMember) {
  std::vector<JsonMember> m;
  std::string problem;
  std::size_t column = 0;
  ASSERT_TRUE(JsonParseObject(
      R"( {"a": "x\"\u00e9\ud83d\ude00", "n": -1.5e+3, "t": true, "f": false, "z": null, "e": ""} )", m,
      problem, column))
      << problem;
  ASSERT_EQ(m.size(), 6u);
  EXPECT_EQ(m[0].Key, "a");
  EXPECT_EQ(m[0].What, JsonMember::Kind::String);
  EXPECT_EQ(m[0].Text, "x\"é\xF0\x9F\x98\x80");
  EXPECT_EQ(m[1].What, JsonMember::Kind::Number);
  // Numbers keep their text as written; nothing is converted.
  EXPECT_EQ(m[1].Text, "-1.5e+3");
  EXPECT_EQ(m[2].What, JsonMember::Kind::True);
  EXPECT_EQ(m[3].What, JsonMember::Kind::False);
  EXPECT_EQ(m[4].What, JsonMember::Kind::Null);
  EXPECT_EQ(m[5].Text, "");
  // m still holds six members here, so this also shows that a parse drops the old ones.
  EXPECT_TRUE(JsonParseObject("{}", m, problem, column));
  EXPECT_TRUE(m.empty());
  // What a writer makes reads back.
  std::string written = "{";
  JsonAppendString(written, "k\n");
  written += ":";
  JsonAppendString(written, "v\x02\\");
  written += "}";
  ASSERT_TRUE(JsonParseObject(written, m, problem, column));
  EXPECT_EQ(m[0].Key, "k\n");
  EXPECT_EQ(m[0].Text, "v\x02\\");
}

TEST(JsonLine, LinesThatAreNoObjectOfPlainValues) {
  const struct {
    const char* line;
    const char* problem;
    // Counted from 1. Input that ends too early is reported one past its last byte: {"a": 1 has 7
    // bytes and gives 8. A bad escape is reported just after it: the q of \q is byte 9, so 10.
    std::size_t column;
  } cases[] = {
      {"[1]", "a line is not a JSON object", 1},
      {"{\"a\": [1]}", "a nested object or array, not a plain value", 7},
      {"{\"a\": {}}", "a nested object or array, not a plain value", 7},
      {"{\"a\" 1}", "\":\" expected after a key", 6},
      {"{a: 1}", "a key in double quotes expected", 2},
      {"{\"a\": 1", "\",\" or \"}\" expected", 8},
      {"{\"a\": \"x}", "a string is not closed", 10},
      {"{\"a\": 01x}", "\",\" or \"}\" expected", 9},
      {"{\"a\": 1.}", "a number without digits after its point", 9},
      {"{\"a\": tru}", "not a JSON value", 7},
      {"{\"a\": \"\\q\"}", "an unknown escape in a string", 10},
      {"{\"a\": \"\\ud800\"}", "a \\u escape of half a character", 14},
      {"{\"a\": 1} x", "text after the end of the object", 10},
  };
  for (const auto& c : cases) {
    std::vector<JsonMember> m;
    std::string problem;
    std::size_t column = 0;
    EXPECT_FALSE(JsonParseObject(c.line, m, problem, column)) << c.line;
    EXPECT_EQ(problem, c.problem) << c.line;
    EXPECT_EQ(column, c.column) << c.line;
  }
}

}  // namespace
