#include "screen/PickList.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/CodePage.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/ErrorReport.h"
#include "screen/KeyHelp.h"
#include "screen/ScreenServices.h"
#include "screen/Windows.h"
#include "screen/Windows.h"
#include "util/Compare.h"
#include "util/Strings.h"

namespace {

CompareOrder ItemOrder{true};

struct Colours {
  uint8_t Text, Background, Frame, Highlight, HighlightBackground;
};

Colours ReadColours() {
  Colours c{};
  GetWindowColours(c.Text, c.Background, c.Frame, c.Highlight, c.HighlightBackground);
  return c;
}

// Items are numbered from 1: item 3 of 20-byte items starts at byte 40.
const uint8_t* ItemAt(const void* Items, uint16_t ItemSize, int32_t N) {
  return static_cast<const uint8_t*>(Items) + static_cast<std::size_t>(N - 1) * ItemSize;
}

void ErrorBeep() { Beep(200, 600); }

// What the items' texts are: the program's own CP437 texts, a table's values
// in its code page, or file names in UTF-8.
enum class ItemTexts { Program, Table, Names };

// The list's geometry and position: the interior is Width x Height, its last
// row keeps the "-- more --" line; Top is the item on row 1, Row the bar's row.
struct ListState {
  const void* Items;
  uint16_t ItemSize;
  int32_t Count;
  int Width;
  int PageRows;
  int32_t Top;
  int32_t Row;
  ItemTexts Texts;

  std::string Text(int32_t N) const { return ItemText(ItemAt(Items, ItemSize, N), ItemSize); }

  // Each item padded to ItemSize characters from column 2, never beyond the
  // interior's right edge (so nothing wraps), then the "-- more --" line.
  void DrawPage() const {
    const std::size_t room = static_cast<std::size_t>(Width > 1 ? Width - 1 : 0);
    int32_t last = Top - 1;
    for (int r = 1; r <= PageRows && Top + r - 1 <= Count; ++r) {
      std::string line = Text(Top + r - 1);
      MoveCursor(2, r);
      if (Texts != ItemTexts::Program) {
        // Names take the list's width; table values their item's.
        const int cells = Texts == ItemTexts::Names ? static_cast<int>(room)
                                                    : std::min<int>(ItemSize, static_cast<int>(room));
        const int shown = Texts == ItemTexts::Names ? WriteTextWithNames(line, cells) : WriteTableText(line, cells);
        if (shown < cells) Write(std::string(static_cast<std::size_t>(cells - shown), ' '));
      } else {
        if (line.size() < ItemSize) line.append(ItemSize - line.size(), ' ');
        Write(Capped(line, room));
      }
      last = Top + r - 1;
    }
    MoveCursor(1, PageRows + 1);
    if (last < Count) {
      const int indent = Width > 10 ? (Width - 10) / 2 : 0;
      Write(Capped(std::string(static_cast<std::size_t>(indent), ' ') + "-- more --", room));
    } else {
      Write(std::string(room, ' '));
    }
  }

  // The item whose text starts with the typed character Key or its upper
  // case, 0 for none. Table texts compare in the table's code page.
  int32_t FirstWith(const std::string& Key) const {
    if (Texts != ItemTexts::Program) {
      // Keys come in the table's code page; names are UTF-8.
      const bool names = Texts == ItemTexts::Names;
      const CodePage& page = names ? Utf8CodePage() : TextCodePage();
      const std::string key = names ? TextCodePage().ToUtf8(Key) : Key;
      const std::string upper = page.UpperCase(key);
      for (int32_t n = 1; n <= Count; ++n) {
        const std::string t = Text(n);
        if (t.compare(0, key.size(), key) == 0 || page.StartsWithUpperCase(t.data(), t.size(), upper)) return n;
      }
      return 0;
    }
    if (Key.size() != 1) return 0;
    const char plain = Key[0];
    const char upper = UpperCase(std::string(1, plain))[0];
    for (int32_t n = 1; n <= Count; ++n) {
      const std::string t = Text(n);
      if (!t.empty() && (t[0] == plain || t[0] == upper)) return n;
    }
    return 0;
  }
};

}  // namespace

void PickListStart() { ItemOrder = CompareOrder(true); }

namespace {
int followers_ = 0;  // ListFollowsSize alive
}  // namespace

ListFollowsSize::ListFollowsSize() { ++followers_; }
ListFollowsSize::~ListFollowsSize() { --followers_; }

