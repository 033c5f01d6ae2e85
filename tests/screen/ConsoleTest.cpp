/*
 * Tests the text console on a headless screen: writing, scrolling, clearing, colours, cursor and
 * cell copies. The calls under test take positions relative to the output area set by
 * SetOutputArea, while the checks mostly read absolute screen cells, so many cases use an area
 * away from the corner to show up a mix of the two. A cell holds the attribute in its high byte
 * and the character in its low byte. The last tests cover table text, whose characters may lie
 * outside the screen's own code page.
 */
#include <gtest/gtest.h>

#include "screen/Console.h"
#include "screen/ScreenServices.h"
#include "platform/Cp437.h"
#include "support/CodePageInUse.h"
#include "support/HeadlessScreen.h"

namespace {

class ConsoleTest : public HeadlessScreenTest {};

TEST_F(ConsoleTest, StartUpClearsToGreyOnBlack) {
  // 0720h is a space with attribute 07h, light grey on black.
  for (int y = 1; y <= ScreenRows; ++y)
    for (int x = 1; x <= ScreenColumns; ++x) ASSERT_EQ(TheScreen().Cell(x, y), 0x0720) << x << "," << y;
  EXPECT_EQ(TextAttribute(), 0x07);
  EXPECT_EQ(VideoMode(), 3);
}

TEST_F(ConsoleTest, WriteWrapsAtTheRightEdgeOfTheArea) {
  SetOutputArea(11, 5, 15, 8);  // 5 x 4
  Write("ABCDEFG");
  EXPECT_EQ(HeadlessMachine::Text(11, 5, 5), "ABCDE");
  EXPECT_EQ(HeadlessMachine::Text(11, 6, 2), "FG");
  EXPECT_EQ(CharAt(16, 5), ' ');  // nothing written outside the area
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(CursorRow(), 2);
  // The screen's cursor is absolute: 11 + 3 - 1 = 13 and 5 + 2 - 1 = 6.
  EXPECT_EQ(TheScreen().CursorX, 13);
  EXPECT_EQ(TheScreen().CursorY, 6);
}

TEST_F(ConsoleTest, CharacterInTheBottomRightCellScrollsTheArea) {
  TheScreen().Cell(11, 4) = 0x0700 | 'a';  // above the area
  TheScreen().Cell(11, 9) = 0x0700 | 'b';  // below it
  SetOutputArea(11, 5, 15, 8);
  Write("11111");
  MoveCursor(1, 4);
  Write("4444");
  EXPECT_EQ(HeadlessMachine::Text(11, 5, 5), "11111");
  // Filling the last cell wraps the cursor past row 4, which scrolls the area at once. The line
  // just written moves from screen row 8 to 7 and the cursor waits on the new blank row.
  Write("X");  // the area's last cell
  EXPECT_EQ(HeadlessMachine::Text(11, 5, 5), "     ");  // row 1 is now the old row 2
  EXPECT_EQ(HeadlessMachine::Text(11, 7, 5), "4444X");
  EXPECT_EQ(HeadlessMachine::Text(11, 8, 5), "     ");
  EXPECT_EQ(CharAt(11, 4), 'a');
  EXPECT_EQ(CharAt(11, 9), 'b');
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 4);
}

