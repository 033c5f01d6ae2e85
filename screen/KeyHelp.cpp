#include "screen/KeyHelp.h"

#include <algorithm>
#include <cstdint>

#include "platform/Keyboard.h"
#include "platform/Platform.h"
#include "screen/Console.h"
#include "screen/ScreenServices.h"
#include "screen/Windows.h"
#include "util/Strings.h"

namespace {

const ScreenKeys* inUse_ = nullptr;
ScreenWindow helpWindow_;

const std::string PressAnyKey = "Press any Key";
const std::string PressForMore = "Press any Key for more";

// The window's rows: each entry's key, padded to the widest, and what it
// does. An entry with only a line text is not the window's.
std::vector<std::string> WindowRows(const ScreenKeys& Keys) {
  std::size_t keyWidth = 0;
  for (const KeyHelpEntry& e : Keys.Entries) keyWidth = std::max(keyWidth, e.Key.size());
  std::vector<std::string> rows;
  for (const KeyHelpEntry& e : Keys.Entries) {
    if (e.Key.empty() && e.What.empty()) {
      if (e.Line.empty()) rows.emplace_back();
      continue;
    }
    std::string row = e.Key;
    row.append(keyWidth - e.Key.size() + 2, ' ');
    rows.push_back(row + e.What);
  }
  return rows;
}

// Reads the key that closes the window straight from the machine, so that
// the screen's LastKey and ExtendedKey stay as they are. Ctrl-Q and Ctrl-C
// are handed on to the screen beneath, which leaves as on any Ctrl-Q; true
// for them.
bool ReadClosingKey() {
  uint8_t code = PlatformReadKey();
  const bool extended = code == 0;
  if (extended) code = PlatformReadKey();
  if (extended || (code != Keys::CtrlQ && code != Keys::CtrlC)) return false;
  PushBackKey(code, false);
  return true;
}

}  // namespace

std::string KeyLine(const ScreenKeys& Keys, int Room) {
  const std::size_t room = static_cast<std::size_t>(std::max(0, Room));
  std::vector<bool> shown(Keys.Entries.size(), false);
  std::vector<std::size_t> added;  // the entries that give way, most wanted first
  std::size_t length = static_cast<std::size_t>(std::max(0, Keys.Indent));
  for (std::size_t i = 0; i < Keys.Entries.size(); ++i) {
    const KeyHelpEntry& e = Keys.Entries[i];
    if (e.Line.empty()) continue;
    if (e.Rank == 0) {
      shown[i] = true;
      length += e.Line.size();
    } else {
      added.push_back(i);
    }
  }
  std::stable_sort(added.begin(), added.end(),
                   [&](std::size_t a, std::size_t b) { return Keys.Entries[a].Rank < Keys.Entries[b].Rank; });
  for (const std::size_t i : added) {
    if (length + Keys.Entries[i].Line.size() > room) break;  // none after it, though shorter
    shown[i] = true;
    length += Keys.Entries[i].Line.size();
  }
  std::string line(static_cast<std::size_t>(std::max(0, Keys.Indent)), ' ');
  for (std::size_t i = 0; i < Keys.Entries.size(); ++i)
    if (shown[i]) line += Keys.Entries[i].Line;
  return Capped(line, room);
}

void AddHelpAndQuitKeys(std::vector<KeyHelpEntry>& Entries, const std::string& Gap) {
  Entries.push_back({"F1", "this list of keys", Gap + "F1 Help", 1});
  Entries.push_back({"Ctrl-Q", "leave the program (Ctrl-C too), asking about changes", Gap + "Ctrl-Q Quit", 2});
}

void AddListKeys(std::vector<KeyHelpEntry>& Entries) {
  Entries.push_back({"Up / Down", "the entry before / after", "", 0});
  Entries.push_back({"PgUp / PgDn", "a page back / on", "", 0});
  Entries.push_back({"Home / End", "the first / last entry", "", 0});
  Entries.push_back({"a letter", "the first entry beginning with it", "", 0});
}

KeysInUse::KeysInUse(const ScreenKeys& Keys) : previous_(inUse_) { inUse_ = &Keys; }
KeysInUse::~KeysInUse() { inUse_ = previous_; }

void ShowKeyHelp() {
  if (inUse_) ShowKeyHelp(*inUse_);
}

void ShowKeyHelp(const ScreenKeys& Keys) {
  // What the screen beneath has, to be given back.
  const OutputArea area = CurrentOutputArea();
  const uint8_t attribute = TextAttribute();
  const int column = CursorColumn(), row = CursorRow();
  const bool visible = TheScreen().CursorVisible, tall = TheScreen().CursorTall;
  const uint8_t lastKey = LastKey;
  const bool extended = ExtendedKey;

  const std::vector<std::string> rows = WindowRows(Keys);
  // Interior: a blank column on either side of the text; the rows, a blank
  // row and "Press any Key". Rows that do not fit go on further pages.
  std::size_t textWidth = std::max(PressForMore.size(), Keys.Title.size() + 2);
  for (const std::string& r : rows) textWidth = std::max(textWidth, r.size());
  const Screen& screen = TheScreen();
  const int width = std::min(screen.Columns, static_cast<int>(textWidth) + 4);
  const int mostRows = screen.Rows - 2;
  const int count = static_cast<int>(rows.size());
  const bool blankRow = count + 2 <= mostRows;
  const int pageRows = std::max(1, std::min(count, mostRows - 1));
  const int height = pageRows + (blankRow ? 2 : 1) + 2;
  const int x1 = (screen.Columns - width) / 2 + 1, y1 = (screen.Rows - height) / 2 + 1;
  DefineWindow(x1, y1, x1 + width - 1, y1 + height - 1, 14, 0, 14, 0, 7, true, Keys.Title, true, helpWindow_);

  for (int first = 0;; first += pageRows) {
    OpenWindow(helpWindow_);
    HideCursor();
    for (int r = 0; r < pageRows && first + r < count; ++r) {
      MoveCursor(2, r + 1);
      Write(Capped(rows[static_cast<std::size_t>(first + r)], static_cast<std::size_t>(width - 4)));
    }
    const bool last = first + pageRows >= count;
    const std::string& press = last ? PressAnyKey : PressForMore;
    MoveCursor((width - 2 - static_cast<int>(press.size())) / 2 + 1, height - 2);
    Write(press);
    const bool quit = ReadClosingKey();
    CloseWindow(helpWindow_);
    if (last || quit) break;
  }

  SetOutputArea(area.X1, area.Y1, area.X2, area.Y2);
  SetTextAttribute(attribute);
  MoveCursor(column, row);
  TheScreen().CursorVisible = visible;
  TheScreen().CursorTall = tall;
  LastKey = lastKey;
  ExtendedKey = extended;
}
