#include "app/ProgressDisplay.h"

#include <string>

#include "app/AppTable.h"
#include "platform/Platform.h"
#include "screen/Console.h"
#include "screen/Windows.h"

ProgressDisplay TheProgressDisplay;

void ProgressDisplay::Show(int32_t Code, int32_t Value, int32_t Total) {
  switch (Code) {
    case -1:
      if (shown_) CloseWindow(ProgressWindow);  // a start without an end before it
      if (Value == 2) SetWindowTitle("[ Pack Progress ]", ProgressWindow);
      if (Value == 1) SetWindowTitle("[ Index Progress ]", ProgressWindow);
      if (Value == 3) SetWindowTitle("[ Sort Progress ]", ProgressWindow);  // the grid's sorts, filters, counts
      OpenWindow(ProgressWindow);
      shown_ = true;
      MoveCursor(26, 3);
      Write("Total Records to Process = " + std::to_string(Total));
      // Shown with the first record, a moment later, the number already in it.
      pace_.Start(PlatformMilliseconds());
      break;
    case 1:
    case 2:
      // Only the reports Report found due come here.
      MoveCursor(2, 3);
      Write("Record Number " + std::to_string(Value) + "  ");
      if (pace_.ShowDue(PlatformMilliseconds())) PlatformPresent();
      break;
    case 0:
      if (shown_) CloseWindow(ProgressWindow);
      shown_ = false;
      break;
    default:
      break;
  }
}
