#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/Keyboard.h"
#include "memo/MemoEditor.h"
#include "support/CodePageInUse.h"
#include "support/MemoEditSupport.h"

namespace {

// "abcd abcd ... " of n words.
std::string Words(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "abcd ";
  return s;
}

using MemoWrapTest = MemoEditTest;

// 72 characters ending in a word: the 73rd moves the word, with the character
// just typed, to a new line; the first keeps its trailing blank and ends soft.
TEST_F(MemoWrapTest, TypingPastTheMarginMovesTheLastWord) {
  const std::string full = Words(14) + "ef";
  ASSERT_EQ(full.size(), 72u);
  Load({full});
  machine->Ext(Keys::End);
  machine->Type("gh");
  Run();
  EXPECT_EQ(Texts(), (std::vector<std::string>{Words(14), "efgh"}));
  EXPECT_EQ(Ends(), (std::vector<uint8_t>{SoftReturn, HardReturn}));
  // The cursor followed the word: behind "efgh" on line 2.
  EXPECT_EQ(Shot().LineNo, 2);
  EXPECT_EQ(Shot().Column, 5);
  EXPECT_EQ(ShotRow(Shot(), 1), Words(14).substr(0, 69));
  EXPECT_EQ(ShotRow(Shot(), 2), "efgh");
  EXPECT_EQ(Shot().CursorX, 5);
  EXPECT_EQ(Shot().CursorY, 2);
}

TEST_F(MemoWrapTest, AWrapOnTheLastRowScrollsTheWindow) {
  std::vector<std::string> lines(21, "short");
  lines.push_back(Words(14) + "ef");
  Load(lines);
  for (int i = 0; i < 21; ++i) machine->Ext(Keys::Down);
  machine->Ext(Keys::End);
  machine->Type("g");
  Run();
  EXPECT_EQ(Shot().TopLine, 2);
  EXPECT_EQ(Shot().LineNo, 23);
  EXPECT_EQ(ShotRow(Shot(), 21), Words(14).substr(0, 69));
  EXPECT_EQ(ShotRow(Shot(), 22), "efg");
  EXPECT_EQ(Shot().CursorY, 22);
}

// A character typed on column 72 leaves the cursor on column 73 of its line
// even when the word it is in moves on; typing there appends to the line.
TEST_F(MemoWrapTest, ACursorBehindTheMarginStaysOnItsLine) {
  Load({Words(14) + "ab"});
  machine->Ext(Keys::End);
  machine->Ext(Keys::Left);
  machine->Type("X");
  Run();
  EXPECT_EQ(Texts(), (std::vector<std::string>{Words(14), "aXb"}));
  EXPECT_EQ(Shot().LineNo, 1);
  EXPECT_EQ(Shot().Column, 73);
  EXPECT_EQ(Shot().CursorX, 73);
}

TEST_F(MemoWrapTest, AWordLongerThanTheLineIsCutAfterTheMargin) {
  Load({""});
  machine->Type(std::string(75, 'x'));
  Run();
  EXPECT_EQ(Texts(), (std::vector<std::string>{std::string(72, 'x'), "xxx"}));
  EXPECT_EQ(Ends(), (std::vector<uint8_t>{SoftReturn, HardReturn}));
  EXPECT_EQ(Shot().LineNo, 2);
  EXPECT_EQ(Shot().Column, 4);
}

TEST_F(MemoWrapTest, ABlankTypedBehindAFullLineStartsTheNextLine) {
  Load({std::string(72, 'x')});
  machine->Ext(Keys::End);
  machine->Type(" y");
  Run();
  EXPECT_EQ(Texts(), (std::vector<std::string>{std::string(72, 'x') + " ", "y"}));
  EXPECT_EQ(Shot().LineNo, 2);
  EXPECT_EQ(Shot().Column, 2);
}

// Typing at the start of a paragraph of three lines pushes the overflow in
// front of each following line in turn; the hard return stays on the last.
TEST_F(MemoWrapTest, OverflowRunsThroughTheSoftWrappedParagraph) {
  const std::string l1 = Words(14) + "e ", l2 = Words(14) + "f ", l3 = "end";
  ASSERT_EQ(l1.size(), 72u);
  Load({l1, l2, l3, "next paragraph"}, {SoftReturn, SoftReturn, HardReturn, HardReturn});
  const std::string before = AllText();
  machine->Type("XY");
  Run();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"XY" + Words(14), "e " + Words(14), "f end", "next paragraph"}));
  EXPECT_EQ(Ends(), (std::vector<uint8_t>{SoftReturn, SoftReturn, HardReturn, HardReturn}));
  EXPECT_EQ(AllText(), "XY" + before);
  EXPECT_EQ(Shot().LineNo, 1);
  EXPECT_EQ(Shot().Column, 3);
}

