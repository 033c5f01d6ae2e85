// The grid shows a table's text through the table's code page, as the record
// form does: characters in cells, a column as many cells wide as the field.
#include "BrowseFixture.h"
#include "platform/Cp437.h"
#include "support/CodePageInUse.h"

namespace {

// Grid row R's window columns X.. as the characters shown, in UTF-8.
std::string ShownAt(int X, int R, int Count) {
  std::string s;
  for (int x = X + 1; x < X + 1 + Count; ++x) AppendUtf8(s, TheScreen().Glyph(x, R + 2));
  return s;
}

class BrowseUtf8Test : public BrowseTest {
 protected:
  CodePageInUse page{"UTF-8"};
};

TEST_F(BrowseUtf8Test, CharactersInCellsAndColumnsCountedInCells) {
  // NAME C(8) holds 4 two-byte characters; CITY starts 9 cells after it.
  Make({{"NAME", 'C', 8}, {"CITY", 'C', 6}}, {{"\xd0\x96\xd0\xb0\xd1\x80\xd0\xb0", "Kyiv"}, {"Ann", "Oslo"}});
  keys.Then("{F2}").Then("{Tab}\xc3\xa9{Enter}", [] {
    EXPECT_EQ(ShownAt(1, 1, 18), "  Жара     Kyiv   ");
    EXPECT_EQ(ShownAt(1, 2, 18), "  Ann      Oslo   ");
  });
  keys.Then("{Down}").Then("{Esc}", [this] {
    EXPECT_EQ(ShownAt(1, 1, 18), "  Жара     é      ");
    EXPECT_EQ(RawRecord(1).substr(9, 6), "\xc3\xa9    ");
  });
  EXPECT_FALSE(EditRecord(1));
}

class BrowseCp1251Test : public BrowseTest {
 protected:
  CodePageInUse page{"CP1251"};
};

TEST_F(BrowseCp1251Test, OneByteCharactersShowAsTheirLetters) {
  Make({{"NAME", 'C', 5}, {"N", 'N', 3}}, {{"\xc6\xe0\xf0\xe0", "7"}});
  keys.Then("{F2}").Then("{Esc}", [] { EXPECT_EQ(ShownAt(1, 1, 12), "  Жара    7 "); });
  EXPECT_FALSE(EditRecord(1));
}

}  // namespace
