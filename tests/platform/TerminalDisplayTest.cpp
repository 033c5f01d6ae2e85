#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TerminalDisplay.h"

namespace {

// A display writing into a list of sends, over a screen of its own.
struct DisplayFixture : testing::Test {
  explicit DisplayFixture(TerminalTraits traits = {}) : display(traits, [this](const std::string& b) { sends.push_back(b); }) {
    for (auto& row : screen.Cells)
      for (ScreenCell& cell : row) cell = 0x0720;  // grey on black spaces
  }
  // What the next Present sends ("" when it sends nothing at all).
  std::string Present() {
    const size_t before = sends.size();
    display.Present(screen);
    EXPECT_LE(sends.size(), before + 1) << "one write per present";
    return sends.size() > before ? sends.back() : std::string();
  }
  void Put(int x, int y, const std::string& text, uint8_t attr = 0x07) {
    for (char c : text) screen.Cell(x++, y) = static_cast<uint16_t>((attr << 8) | static_cast<uint8_t>(c));
  }
  Screen screen{};
  std::vector<std::string> sends;
  TerminalDisplay display;
};

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

}  // namespace

TEST_F(DisplayFixture, FirstPresentClearsAndDrawsEverything) {
  Put(1, 1, "\xd5\xcd\xb8\xb3\xd4\xbe");  // ╒═╕│╘╛
  const std::string out = Present();
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_TRUE(Contains(out, "\xe2\x95\x92\xe2\x95\x90\xe2\x95\x95\xe2\x94\x82\xe2\x95\x98\xe2\x95\x9b"));
  EXPECT_TRUE(Contains(out, "\x1b[0;37;40m"));
  EXPECT_TRUE(Contains(out, "\x1b[?25h"));
}

TEST_F(DisplayFixture, NoChangeSendsNothing) {
  Present();
  EXPECT_EQ(Present(), "");
  EXPECT_EQ(sends.size(), 1u);
}

TEST_F(DisplayFixture, OneChangedCellSendsOnlyThatCell) {
  Present();
  Put(10, 5, "X");
  // The cell, then the cursor back to its place (1,1); the attribute is already in force.
  EXPECT_EQ(Present(), "\x1b[5;10HX\x1b[1;1H");
}

TEST_F(DisplayFixture, ARunOfCellsNeedsOnePositionAndTheCursorIsTracked) {
  Present();
  screen.CursorX = 8, screen.CursorY = 3;
  Put(5, 3, "ABC");
  EXPECT_EQ(Present(), "\x1b[3;5HABC");  // the cursor ends up at 8,3 by itself
  Put(79, 3, "YZ");
  EXPECT_EQ(Present(), "\x1b[3;79HYZ\x1b[3;8H");  // after column 80 the position is not trusted
}

TEST_F(DisplayFixture, AttributesAreSentOnlyWhenTheyChange) {
  Present();
  Put(1, 2, "ab", 0x1E);  // yellow on blue
  Put(4, 2, "c", 0x1E);
  EXPECT_EQ(Present(), "\x1b[2;1H\x1b[0;93;44mab\x1b[2;4Hc\x1b[1;1H");
  Put(1, 3, "d", 0x9C);  // light red on blue, blinking
  EXPECT_EQ(Present(), "\x1b[3;1H\x1b[0;91;44;5md\x1b[1;1H");
}

TEST(TerminalAttributes, ColoursBrightAndBlink) {
  EXPECT_EQ(AttributeSgr(0x07, 3, false), "\x1b[0;37;40m");
  EXPECT_EQ(AttributeSgr(0x1E, 3, false), "\x1b[0;93;44m");
  EXPECT_EQ(AttributeSgr(0x1E, 3, true), "\x1b[0;1;33;44m");  // Linux console: bold for bright
  EXPECT_EQ(AttributeSgr(0x71, 3, false), "\x1b[0;34;47m");
  EXPECT_EQ(AttributeSgr(0x4E, 3, false), "\x1b[0;93;41m");
  EXPECT_EQ(AttributeSgr(0x36, 3, false), "\x1b[0;33;46m");  // brown on cyan
  EXPECT_EQ(AttributeSgr(0x8F, 3, false), "\x1b[0;97;40;5m");
}

TEST(TerminalAttributes, Monochrome) {
  EXPECT_EQ(AttributeSgr(0x07, 7, false), "\x1b[0m");
  EXPECT_EQ(AttributeSgr(0x70, 7, false), "\x1b[0;7m");
  EXPECT_EQ(AttributeSgr(0x0F, 7, false), "\x1b[0;1m");
  EXPECT_EQ(AttributeSgr(0x01, 7, false), "\x1b[0;4m");
  EXPECT_EQ(AttributeSgr(0x87, 7, false), "\x1b[0;5m");
  EXPECT_EQ(AttributeSgr(0x71, 7, false), "\x1b[0;7m");  // dark text on light grey
}