TEST_F(MemoWrapTest, FindBreakCases) {
  // Margin 10: W, cursor column -> break?, part kept, Carry.
  const std::vector<std::tuple<std::string, int16_t, bool, std::string, std::string>> cases = {
      {"short", 3, false, "short", ""},
      {"abcd efghij", 12, true, "abcd ", "efghij"},      // the blank stays with the first part
      {"abcd-efghij", 12, true, "abcd-", "efghij"},      // so does a hyphen
      {"abcdefghijk", 12, true, "abcdefghij", "k"},      // no blank: cut after the margin
      {"abcdefghij ", 3, false, "abcdefghij ", ""},      // only a blank right of the cursor
      {"abcdefghij  ", 3, false, "abcdefghij ", " "},    // ... a blank beyond it is dropped
      {"abcdefghij ", 12, true, "abcdefghij ", ""},      // the cursor behind it: a break
  };
  memo.LineWidth = 10;
  for (const auto& [w, column, breaks, kept, carry] : cases) {
    std::string text = w;
    memo.Column = column;
    memo.Carry.clear();
    EXPECT_EQ(memo.FindBreak(text), breaks) << w;
    EXPECT_EQ(text, kept) << w;
    EXPECT_EQ(memo.Carry, carry) << w;
  }
}

using MemoLineTest = MemoEditTest;

TEST_F(MemoLineTest, EnterSplitsTheLineInInsertMode) {
  Load({"hello world", "after"}, {SoftReturn, HardReturn});
  for (int i = 0; i < 5; ++i) machine->Ext(Keys::Right);
  machine->Key(Keys::Enter);
  Run();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"hello", " world", "after"}));
  EXPECT_EQ(Ends(), (std::vector<uint8_t>{HardReturn, HardReturn, HardReturn}));
  EXPECT_EQ(Shot().LineNo, 2);
  EXPECT_EQ(Shot().Column, 1);
  EXPECT_EQ(ShotRow(Shot(), 1), "hello");
  EXPECT_EQ(ShotRow(Shot(), 2), " world");
  EXPECT_EQ(ShotRow(Shot(), 3), "after");
}

TEST_F(MemoLineTest, EnterInOverwriteModeOnlyMovesDown) {
  Load({"one", "two"});
  machine->Ext(Keys::Ins);
  machine->Ext(Keys::End);
  machine->Key(Keys::Enter);
  machine->Key(Keys::Enter);  // on the last line: an empty line is added
  machine->Type("3");
  Run();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two", "3"}));
  EXPECT_EQ(ShotRow(Shot(), 3), "3");
}

TEST_F(MemoLineTest, EnterOnTheLastRowScrollsTheWindow) {
  LoadNumbered(22);
  for (int i = 0; i < 21; ++i) machine->Ext(Keys::Down);
  machine->Ext(Keys::End);
  machine->Key(Keys::Enter);
  machine->Type("new");
  Run();
  EXPECT_EQ(Shot().TopLine, 2);
  EXPECT_EQ(ShotRow(Shot(), 1), "line 2");
  EXPECT_EQ(ShotRow(Shot(), 21), "line 22");
  EXPECT_EQ(ShotRow(Shot(), 22), "new");
  EXPECT_EQ(Shot().CursorY, 22);
}

// Line 3 joined onto line 2 by Backspace on its column 1, and by Del behind
// the last character of line 2: the same text, line end and cursor.
TEST_F(MemoLineTest, BackspaceAndDelJoinLines) {
  for (bool withDel : {false, true}) {
    shots.clear();
    Load({"one", "two", "three", "four"}, {HardReturn, HardReturn, SoftReturn, HardReturn});
    machine->Ext(Keys::Down);
    if (withDel) {
      machine->Ext(Keys::End);
      machine->Ext(Keys::Del);
    } else {
      machine->Ext(Keys::Down);
      machine->Key(Keys::Backspace);
    }
    Run();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "twothree", "four"})) << withDel;
    EXPECT_EQ(Ends(), (std::vector<uint8_t>{HardReturn, SoftReturn, HardReturn})) << withDel;
    EXPECT_EQ(Shot().LineNo, 2) << withDel;
    EXPECT_EQ(Shot().Column, 4) << withDel;
    EXPECT_EQ(ShotRow(Shot(), 2), "twothree");
    EXPECT_EQ(ShotRow(Shot(), 3), "four");
    EXPECT_EQ(ShotRow(Shot(), 4), "");
  }
}

