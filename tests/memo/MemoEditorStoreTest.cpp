// The memo text store: lines, their links and numbers, and its 710 reports.
#include <gtest/gtest.h>

#include "platform/Keyboard.h"
#include "memo/MemoEditor.h"
#include "support/ErrorCapture.h"

namespace {

// The texts in order, checking both directions of the links.
std::vector<std::string> Lines(const MemoEditor& m) {
  // The EXPECT checks in here do not stop the walk, so a broken link is reported and the caller
  // still gets the texts to compare.
  std::vector<std::string> forward;
  // Starting from null makes the first pass demand that FirstLine has no Prev.
  const LineNode* last = nullptr;
  for (const LineNode* n = m.FirstLine; n; n = n->Next) {
    EXPECT_EQ(n->Prev, last);
    forward.push_back(n->Text);
    last = n;
  }
  EXPECT_EQ(static_cast<int32_t>(forward.size()), m.LineCount);
  return forward;
}

// NewLine inserts behind the current line and makes the new one current, so the texts come out as
// "1", "2", "3" only when the store is empty at the start.
MemoEditor& Filled(MemoEditor& m, int Count) {
  for (int i = 1; i <= Count; ++i) m.NewLine(static_cast<uint16_t>(m.LineWidth))->Text = std::to_string(i);
  return m;
}

TEST(MemoEditorStore, ConstructorState) {
  // The flag is a global; clearing it first shows that the constructor is what sets it.
  InsertMode = false;
  MemoEditor m;
  EXPECT_EQ(m.FirstLine, nullptr);
  EXPECT_EQ(m.CurrentLine, nullptr);
  EXPECT_EQ(m.CurrentLineNo, 0);
  EXPECT_EQ(m.LineCount, 0);
  EXPECT_EQ(m.Column, 1);
  EXPECT_EQ(m.Row, 1);
  EXPECT_EQ(m.LineWidth, 32);
  EXPECT_TRUE(InsertMode);
}

TEST(MemoEditorStore, NewLineAppendsAndInserts) {
  MemoEditor m;
  LineNode* first = m.NewLine(32);
  EXPECT_EQ(first->LineEnd, HardReturn);
  EXPECT_EQ(first->NodeSize, 47);
  first->Text = "1";
  for (int i = 2; i <= 4; ++i) m.NewLine(32)->Text = std::to_string(i);
  EXPECT_EQ(Lines(m), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(m.CurrentLineNo, 4);
  ASSERT_TRUE(m.Find_Line(2));
  m.NewLine(32)->Text = "new";
  EXPECT_EQ(m.CurrentLineNo, 3);
  EXPECT_EQ(Lines(m), (std::vector<std::string>{"1", "2", "new", "3", "4"}));
}

TEST(MemoEditorStore, FindLine) {
  ErrorCapture errors;
  MemoEditor m;
  EXPECT_FALSE(m.Find_Line(1));  // beyond the (empty) text: no report
  EXPECT_TRUE(errors.Errors.empty());
  EXPECT_FALSE(m.Find_Line(0));
  ASSERT_EQ(errors.Errors.size(), 1u);
  EXPECT_EQ(errors.Errors[0].Code, 710);
  EXPECT_EQ(errors.Errors[0].Text, "Find_Line");
  errors.Clear();
  Filled(m, 4);
  ASSERT_TRUE(m.Find_Line(3));
  // A refused search must leave the current line and its number as they were, here 3.
  EXPECT_FALSE(m.Find_Line(5));  // beyond the text: quietly refused
  EXPECT_EQ(m.CurrentLineNo, 3);
  EXPECT_EQ(m.CurrentLine->Text, "3");
  EXPECT_TRUE(errors.Errors.empty());
}

TEST(MemoEditorStore, RelLineMem) {
  ErrorCapture errors;
  MemoEditor m;
  Filled(m, 4);
  m.Rel_Line_Mem(2);
  EXPECT_EQ(Lines(m), (std::vector<std::string>{"1", "3", "4"}));
  EXPECT_EQ(m.CurrentLineNo, 2);
  EXPECT_EQ(m.CurrentLine->Text, "3");
  m.Clear();
  Filled(m, 4);
  // The last line has no successor, so its predecessor, number 3, becomes current.
  m.Rel_Line_Mem(4);
  EXPECT_EQ(m.CurrentLineNo, 3);
  EXPECT_EQ(m.CurrentLine->Text, "3");
  m.Rel_Line_Mem(1);
  EXPECT_EQ(Lines(m), (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(m.FirstLine->Prev, nullptr);
  EXPECT_TRUE(errors.Errors.empty());
  // The only line: the list empties and both reports follow.
  m.Clear();
  Filled(m, 1);
  // With no line left to make current, the search reports first and the removal after it.
  m.Rel_Line_Mem(1);
  EXPECT_EQ(m.FirstLine, nullptr);
  EXPECT_EQ(m.LineCount, 0);
  ASSERT_EQ(errors.Errors.size(), 2u);
  EXPECT_EQ(errors.Errors[0].Text, "Find_Line");
  EXPECT_EQ(errors.Errors[1].Text, "Rel_Line_Mem");
}

TEST(MemoEditorStore, TextSizeAndClear) {
  MemoEditor m;
  EXPECT_EQ(m.TextSize(), 1);
  m.NewLine(32)->Text = "abc";
  m.NewLine(32);
  // The sizes fit one byte for the whole and two for each line beside its text: 1 + (3 + 2) + (0 +
  // 2) = 8.
  EXPECT_EQ(m.TextSize(), 8);
  m.Clear();
  EXPECT_EQ(m.FirstLine, nullptr);
  EXPECT_EQ(m.CurrentLine, nullptr);
  EXPECT_EQ(m.LineCount, 0);
  EXPECT_EQ(m.CurrentLineNo, 0);
  m.NewLine(32);
  EXPECT_EQ(m.CurrentLineNo, 1);
}

}  // namespace