TEST_F(ConsoleTest, EndLineOnTheLastRowScrolls) {
  SetOutputArea(1, 1, 80, 25);
  Write("top");
  MoveCursor(1, 25);
  Write("bottom");
  EndLine();
  EXPECT_EQ(HeadlessMachine::Text(1, 24, 6), "bottom");
  EXPECT_EQ(HeadlessMachine::Text(1, 1, 3), "   ");
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(ConsoleTest, PutCharAtFillsTheLastScreenCellWithoutScrolling) {
  Write("first row");
  SetTextColour(14);
  SetTextBackground(1);
  // Unlike Write, PutCharAt may fill cell 80,25 without a scroll, so the first row must still be
  // there.
  PutCharAt(80, 25, 'Z');
  EXPECT_EQ(TheScreen().Cell(80, 25), 0x1E00 | 'Z');
  EXPECT_EQ(HeadlessMachine::Text(1, 1, 9), "first row");
}

TEST_F(ConsoleTest, ColourAboveFifteenBlinksAndBackgroundKeepsThreeBits) {
  // 30 is 16 + 14: colour 14 with the blink bit 80h.
  SetTextColour(30);
  EXPECT_EQ(TextAttribute(), 0x80 | 14);
  // Only the low three bits count, 9 & 7 = 1, and they land in bits 4 to 6 as 10h.
  SetTextBackground(9);
  EXPECT_EQ(TextAttribute(), 0x80 | 0x10 | 14);  // colour and blink kept
  SetTextColour(3);
  EXPECT_EQ(TextAttribute(), 0x13);  // background kept, blink gone
}

TEST_F(ConsoleTest, MoveCursorOutsideTheAreaIsIgnored) {
  SetOutputArea(10, 10, 19, 14);
  MoveCursor(4, 3);
  // The area is 10 x 5, so 11 and 6 are the first positions beyond it and 0 the last before it.
  for (auto [x, y] : {std::pair{0, 1}, {11, 1}, {1, 0}, {1, 6}}) {
    MoveCursor(x, y);
    EXPECT_EQ(CursorColumn(), 4);
    EXPECT_EQ(CursorRow(), 3);
  }
}

TEST_F(ConsoleTest, ClearsAndRowOperationsStayInTheArea) {
  SetOutputArea(1, 1, 80, 25);
  for (int y = 1; y <= 5; ++y) {
    MoveCursor(1, y);
    Write(std::string(10, static_cast<char>('0' + y)));
  }
  SetOutputArea(3, 1, 6, 4);  // columns 3..6 of rows 1..4
  MoveCursor(2, 2);
  // Rows 2 and 3 move down within columns 3 to 6 only; the cursor's column plays no part.
  InsertRow();
  EXPECT_EQ(HeadlessMachine::Row(1).substr(0, 10), "1111111111");
  EXPECT_EQ(HeadlessMachine::Row(2).substr(0, 10), "22    2222");
  EXPECT_EQ(HeadlessMachine::Row(3).substr(0, 10), "3322223333");
  EXPECT_EQ(HeadlessMachine::Row(4).substr(0, 10), "4433334444");  // row 4's own text lost
  EXPECT_EQ(HeadlessMachine::Row(5).substr(0, 10), "5555555555");
  // The rows below move up again, but row 4 comes back blank because its text was pushed out by
  // the insert.
  DeleteRow();
  EXPECT_EQ(HeadlessMachine::Row(2).substr(0, 10), "2222222222");
  EXPECT_EQ(HeadlessMachine::Row(3).substr(0, 10), "3333333333");
  EXPECT_EQ(HeadlessMachine::Row(4).substr(0, 10), "44    4444");
  // Column 3 of the area is screen column 5, so just columns 5 and 6 are cleared.
  MoveCursor(3, 1);
  ClearToEndOfRow();
  EXPECT_EQ(HeadlessMachine::Row(1).substr(0, 10), "1111  1111");
  EXPECT_EQ(CursorColumn(), 3);
  ClearArea();
  EXPECT_EQ(HeadlessMachine::Row(3).substr(0, 10), "33    3333");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ConsoleTest, RightAlignedWritesAndNumbers) {
  Write("ab", 5);
  // A width smaller than the text pads nothing and cuts nothing. The row adds up to 5 + 7 + 3 + 3
  // = 18 cells.
  Write("toolong", 3);
  WriteNumber(-42);
  WriteNumber(7, 3);
  EXPECT_EQ(HeadlessMachine::Text(1, 1, 18), "   abtoolong-42  7");
}

TEST_F(ConsoleTest, ColourCellsIsRelativeToTheAreaAndKeepsCharacters) {
  Write("hello");
  SetOutputArea(2, 1, 10, 3);
  // The area begins at screen column 2, so columns 1 to 3 cover "ell". Colour 20 is blink with 4
  // and background 9 becomes 1: 80h + 10h + 04h = 94h.
  ColourCells(1, 1, 3, 1, 20, 9);
  EXPECT_EQ(TheScreen().Cell(1, 1), 0x0700 | 'h');
  EXPECT_EQ(TheScreen().Cell(2, 1), 0x9400 | 'e');  // blink, background 1, colour 4
  EXPECT_EQ(TheScreen().Cell(4, 1), 0x9400 | 'l');
  EXPECT_EQ(TheScreen().Cell(5, 1), 0x0700 | 'o');
}

TEST_F(ConsoleTest, SaveAndRestoreCellsRowByRow) {
  FillPattern();
  const CellImage before = TakeCells();
  // Three columns by two rows, so index 3 is the first cell of the second row. The captured images
  // count rows and columns from 0, the screen from 1.
  ScreenCell buffer[3 * 2];
  SaveCells(78, 24, 80, 25, buffer);
  EXPECT_EQ(buffer[0], before[23][77]);
  EXPECT_EQ(buffer[2], before[23][79]);
  EXPECT_EQ(buffer[3], before[24][77]);
  ClearArea();
  RestoreCells(78, 24, 80, 25, buffer);
  EXPECT_EQ(TheScreen().Cell(80, 25), before[24][79]);
  EXPECT_EQ(TheScreen().Cell(78, 24), before[23][77]);
  EXPECT_EQ(TheScreen().Cell(77, 24), 0x0720);
}

TEST_F(ConsoleTest, CursorShapeAndVisibility) {
  SetCursorShape(true);
  HideCursor();
  EXPECT_TRUE(TheScreen().CursorTall);
  EXPECT_FALSE(TheScreen().CursorVisible);
  ShowCursor();
  EXPECT_TRUE(TheScreen().CursorTall);  // shape kept
  SetCursorShape(false);
  EXPECT_FALSE(TheScreen().CursorTall);
}

TEST(ConsoleMode, MonochromeStartGivesModeSeven) {
  HeadlessMachine machine;
  // The mode must be set before ScreenKitStart, which takes it over; a second start follows the
  // change back to 3.
  machine->Mode = 7;
  ScreenKitStart();
  EXPECT_EQ(VideoMode(), 7);
  EXPECT_EQ(TheScreen().Mode, 7);
  EXPECT_EQ(TheScreen().Cell(40, 12), 0x0720);
  machine->Mode = 3;
  ScreenKitStart();
  EXPECT_EQ(VideoMode(), 3);
}

}  // namespace

