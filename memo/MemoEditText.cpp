// The memo editor's changes to the text: typing, deleting characters,
// splitting and joining lines, deleting a line.
#include <string>

#include "platform/Keyboard.h"
#include "memo/MemoEditInternal.h"
#include "memo/MemoEditor.h"
#include "screen/ErrorReport.h"

namespace {
// The 0-based place of a 1-based column in Text; a column behind the end
// stands for the end (typing there appends).
std::size_t PlaceOf(const std::string& Text, int16_t Column) {
  const std::size_t p = Column > 1 ? static_cast<std::size_t>(Column - 1) : 0;
  return p < Text.size() ? p : Text.size();
}
}  // namespace

void MemoEditor::TypeChar() {
  if (!CurrentLine) NewLine(static_cast<uint16_t>(LineWidth));
  std::string& text = CurrentLine->Text;
  text.insert(PlaceOf(text, Column), 1, static_cast<char>(EditKey));
  ++Column;
  // Overwriting: the character that was under the cursor goes.
  if (!InsertMode && static_cast<std::size_t>(Column - 1) < text.size()) text.erase(Column - 1, 1);
  ShowTextRow(Row, text, false);
  if (static_cast<int>(text.size()) >= LineWidth) WordWrap(text);
}

void MemoEditor::Backspace() {
  if (!CurrentLine) return;
  if (Column > 1) {
    std::string& text = CurrentLine->Text;
    if (static_cast<std::size_t>(Column - 1) <= text.size()) text.erase(Column - 2, 1);
    ShowTextRow(Row, text, true);
    --Column;
    return;
  }
  if (CurrentLineNo <= 1) return;
  // Column 1: the line is joined onto the previous one, which takes its
  // line end; the cursor stands at the join.
  const uint8_t lineEnd = CurrentLine->LineEnd;
  std::string joined = CurrentLine->Text;
  if (CurrentLineNo < LineCount) {
    DeleteLine();
    Pressed_UpAr();
  } else {
    DeleteLine();  // the previous line, now the last, becomes current
  }
  if (!CurrentLine) return;
  CurrentLine->LineEnd = lineEnd;
  Column = static_cast<int16_t>(CurrentLine->Text.size() + 1);
  joined = CurrentLine->Text + joined;
  WordWrap(joined);
  if (CurrentLine) ShowTextRow(CurrentLineNo - TopLine + 1, CurrentLine->Text, false);
}

void MemoEditor::DeleteChar() {
  if (!CurrentLine) return;
  std::string& text = CurrentLine->Text;
  if (Column <= static_cast<int>(text.size())) {
    text.erase(Column - 1, 1);
    ShowTextRow(Row, text, true);
    return;
  }
  // Behind the last character: the next line is joined onto this one.
  if (CurrentLineNo < LineCount) {
    Pressed_DnAr();
    Column = 1;
    Backspace();
  }
}

void MemoEditor::SplitLine() {
  if (!CurrentLine) return;
  // Both parts end with a hard return: the lines stay as the user saw them
  // when the memo is read again (soft returns are joined on reading).
  CurrentLine->LineEnd = HardReturn;
  if (InsertMode) {
    ClearTextRow(Row, Column);
    std::string& text = CurrentLine->Text;
    const std::size_t keep = PlaceOf(text, Column);
    Carry = text.substr(keep);
    text.resize(keep);
    LineNode* rest = NewLine(static_cast<uint16_t>(LineWidth));
    rest->Text = Carry;
    if (CurrentLineNo - TopLine + 1 > PageRows) {
      DeleteTextRow(1);
      ++TopLine;
      ShowTextRow(PageRows, rest->Text, false);
    } else {
      InsertTextRow(Row + 1);
      ShowTextRow(Row + 1, rest->Text, false);
    }
  } else {
    if (!Find_Line(CurrentLineNo + 1)) NewLine(static_cast<uint16_t>(LineWidth));
    if (CurrentLineNo - TopLine + 1 > PageRows) {
      DeleteTextRow(1);
      ++TopLine;
    }
    ShowTextRow(CurrentLineNo - TopLine + 1, CurrentLine->Text, false);
  }
  Column = 1;
}

// The only line is emptied and kept; otherwise the line goes and the one that
// followed it (or the new last line) becomes current.
void MemoEditor::DeleteLine() {
  if (LineCount <= 1) {
    if (!Find_Line(1)) {
      Beep(200, 600);
      ReportError(750, "Lost track of edit line");
      return;
    }
    CurrentLine->Text.clear();
    DeleteTextRow(Row);
    Column = 1;  // the cursor stays on the emptied line's text
    return;
  }
  Rel_Line_Mem(CurrentLineNo);
  DeleteTextRow(Row);
  Row = static_cast<int16_t>(CurrentLineNo - TopLine + 1);
  Column = ColumnWithin(CurrentLine, Column);
  Show_Lines(TopLine, LineCount);
}
