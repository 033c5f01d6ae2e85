// The memo editor's movement through the text: line up and down with
// scrolling at the window's edges, paging, and redrawing the window.
#include <algorithm>

#include "memo/MemoEditInternal.h"
#include "memo/MemoEditor.h"
#include "screen/Console.h"
#include "screen/ErrorReport.h"

namespace {
constexpr int16_t LinePointerCode = 710;
}

void MemoEditor::Pressed_UpAr() {
  if (CurrentLineNo <= 1) return;
  if (!Find_Line(CurrentLineNo - 1)) {
    ReportError(LinePointerCode, "Pressed_UpAr");
    return;
  }
  if (CurrentLineNo < TopLine) {
    InsertTextRow(1);
    --TopLine;
    ShowTextRow(1, CurrentLine->Text, false);
  }
  Column = ColumnWithin(CurrentLine, Column);
}

void MemoEditor::Pressed_DnAr() {
  if (CurrentLineNo >= LineCount) return;
  if (!Find_Line(CurrentLineNo + 1)) {
    ReportError(LinePointerCode, "Pressed_DnAr");
    return;
  }
  if (CurrentLineNo - TopLine >= PageRows) {
    DeleteTextRow(1);
    ++TopLine;
    ShowTextRow(PageRows, CurrentLine->Text, false);
  }
  Column = ColumnWithin(CurrentLine, Column);
}

// The window's last line becomes its first: the page moves by PageRows - 1
// lines, and a text that ends inside the window brings its last line to the
// top.
void MemoEditor::Pressed_PgDn() {
  const int32_t target = std::min<int32_t>(TopLine + PageRows - 1, LineCount);
  if (!Find_Line(target)) {
    ReportError(LinePointerCode, "Pressed_PgDn");
    return;
  }
  if (target != TopLine) Show_Lines(target, LineCount);
  Row = 1;
  Column = ColumnWithin(CurrentLine, Column);
}

void MemoEditor::Pressed_PgUp() {
  if (CurrentLineNo <= 1) return;
  const int32_t target = std::max<int32_t>(TopLine - PageRows + 1, 1);
  if (!Find_Line(target)) {
    ReportError(LinePointerCode, "Pressed_PgUp");
    return;
  }
  if (target < TopLine) Show_Lines(target, LineCount);
  Row = 1;
  Column = ColumnWithin(CurrentLine, Column);
}

// Lines First..Last (at most a window full) from the window's first row; the
// current line stays what it was.
void MemoEditor::Show_Lines(int32_t First, int32_t Last) {
  if (!FirstLine) return;
  LineNode* const keptLine = CurrentLine;
  const int32_t keptNo = CurrentLineNo;
  First = std::clamp<int32_t>(First, 1, LineCount);
  Last = std::min(Last, LineCount);
  if (First + PageRows <= Last) Last = First + PageRows - 1;
  if (!Find_Line(First)) {
    ReportError(LinePointerCode, "Show_Lines");
    CurrentLine = keptLine;
    CurrentLineNo = keptNo;
    return;
  }
  TopLine = First;
  ClearArea();
  const LineNode* line = CurrentLine;
  for (int32_t n = First, row = 1; n <= Last && line; ++n, ++row, line = line->Next)
    ShowTextRow(row, line->Text, true);
  CurrentLine = keptLine;
  CurrentLineNo = keptNo;
}