TEST_F(DisplayFixture, ModeChangeRedrawsInFull) {
  Present();
  screen.Mode = 7;
  const std::string out = Present();
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_FALSE(Contains(out, "\x1b[0;37;40m"));
}

TEST_F(DisplayFixture, CursorVisibilityAndShape) {
  Present();
  screen.CursorVisible = false;
  EXPECT_EQ(Present(), "\x1b[?25l");
  EXPECT_EQ(Present(), "");
  screen.CursorVisible = true;
  screen.CursorTall = true;
  EXPECT_EQ(Present(), "\x1b[1 q\x1b[?25h");
  screen.CursorTall = false;
  screen.CursorX = 4;
  EXPECT_EQ(Present(), "\x1b[3 q\x1b[1;4H");
}

struct LinuxConsoleDisplay : DisplayFixture {
  LinuxConsoleDisplay() : DisplayFixture(TerminalTraits{true, true, true}) {}
};

TEST_F(LinuxConsoleDisplay, CursorShapeHasItsOwnSequence) {
  screen.CursorTall = true;
  EXPECT_TRUE(Contains(Present(), "\x1b[?6c"));
  screen.CursorTall = false;
  EXPECT_EQ(Present(), "\x1b[?2c");
  display.Leave();
  EXPECT_TRUE(Contains(sends.back(), "\x1b[?0c"));
}

struct AsciiDisplay : DisplayFixture {
  AsciiDisplay() : DisplayFixture(TerminalTraits{true, false, false}) {}
};

TEST_F(AsciiDisplay, FramesBecomeAsciiStandIns) {
  Present();
  Put(1, 1, "\xd5\xcd\xb8\x82");
  EXPECT_EQ(Present(), "+=+e\x1b[1;1H");  // the cursor already stood on 1,1
}

