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
#include "screen/PickList.h"

namespace {

constexpr uint16_t MenuItemSize = 10;  // a string of up to 9 characters
constexpr int32_t MenuCount = 7;
constexpr int32_t ExitChoice = 7;

using MenuItem = std::array<uint8_t, MenuItemSize>;

MenuItem Item(const char* Text) {
  MenuItem item{};
  const std::size_t n = std::strlen(Text);
  item[0] = static_cast<uint8_t>(n);
  std::memcpy(item.data() + 1, Text, n);
  return item;
}

std::array<MenuItem, MenuCount> MenuItems = {Item(" Edit"), Item(" Append"), Item(" Select"), Item(" Print"),
                                             Item(" Pack"),  Item(" Info"),   Item(" Exit")};

}  // namespace

void MainMenu(AppTable& Table) {
  int32_t choice = 1;
  while (choice < ExitChoice && !QuitRequested) {
    OpenWindow(StatusWindow);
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
