/*
 * Paints the status line by blanking the window's last row and laying the parts over it. The
 * window is measured at each call, so the line follows a changed window. ShowDeletedMark also
 * serves alone, to repaint just the mark.
 */
#include "forms/RecordStatus.h"

#include <algorithm>
#include <string>

#include "screen/Console.h"
#include "screen/Windows.h"
#include "table/dBaseFile.h"

namespace {
int WindowRows() {
  const OutputArea a = CurrentOutputArea();
  return a.Y2 - a.Y1 + 1;
}
}  // namespace

void DrawRecordStatus(const dBaseFile& Table) {
  const OutputArea a = CurrentOutputArea();
  UseHighlightColours();
  MoveCursor(2, WindowRows());
  Write(std::string(std::max(0, a.X2 - a.X1 + 1 - 2), ' '));
  MoveCursor(12, WindowRows());
  if (Table.RecordNumber < 0) {
    Write("Append EOF/" + std::to_string(Table.RecordCount));
  } else {
    Write("Update " + std::to_string(Table.RecordNumber) + "/" + std::to_string(Table.RecordCount));
  }
  // At the row's right end: "Read-only" for a table that may not be written,
  // otherwise the key help of the structure screen.
  const int width = a.X2 - a.X1 + 1;
  const std::string mark = Table.ReadOnly ? "Read-only" : "Ctrl-T Structure";
  // At width 40 the help starts at column 24, right after "Update 5/123" in columns 12 to 23.
  if (Table.ReadOnly || width >= 40) {
    MoveCursor(std::max(2, width - static_cast<int>(mark.size())), WindowRows());
    Write(mark);
  }
  // Comes last, as it ends in the normal colours.
  if (Table.Deleted) ShowDeletedMark(Table);
  UseNormalColours();
}

void ShowDeletedMark(const dBaseFile& Table) {
  UseHighlightColours();
  MoveCursor(3, WindowRows());
  Write(Table.Deleted ? "Deleted" : "        ");
  UseNormalColours();
}
