// CSV as RFC 4180 writes it and as other writers bend it: the quoting of
// values written, and the records read back with their line numbers and
// the problems of broken quoting.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string_view>
#include <string>
#include <vector>

#include "util/Csv.h"

namespace {

struct Read {
  std::vector<std::string> values;
  long long line;
  std::string problem;
  std::size_t column;
};

std::vector<Read> ReadAll(const std::string& Text) {
  std::FILE* f = std::tmpfile();
  std::fwrite(Text.data(), 1, Text.size(), f);
  std::rewind(f);
  CsvReader reader(f);
  std::vector<Read> out;
  std::vector<std::string> values;
  while (reader.Next(values)) out.push_back({values, static_cast<long long>(reader.Line()), reader.Problem, reader.ProblemColumn});
  EXPECT_FALSE(reader.ReadFailed);
  std::fclose(f);
  return out;
}

using V = std::vector<std::string>;

TEST(Csv, ValuesAreQuotedOnlyWhereNeeded) {
  const struct {
    const char* value;
    const char* written;
  } cases[] = {{"plain", "plain"},         {"", ""},
               {" blanks ", " blanks "},   {"a,b", "\"a,b\""},
               {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"two\nlines", "\"two\nlines\""},
               {"cr\r", "\"cr\r\""},        {"é€", "é€"}};
  for (const auto& c : cases) {
    std::string out;
    CsvAppendValue(out, c.value);
    EXPECT_EQ(out, c.written) << c.value;
    // What is written reads back as the value.
    const auto back = ReadAll("h\r\n" + out + "\r\n");
    if (*c.value) {
      ASSERT_EQ(back.size(), 2u) << c.value;
      EXPECT_EQ(back[1].values, V{c.value});
    }
  }
}

TEST(Csv, RecordsAndTheirLines) {
  const auto r = ReadAll("\xEF\xBB\xBF" "a,b,c\r\n1,\"x\r\ny\",3\n\n\r\n4,,\"\"\r5,6,7");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].values, (V{"a", "b", "c"}));
  EXPECT_EQ(r[0].line, 1);
  EXPECT_EQ(r[1].values, (V{"1", "x\r\ny", "3"}));
  EXPECT_EQ(r[1].line, 2);
  EXPECT_EQ(r[2].values, (V{"4", "", ""}));
  EXPECT_EQ(r[2].line, 6);
  EXPECT_EQ(r[3].values, (V{"5", "6", "7"}));
  for (const auto& x : r) EXPECT_EQ(x.problem, "");
}

TEST(Csv, BrokenQuotingIsSaidAndReadingGoesOn) {
  const struct {
    const char* text;
    const char* problem;
    std::size_t column;
  } cases[] = {
      {"a,\"b\"c,d\r\nnext\r\n", "text after the closing quote of a value", 2},
      {"a,b\"c\r\nnext\r\n", "a quote inside a value that does not begin with one", 2},
      {"a,\"open\r\nnext\r\n", "a quoted value is not closed", 2},
  };
  for (const auto& c : cases) {
    const auto r = ReadAll(c.text);
    ASSERT_FALSE(r.empty()) << c.text;
    EXPECT_EQ(r[0].problem, c.problem) << c.text;
    EXPECT_EQ(r[0].column, c.column) << c.text;
    // An unclosed quote takes the rest of the file; the others end at their line.
    if (std::string(c.problem) != "a quoted value is not closed") {
      ASSERT_EQ(r.size(), 2u) << c.text;
      EXPECT_EQ(r[1].values, V{"next"});
      EXPECT_EQ(r[1].problem, "");
    }
  }
}

TEST(Csv, LongValuesCrossTheBuffer) {
  const std::string big(3u << 20, 'x');
  const auto r = ReadAll("a,b\r\n\"" + big + "\"," + big + "\r\n");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].values, (V{big, big}));
}

// A record split from text in memory (the pieces of an import) as the
// reader reads it from a file: the same values for text that reads
// cleanly, Broken where the reader finds a problem; many texts made at
// random from the bytes that matter.
TEST(Csv, RecordsSplitInMemoryAsTheReaderReadsThem) {
  std::vector<std::string> texts = {"a,b,c\r\n1,\"x\r\ny\",3\n\n\r\n4,,\"\"\r5,6,7",
                                    "a,\"b\"\"c\",d\n",
                                    "\"\"\"\"\n,\n,,\r\n",
                                    "x,\"y\"",
                                    "x,",
                                    "a,\"b\"c,d\r\nnext\r\n",
                                    "a,b\"c\r\n",
                                    "a,\"open\r\nnext\r\n"};
  uint32_t seed = 99;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  const char alphabet[] = "ab,\"\r\n,a\"bbbbbbbbbbbbbbbbbb";
  for (int i = 0; i < 20000; ++i) {
    std::string t;
    for (uint32_t n = next() % (i % 2 ? 14 : 60); n > 0; --n) t += alphabet[next() % (sizeof alphabet - 1)];
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    const auto read = ReadAll(t);
    bool clean = true;
    for (const auto& r : read) clean = clean && r.problem.empty();
    std::vector<V> split;
    std::vector<std::string_view> values;
    std::deque<std::string> scratch;
    CsvSplit s = CsvSplit::Record;
    for (std::size_t at = 0; (s = CsvSplitRecord(t, at, values, scratch)) == CsvSplit::Record;)
      split.emplace_back(values.begin(), values.end());
    if (!clean) {
      EXPECT_EQ(s, CsvSplit::Broken) << t;
      continue;
    }
    EXPECT_EQ(s, CsvSplit::End) << t;
    ASSERT_EQ(split.size(), read.size()) << t;
    for (std::size_t i = 0; i < split.size(); ++i) EXPECT_EQ(split[i], read[i].values) << t;
  }
}

}  // namespace
