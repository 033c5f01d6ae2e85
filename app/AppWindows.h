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

// Defines the seven windows above, in this order.
void DefineAppWindows();

// Opens StatusWindow and writes the key line of Keys there, off the
// screen's last cell.
void OpenStatusHelp(const ScreenKeys& Keys);
