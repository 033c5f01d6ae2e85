#include "input/KeyInput.h"

#include "platform/CodePage.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/KeyHelp.h"
#include "screen/RefusalNote.h"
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
  const CodePage& page = TextCodePage();
  // A typed character the page cannot hold is named on the status line while
  // the field is being typed; the rest of what is typed goes in.
  RefusalNote refusals;
  int first = 0;  // characters of the field scrolled out on the left
  do {
    // The text is bytes of the table's code page; the screen shows one cell
    // per character, so positions on screen count characters.
    MoveCursor(X, Y);
    const int at = static_cast<int>(page.CharCount(InputLine.substr(0, Cursor - 1u)));
    if (scrolls) {
      if (at < first) first = at;
      if (at + 1 - first > ViewWidth) first = at + 1 - ViewWidth;
      const int shown = WriteTableText(InputLine.substr(page.OffsetOfChar(InputLine, first)), ViewWidth);
      if (shown < ViewWidth) Write(std::string(ViewWidth - shown, ' '));
    } else {
      const int shown = WriteTableText(InputLine);
      if (Width - shown > 0) Write(std::string(Width - shown, ' '));
    }
    MoveCursor(X + at - first, Y);
    KeyCode = ResizeEnds ? GetKeyOrResize() : GetKey();
    if (ExtendedKey && KeyCode == Keys::Resize) break;  // what was typed stays
    std::string before;  // the text before a typed character, for its refusal
    const uint16_t cursorBefore = Cursor;
    std::size_t typed = 1;
    // A Backspace with nothing before the cursor does nothing, and so is not
    // the first key: a character typed after it still replaces the initial
    // text (a full one, such as the date mask "  /  /  ", would otherwise
    // take every character by pushing and keep the cursor where it is).
    bool idle = false;
    if (ExtendedKey || KeyCode < 32) {
      const bool backspace = !ExtendedKey && KeyCode == Keys::Backspace;
      const bool help = ExtendedKey && KeyCode == Keys::F1;  // the keys looked at, nothing typed
      const std::size_t sizeBefore = InputLine.size();
      KeyHook();
      idle = help ||
             (backspace && KeyCode == Keys::Backspace && cursorBefore == Cursor && InputLine.size() == sizeBefore);
    } else {
      if (FirstKey) InputLine.clear();
      KeepCursorInLine();
      before = InputLine;
      // A character of several bytes arrives as that many keys in a row.
      std::string c(1, static_cast<char>(KeyCode));
      for (std::size_t more = page.LeadSize(KeyCode); c.size() < more;) c += static_cast<char>(GetKey());
      typed = c.size();
      const std::size_t place = Cursor - 1u;
      if (InsertMode) {
        InputLine.insert(place, c);
        while (InputLine.size() > 255) InputLine.erase(page.PreviousChar(InputLine, InputLine.size()));
      } else if (place >= InputLine.size()) {
        InputLine += c;
      } else {
        InputLine.replace(place, page.CharSize(InputLine, place), c);
      }
      Cursor = static_cast<uint16_t>(Cursor + typed);
    }
    if (!idle) FirstKey = false;
    if (static_cast<int>(InputLine.size()) > Width && !InputLine.empty()) {
      Beep(200, 600);
      if (Cursor - 1 > Width && !before.empty()) {
        // The character typed does not fit whole: it is refused.
        InputLine = before;
        Cursor = cursorBefore;
      } else {
        // A character pushed into a full field: the last ones fall out and
        // the cursor stays on the character typed.
        while (static_cast<int>(InputLine.size()) > Width)
          InputLine.erase(page.PreviousChar(InputLine, InputLine.size()));
        Cursor = static_cast<uint16_t>(Cursor - typed);
      }
    }
    if (Cursor > Width) {
      if (StayInField || (ExtendedKey && KeyCode == Keys::End)) {
        // On the last character of the full field.
        Cursor = static_cast<uint16_t>(page.IsUtf8() && !InputLine.empty()
                                           ? page.PreviousChar(InputLine, InputLine.size()) + 1
                                           : (Width > 1 ? Width : 1));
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
    case Keys::F1:  // the keys of the screen the field is on
      if (ExtendedKey) ShowKeyHelp();
      break;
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
      if (Cursor > 1) Cursor = static_cast<uint16_t>(TextCodePage().PreviousChar(InputLine, Cursor - 1u) + 1);
      break;
    case Keys::Right:
      if (Cursor <= InputLine.size()) Cursor = static_cast<uint16_t>(Cursor + TextCodePage().CharSize(InputLine, Cursor - 1u));
      break;
    case Keys::Backspace:
      KeepCursorInLine();
      if (Cursor > 1) {
        const std::size_t start = TextCodePage().PreviousChar(InputLine, Cursor - 1u);
        InputLine.erase(start, Cursor - 1u - start);
        Cursor = static_cast<uint16_t>(start + 1);
      }
      break;
    case Keys::Del:
      if (Cursor <= InputLine.size()) InputLine.erase(Cursor - 1u, TextCodePage().CharSize(InputLine, Cursor - 1u));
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
      if (QuitKeyPressed()) {
        // Ctrl-Q or Ctrl-C while typing: the text typed is kept, as Enter
        // keeps it, and the way out goes on from the next key.
        KeyCode = Keys::Enter;
        break;
      }
      InputLine.clear();
      EscapePressed = true;
      break;
    default:
      break;
  }
}
