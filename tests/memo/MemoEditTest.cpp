#include <gtest/gtest.h>

#include "platform/Keyboard.h"
#include "memo/MemoEditor.h"
#include "screen/ErrorReport.h"
#include "support/MemoEditSupport.h"

namespace {

constexpr uint8_t TopLeft = 213, TopRight = 184, BottomLeft = 212, BottomRight = 190;
const std::string HelpLine = " F1 for Help    CTRL-END to Quit    ESC to Abort";

TEST_F(MemoEditTest, EmptyMemoOpensWithOneLineAndCtrlEndKeepsIt) {
  memo.Clear();
  Run();
  EXPECT_EQ(Texts(), std::vector<std::string>{""});
  EXPECT_EQ(Ends(), std::vector<uint8_t>{HardReturn});
  EXPECT_FALSE(EscapePressed);
  EXPECT_FALSE(InsertMode);
  EXPECT_TRUE(ExtendedKey);
  EXPECT_EQ(LastKey, Keys::CtrlEnd);
  EXPECT_EQ(memo.PageRows, 22);
}

TEST_F(MemoEditTest, WindowsAndStatusLine) {
  Load({"first line", "second"});
  Run();
  const EditShot& s = Shot();
  // Text window rows 1-22, light grey on black, the text from column 1.
  EXPECT_EQ(ShotRow(s, 1), "first line");
  EXPECT_EQ(ShotRow(s, 2), "second");
  EXPECT_EQ(ShotRow(s, 3), "");
  EXPECT_EQ(s.Cells[0][0], 0x0700 | 'f');
  EXPECT_EQ(s.Cells[21][79], 0x0720);
  // The framed window on rows 23-25: the key help at its first interior
  // place in yellow, the status from column 55 in the text window's colours.
  EXPECT_EQ(s.Cells[22][0] & 0xFF, TopLeft);
  EXPECT_EQ(s.Cells[22][79] & 0xFF, TopRight);
  EXPECT_EQ(s.Cells[24][0] & 0xFF, BottomLeft);
  EXPECT_EQ(s.Cells[24][79] & 0xFF, BottomRight);
  EXPECT_EQ(s.Cells[22][0] >> 8, 0x07);
  EXPECT_EQ(ShotRow(s, 24, 2, HelpLine.size()), HelpLine.substr(0, HelpLine.size()));
  EXPECT_EQ(s.Cells[23][2] >> 8, 0x0E);
  EXPECT_EQ(ShotRow(s, 24, 55, 25), "Col:  1   Line: 1");
  EXPECT_EQ(s.Cells[23][54] >> 8, 0x07);
  EXPECT_EQ(s.Cells[23][79] & 0xFF, 179) << "the status leaves the frame alone";
  // The cursor on column 1 of line 1, tall for insert mode.
  EXPECT_EQ(s.CursorX, 1);
  EXPECT_EQ(s.CursorY, 1);
  EXPECT_TRUE(s.CursorTall);
}

TEST_F(MemoEditTest, StatusFollowsTheCursor) {
  LoadNumbered(30);
  machine->Ext(Keys::PgDn);
  machine->Ext(Keys::Down);
  machine->Ext(Keys::End);
  Run();
  // PgDn makes line 22 the first row; Down goes to line 23 on row 2.
  EXPECT_EQ(ShotRow(Shot(), 24, 55, 25), "Col:  8   Line: 23");
  EXPECT_EQ(Shot().CursorX, 8);
  EXPECT_EQ(Shot().CursorY, 2);
}

TEST_F(MemoEditTest, ScreenUnderTheEditorComesBack) {
  FillPattern();
  const CellImage before = TakeCells();
  Load({"text"});
  machine->Type("more");
  Run();
  EXPECT_EQ(TakeCells(), before);
  EXPECT_FALSE(TheScreen().CursorTall);
}

TEST_F(MemoEditTest, EscapeAbandonsWithTheFlagSet) {
  Load({"abc"});
  machine->Type("xy");
  machine->Key(Keys::Esc);
  memo.Edit();
  EXPECT_TRUE(EscapePressed);
  EXPECT_FALSE(InsertMode);
  // The store holds what was typed; the record form reads the memo again.
  EXPECT_EQ(Texts(), std::vector<std::string>{"xyabc"});
}

TEST_F(MemoEditTest, PlainUIsTypedAndCtrlEndEnds) {
  Load({""});
  machine->Type("u");  // code 117, as Ctrl-End's scan code
  Run();
  EXPECT_EQ(Texts(), std::vector<std::string>{"u"});
  EXPECT_FALSE(EscapePressed);
}

TEST_F(MemoEditTest, InsToggleOverwriteAndTheCursorShape) {
  Load({"abcd"});
  machine->Ext(Keys::Ins);
  machine->Type("XY");
  machine->Ext(Keys::End);
  machine->Type("Z");
  Run();
  EXPECT_EQ(Texts(), std::vector<std::string>{"XYcdZ"});
  EXPECT_FALSE(Shot().CursorTall);
  EXPECT_FALSE(InsertMode);
  // Each run starts in insert mode again.
  shots.clear();
  machine->Type("i");
  Run();
  EXPECT_EQ(Texts(), std::vector<std::string>{"iXYcdZ"});
  EXPECT_TRUE(Shot().CursorTall);
}

TEST_F(MemoEditTest, CursorKeysMoveWithinTheLine) {
  Load({"abcdef"});
  // End, Left twice, Home, Right past the end stops behind the last character.
  machine->Ext(Keys::End);
  machine->Ext(Keys::Left);
  machine->Ext(Keys::Left);
  machine->Type("1");
  machine->Ext(Keys::Home);
  machine->Type("2");
  for (int i = 0; i < 12; ++i) machine->Ext(Keys::Right);
  machine->Type("3");
  machine->Ext(Keys::Home);
  machine->Ext(Keys::Left);
  machine->Type("4");
  Run();
  EXPECT_EQ(Texts(), std::vector<std::string>{"42abcd1ef3"});
}

TEST_F(MemoEditTest, HelpWindowShowsAndAnyKeyClosesIt) {
  Load({"text"});
  machine->Ext(Keys::F1);
  Run();
  ASSERT_EQ(shots.size(), 2u);
  const EditShot& help = shots[0];
  // The help window 29,2 - 51,20 with its title and four lines.
  EXPECT_EQ(help.Cells[1][28] & 0xFF, TopLeft);
  EXPECT_EQ(ShotRow(help, 2, 34, 13), "[ Edit Help ]");
  EXPECT_EQ(ShotRow(help, 3, 30, 21), "Toggle Ins  - Ins");
  EXPECT_EQ(ShotRow(help, 4, 30, 21), "Delete Char - Del");
  EXPECT_EQ(ShotRow(help, 5, 30, 21), "Delete Line - Ctl-Y");
  EXPECT_EQ(ShotRow(help, 6, 30, 21), "Press any Key");
  EXPECT_EQ(help.Cells[2][29] >> 8, 0x0E);
  EXPECT_EQ(help.Cells[1][28] >> 8, 0x0E);
  // The key that closed it (Ctrl-End) did not end the editing: the editor
  // asked for another key with the help gone and the text back.
  const EditShot& after = shots[1];
  EXPECT_EQ(ShotRow(after, 1), "text");
  EXPECT_EQ(ShotRow(after, 2, 29, 23), "");
  EXPECT_EQ(after.Cells[1][28], 0x0720);
  EXPECT_FALSE(EscapePressed);
}

TEST_F(MemoEditTest, MonochromeWindowsAreGreyOnBlack) {
  machine->Mode = 7;
  Restart();
  MemoEditorStart();
  Load({"mono"});
  Run();
  EXPECT_EQ(Shot().Cells[23][2] >> 8, 0x07);
  EXPECT_EQ(Shot().Cells[0][0] >> 8, 0x07);
}

// A store whose count runs past its nodes: the editor reports the lost line
// and carries on; deleting the only line that cannot be found beeps and
// reports 750.
TEST_F(MemoEditTest, LostLinesAreReported) {
  std::vector<std::pair<int16_t, std::string>> reports;
  SetErrorHandler([&](int16_t code, const std::string& text) { reports.emplace_back(code, text); });
  Load({"one", "two"});
  memo.LineCount = 3;
  memo.PageRows = 22;
  memo.TopLine = 1;
  ASSERT_TRUE(memo.Find_Line(2));
  memo.Pressed_DnAr();
  EXPECT_EQ(reports, (std::vector<std::pair<int16_t, std::string>>{{710, "Find_Line"}, {710, "Pressed_DnAr"}}));

  reports.clear();
  memo.LineCount = 2;
  memo.Clear();
  memo.LineCount = 1;  // a count without a line
  memo.DeleteLine();
  EXPECT_EQ(reports, (std::vector<std::pair<int16_t, std::string>>{{710, "Find_Line"}, {750, "Lost track of edit line"}}));
  ASSERT_EQ(machine->Tones.size(), 1u);
  EXPECT_EQ(machine->Tones[0].Frequency, 600);
  EXPECT_EQ(machine->Tones[0].Duration, 200);
  memo.LineCount = 0;
  SetErrorHandler(nullptr);
}

}  // namespace

namespace {

TEST_F(MemoEditTest, RefusedCharacterIsNamedBesideTheStatusUntilTheNextCommandKey) {
  const std::string message = " \u00F8 is not in code page 437";  // 26 cells
  for (const bool moved : {false, true}) {
    shots.clear();
    Load({""});
    machine->Type("Bj");
    machine->Refuse(U'\u00F8');
    machine->Type("rn");
    if (moved) machine->Ext(Keys::Left);
    Run();
    EXPECT_EQ(Texts(), std::vector<std::string>{"Bjrn"});
    std::string shown;
    for (int x = 28; x <= 53; ++x) AppendUtf8(shown, CellGlyph(Shot().Cells[23][x - 1]));
    if (moved) {
      EXPECT_EQ(ShotRow(Shot(), 24, 2, HelpLine.size()), HelpLine);  // taken away by Left
    } else {
      EXPECT_EQ(shown, message);  // left of the status, which stays
      EXPECT_EQ(ShotRow(Shot(), 24, 55, 25), "Col:  5   Line: 1");
    }
  }
}

}  // namespace