TEST_F(DisplayFixture, SmallTerminalShowsTheNoticeUntilEnlarged) {
  Present();
  display.Resize(60, 20);
  const std::string notice = Present();
  EXPECT_TRUE(Contains(notice, "\x1b[2J"));
  EXPECT_TRUE(Contains(notice, "Please enlarge the terminal to at least 80 x 25"));
  EXPECT_TRUE(Contains(notice, "\x1b[?25l"));
  Put(1, 1, "changed");
  EXPECT_EQ(Present(), "");  // nothing else while it is too small
  display.Resize(100, 30);
  const std::string full = Present();
  EXPECT_EQ(full.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_TRUE(Contains(full, "changed"));
  EXPECT_TRUE(Contains(full, "\x1b[?25h"));
}

TEST_F(DisplayFixture, NoticeIsCutToANarrowTerminal) {
  display.Resize(20, 30);
  EXPECT_TRUE(Contains(Present(), "\x1b[2JPlease enlarge the "));
  EXPECT_FALSE(Contains(sends.back(), "terminal"));
}

TEST_F(DisplayFixture, LeaveResetsShowsTheCursorAndGoesBelowTheScreen) {
  screen.CursorVisible = false;
  screen.CursorTall = true;
  Present();
  display.Leave();
  EXPECT_EQ(sends.back(), "\x1b[0m\x1b[?25h\x1b[25;1H\r\n");
  screen.CursorVisible = true;
  Present();
  display.Leave();
  EXPECT_EQ(sends.back(), "\x1b[0m\x1b[0 q\x1b[?25h\x1b[25;1H\r\n");
}

TEST_F(DisplayFixture, LeaveSendsNothingWhenNothingWasShown) {
  display.Leave();
  EXPECT_TRUE(sends.empty());
}

TEST_F(DisplayFixture, InvalidateRedrawsInFull) {
  Present();
  display.Invalidate();
  EXPECT_EQ(Present().rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
}

// A cell holding a character CP437 lacks (a table's text in another page) is
// sent as that character, or as its CP437 byte's stand-in without Unicode;
// a change of that character alone is a change of the cell.
TEST_F(DisplayFixture, CellsWithTheirOwnCharacterSendIt) {
  Present();
  screen.Cell(3, 2) = MakeCell('?', 0x07, 0x0416);  // Ж
  EXPECT_EQ(Present(), "\x1b[2;3H\xd0\x96\x1b[1;1H");
  screen.Cell(3, 2) = MakeCell('?', 0x07, 0x0417);  // З
  EXPECT_EQ(Present(), "\x1b[2;3H\xd0\x97\x1b[1;1H");
}

TEST_F(AsciiDisplay, CellsWithTheirOwnCharacterShowTheStandIn) {
  Present();
  screen.Cell(1, 1) = MakeCell('?', 0x07, 0x0416);
  EXPECT_EQ(Present(), "?\x1b[1;1H");
}

namespace {

// The characters a terminal shows after the bytes the display sent, for the
// sequences it uses: cursor position, SGR (ignored), erase, the scrolling
// region with IND and RI, cursor visibility and shape (ignored). One byte a
// character (the ASCII display).
struct MiniTerminal {
  std::vector<std::string> Rows = std::vector<std::string>(ScreenRows, std::string(ScreenColumns, ' '));
  int X = 1, Y = 1, Top = 1, Bottom = ScreenRows;

  void ScrollUp() {
    Rows.erase(Rows.begin() + Top - 1);
    Rows.insert(Rows.begin() + Bottom - 1, std::string(ScreenColumns, ' '));
  }
  void ScrollDown() {
    Rows.erase(Rows.begin() + Bottom - 1);
    Rows.insert(Rows.begin() + Top - 1, std::string(ScreenColumns, ' '));
  }
  void Feed(const std::string& Bytes) {
    for (std::size_t i = 0; i < Bytes.size(); ++i) {
      const char c = Bytes[i];
      if (c != '\x1b') {
        if (X <= ScreenColumns) Rows[Y - 1][X - 1] = c;
        ++X;
        continue;
      }
      const char kind = Bytes[++i];
      if (kind == 'D') {
        if (Y == Bottom) ScrollUp(); else ++Y;
        continue;
      }
      if (kind == 'M') {
        if (Y == Top) ScrollDown(); else --Y;
        continue;
      }
      std::vector<int> n{0};
      ++i;
      while (i < Bytes.size() && !std::isalpha(static_cast<unsigned char>(Bytes[i]))) {
        if (Bytes[i] == ';') n.push_back(0);
        else if (std::isdigit(static_cast<unsigned char>(Bytes[i]))) n.back() = n.back() * 10 + Bytes[i] - '0';
        ++i;
      }
      switch (Bytes[i]) {
        case 'H':
          Y = std::max(1, n[0]);
          X = n.size() > 1 ? std::max(1, n[1]) : 1;
          break;
        case 'r':
          Top = std::max(1, n[0]);
          Bottom = n.size() > 1 && n[1] > 0 ? n[1] : ScreenRows;
          X = Y = 1;
          break;
        case 'J':
          for (auto& row : Rows) row.assign(ScreenColumns, ' ');
          break;
        default:
          break;
      }
    }
  }
};

struct ScrollingDisplay : AsciiDisplay {
  MiniTerminal term;
  void Show() { term.Feed(Present()); }
  void Line(int Y, const std::string& Text) { Put(1, Y, Text + std::string(ScreenColumns - Text.size(), ' ')); }
  void ExpectShown() {
    for (int y = 1; y <= ScreenRows; ++y) {
      std::string row;
      for (int x = 1; x <= ScreenColumns; ++x) row += static_cast<char>(screen.Char(x, y));
      EXPECT_EQ(term.Rows[y - 1], row) << "row " << y;
    }
  }
};

}  // namespace

TEST_F(ScrollingDisplay, RowsMovedByOneAreScrolledInARegionNotSentAgain) {
  for (int y = 3; y <= 22; ++y) Line(y, "record " + std::to_string(y));
  Show();
  // Up by one (the next record below the last row), then down by one.
  for (int y = 3; y <= 21; ++y) Line(y, "record " + std::to_string(y + 1));
  Line(22, "record 23");
  const std::string up = Present();
  term.Feed(up);
  EXPECT_TRUE(Contains(up, "\x1b[3;22r\x1b[22;1H\x1b" "D\x1b[1;25r")) << up;
  EXPECT_FALSE(Contains(up, "record 10"));
  EXPECT_LT(up.size(), 120u);
  ExpectShown();
  for (int y = 22; y >= 4; --y) Line(y, "record " + std::to_string(y));
  Line(3, "record 3");
  const std::string down = Present();
  term.Feed(down);
  EXPECT_TRUE(Contains(down, "\x1b[3;22r\x1b[3;1H\x1bM\x1b[1;25r")) << down;
  ExpectShown();
}

TEST_F(ScrollingDisplay, ShortMovesAndChangedRowsAreSentAsCells) {
  for (int y = 3; y <= 22; ++y) Line(y, "record " + std::to_string(y));
  Show();
  // Two rows moved up only: not worth a region.
  Line(3, "record 4");
  Line(4, "record 5");
  Line(5, "new");
  const std::string shortMove = Present();
  term.Feed(shortMove);
  EXPECT_FALSE(Contains(shortMove, "r\x1b")) << shortMove;
  ExpectShown();
  // A band moved, one row inside it changed as well (a bar moved with it).
  for (int y = 10; y <= 19; ++y) Line(y, "record " + std::to_string(y + 1));
  Line(20, "fresh");
  Line(15, "the bar");
  const std::string mixed = Present();
  term.Feed(mixed);
  EXPECT_TRUE(Contains(mixed, "\x1b[10;15r")) << mixed;  // the longer band, 10-14
  ExpectShown();
}
