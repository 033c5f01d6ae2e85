#include "app/Rovana.h"

#include "app/AppTable.h"
#include "app/AppWindows.h"
#include "app/CommandLine.h"
#include "app/MainMenu.h"
#include "app/MatchList.h"
#include "screen/Console.h"
#include "screen/PickList.h"
#include "screen/ScreenKit.h"
#include "screen/Windows.h"
#include "util/Strings.h"

std::string DataFileName;
std::string IndexFileName;

namespace {

AppTable* running_ = nullptr;

// The table engine refuses a file that is not a dBase III table (after its
// report); such a table cannot be used.
bool Refused(const dBaseFile& Table) { return Table.HeaderImage[0] != 0x03 && Table.HeaderImage[0] != 0x83; }

}  // namespace

void StartModules() {
  // Run-time support and the console need nothing here; the printer is
  // reached when a listing is printed.
  ScreenKitStart();  // screen services, keyboard, windows, error window
  PickListStart();
  // There are no drives to list on this system, so the file picker's drive
  // table is empty; the memo editor defines its windows when it is added.
}

std::string ChooseFile(const std::string& Path, const std::string& Mask, bool Directories) {
  (void)Path;
  (void)Mask;
  (void)Directories;
  OpenWindow(FileSelectWindow);
  const std::string chosen = "-";  // no file picker yet: as if ESC was pressed
  CloseWindow(FileSelectWindow);
  return chosen == "-" ? std::string() : chosen;
}

int RovanaMain(int argc, const char* const* argv) {
  const CommandLine line = ParseCommandLine(argc, argv);
  StartModules();
  ClearArea();
  DefineAppWindows();
  ShowInfo();

  OpenWindow(StatusWindow);
  if (line.HasArguments) {
    DataFileName = line.Table;
  } else {
    Write("Select dBase File to Examine", 53);
    DataFileName = Capped(ChooseFile("", "*.DBF", true));
    ClearArea();
  }
  if (DataFileName.empty()) return 0;

  AppTable table(DataFileName);
  if (Refused(table)) return 1;
  table.TableOpen();
  running_ = &table;
  SetWindowTitle("[ INDEX ]", FileSelectWindow);
  if (line.HasArguments) {
    IndexFileName = line.Index;
  } else {
    Write("Choose an index or [ESC]", 51);
    IndexFileName = Capped(ChooseFile(DataFileName, "*.NDX", false));
    ClearArea();
  }
  if (!IndexFileName.empty()) table.IndexAttach(IndexFileName);
  CloseWindow(StatusWindow);
  table.SetMemoWidth(72);
  Matches.Init(&table, "[ ITEMS ]", 10, 2, 70, 22, 14, 1, 7, 1, 7);
  Matches.SetAppendEntry(true);

  MainMenu(table);
  running_ = nullptr;
  table.TableClose();
  return 0;
}

void CloseRunningTable() {
  if (running_ == nullptr) return;
  AppTable* table = running_;
  running_ = nullptr;  // once only, even if a second signal arrives
  table->TableClose();
}
