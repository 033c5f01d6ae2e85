#include "screen/RefusalNote.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Keyboard.h"
#include "platform/Platform.h"
#include "screen/Console.h"
#include "screen/ScreenServices.h"
#include "screen/Windows.h"
#include "util/Strings.h"

namespace {

// "437" for CP437; a page not named by a number keeps its name (ISO-8859-2).
std::string PageNumber(const std::string& Name) {
  if (Name.size() > 2 && Name.compare(0, 2, "CP") == 0 &&
      std::all_of(Name.begin() + 2, Name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return Name.substr(2);
  return Name;
}

RefusalNote* innermost_ = nullptr;  // the live note that names refusals

// The message on the screen: where it stands (absolute), what it covers and
// what it wrote; Owner is null once its note has ended.
struct ShownMessage {
  int X1 = 0, X2 = 0, Y = 0;
  std::vector<ScreenCell> Under, Written;
  const RefusalNote* Owner = nullptr;
  bool Standing() const { return !Written.empty(); }
  void TakeAway() {
    if (!Standing()) return;
    std::vector<ScreenCell> now(Written.size());
    SaveCells(X1, Y, X2, Y, now.data());
    if (now == Written) RestoreCells(X1, Y, X2, Y, Under.data());
    Written.clear();
    Owner = nullptr;
  }
} shown_;

class Listener : public RefusalListener {
 public:
  void CharacterRefused(char32_t Typed) override {
    if (innermost_) innermost_->Show(Typed);
  }
  void KeyRead() override {
    if (shown_.Standing() && !shown_.Owner) shown_.TakeAway();
  }
} listener_;

}  // namespace

std::string RefusalText(char32_t Typed, const CodePage& Page) {
  std::string named;
  if (Typed >= 0x20 && Typed <= 0xFFFF && OneColumnCharacter(Typed)) {
    AppendUtf8(named, Typed);
  } else {
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(Typed));
    named = number;
  }
  return named + " is not in code page " + PageNumber(Page.Name());
}

RefusalNote::RefusalNote() : outer_(innermost_) {
  innermost_ = this;
  SetRefusalListener(&listener_);
}

RefusalNote::RefusalNote(int X1, int X2, int Y) : RefusalNote() {
  inWindow_ = false;
  spanX1_ = X1, spanX2_ = X2, spanY_ = Y;
}

RefusalNote::~RefusalNote() {
  innermost_ = outer_;
  if (shown_.Owner == this) shown_.Owner = nullptr;  // stands until the next key
}

void RefusalNote::Show(char32_t Typed) {
  shown_.TakeAway();
  const OutputArea area = CurrentOutputArea();
  // The span: the window's last row short of its first and last columns.
  // It never takes the screen's last column, so writing it never wraps.
  int left = area.X1 + 1, right = area.X2 - 1, row = area.Y2;
  // In a window whose last row is the one being typed (a question of one
  // line), the row below it: a framed window's bottom line.
  if (CursorRow() == area.Y2 - area.Y1 + 1) ++row;
  if (!inWindow_) left = spanX1_, right = spanX2_, row = spanY_;
  right = std::min(right, TheScreen().Columns - 1);
  left = std::max(left, 1);
  if (right < left || row < 1 || row > TheScreen().Rows) return;
  const std::string text = " " + RefusalText(Typed, TextCodePage());
  const int cells = std::min<int>(right - left + 1, static_cast<int>(Utf8CodePage().CharCount(text)));
  ShownMessage& m = shown_;
  m.X2 = right;
  m.X1 = right - cells + 1;
  m.Y = row;
  m.Under.resize(static_cast<std::size_t>(cells));
  SaveCells(m.X1, m.Y, m.X2, m.Y, m.Under.data());

  // Written through a one-row output area of its own; the window's area,
  // cursor and colour are put back for the typing that goes on.
  const int cursorX = CursorColumn(), cursorY = CursorRow();
  const uint8_t attribute = TextAttribute();
  UseHighlightColours();
  SetOutputArea(m.X1, m.Y, TheScreen().Columns, m.Y);
  WriteTextIn(text, Utf8CodePage(), cells);
  SetOutputArea(area.X1, area.Y1, area.X2, area.Y2);
  SetTextAttribute(attribute);
  MoveCursor(cursorX, cursorY);
  m.Written.resize(m.Under.size());
  SaveCells(m.X1, m.Y, m.X2, m.Y, m.Written.data());
  m.Owner = this;
}

void RefusalNote::Clear() {
  if (shown_.Owner == this) shown_.TakeAway();
}
