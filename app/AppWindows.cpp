#include "app/AppWindows.h"

#include "screen/Console.h"

ScreenWindow InfoWindow;
ScreenWindow MainWindow;
ScreenWindow DialogWindow;
ScreenWindow StatusWindow;
ScreenWindow FileSelectWindow;
ScreenWindow FieldSelectWindow;
ScreenWindow PrintFieldsWindow;

void DefineAppWindows() {
  // box; text on background; frame; highlight on background; framed; title; saved
  DefineWindow(18, 3, 63, 23, 14, 2, 7, 1, 7, true, "", true, InfoWindow);
  DefineWindow(1, 1, 80, 24, 14, 1, 7, 1, 7, true, "", true, MainWindow);
  DefineWindow(20, 8, 60, 11, 1, 7, 14, 7, 0, true, "", true, DialogWindow);
  DefineWindow(1, 25, 80, 25, 14, 4, 14, 4, 7, false, "", true, StatusWindow);
  DefineWindow(5, 5, 55, 20, 14, 1, 7, 0, 3, true, "[ FILE SELECT ]", true, FileSelectWindow);
  DefineWindow(32, 2, 48, 15, 14, 0, 14, 0, 7, true, "[ FIELD SELECT ]", true, FieldSelectWindow);
  DefineWindow(1, 16, 80, 24, 14, 1, 14, 0, 7, true, "[ PRINT FIELDS SELECT ]", true, PrintFieldsWindow);
}

void OpenStatusHelp(const ScreenKeys& Keys) {
  OpenWindow(StatusWindow);
  const OutputArea a = CurrentOutputArea();
  Write(KeyLine(Keys, a.X2 - a.X1));
}
