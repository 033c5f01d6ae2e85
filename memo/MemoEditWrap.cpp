// Word wrap at the margin: what does not fit on a line goes on in the next
// line of its paragraph, or in a new line when the line ended the paragraph.
#include "memo/MemoEditInternal.h"
#include "memo/MemoEditor.h"
#include "screen/ErrorReport.h"

namespace {
constexpr int16_t LinePointerCode = 710;
}

// The break is the last blank or hyphen at or before the margin + 1 and stays
// at the end of the first part; a word with neither is cut after the margin.
// A break that would carry only a blank, right of the cursor, is none: the
// line just loses that blank.
// Positions count characters: a break never falls inside one.
bool MemoEditor::FindBreak(std::string& W) {
  if (LengthOf(W) <= LineWidth) return false;
  int p = 0;
  for (int i = LineWidth + 1; i >= 1 && p == 0; --i)
    if (W[PlaceOf(W, i)] == ' ' || W[PlaceOf(W, i)] == '-') p = i;
  if (p == 0) p = LineWidth;
  Carry = W.substr(PlaceOf(W, p + 1));
  W.resize(PlaceOf(W, p + 1));
  return !(p > Column && (Carry.empty() || Carry == " "));
}

void MemoEditor::WordWrap(const std::string& Line) {
  if (!CurrentLine) return;
  std::string w = Line;
  bool wrapped = false;
  const int32_t start = CurrentLineNo;
  while (FindBreak(w)) {
    wrapped = true;
    CurrentLine->Text = w;
    const uint8_t oldEnd = CurrentLine->LineEnd;
    CurrentLine->LineEnd = SoftReturn;
    // A line that ended its paragraph gets a new line after it; otherwise the
    // paragraph goes on in the next line.
    if (oldEnd == HardReturn || !Find_Line(CurrentLineNo + 1))
      NewLine(static_cast<uint16_t>(LineWidth))->LineEnd = oldEnd;
    w = Carry + CurrentLine->Text;
  }
  CurrentLine->Text = w;
  if (!wrapped) return;

  if (!Find_Line(start)) ReportError(LinePointerCode, "WordWrap");
  // The cursor moves with the text carried over, except when it stands on the
  // place behind the margin.
  if (CurrentLine && LengthOf(CurrentLine->Text) < Column && Column != LineWidth + 1) {
    Column = static_cast<int16_t>(Column - LengthOf(CurrentLine->Text));
    if (!Find_Line(CurrentLineNo + 1)) ReportError(LinePointerCode, "WordWrap 2");
  }
  if (CurrentLineNo - TopLine + 1 > PageRows) TopLine = CurrentLineNo + 1 - PageRows;
  Show_Lines(TopLine, TopLine + PageRows - 1);
  Row = static_cast<int16_t>(CurrentLineNo - TopLine + 1);
}
