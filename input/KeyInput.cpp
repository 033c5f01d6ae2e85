#include "input/KeyInput.h"

#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/ScreenServices.h"

// A hook may shorten InputLine under the cursor: the cursor is kept on the
// text or just behind it before a character goes in or out.
void KeyInput::KeepCursorInLine() {
  if (Cursor < 1) Cursor = 1;
  if (Cursor > InputLine.size() + 1) Cursor = static_cast<uint16_t>(InputLine.size() + 1);
}

std::string KeyInput::LineInput(const std::string& Initial, int X, int Y, int Width) {
  const std::string initial = Initial;
  InsertMode = true;
  EscapePressed = false;
  FirstKey = true;
  InputLine = initial;
  SetCursorShape(true);
  Cursor = 1;
  const bool scrolls = ViewWidth > 0 && ViewWidth < Width;
  int first = 0;  // characters of the field scrolled out on the left
  do {
    MoveCursor(X, Y);
    if (scrolls) {
      if (Cursor - 1 < first) first = Cursor - 1;
      if (Cursor - first > ViewWidth) first = Cursor - ViewWidth;
      std::string shown = InputLine.size() > static_cast<std::size_t>(first) ? InputLine.substr(first) : "";
      shown.resize(ViewWidth, ' ');
      Write(shown);
    } else {
      Write(InputLine);
      if (Width - static_cast<int>(InputLine.size()) > 0) Write(std::string(Width - InputLine.size(), ' '));
    }
    MoveCursor(X + Cursor - 1 - first, Y);
    KeyCode = GetKey();
    if (ExtendedKey || KeyCode < 32) {
      KeyHook();
    } else {
      if (FirstKey) InputLine.clear();
      KeepCursorInLine();
      const char c = static_cast<char>(KeyCode);
      if (InsertMode) {
        InputLine.insert(Cursor - 1, 1, c);
        if (InputLine.size() > 255) InputLine.resize(255);
      } else if (Cursor > InputLine.size()) {
        InputLine += c;
      } else {
        InputLine[Cursor - 1] = c;
      }
      ++Cursor;
    }
    FirstKey = false;
    if (static_cast<int>(InputLine.size()) > Width && !InputLine.empty()) {
      // A character pushed into a full field: the last one falls out and the
      // cursor stays on the character typed.
      Beep(200, 600);
      InputLine.pop_back();
      --Cursor;
    }
    if (Cursor > Width) {
      if (StayInField || (ExtendedKey && KeyCode == Keys::End)) {
        Cursor = static_cast<uint16_t>(Width > 1 ? Width : 1);
      } else {
        KeyCode = Keys::Enter;
      }
    }
  } while (KeyCode != Keys::Enter && KeyCode != Keys::Esc);
  SetCursorShape(false);
  return EscapePressed ? initial : InputLine;
}

void KeyInput::KeyHook() {
  switch (KeyCode) {
    case Keys::Home:
      Cursor = 1;
      break;
    case Keys::End:
      Cursor = static_cast<uint16_t>(InputLine.size() + 1);
      break;
    case Keys::Ins:
      InsertMode = !InsertMode;
      SetCursorShape(InsertMode);
      break;
    case Keys::Left:
      if (Cursor > 1) --Cursor;
      break;
    case Keys::Right:
      if (Cursor <= InputLine.size()) ++Cursor;
      break;
    case Keys::Backspace:
      KeepCursorInLine();
      if (Cursor > 1) {
        InputLine.erase(Cursor - 2, 1);
        --Cursor;
      }
      break;
    case Keys::Del:
      if (Cursor <= InputLine.size()) InputLine.erase(Cursor - 1, 1);
      break;
    case Keys::Tab:
    case Keys::Enter:
    case Keys::ShiftTab:
    case Keys::Up:
    case Keys::PgUp:
    case Keys::Down:
    case Keys::PgDn:
    case Keys::CtrlEnd:
    case Keys::CtrlHome:
      KeyCode = Keys::Enter;
      break;
    case Keys::Esc:
      InputLine.clear();
      EscapePressed = true;
      break;
    default:
      break;
  }
}
