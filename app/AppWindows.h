// The windows the application defines at start-up; the commands open and
// close them in strict nesting.
#pragma once
#include "screen/KeyHelp.h"
#include "screen/Windows.h"

extern ScreenWindow InfoWindow;
extern ScreenWindow MainWindow;
extern ScreenWindow DialogWindow;
extern ScreenWindow StatusWindow;
extern ScreenWindow FileSelectWindow;
extern ScreenWindow FieldSelectWindow;
extern ScreenWindow PrintFieldsWindow;

// Defines the seven windows above, in this order, placed for the screen's
// size; a change of the size places them again (LayOutWindowsAgain).
void DefineAppWindows();
// The seven windows placed for the screen's size now (they must be closed).
void PlaceAppWindows();
// The windows are placed for the screen's size now.
bool AppWindowsFitScreen();

// Opens StatusWindow and writes the key line of Keys there, off the
// screen's last cell.
void OpenStatusHelp(const ScreenKeys& Keys);
