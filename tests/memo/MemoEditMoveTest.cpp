#include <gtest/gtest.h>

#include <string>

#include "platform/Keyboard.h"
#include "memo/MemoEditor.h"
#include "support/MemoEditSupport.h"

namespace {

using MemoMoveTest = MemoEditTest;

TEST_F(MemoMoveTest, PagingAShortText) {
  LoadNumbered(10);
  machine->Ext(Keys::PgDn);
  Run();
  // Line 10 alone on the window's first row.
  EXPECT_EQ(Shot().TopLine, 10);
  EXPECT_EQ(Shot().LineNo, 10);
  EXPECT_EQ(ShotRow(Shot(), 1), "line 10");
  for (int y = 2; y <= 22; ++y) EXPECT_EQ(ShotRow(Shot(), y), "") << y;
  // PgUp from there: lines 1 to 10 again, the cursor on line 1.
  shots.clear();
  machine->Ext(Keys::PgDn);
  machine->Ext(Keys::PgUp);
  Run();
  EXPECT_EQ(Shot().TopLine, 1);
  EXPECT_EQ(Shot().LineNo, 1);
  for (int y = 1; y <= 10; ++y) EXPECT_EQ(ShotRow(Shot(), y), "line " + std::to_string(y));
  EXPECT_EQ(ShotRow(Shot(), 11), "");
}

TEST_F(MemoMoveTest, PagingALongText) {
  LoadNumbered(50);
  machine->Ext(Keys::PgDn);
  Run();
  // The last row's line becomes the first: the page moves by 21 lines.
  EXPECT_EQ(Shot().TopLine, 22);
  EXPECT_EQ(Shot().LineNo, 22);
  EXPECT_EQ(ShotRow(Shot(), 1), "line 22");
  EXPECT_EQ(ShotRow(Shot(), 22), "line 43");
  EXPECT_EQ(Shot().CursorY, 1);
  shots.clear();
  machine->Ext(Keys::PgDn);
  machine->Ext(Keys::PgDn);
  machine->Ext(Keys::PgDn);  // the text's last line at the top, and it stays
  Run();
  EXPECT_EQ(Shot().TopLine, 50);
  EXPECT_EQ(ShotRow(Shot(), 1), "line 50");
  // PgUp moves back by 21 lines, and stops at line 1.
  for (int ups : {1, 2, 3, 4}) {
    shots.clear();
    for (int i = 0; i < 3; ++i) machine->Ext(Keys::PgDn);
    for (int i = 0; i < ups; ++i) machine->Ext(Keys::PgUp);
    Run();
    const int32_t top[] = {29, 8, 1, 1};
    EXPECT_EQ(Shot().TopLine, top[ups - 1]) << ups;
    EXPECT_EQ(Shot().LineNo, top[ups - 1]) << ups;
    EXPECT_EQ(ShotRow(Shot(), 1), "line " + std::to_string(top[ups - 1])) << ups;
  }
}

TEST_F(MemoMoveTest, DownOnTheLastRowScrollsByOneLine) {
  LoadNumbered(50);
  for (int i = 0; i < 21; ++i) machine->Ext(Keys::Down);
  Run();
  EXPECT_EQ(Shot().TopLine, 1);
  EXPECT_EQ(Shot().CursorY, 22);
  shots.clear();
  for (int i = 0; i < 22; ++i) machine->Ext(Keys::Down);
  Run();
  EXPECT_EQ(Shot().TopLine, 2);
  EXPECT_EQ(Shot().LineNo, 23);
  EXPECT_EQ(ShotRow(Shot(), 1), "line 2");
  EXPECT_EQ(ShotRow(Shot(), 22), "line 23");
  EXPECT_EQ(Shot().CursorY, 22);
}

TEST_F(MemoMoveTest, UpOnTheFirstRowScrollsByOneLine) {
  LoadNumbered(50);
  machine->Ext(Keys::PgDn);
  machine->Ext(Keys::Up);
  Run();
  EXPECT_EQ(Shot().TopLine, 21);
  EXPECT_EQ(Shot().LineNo, 21);
  EXPECT_EQ(ShotRow(Shot(), 1), "line 21");
  EXPECT_EQ(ShotRow(Shot(), 2), "line 22");
  EXPECT_EQ(ShotRow(Shot(), 22), "line 42");
  EXPECT_EQ(Shot().CursorY, 1);
}

TEST_F(MemoMoveTest, UpAndDownStopAtTheEndsAndKeepTheColumnOnTheLine) {
  Load({"a long first line", "ab", "another long line"});
  machine->Ext(Keys::End);
  machine->Ext(Keys::Up);    // nothing on line 1
  machine->Ext(Keys::Down);  // column cut to behind "ab"
  machine->Ext(Keys::Down);
  machine->Ext(Keys::Down);  // nothing on the last line
  Run();
  EXPECT_EQ(Shot().LineNo, 3);
  EXPECT_EQ(Shot().Column, 3);
}

}  // namespace
