// screen/: text console, screen services, windows, pick lists, file picker,
// the error window. May use: platform/, util/.
//
// Start-up of the screen kit and the keyboard, in the order the program needs:
// screen services (text mode), keyboard flags, windows (root window opened,
// screen cleared), the error window, the pick lists' comparator.
#pragma once

void ScreenKitStart();
