/*
 * Opens and closes windows on the headless screen and compares the cells, the cursor and the
 * current colours with exact values. DefineWindow fills in a ScreenWindow, OpenWindow draws it and
 * makes it current, and CloseWindow makes the window under it current again, putting back the
 * covered cells if the window was defined to save them. Box corners and CharAt use screen
 * positions counted from 1, while CursorColumn and CursorRow count from the top left of the
 * current output area. Nested windows are closed in the reverse order of opening.
 */
#include <gtest/gtest.h>

#include "screen/Console.h"
#include "screen/ScreenServices.h"
#include "screen/Windows.h"
#include "support/HeadlessScreen.h"

namespace {

constexpr uint8_t TopLeft = 213, Horizontal = 205, TopRight = 184, Vertical = 179,
                  BottomLeft = 212, BottomRight = 190;

class WindowsTest : public HeadlessScreenTest {};

TEST_F(WindowsTest, RootWindowIsTheWholeScreenAndCurrent) {
  ScreenWindow* root = BaseWindow();
  EXPECT_EQ(CurrentWindow(), root);
  // The root is its own Previous, so the chain of windows ends in itself rather than in a null
  // pointer.
  EXPECT_EQ(root->Previous, root);
  int x1, y1, x2, y2;
  GetWindowCoords(x1, y1, x2, y2);
  EXPECT_EQ((std::array{x1, y1, x2, y2}), (std::array{1, 1, 80, 25}));
  const OutputArea a = CurrentOutputArea();
  EXPECT_EQ((std::array{a.X1, a.Y1, a.X2, a.Y2}), (std::array{1, 1, 80, 25}));
  uint8_t t, b, f, h, hb;
  GetWindowColours(t, b, f, h, hb);
  EXPECT_EQ((std::array{t, b, f, h, hb}), (std::array<uint8_t, 5>{7, 0, 7, 0, 7}));
}

// The 51-wide file window with its 15-character title: the title takes
// characters 19 to 33 of the top line.
TEST_F(WindowsTest, FrameAndCentredTitle) {
  ScreenWindow w;
  DefineWindow(5, 5, 55, 20, 14, 1, 7, 0, 3, true, "[ FILE SELECT ]", true, w);
  OpenWindow(w);
  const std::string top = HeadlessMachine::Text(5, 5, 51);
  EXPECT_EQ(static_cast<uint8_t>(top[0]), TopLeft);
  EXPECT_EQ(static_cast<uint8_t>(top[50]), TopRight);
  EXPECT_EQ(top.substr(18, 15), "[ FILE SELECT ]");
  // (51 - 15) div 2 = 18 puts the title at index 18; the corner takes index 0, which leaves 17
  // line characters on the left, and 33 to 49 are 17 on the right.
  EXPECT_EQ(top.substr(1, 17), std::string(17, static_cast<char>(Horizontal)));
  EXPECT_EQ(top.substr(33, 17), std::string(17, static_cast<char>(Horizontal)));
  for (int y = 6; y <= 19; ++y) {
    EXPECT_EQ(CharAt(5, y), Vertical);
    EXPECT_EQ(CharAt(55, y), Vertical);
  }
  EXPECT_EQ(CharAt(5, 20), BottomLeft);
  EXPECT_EQ(HeadlessMachine::Text(6, 20, 49), std::string(49, static_cast<char>(Horizontal)));
  EXPECT_EQ(CharAt(55, 20), BottomRight);
  // Frame in the frame colour on the window's background, interior cleared in
  // the text colours, nothing outside touched.
  EXPECT_EQ(AttrAt(5, 5), 0x17);
  EXPECT_EQ(AttrAt(30, 5), 0x17);
  EXPECT_EQ(AttrAt(55, 20), 0x17);
  // A cell is attribute x 256 + character, so 0x1E20 is a blank in 14 on 1; 0x0720 below is a
  // blank in the root's 7 on 0.
  EXPECT_EQ(TheScreen().Cell(6, 6), 0x1E20);
  EXPECT_EQ(TheScreen().Cell(54, 19), 0x1E20);
  EXPECT_EQ(TheScreen().Cell(56, 20), 0x0720);
  EXPECT_EQ(TheScreen().Cell(5, 21), 0x0720);
  // The interior is the output area, cursor at its top left, text colours set.
  const OutputArea a = CurrentOutputArea();
  EXPECT_EQ((std::array{a.X1, a.Y1, a.X2, a.Y2}), (std::array{6, 6, 54, 19}));
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(TextAttribute(), 0x1E);
  EXPECT_EQ(CurrentWindow(), &w);
}

TEST_F(WindowsTest, TitleLongerThanTheFrameIsCutToFitBetweenTheCorners) {
  ScreenWindow w;
  DefineWindow(10, 3, 21, 6, 7, 0, 7, 0, 7, true, "ABCDEFGHIJKLMNOP", false, w);
  OpenWindow(w);
  EXPECT_EQ(w.Title, "ABCDEFGHIJ");
  EXPECT_EQ(CharAt(10, 3), TopLeft);
  EXPECT_EQ(HeadlessMachine::Text(11, 3, 10), "ABCDEFGHIJ");
  EXPECT_EQ(CharAt(21, 3), TopRight);
}

TEST_F(WindowsTest, OddRemainderPutsTheTitleLeftOfCentre) {
  ScreenWindow w;
  DefineWindow(1, 1, 10, 4, 7, 0, 7, 0, 7, true, "abc", false, w);  // (10 - 3) div 2 = 3
  OpenWindow(w);
  // The literal is split because a hex escape would run on into "abc", whose letters are hex
  // digits too.
  EXPECT_EQ(HeadlessMachine::Text(1, 1, 10), "\xD5\xCD\xCD" "abc" "\xCD\xCD\xCD\xB8");
}

TEST_F(WindowsTest, SetWindowTitleShowsAtTheNextOpening) {
  ScreenWindow w;
  DefineWindow(5, 5, 55, 20, 14, 1, 7, 0, 3, true, "[ FILE SELECT ]", true, w);
  SetWindowTitle("[ INDEX ]", w);
  OpenWindow(w);
  EXPECT_EQ(HeadlessMachine::Text(5 + 21, 5, 9), "[ INDEX ]");  // (51 - 9) div 2 = 21
  CloseWindow(w);
  SetWindowTitle(std::string(100, 'x'), w);
  // The limit here is 80 characters, not the 49 that fit this frame.
  EXPECT_EQ(w.Title.size(), 80u);
}

TEST_F(WindowsTest, FramedWindowInTheLastScreenCellDoesNotScroll) {
  MoveCursor(1, 1);
  // Text on the top row would move or vanish if drawing the corner at 80,25 scrolled the screen.
  Write("marker");
  ScreenWindow w;
  DefineWindow(60, 20, 80, 25, 15, 4, 14, 4, 7, true, "", true, w);
  OpenWindow(w);
  EXPECT_EQ(HeadlessMachine::Text(1, 1, 6), "marker");
  EXPECT_EQ(CharAt(60, 20), TopLeft);
  EXPECT_EQ(CharAt(80, 20), TopRight);
  EXPECT_EQ(CharAt(60, 25), BottomLeft);
  EXPECT_EQ(CharAt(80, 25), BottomRight);
  EXPECT_EQ(AttrAt(80, 25), 0x4E);
  CloseWindow(w);
  EXPECT_EQ(TheScreen().Cell(80, 25), 0x0720);
  EXPECT_EQ(HeadlessMachine::Text(1, 1, 6), "marker");
}

TEST_F(WindowsTest, UnframedWindowUsesItsWholeBox) {
  ScreenWindow status;
  DefineWindow(1, 25, 80, 25, 14, 4, 14, 4, 7, false, "", true, status);
  OpenWindow(status);
  const OutputArea a = CurrentOutputArea();
  EXPECT_EQ((std::array{a.X1, a.Y1, a.X2, a.Y2}), (std::array{1, 25, 80, 25}));
  EXPECT_EQ(TheScreen().Cell(1, 25), 0x4E20);
  EXPECT_EQ(TheScreen().Cell(80, 25), 0x4E20);
  EXPECT_EQ(TheScreen().Cell(80, 24), 0x0720);
}

// A over the root, B over A: closing B gives back A exactly (cells, cursor,
// colours, output area); closing A gives back the screen as it was.
TEST_F(WindowsTest, ClosingRestoresTheWindowBelowExactly) {
  FillPattern();
  // These colours are set on the root without becoming part of its definition, which is why the
  // last check expects 0x07 and not 0x25.
  SetTextColour(5);
  SetTextBackground(2);
  MoveCursor(33, 17);
  const CellImage original = TakeCells();

  ScreenWindow a, b;
  DefineWindow(3, 2, 60, 20, 14, 1, 7, 1, 7, true, "[ A ]", true, a);
  DefineWindow(20, 10, 75, 24, 1, 7, 14, 7, 0, true, "[ B ]", true, b);
  OpenWindow(a);
  Write("text in A");
  UseHighlightColours();
  Write("lit");
  UseNormalColours();
  MoveCursor(7, 4);
  const CellImage underB = TakeCells();

  OpenWindow(b);
  // Opening B stores A's cursor in A, counted within A's interior, so that it can be put back when
  // B closes.
  EXPECT_EQ(a.CursorX, 7);
  EXPECT_EQ(a.CursorY, 4);
  EXPECT_EQ(b.Previous, &a);
  // The 400 characters fill seven of B's 54-column rows and part of an eighth, over cells that
  // belong to A up to column 60 and to the root beyond it.
  for (int i = 0; i < 20; ++i) Write("scrolling text in B ");
  CloseWindow(b);
  EXPECT_EQ(TakeCells(), underB);
  EXPECT_EQ(CurrentWindow(), &a);
  EXPECT_EQ(CursorColumn(), 7);
  EXPECT_EQ(CursorRow(), 4);
  // A's interior begins at column 4 and row 3, so its column 7 is screen column 4 + 7 - 1 = 10,
  // and its row 4 is screen row 6.
  EXPECT_EQ(TheScreen().CursorX, 3 + 7);
  EXPECT_EQ(TheScreen().CursorY, 2 + 4);
  EXPECT_EQ(TextAttribute(), 0x1E);
  const OutputArea area = CurrentOutputArea();
  EXPECT_EQ((std::array{area.X1, area.Y1, area.X2, area.Y2}), (std::array{4, 3, 59, 19}));

  CloseWindow(a);
  EXPECT_EQ(TakeCells(), original);
  EXPECT_EQ(CurrentWindow(), BaseWindow());
  EXPECT_EQ(CursorColumn(), 33);
  EXPECT_EQ(CursorRow(), 17);
  EXPECT_EQ(TextAttribute(), 0x07);  // the root window's own colours
}

TEST_F(WindowsTest, HighlightAndNormalColoursOfTheCurrentWindow) {
  ScreenWindow w;
  DefineWindow(20, 8, 60, 11, 1, 7, 14, 7, 0, true, "", true, w);
  OpenWindow(w);
  UseHighlightColours();
  EXPECT_EQ(TextAttribute(), 0x07);
  UseNormalColours();
  EXPECT_EQ(TextAttribute(), 0x71);
  uint8_t t, b, f, h, hb;
  GetWindowColours(t, b, f, h, hb);
  EXPECT_EQ((std::array{t, b, f, h, hb}), (std::array<uint8_t, 5>{1, 7, 14, 7, 0}));
}

TEST_F(WindowsTest, WindowWithoutSaveLeavesItsDrawingBehind) {
  ScreenWindow w;
  DefineWindow(10, 10, 20, 12, 14, 1, 7, 0, 7, false, "", false, w);
  // With the save flag false no cells are kept, so CloseWindow has nothing to put back.
  EXPECT_EQ(w.SavedCells, nullptr);
  OpenWindow(w);
  Write("kept");
  CloseWindow(w);
  EXPECT_EQ(HeadlessMachine::Text(10, 10, 4), "kept");
  EXPECT_EQ(AttrAt(20, 12), 0x1E);
}

TEST_F(WindowsTest, WindowCanBeOpenedAgainAfterClosing) {
  ScreenWindow w;
  DefineWindow(10, 5, 30, 9, 14, 1, 7, 0, 7, true, "[ W ]", true, w);
  for (int i = 0; i < 3; ++i) {
    OpenWindow(w);
    Write("x");
    CloseWindow(w);
  }
  for (int y = 1; y <= ScreenRows; ++y)
    ASSERT_EQ(HeadlessMachine::Row(y), std::string(80, ' '));
}

TEST(WindowsMonochrome, EveryWindowIsGreyOnBlackWhateverColoursWereGiven) {
  HeadlessMachine machine;
  // The mode has to be in place before ScreenKitStart and DefineWindow, as the colours are already
  // replaced when the window is defined, not when it opens.
  machine->Mode = 7;
  ScreenKitStart();
  ScreenWindow w;
  DefineWindow(5, 5, 30, 10, 14, 1, 12, 1, 7, true, "[ M ]", true, w);
  EXPECT_EQ(w.TextColour, 7);
  EXPECT_EQ(w.TextBackground, 0);
  EXPECT_EQ(w.FrameColour, 7);
  EXPECT_EQ(w.HighlightColour, 0);
  EXPECT_EQ(w.HighlightBackground, 7);
  // The colours as given are kept beside them.
  EXPECT_EQ(w.DefinedTextColour, 14);
  EXPECT_EQ(w.DefinedTextBackground, 1);
  EXPECT_EQ(w.DefinedFrameColour, 12);
  EXPECT_EQ(w.DefinedHighlightColour, 1);
  EXPECT_EQ(w.DefinedHighlightBackground, 7);
  OpenWindow(w);
  EXPECT_EQ(AttrAt(5, 5), 0x07);
  EXPECT_EQ(AttrAt(10, 7), 0x07);
  UseHighlightColours();
  // The highlight is the normal pair swapped, 0 on 7, so it can still be told apart without
  // colours.
  EXPECT_EQ(TextAttribute(), 0x70);
}

}  // namespace
