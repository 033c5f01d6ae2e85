/*
 * Pins down the byte-level rules of the text helpers: comparison by unsigned bytes, case folding
 * of a-z alone, trimming of spaces alone, and cutting to a fixed size. Bytes from 80h up and
 * embedded NULs appear in the inputs because signed characters or C string functions would get
 * them wrong.
 */
#include <gtest/gtest.h>

#include "util/Compare.h"
#include "util/Strings.h"

TEST(Strings, CompareTextIsUnsignedBytewise) {
  EXPECT_EQ(CompareText("ABC", "ABC"), 0);
  EXPECT_EQ(CompareText("AB", "ABC"), -1);
  // As a signed char 80h would be negative and sort before A.
  EXPECT_EQ(CompareText("\x80", "A"), 1);
}

// Only the text is folded, so the prefixes here are given in upper case already.
TEST(Strings, StartsWithUpperCaseComparesTheUpperCasedPrefix) {
  EXPECT_TRUE(StartsWithUpperCase("Smythe", "SM"));
  EXPECT_TRUE(StartsWithUpperCase("smith", ""));
  EXPECT_TRUE(StartsWithUpperCase("ab", "AB"));
  EXPECT_FALSE(StartsWithUpperCase("asmus", "SM"));
  EXPECT_FALSE(StartsWithUpperCase("a", "AB"));       // shorter than the prefix
  EXPECT_FALSE(StartsWithUpperCase("\xE1x", "\xC1X"));  // only a-z are folded
}

TEST(Strings, UpperCaseTouchesOnlyAToZ) {
  EXPECT_EQ(UpperCase("abz AZ 09 .,;{}"), "ABZ AZ 09 .,;{}");
  // The backquote and { are the neighbours of a and z, which catches a range that is one too wide.
  EXPECT_EQ(UpperCase("\x80\x81\xE1\xFF`{"), "\x80\x81\xE1\xFF`{");
  EXPECT_EQ(UpperCase(""), "");
}

TEST(Strings, TrimsRemoveSpacesOnly) {
  EXPECT_EQ(TrimRight("    "), "");
  EXPECT_EQ(TrimLeft(""), "");
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  // The explicit length keeps the NUL in the string; neither it nor the tab counts as a space.
  EXPECT_EQ(TrimRight(std::string("a\t\0", 3)), std::string("a\t\0", 3));
  EXPECT_EQ(TrimLeft("\tx"), "\tx");
}

// Positions count from 1. A start below 1 is taken as 1 without shortening the count, so -4 with
// count 2 still gives "ab"; a count past the end is cut.
TEST(Strings, SubText) {
  struct Case {
    int16_t start, count;
    const char* result;
  } cases[] = {
      {1, 3, "abc"}, {0, 2, "ab"}, {-4, 2, "ab"}, {5, 10, "ef"},
      {6, 1, "f"},   {7, 1, ""},   {2, -1, ""},  {3, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SubText("abcdef", c.start, c.count), c.result) << c.start << "," << c.count;
}

TEST(Strings, CharArraysAndTexts) {
  const char noNul[4] = {'N', 'A', 'M', 'E'};
  EXPECT_EQ(CharsToText(noNul, 4), "NAME");
  const char startsWithNul[4] = {'\0', 'X', 'Y', 'Z'};
  EXPECT_EQ(CharsToText(startsWithNul, 4), "");
  const char inner[6] = {'A', 'B', '\0', 'C', 'D', 'E'};
  EXPECT_EQ(CharsToText(inner, 6), "AB");
  // The size limits the read before the NUL at index 2 is reached.
  EXPECT_EQ(CharsToText(inner, 2), "AB");

  char name[11];
  TextToChars("LONGERNAMES", name, 11);
  EXPECT_EQ(std::string(name, 11), "LONGERNAMES");  // no NUL left
  TextToChars("NAME", name, 11);
  EXPECT_EQ(std::string(name, 11), std::string("NAME\0\0\0\0\0\0\0", 11));
  TextToChars("TOO LONG FOR IT", name, 11);
  EXPECT_EQ(std::string(name, 11), "TOO LONG FO");
}

TEST(Strings, CappedCutsToTheCapacity) {
  // Without a second argument the capacity is 255.
  EXPECT_EQ(Capped(std::string(300, 'x')).size(), 255u);
  EXPECT_EQ(Capped("abcdef", 4), "abcd");
  EXPECT_EQ(Capped("ab", 4), "ab");
}