namespace {

int32_t PickFrom(void* Items, uint16_t ItemSize, int32_t Count, int32_t Start, ItemTexts Texts) {
  ExtendedKey = false;  // the first pass places the bar from Start
  HideCursor();
  const Colours colours = ReadColours();
  const OutputArea area = CurrentOutputArea();
  ListState s{Items, ItemSize, Count, area.X2 - area.X1 + 1, area.Y2 - area.Y1, 0, 1, Texts};
  if (s.PageRows < 1) s.PageRows = 1;
  s.Top = (Start / s.PageRows) * s.PageRows;
  int32_t drawn = INT32_MIN;
  int32_t target = Start;
  int32_t result = 0;
  for (;;) {
    if (s.Top + s.PageRows - 1 > Count) s.Top = Count - s.PageRows + 1;
    if (s.Top < 1) s.Top = 1;
    if (!ExtendedKey && target <= Count) s.Row = target - s.Top + 1;
    // A Start of 0 or below would put the bar above the list.
    if (s.Row < 1) s.Row = 1;
    if (s.Top != drawn) {
      s.DrawPage();
      drawn = s.Top;
    }
    const bool barShown = Count > 0;
    if (barShown) ColourCells(1, s.Row, s.Width, s.Row, colours.Highlight, colours.HighlightBackground);
    const uint8_t key = followers_ > 0 ? GetKeyOrResize() : GetKey();
    if (barShown) ColourCells(1, s.Row, s.Width, s.Row, colours.Text, colours.Background);
    if (ExtendedKey) {
      switch (key) {
        case Keys::Resize: {
          // The window's new rows, the bar on the same item.
          const int32_t at = s.Top + s.Row - 1;
          LayOutWindowsAgain();
          HideCursor();
          const OutputArea a = CurrentOutputArea();
          s.Width = a.X2 - a.X1 + 1;
          s.PageRows = std::max(1, a.Y2 - a.Y1);
          if (at - s.Top + 1 > s.PageRows) s.Top = at - s.PageRows + 1;
          s.Top = std::max(1, std::min(s.Top, Count - s.PageRows + 1));
          s.Row = std::max(1, at - s.Top + 1);
          drawn = INT32_MIN;
          break;
        }
        case Keys::Home:
          s.Top = 1;
          s.Row = 1;
          break;
        case Keys::End:
          s.Top = Count;
          s.Row = s.PageRows;
          break;
        case Keys::PgUp:
          s.Top -= s.PageRows;
          break;
        case Keys::PgDn:
          s.Top += s.PageRows;
          break;
        case Keys::Up:
          if (s.Row == 1) {
            --s.Top;
          } else {
            --s.Row;
          }
          break;
        case Keys::Down:
          if (s.Row == s.PageRows) {
            ++s.Top;
          } else {
            ++s.Row;
          }
          break;
        case Keys::F1:
          ShowKeyHelp();
          break;
        default:
          ErrorBeep();
          break;
      }
      if (s.Row > Count) s.Row = Count;
      continue;
    }
    if (key == Keys::Enter) {
      result = Count > 0 ? s.Top + s.Row - 1 : 0;
      break;
    }
    if (key == Keys::Esc) {
      result = 0;
      break;
    }
    // A character of several bytes (UTF-8) arrives as that many keys in a row.
    std::string typed(1, static_cast<char>(key));
    for (std::size_t more = TextCodePage().LeadSize(key); typed.size() < more;) typed += static_cast<char>(GetKey());
    if (const int32_t found = s.FirstWith(typed)) {
      target = found;
      s.Top = found;
    } else {
      ErrorBeep();
      target = s.Top + s.Row - 1;  // the bar stays where it is
    }
  }
  ShowCursor();
  return result;
}

}  // namespace

int32_t PickFromList(void* Items, uint16_t ItemSize, int32_t Count, int32_t Start, bool TableText) {
  return PickFrom(Items, ItemSize, Count, Start, TableText ? ItemTexts::Table : ItemTexts::Program);
}

int32_t PickFromNameList(void* Items, uint16_t ItemSize, int32_t Count, int32_t Start) {
  return PickFrom(Items, ItemSize, Count, Start, ItemTexts::Names);
}

int32_t PickFromBar(void* Items, uint16_t ItemSize, int32_t Count, int32_t Start) {
  HideCursor();
  const Colours colours = ReadColours();
  const int32_t n = static_cast<int16_t>(Count & 0xFFFF);
  const int32_t size = ItemSize;
  if (n < 1 || size < 1) {
    ShowCursor();
    return 0;
  }
  int32_t col = (Start - 1) * size + 1;
  if (col > n * size) col = (n - 1) * size + 1;
  if (col < 1) col = 1;
  uint8_t key = 0;
  do {
    for (int32_t i = 1; i <= n; ++i) {
      const uint8_t* item = ItemAt(Items, ItemSize, i);
      if (item[0] > size - 1) ReportError(851, "Error in TQ_Pick_Line_Item Length");
      std::string text = ItemText(item, ItemSize);
      text.append(static_cast<std::size_t>(size - 1) - text.size(), ' ');
      MoveCursor((i - 1) * size + 1, 1);
      Write(text);
    }
    ColourCells(col, 1, col + size - 1, 1, colours.Highlight, colours.HighlightBackground);
    key = GetKeyOrResize();
    ColourCells(col, 1, col + size - 1, 1, colours.Text, colours.Background);
    if (ExtendedKey) {
      switch (key) {
        case Keys::Resize:  // the bar is drawn again on the status line at its new place
          LayOutWindowsAgain();
          HideCursor();
          break;
        case Keys::Home:
          col = 1;
          break;
        case Keys::Left:
          col -= size;
          break;
        case Keys::Right:
          col += size;
          break;
        case Keys::End:
          col = (n - 1) * size + 1;
          break;
        case Keys::F1:
          ShowKeyHelp();
          break;
        default:
          break;
      }
      if (col > n * size) col = 1;
      if (col < 1) col = (n - 1) * size + 1;
    }
  } while (ExtendedKey || (key != Keys::Enter && key != Keys::Esc));
  ShowCursor();
  return key == Keys::Enter ? (col - 1) / size + 1 : 0;
}

void SortItems(void* Items, uint16_t ItemSize, int32_t Count, bool Ascending) {
  if (Count <= 1) return;
  ItemOrder.SetOrder(Ascending);
  SortByOrder(ItemOrder, Items, ItemSize, Count);
}
