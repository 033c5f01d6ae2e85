// The memo editor's changes to the text: typing, deleting characters,
// splitting and joining lines, deleting a line.
#include <string>

#include "platform/CodePage.h"
#include "platform/Keyboard.h"
#include "memo/MemoEditInternal.h"
#include "memo/MemoEditor.h"
#include "screen/ErrorReport.h"

namespace {
// Erases the character at the 1-based Column of Text, when there is one.
void EraseCharAt(std::string& Text, int32_t Column) {
  const std::size_t at = PlaceOf(Text, Column);
  if (Column >= 1 && at < Text.size()) Text.erase(at, TextCodePage().CharSize(Text, at));
}
}  // namespace

void MemoEditor::TypeChar() {
  if (!CurrentLine) NewLine(static_cast<uint16_t>(LineWidth));
  std::string& text = CurrentLine->Text;
  // A character of several bytes arrives as that many keys in a row.
  std::string c(1, static_cast<char>(EditKey));
  for (std::size_t more = TextCodePage().LeadSize(EditKey); c.size() < more;) c += static_cast<char>(GetKey());
  text.insert(PlaceOf(text, Column), c);
  ++Column;
  // Overwriting: the character that was under the cursor goes.
  if (!InsertMode) EraseCharAt(text, Column);
  ShowTextRow(Row, text, false);
  if (LengthOf(text) >= LineWidth) WordWrap(text);
}

void MemoEditor::Backspace() {
  if (!CurrentLine) return;
  if (Column > 1) {
    std::string& text = CurrentLine->Text;
    EraseCharAt(text, Column - 1);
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
  Column = static_cast<int16_t>(LengthOf(CurrentLine->Text) + 1);
  joined = CurrentLine->Text + joined;
  WordWrap(joined);
  if (CurrentLine) ShowTextRow(CurrentLineNo - TopLine + 1, CurrentLine->Text, false);
}

void MemoEditor::DeleteChar() {
  if (!CurrentLine) return;
  std::string& text = CurrentLine->Text;
  if (Column <= LengthOf(text)) {
    EraseCharAt(text, Column);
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
