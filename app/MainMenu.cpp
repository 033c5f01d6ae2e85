#include "app/MainMenu.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/AppTable.h"
#include "app/AppWindows.h"
#include "app/MatchList.h"
#include "app/PackCommand.h"
#include "app/PrintCommand.h"
#include "app/RecordCommands.h"
#include "app/SelectCommand.h"
#include "platform/Keyboard.h"
#include "screen/KeyHelp.h"
#include "screen/PickList.h"

namespace {

constexpr uint16_t MenuItemSize = 10;  // a string of up to 9 characters
constexpr int32_t MenuCount = 7;
constexpr int32_t ExitChoice = 7;

using MenuItem = std::array<uint8_t, MenuItemSize>;

// The length byte comes first and unused bytes stay zero: " Edit" is 5, its five characters, then
// four zeros.
MenuItem Item(const char* Text) {
  MenuItem item{};
  const std::size_t n = std::strlen(Text);
  item[0] = static_cast<uint8_t>(n);
  std::memcpy(item.data() + 1, Text, n);
  return item;
}

std::array<MenuItem, MenuCount> MenuItems = {Item(" Edit"), Item(" Append"), Item(" Select"), Item(" Print"),
                                             Item(" Pack"),  Item(" Info"),   Item(" Exit")};

// The bar's keys, then what each command does. The bar fills the row's first
// 70 columns; F1 and Ctrl-Q are named after it where there is room.
ScreenKeys MenuKeys() {
  ScreenKeys keys{"[ Menu Keys ]", MenuCount * MenuItemSize, {}};
  auto& e = keys.Entries;
  e.push_back({"Left / Right", "the command before / after (wrapping round)", "", 0});
  e.push_back({"Home / End", "the first / last command", "", 0});
  e.push_back({"Enter", "run the command under the bar", "", 0});
  e.push_back({"ESC", "the bar back on Edit", "", 0});
  AddHelpAndQuitKeys(e, "  ");
  e.push_back({"", "", "", 0});
  e.push_back({"Edit", "the records one after another in the record form", "", 0});
  e.push_back({"Append", "new records; each starts with the values of the last", "", 0});
  e.push_back({"Select", "find records by the beginning of a field's value", "", 0});
  e.push_back({"Print", "a column listing of chosen fields", "", 0});
  e.push_back({"Pack", "remove the records marked deleted; rebuild the indexes", "", 0});
  e.push_back({"Info", "the banner again", "", 0});
  e.push_back({"Exit", "close the table and end the program", "", 0});
  return keys;
}

}  // namespace

void MainMenu(AppTable& Table) {
  const ScreenKeys keys = MenuKeys();
  const KeysInUse inUse(keys);
  int32_t choice = 1;
  while (choice < ExitChoice && !QuitRequested) {
    // The screen's size changed while a command ran: the windows take their
    // places for the new size before the next command opens them.
    if (!AppWindowsFitScreen()) LayOutWindowsAgain();
    OpenStatusHelp(keys);  // the bar is drawn over the line's blanks
    choice = PickFromBar(MenuItems.data(), MenuItemSize, MenuCount, choice);
    CloseWindow(StatusWindow);
    switch (choice) {
      case 1:
        EditCommand(Table);
        break;
      case 2:
        AppendCommand(Table, Matches);
        break;
      case 3:
        SelectCommand(Table, Matches);
        break;
      case 4:
        PrintCommand(Table);
        break;
      case 5:
        PackCommand(Table);
        break;
      case 6:
        ShowInfo();
        break;
      default:  // 0 is ESC
        break;
    }
  }
}
