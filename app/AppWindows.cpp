#include "app/AppWindows.h"

#include "app/MatchList.h"
#include "screen/Console.h"

ScreenWindow InfoWindow;
ScreenWindow MainWindow;
ScreenWindow DialogWindow;
ScreenWindow StatusWindow;
ScreenWindow FileSelectWindow;
ScreenWindow FieldSelectWindow;
ScreenWindow PrintFieldsWindow;

namespace {

const ScreenKeys* statusKeys_ = nullptr;  // the key line on StatusWindow
int placedColumns_ = 0, placedRows_ = 0;  // the screen's size the windows are placed for

// The status line's key line written again after the windows were laid out
// anew; the other windows' content is their screen's to draw.
void RefillWindow(ScreenWindow& Window) {
  if (&Window != &StatusWindow || !statusKeys_) return;
  const OutputArea a = CurrentOutputArea();
  Write(KeyLine(*statusKeys_, a.X2 - a.X1));
}

}  // namespace

void DefineAppWindows() {
  // box; text on background; frame; highlight on background; framed; title; saved
  DefineWindow(18, 3, 63, 23, 14, 2, 7, 1, 7, true, "", true, InfoWindow);
  DefineWindow(1, 1, 80, 24, 14, 1, 7, 1, 7, true, "", true, MainWindow);
  DefineWindow(20, 8, 60, 11, 1, 7, 14, 7, 0, true, "", true, DialogWindow);
  DefineWindow(1, 25, 80, 25, 14, 4, 14, 4, 7, false, "", true, StatusWindow);
  DefineWindow(5, 5, 55, 20, 14, 1, 7, 0, 3, true, "[ FILE SELECT ]", true, FileSelectWindow);
  DefineWindow(32, 2, 48, 15, 14, 0, 14, 0, 7, true, "[ FIELD SELECT ]", true, FieldSelectWindow);
  DefineWindow(1, 16, 80, 24, 14, 1, 14, 0, 7, true, "[ PRINT FIELDS SELECT ]", true, PrintFieldsWindow);
  placedColumns_ = ScreenColumns;
  placedRows_ = ScreenRows;
  PlaceAppWindows();
  SetWindowPlacing(PlaceAppWindows, RefillWindow);
}

// On a larger screen the full-width windows span it, the main window and
// the print list taking the rows gained; the others keep their 80 x 25 boxes
// moved to the middle, the field list growing downwards by the rows gained
// above the print list.
void PlaceAppWindows() {
  const int columns = TheScreen().Columns, rows = TheScreen().Rows;
  PlaceMatchWindow(Matches.ItemsWindow);
  if (columns == placedColumns_ && rows == placedRows_) return;
  placedColumns_ = columns;
  placedRows_ = rows;
  const int dx = (columns - ScreenColumns) / 2, dy = (rows - ScreenRows) / 2;
  PlaceWindow(InfoWindow, 18 + dx, 3 + dy, 63 + dx, 23 + dy);
  PlaceWindow(MainWindow, 1, 1, columns, rows - 1);
  PlaceWindow(DialogWindow, 20 + dx, 8 + dy, 60 + dx, 11 + dy);
  PlaceWindow(StatusWindow, 1, rows, columns, rows);
  PlaceWindow(FileSelectWindow, 5 + dx, 5 + dy, 55 + dx, 20 + dy);
  PlaceWindow(FieldSelectWindow, 32 + dx, 2, 48 + dx, 15 + dy);
  PlaceWindow(PrintFieldsWindow, 1, 16 + dy, columns, rows - 1);
}

// Select's list, defined over rows 2 to 22 and columns 10 to 70, keeps its
// three rows below and grows downwards.
void PlaceMatchWindow(ScreenWindow& Window) {
  if (Window.DefinedX2 - Window.DefinedX1 != 60) return;  // not yet defined
  const int dx = (TheScreen().Columns - ScreenColumns) / 2;
  PlaceWindow(Window, 10 + dx, 2, 70 + dx, TheScreen().Rows - 3);
}

bool AppWindowsFitScreen() { return placedColumns_ == TheScreen().Columns && placedRows_ == TheScreen().Rows; }

void OpenStatusHelp(const ScreenKeys& Keys) {
  OpenWindow(StatusWindow);
  statusKeys_ = &Keys;
  const OutputArea a = CurrentOutputArea();
  Write(KeyLine(Keys, a.X2 - a.X1));
}
