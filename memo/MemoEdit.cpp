// The memo editor's run: its windows, the key loop, the key commands and the
// help window.
#include <algorithm>
#include <string>

#include "platform/Keyboard.h"
#include "memo/MemoEditInternal.h"
#include "memo/MemoEditor.h"
#include "platform/CodePage.h"
#include "platform/Platform.h"
#include "screen/Console.h"
#include "screen/RefusalNote.h"
#include "screen/ScreenServices.h"
#include "screen/Windows.h"

namespace {

ScreenWindow EditFrameWindow;
ScreenWindow EditTextWindow;
ScreenWindow EditHelpWindow;
// Set by MemoEditorStart, so that Edit defines the windows itself when start-up has not done so.
bool defined_ = false;

// The status sits inside the frame window's interior on its row 24, from
// column 55; it never reaches the frame at column 80. On a larger screen the
// editor's 80 x 25 stands in the middle, these places moved with it.
constexpr int StatusRow = 24;
constexpr int StatusColumn = 55;
constexpr int StatusEnd = 79;

void UseTextWindowArea() {
  SetOutputArea(EditTextWindow.X1, EditTextWindow.Y1, EditTextWindow.X2, EditTextWindow.Y2);
}

// How far the editor's windows stand from their 80 x 25 places.
int ShiftX() { return EditFrameWindow.X1 - EditFrameWindow.DefinedX1; }
int ShiftY() { return EditFrameWindow.Y1 - EditFrameWindow.DefinedY1; }

void ShowStatus(int16_t Column, int32_t LineNo) {
  SetOutputArea(1 + ShiftX(), StatusRow + ShiftY(), ScreenColumns + ShiftX(), StatusRow + ShiftY());
  MoveCursor(StatusColumn, 1);
  std::string status = "Col: ";
  const std::string col = std::to_string(Column);
  status += std::string(col.size() < 2 ? 2 - col.size() : 0, ' ') + col;
  status += "   Line: " + std::to_string(LineNo) + "    ";
  status.resize(std::min<std::size_t>(status.size(), StatusEnd - StatusColumn + 1));
  Write(status);
  UseTextWindowArea();
}

}  // namespace

void MemoEditorStart() {
  DefineWindow(1, 23, 80, 25, 14, 0, 7, 0, 7, true, "", true, EditFrameWindow);
  DefineWindow(1, 1, 80, 22, 7, 0, 7, 0, 7, false, "", true, EditTextWindow);
  DefineWindow(29, 2, 51, 20, 14, 0, 14, 0, 7, true, "[ Edit Help ]", true, EditHelpWindow);
  EditFrameWindow.Centred = EditTextWindow.Centred = EditHelpWindow.Centred = true;
  defined_ = true;
}

int16_t LengthOf(const std::string& Text) { return static_cast<int16_t>(TextCodePage().CharCount(Text)); }

// Column 3 asks for the place after two characters; 1 and anything below it give place 0.
std::size_t PlaceOf(const std::string& Text, int32_t Column) {
  return TextCodePage().OffsetOfChar(Text, Column > 1 ? static_cast<std::size_t>(Column - 1) : 0);
}

// A null line counts as empty and allows column 1 at most; "abc" allows 4.
int16_t ColumnWithin(const LineNode* Line, int16_t Column) {
  const auto behind = static_cast<int16_t>(Line ? LengthOf(Line->Text) + 1 : 1);
  return std::min(Column, behind);
}

void ShowTextRow(int32_t Row, const std::string& Text, bool ClearRest) {
  const OutputArea a = CurrentOutputArea();
  if (Row < 1 || Row > a.Y2 - a.Y1 + 1) return;
  MoveCursor(1, Row);
  WriteTableText(Text, a.X2 - a.X1);
  if (ClearRest) ClearToEndOfRow();
}

// A column past the area's right edge leaves nothing to blank, while one below 1 blanks the whole
// row.
void ClearTextRow(int32_t Row, int32_t Column) {
  const OutputArea a = CurrentOutputArea();
  if (Row < 1 || Row > a.Y2 - a.Y1 + 1 || Column > a.X2 - a.X1 + 1) return;
  MoveCursor(std::max(Column, 1), Row);
  ClearToEndOfRow();
}

void InsertTextRow(int32_t Row) {
  const OutputArea a = CurrentOutputArea();
  if (Row < 1 || Row > a.Y2 - a.Y1 + 1) return;
  MoveCursor(1, Row);
  InsertRow();
}

