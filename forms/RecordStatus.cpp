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
  // The key help of the structure screen, at the row's right end.
  const std::string structure = "Ctrl-T Structure";
  const int width = a.X2 - a.X1 + 1;
  if (width >= 40) {
    MoveCursor(width - static_cast<int>(structure.size()), WindowRows());
    Write(structure);
  }
  if (Table.Deleted) ShowDeletedMark(Table);
  UseNormalColours();
}

void ShowDeletedMark(const dBaseFile& Table) {
  UseHighlightColours();
  MoveCursor(3, WindowRows());
  Write(Table.Deleted ? "Deleted" : "        ");
  UseNormalColours();
}
