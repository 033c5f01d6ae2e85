#include "app/ListWindow.h"

#include "platform/Keyboard.h"
#include "screen/Console.h"

ScreenWindow ListWindow;

void DefineListWindow(const std::string& Title) {
  // box; text on background; frame; highlight on background; framed; title; saved
  DefineWindow(3, 3, 78, 22, 1, 7, 14, 7, 0, true, Title, true, ListWindow);
  ListWindow.Centred = true;
}

void ShowLines(const std::vector<std::string>& Lines) {
  constexpr int Rows = 14;
  for (std::size_t i = 0; i < Lines.size() && i < Rows; ++i) {
    MoveCursor(2, static_cast<int>(i) + 1);
    const bool last = i + 1 == Rows && Lines.size() > Rows;
    // The examples are the table's values: shown in its code page.
    WriteTableText(last ? "... and " + std::to_string(Lines.size() - i) + " lines more" : Lines[i], 72);
  }
}

void ShowListAndWait(const std::string& Title, const std::vector<std::string>& Lines) {
  DefineListWindow(Title);
  OpenWindow(ListWindow);
  ShowLines(Lines);
  MoveCursor(2, ListQuestionRow);
  Write("Press any Key to continue");
  WaitKey();
  CloseWindow(ListWindow);
}
