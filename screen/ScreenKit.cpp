/*
 * Sets the text mode first, because opening the root window already clears that screen.
 */
#include "screen/ScreenKit.h"

#include "platform/Keyboard.h"
#include "screen/ErrorReport.h"
#include "screen/PickList.h"
#include "screen/ScreenServices.h"
#include "screen/Windows.h"

void ScreenKitStart() {
  ScreenServicesStart();
  KeyboardStart();
  WindowsStart();
  ErrorReportStart();
  PickListStart();
}