void DeleteTextRow(int32_t Row) {
  const OutputArea a = CurrentOutputArea();
  if (Row < 1 || Row > a.Y2 - a.Y1 + 1) return;
  MoveCursor(1, Row);
  DeleteRow();
}

void MemoEditor::Edit() {
  if (!defined_) MemoEditorStart();
  OpenWindow(EditFrameWindow);
  Write(" F1 for Help    CTRL-END to Quit    ESC to Abort");
  OpenWindow(EditTextWindow);
  // A typed character the page cannot hold is named on the frame's row, left
  // of the status, until the next command key.
  RefusalNote refusals(2 + ShiftX(), StatusColumn - 2 + ShiftX(), StatusRow + ShiftY());

  TopLine = 0;
  EditKey = 0;
  Column = 1;
  Row = 1;
  Carry.clear();
  InsertMode = true;
  EscapePressed = false;
  const OutputArea area = CurrentOutputArea();
  PageRows = static_cast<int16_t>(area.Y2 - area.Y1 + 1);
  SetCursorShape(InsertMode);

  if (!FirstLine) {
    NewLine(static_cast<uint16_t>(LineWidth));
  } else {
    CurrentLine = FirstLine;
    CurrentLineNo = 1;
  }
  Show_Lines(1, PageRows);

  do {
    ShowStatus(Column, CurrentLineNo);
    Row = static_cast<int16_t>(CurrentLineNo - TopLine + 1);
    // A column beyond the window (a margin wider than the screen) shows the
    // cursor on the window's last column.
    MoveCursor(std::min<int>(Column, area.X2 - area.X1 + 1), Row);
    EditKey = GetKey();
    if (ExtendedKey || EditKey < 32) {
      refusals.Clear();
      DoCommand();
    } else {
      TypeChar();
    }
  } while (!(ExtendedKey && LastKey == Keys::CtrlEnd) && !EscapePressed);

  refusals.Clear();
  SetCursorShape(false);
  InsertMode = false;
  CloseWindow(EditTextWindow);
  CloseWindow(EditFrameWindow);
}

// Acts on the key's code alone, plain or extended; Ctrl-End ends the loop in
// Edit itself.
void MemoEditor::DoCommand() {
  switch (EditKey) {
    case Keys::F1:
      ShowHelp();
      break;
    case Keys::Home:
      Column = 1;
      break;
    case Keys::End:
      Column = ColumnWithin(CurrentLine, INT16_MAX);
      break;
    case Keys::Ins:
      InsertMode = !InsertMode;
      SetCursorShape(InsertMode);
      break;
    case Keys::Left:
      if (Column > 1) --Column;
      break;
    case Keys::Right:
      if (CurrentLine && Column <= LengthOf(CurrentLine->Text)) ++Column;
      break;
    case Keys::Backspace:
      Backspace();
      break;
    case Keys::Del:
      DeleteChar();
      break;
    case Keys::PgUp:
      Pressed_PgUp();
      break;
    case Keys::PgDn:
      Pressed_PgDn();
      break;
    case Keys::Up:
      Pressed_UpAr();
      break;
    case Keys::Down:
      Pressed_DnAr();
      break;
    case Keys::Enter:
      SplitLine();
      break;
    case Keys::Esc:
      if (QuitRequested) {
        // On the way out the text is kept, as Ctrl-End keeps it: the record's
        // save question then decides.
        ExtendedKey = true;
        LastKey = Keys::CtrlEnd;
        break;
      }
      EscapePressed = true;
      break;
    case Keys::CtrlY:
      DeleteLine();
      break;
    default:
      break;
  }
}

// The key that closes the help is read straight from the machine, so that
// LastKey and ExtendedKey still hold F1 and the editing goes on.
void MemoEditor::ShowHelp() {
  OpenWindow(EditHelpWindow);
  for (const char* line : {"Toggle Ins  - Ins", "Delete Char - Del", "Delete Line - Ctl-Y", "Press any Key"}) {
    Write(line);
    EndLine();
  }
  // An extended key arrives as 0 and then its code; the second read takes that code, which the key
  // loop would otherwise act on as a key of its own.
  if (PlatformReadKey() == 0) PlatformReadKey();
  CloseWindow(EditHelpWindow);
}