TEST_F(MemoLineTest, JoiningTheLastLineAndRewrapping) {
  const std::string l1 = Words(12);  // 60 characters
  Load({l1, "wxyz wxyz wxyz"});
  machine->Ext(Keys::Down);
  machine->Key(Keys::Backspace);
  Run();
  EXPECT_EQ(Texts(), (std::vector<std::string>{l1 + "wxyz wxyz ", "wxyz"}));
  EXPECT_EQ(Ends(), (std::vector<uint8_t>{SoftReturn, HardReturn}));
  EXPECT_EQ(Shot().LineNo, 1);
  EXPECT_EQ(Shot().Column, 61);
}

TEST_F(MemoLineTest, BackspaceAndDelWithinALine) {
  Load({"abcdef"});
  machine->Ext(Keys::Right);
  machine->Ext(Keys::Right);
  machine->Key(Keys::Backspace);  // the b
  machine->Ext(Keys::Del);        // the c
  machine->Ext(Keys::Home);
  machine->Key(Keys::Backspace);  // nothing on line 1, column 1
  machine->Ext(Keys::End);
  machine->Ext(Keys::Del);        // nothing behind the last line's end
  Run();
  EXPECT_EQ(Texts(), std::vector<std::string>{"adef"});
  EXPECT_EQ(ShotRow(Shot(), 1), "adef");
}

TEST_F(MemoLineTest, CtrlYDeletesLines) {
  // In the middle: the following line becomes current under the same number.
  Load({"one", "two", "three"});
  machine->Ext(Keys::Down);
  machine->Key(Keys::CtrlY);
  Run();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(Shot().LineNo, 2);
  EXPECT_EQ(ShotRow(Shot(), 2), "three");
  EXPECT_EQ(ShotRow(Shot(), 3), "");
  // The last of several: the new last line is current.
  shots.clear();
  machine->Ext(Keys::Down);
  machine->Key(Keys::CtrlY);
  Run();
  EXPECT_EQ(Texts(), std::vector<std::string>{"one"});
  EXPECT_EQ(Shot().LineNo, 1);
  // The only line is emptied and kept, the cursor back on its column 1.
  shots.clear();
  machine->Ext(Keys::End);
  machine->Key(Keys::CtrlY);
  Run();
  EXPECT_EQ(Texts(), std::vector<std::string>{""});
  EXPECT_EQ(Shot().Column, 1);
  EXPECT_EQ(ShotRow(Shot(), 1), "");
}

}  // namespace

// In a UTF-8 memo the margin counts characters and a break never falls
// inside one; Backspace and Del take whole characters.
TEST_F(MemoWrapTest, Utf8LinesWrapByCharacters) {
  CodePageInUse page("UTF-8");
  std::string full;
  for (int i = 0; i < 72; ++i) full += "\xc3\xa9";  // 72 characters without a blank
  Load({full});
  machine->Ext(Keys::End);
  machine->Type("\xd0\x96" "a");
  Run();
  EXPECT_EQ(Texts(), (std::vector<std::string>{full, "\xd0\x96" "a"}));
  EXPECT_EQ(Shot().LineNo, 2);
  EXPECT_EQ(Shot().Column, 3);
  EXPECT_EQ(Shot().Cells[0][0] & 0xFF, 0x82);  // é shown as CP437's é
  EXPECT_EQ(Shot().Cells[1][0] >> 16, 0x0416u);  // Ж, which CP437 lacks, as itself

  Load({"a\xc3\xa9" "b\xe2\x82\xac" "c"});
  machine->Ext(Keys::Right);
  machine->Ext(Keys::Del);       // é
  machine->Ext(Keys::End);
  machine->Ext(Keys::Left);
  machine->Key(Keys::Backspace);  // €
  Run();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"abc"}));
}
