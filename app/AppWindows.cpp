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
int placedColumns_ = 0, placedRows_ = 0;  // the screen's size the windows were all placed for

// The status line's key line written again after the windows were laid out
// anew; the other windows' content is their screen's to draw.
void RefillWindow(ScreenWindow& Window) {
  if (&Window != &StatusWindow || !statusKeys_) return;
  const OutputArea a = CurrentOutputArea();
  Write(KeyLine(*statusKeys_, a.X2 - a.X1));
}

struct Box {
  int X1, Y1, X2, Y2;
};

// The place of one of the program's windows for the screen's size; false for
// a window that is not one of them. At 80 x 25 each is where it is defined.
// On a larger screen the full-width windows span it, the main window and the
// print list taking the rows gained, Select's list keeping its three rows
// below; the others keep their boxes moved to the middle, the field list
// growing downwards by the rows gained above the print list.
bool BoxFor(const ScreenWindow& W, Box& B) {
  const int columns = TheScreen().Columns, rows = TheScreen().Rows;
  const int dx = (columns - ScreenColumns) / 2, dy = (rows - ScreenRows) / 2;
  if (&W == &InfoWindow) B = {18 + dx, 3 + dy, 63 + dx, 23 + dy};
  else if (&W == &MainWindow) B = {1, 1, columns, rows - 1};
  else if (&W == &DialogWindow) B = {20 + dx, 8 + dy, 60 + dx, 11 + dy};
  else if (&W == &StatusWindow) B = {1, rows, columns, rows};
  else if (&W == &FileSelectWindow) B = {5 + dx, 5 + dy, 55 + dx, 20 + dy};
  else if (&W == &FieldSelectWindow) B = {32 + dx, 2, 48 + dx, 15 + dy};
  else if (&W == &PrintFieldsWindow) B = {1, 16 + dy, columns, rows - 1};
  else if (&W == &Matches.ItemsWindow && W.DefinedX2 - W.DefinedX1 == 60) B = {10 + dx, 2, 70 + dx, rows - 3};
  else return false;
  return true;
}

void PlaceOne(ScreenWindow& Window) {
  Box b{};
  if (BoxFor(Window, b)) PlaceWindow(Window, b.X1, b.Y1, b.X2, b.Y2);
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
  PlaceAppWindows();
  SetWindowPlacing(PlaceAppWindows, RefillWindow, PlaceOne);
}

void PlaceAppWindows() {
  for (ScreenWindow* w : {&InfoWindow, &MainWindow, &DialogWindow, &StatusWindow, &FileSelectWindow,
                          &FieldSelectWindow, &PrintFieldsWindow, &Matches.ItemsWindow})
    PlaceOne(*w);
  placedColumns_ = TheScreen().Columns;
  placedRows_ = TheScreen().Rows;
}

bool AppWindowsFitScreen() { return placedColumns_ == TheScreen().Columns && placedRows_ == TheScreen().Rows; }

void OpenStatusHelp(const ScreenKeys& Keys) {
  OpenWindow(StatusWindow);
  statusKeys_ = &Keys;
  const OutputArea a = CurrentOutputArea();
  Write(KeyLine(Keys, a.X2 - a.X1));
}
