#include <gtest/gtest.h>

#include <vector>

#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/ErrorReport.h"
#include "screen/ScreenServices.h"
#include "screen/Windows.h"
#include "support/HeadlessScreen.h"

namespace {

// The error window is 8,10 - 73,16; its interior 9,11 - 72,15 (64 x 5).
constexpr int InteriorX = 9, InteriorY = 11, InteriorWidth = 64;

class ErrorReportTest : public HeadlessScreenTest {
 protected:
  // Reports and returns the screen as it stood while the report waited for
  // its key (the key given then ends the wait).
  CellImage ReportAndCapture(int16_t Code, const std::string& Text, uint8_t Key = 13) {
    CellImage shown{};
    machine->OnExhausted = [&shown, Key] {
      shown = TakeCells();
      return Key;
    };
    ReportError(Code, Text);
    machine->OnExhausted = nullptr;
    return shown;
  }
  static std::string Line(const CellImage& image, int Row) {
    std::string s;
    for (int x = InteriorX; x < InteriorX + InteriorWidth; ++x)
      s += static_cast<char>(image[InteriorY + Row - 2][x - 1] & 0xFF);
    return s;
  }
  static std::string Padded(const std::string& s) {
    return s + std::string(InteriorWidth - s.size(), ' ');
  }
};

TEST_F(ErrorReportTest, TableHasItsNineTexts) {
  const std::vector<std::pair<int16_t, std::string>> rows = {
      {501, "Error in TQ_DB_IX numeric or date key field"},
      {601, "Error in TQ_dBase formula assignment"},
      {602, "Error in TQ_dBase FieldGet name assignment"},
      {603, "Error in TQ_dBase FieldGetN number assignment"},
      {604, "Error in TQ_dBase FieldPut name assignment"},
      {605, "Error in TQ_dBase FieldPutN number assignment"},
      {710, "Error in pointer for editor line"},
      {901, "Error in TQ_dB_Tb index file assignment"},
      {902, "Error in TQ_dB_Tb field name assignment"},
  };
  for (const auto& [code, text] : rows) EXPECT_EQ(ErrorTableText(code), text) << code;
  for (int16_t code : {0, 2, 100, 157, 620, 750, 851, -1}) EXPECT_EQ(ErrorTableText(code), "");
}

TEST_F(ErrorReportTest, CodeWithoutTableLineShowsTwoLines) {
  const CellImage shown = ReportAndCapture(851, "Error in TQ_Pick_Line_Item Length");
  EXPECT_EQ(Line(shown, 1), Padded("Error 851"));
  EXPECT_EQ(Line(shown, 2), Padded("Error in TQ_Pick_Line_Item Length"));
  EXPECT_EQ(Line(shown, 3), Padded(""));
  // The window itself: framed, titled, yellow on black.
  auto cell = [&](int x, int y) { return shown[y - 1][x - 1]; };
  EXPECT_EQ(cell(8, 10) & 0xFF, 213);
  EXPECT_EQ(cell(73, 16) & 0xFF, 190);
  std::string top;
  for (int x = 8; x <= 73; ++x) top += static_cast<char>(cell(x, 10) & 0xFF);
  EXPECT_EQ(top.substr((66 - 9) / 2, 9), "[ ERROR ]");
  EXPECT_EQ(cell(8, 10) >> 8, 0x0E);
  EXPECT_EQ(cell(InteriorX, InteriorY), 0x0E00 | 'E');
}

TEST_F(ErrorReportTest, CodeWithTableLineShowsThreeLines) {
  const CellImage shown = ReportAndCapture(602, "LASTNAME");
  EXPECT_EQ(Line(shown, 1), Padded("Error 602"));
  EXPECT_EQ(Line(shown, 2), Padded("Error in TQ_dBase FieldGet name assignment"));
  EXPECT_EQ(Line(shown, 3), Padded("LASTNAME"));
  EXPECT_EQ(Line(shown, 4), Padded(""));
}

TEST_F(ErrorReportTest, NegativeCodeIsWrittenWithItsSign) {
  const CellImage shown = ReportAndCapture(-3, "x");
  EXPECT_EQ(Line(shown, 1), Padded("Error -3"));
}

TEST_F(ErrorReportTest, LongTextWrapsAtSixtyFourColumns) {
  std::string text;
  for (int i = 0; i < 70; ++i) text += static_cast<char>('a' + i % 26);
  const CellImage shown = ReportAndCapture(2, text);
  EXPECT_EQ(Line(shown, 2), text.substr(0, 64));
  EXPECT_EQ(Line(shown, 3), Padded(text.substr(64)));
}

TEST_F(ErrorReportTest, LinesBreakBetweenWords) {
  const std::string text = "/home/user/data/t.dbf not a dBase III file: dBase IV with memo (version byte 8Bh)";
  const CellImage shown = ReportAndCapture(157, text);
  EXPECT_EQ(Line(shown, 2), Padded("/home/user/data/t.dbf not a dBase III file: dBase IV with memo"));
  EXPECT_EQ(Line(shown, 3), Padded("(version byte 8Bh)"));
  // Two breaks, and a line that fills the width exactly ends its row itself.
  const std::string word(63, 'w');
  const CellImage full = ReportAndCapture(2, word + " x " + std::string(64, 'y') + " z");
  EXPECT_EQ(Line(full, 2), Padded(word));
  EXPECT_EQ(Line(full, 3), Padded("x"));
  EXPECT_EQ(Line(full, 4), std::string(64, 'y'));
  EXPECT_EQ(Line(full, 5), Padded("z"));
}

// FitsErrorWindow says of a text what the window shows: when it fits, the
// code line stays in view and the text's last word is on the last row it
// takes; when it does not, something scrolled out of view.
TEST_F(ErrorReportTest, FitsErrorWindowTellsWhatTheWindowShowsWhole) {
  auto words = [](int Lines, std::size_t Width) {
    std::string text;
    for (int i = 0; i < Lines; ++i) text += (i ? " " : "") + std::string(Width - 1, 'a' + i) + "z";
    return text;
  };
  const struct {
    int16_t Code;
    std::string Text;
    bool Fits;
  } cases[] = {
      {100, "short", true},
      {100, words(4, 63), true},
      {100, words(4, 50) + " " + std::string(14, 'x'), false},  // a fifth row
      {100, words(5, 40), false},
      {602, words(3, 63), true},   // the table line takes a row
      {602, words(3, 64), false},  // the last row filled to its last column scrolls
      {602, words(4, 30), true},   // two words a row
      {2, std::string(255, 'n'), true},  // one word cut into rows of 64
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(FitsErrorWindow(c.Code, c.Text), c.Fits);
    const CellImage shown = ReportAndCapture(c.Code, c.Text);
    const std::string code = "Error " + std::to_string(c.Code);
    const bool whole = Line(shown, 1) == Padded(code);
    EXPECT_EQ(whole, c.Fits) << Line(shown, 1);
    if (!c.Fits) continue;
    std::string rows;
    for (int r = 1; r <= 5; ++r) rows += Line(shown, r);
    const std::string last = c.Text.substr(c.Text.rfind(' ') + 1);
    EXPECT_NE(rows.find(last.substr(last.size() > 64 ? last.size() - 64 : 0)), std::string::npos);
  }
}

TEST_F(ErrorReportTest, ScreenUnderTheWindowIsRestoredAfterTheKey) {
  ScreenWindow w;
  DefineWindow(1, 1, 80, 24, 14, 1, 7, 1, 7, true, "", true, w);
  OpenWindow(w);
  FillPattern();
  MoveCursor(5, 6);
  HideCursor();
  const CellImage before = TakeCells();
  machine->Ext(72);  // any key, extended too, ends the wait
  ReportError(100, "PEOPLE.DBF");
  EXPECT_TRUE(machine->ScriptDone());
  EXPECT_EQ(TakeCells(), before);
  EXPECT_EQ(CurrentWindow(), &w);
  EXPECT_EQ(CursorColumn(), 5);
  EXPECT_EQ(CursorRow(), 6);
  EXPECT_EQ(TextAttribute(), 0x1E);
  EXPECT_FALSE(TheScreen().CursorVisible);  // the hidden cursor stays hidden
}

TEST_F(ErrorReportTest, AcknowledgingKeyLeavesTheCallersKeyInPlace) {
  machine->Ext(80);
  GetKey();  // the caller's key: Down
  machine->Key(27);
  ReportError(605, "3");
  EXPECT_EQ(LastKey, 80);
  EXPECT_TRUE(ExtendedKey);
}

TEST_F(ErrorReportTest, HandlerTakesTheReportsInsteadOfTheWindow) {
  std::vector<std::pair<int16_t, std::string>> got;
  SetErrorHandler([&](int16_t code, const std::string& text) { got.emplace_back(code, text); });
  const CellImage before = TakeCells();
  ReportError(157, std::string(300, 'n'));  // no key is read: the script is empty
  SetErrorHandler(nullptr);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, 157);
  EXPECT_EQ(got[0].second, std::string(255, 'n'));  // cut to the text's capacity
  EXPECT_EQ(TakeCells(), before);
}

}  // namespace
