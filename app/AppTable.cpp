/*
 * Routes the table engine's progress reports to one shared window, which every table constructed
 * here defines anew and centres.
 */
#include "app/AppTable.h"

#include "app/ProgressDisplay.h"

ScreenWindow ProgressWindow;

AppTable::AppTable(const std::string& Name, const std::string& Extension) : dBaseFile(Name, Extension) {
  DefineWindow(10, 10, 70, 15, 1, 7, 14, 7, 0, true, "", true, ProgressWindow);
  ProgressWindow.Centred = true;
}

void AppTable::ReportProgress(int32_t Code, int32_t Value, int32_t Total) { ShowProgress(Code, Value, Total); }
