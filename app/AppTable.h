// The application's table type: the table object with the progress window
// for the long operations (pack, index build).
#pragma once
#include <string>

#include "screen/Windows.h"
#include "table/dBaseFile.h"

extern ScreenWindow ProgressWindow;

class AppTable : public dBaseFile {
 public:
  // Reads the table's header through dBaseFile, then defines ProgressWindow.
  explicit AppTable(const std::string& Name, const std::string& Extension = ".DBF");
  // Slot 3. Code -1 opens the window (Value: 1 index build, 2 pack) with the
  // Total, 1 and 2 show the record in hand, 0 closes it.
  void ReportProgress(int32_t Code, int32_t Value, int32_t Total) override;
};
