#include "app/AppTable.h"

#include "screen/Console.h"

ScreenWindow ProgressWindow;

AppTable::AppTable(const std::string& Name) : dBaseFile(Name) {
  DefineWindow(10, 10, 70, 15, 1, 7, 14, 7, 0, true, "", true, ProgressWindow);
}

void AppTable::ReportProgress(int32_t Code, int32_t Value, int32_t Total) {
  switch (Code) {
    case -1:
      if (Value == 2) SetWindowTitle("[ Pack Progress ]", ProgressWindow);
      if (Value == 1) SetWindowTitle("[ Index Progress ]", ProgressWindow);
      OpenWindow(ProgressWindow);
      MoveCursor(26, 3);
      Write("Total Records to Process = " + std::to_string(Total));
      break;
    case 1:
    case 2:
      MoveCursor(2, 3);
      Write("Record Number " + std::to_string(Value) + "  ");
      break;
    case 0:
      CloseWindow(ProgressWindow);
      break;
    default:
      break;
  }
}