namespace {

// Reads the glyphs rather than the cells' low bytes, because a character such as Ж has no CP437
// code.
std::string Shown(int X, int Y, int Count) {
  std::string s;
  for (int x = X; x < X + Count; ++x) AppendUtf8(s, TheScreen().Glyph(x, Y));
  return s;
}

TEST_F(ConsoleTest, TableTextIsWrittenInTheTablesCodePage) {
  struct Case {
    const char* Page;
    std::string Bytes;
    int Columns;
    std::string Shown;
    int Cells;
  };
  // The result counts cells, not bytes: the six bytes of the first UTF-8 case give four. A Columns
  // of -1 sets no limit. The literal before "a" is split because a is a hex digit and would be
  // read into the escape.
  const Case cases[] = {
      {"437", "a\x82\xcd\x01", -1, "aé═☺", 4},              // CP437 bytes are the screen's own
      {"CP1251", "\xc6\xe8\xe2", -1, "Жив", 3},
      {"CP1252", "\x80\xe9\x81", -1, "€é\xef\xbf\xbd", 3},   // 81h is no character of the page
      {"UTF-8", "\xd0\x96\xc3\xa9x\xff", -1, "Жéx\xef\xbf\xbd", 4},
      {"UTF-8", "\xe4\xb8\xad" "a", -1, "\xef\xbf\xbd" "a", 2},  // a wide character: the placeholder
      {"UTF-8", "\xd0\x96\xd0\x96\xd0\x96", 2, "ЖЖ", 2},     // at most Columns characters
  };
  for (const Case& c : cases) {
    CodePageInUse page(c.Page);
    ClearArea();
    MoveCursor(1, 1);
    EXPECT_EQ(WriteTableText(c.Bytes, c.Columns), c.Cells) << c.Page;
    EXPECT_EQ(Shown(1, 1, c.Cells), c.Shown) << c.Page;
    EXPECT_EQ(CursorColumn(), c.Cells + 1) << c.Page;
  }
}

TEST_F(ConsoleTest, ColouringAndSavingKeepACellsOwnCharacter) {
  CodePageInUse page("CP1251");
  WriteTableText("\xc6");
  ColourCells(1, 1, 1, 1, 14, 1);
  EXPECT_EQ(Shown(1, 1, 1), "Ж");
  EXPECT_EQ(AttrAt(1, 1), 0x1E);
  ScreenCell saved[1];
  SaveCells(1, 1, 1, 1, saved);
  // Overwritten so that only the restore can bring Ж back. The bare byte C6h would show as a CP437
  // line character.
  TheScreen().Cell(1, 1) = MakeCell('x', 7);
  RestoreCells(1, 1, 1, 1, saved);
  EXPECT_EQ(Shown(1, 1, 1), "Ж");
}

}  // namespace
