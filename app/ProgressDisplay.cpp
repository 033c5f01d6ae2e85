#include "app/ProgressDisplay.h"

#include <string>

#include "app/AppTable.h"
#include "app/ProgressPace.h"
#include "platform/Platform.h"
#include "screen/Console.h"
#include "screen/Windows.h"

namespace {
bool progressShown_ = false;
ProgressPace pace_;
}  // namespace

void ShowProgress(int32_t Code, int32_t Value, int32_t Total) {
  switch (Code) {
    case -1:
      if (progressShown_) CloseWindow(ProgressWindow);  // a start without an end before it
      if (Value == 2) SetWindowTitle("[ Pack Progress ]", ProgressWindow);
      if (Value == 1) SetWindowTitle("[ Index Progress ]", ProgressWindow);
      OpenWindow(ProgressWindow);
      progressShown_ = true;
      MoveCursor(26, 3);
      Write("Total Records to Process = " + std::to_string(Total));
      pace_.Start(PlatformMilliseconds());
      PlatformPresent();
      break;
    case 1:
    case 2:
      if (!progressShown_ || !pace_.DrawDue()) break;
      MoveCursor(2, 3);
      Write("Record Number " + std::to_string(Value) + "  ");
      if (pace_.ShowDue(PlatformMilliseconds())) PlatformPresent();
      break;
    case 0:
      if (progressShown_) CloseWindow(ProgressWindow);
      progressShown_ = false;
      break;
    default:
      break;
  }
}
