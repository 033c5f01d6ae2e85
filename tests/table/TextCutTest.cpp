// Cuts to a field's width end on a whole character of the table's code
// page: UTF-8 characters of two, three and four bytes are kept whole or left
// out whole; single-byte pages cut where asked. Bytes that are no character
// of a UTF-8 page are found for the check.
#include <gtest/gtest.h>

#include "table/TextCut.h"

namespace {

const CodePage Utf8 = *CodePage::Named("UTF-8");

TEST(TextCut, CutsEndOnAWholeCharacter) {
  const CodePage cp850 = *CodePage::Named("CP850");
  struct Case {
    const CodePage& page;
    std::string text;
    std::size_t room, kept;
  } cases[] = {
      {Utf8, "Troms\xC3\xB8", 6, 5},          {Utf8, "Troms\xC3\xB8", 7, 7},
      {Utf8, "Troms\xC3\xB8", 20, 7},         {Utf8, "ab\xE2\x82\xAC", 3, 2},  // the euro sign, three bytes
      {Utf8, "ab\xE2\x82\xAC", 4, 2},         {Utf8, "ab\xE2\x82\xAC" "c", 5, 5},
      {Utf8, "a\xF0\x9F\x98\x80", 4, 1},       {Utf8, "a\xF0\x9F\x98\x80", 5, 5},
      {Utf8, "ab\x80\x80", 3, 3},               // stray bytes stand alone
      {Utf8, "ab\xC3", 2, 2},                   {Utf8, "\xC3\xB8", 1, 0},
      {CodePage(), "Troms\x94x", 6, 6},          {cp850, "Troms\x9B", 5, 5},
      {CodePage(), "abc", 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(WholeCharsLength(c.text, c.room, c.page), c.kept) << c.text << " " << c.room;
}

TEST(TextCut, BytesThatAreNoCharacterAreFound) {
  struct Case {
    std::string text;
    std::size_t broken;
  } cases[] = {
      {"plain", 5}, {"Troms\xC3\xB8", 7}, {"Troms\xC3", 5}, {"Troms\xC3 ", 5},
      {"\xB8x", 0}, {"a\xC0\x80", 1},  // an overlong form
      {"\xED\xA0\x80", 0},              // a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(FirstBrokenChar(c.text.data(), c.text.size(), Utf8), c.broken) << c.text;
  const std::string cp437 = "Troms\xC3";
  EXPECT_EQ(FirstBrokenChar(cp437.data(), cp437.size(), CodePage()), cp437.size());
}

}  // namespace
