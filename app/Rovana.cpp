#include "app/Rovana.h"

#include "app/AppTable.h"
#include "table/TableDialect.h"
#include "app/AppWindows.h"
#include "app/ChooseOrder.h"
#include "app/CommandLine.h"
#include "app/MainMenu.h"
#include "app/MatchList.h"
#include "app/RecordCommands.h"
#include "app/StructureCommand.h"
#include "table/TableCreate.h"
#include "files/PlatformFile.h"
#include "memo/MemoEditor.h"
#include "platform/CodePage.h"
#include "screen/ErrorReport.h"
#include "table/StructuralIndex.h"
#include "table/TableAgreement.h"
#include "table/TableCodePage.h"
#include "platform/Printer.h"
#include "screen/Console.h"
#include "screen/FilePicker.h"
#include "screen/KeyHelp.h"
#include "screen/ScreenKit.h"
#include "screen/Windows.h"
#include "util/Dates.h"
#include "util/Strings.h"

std::string DataFileName;
std::string IndexFileName;

namespace {
AppTable* running_ = nullptr;

// The two lists of the start: the tables, then an index for the one chosen.
// The status row's words are the program's own; F1 and Ctrl-Q follow them.
ScreenKeys PickerKeys(bool Tables) {
  ScreenKeys keys{Tables ? "[ Table List Keys ]" : "[ Index List Keys ]", 0, {}};
  auto& e = keys.Entries;
  e.push_back({"", "", Tables ? std::string(25, ' ') + "Select dBase File to Examine"
                              : std::string(27, ' ') + "Choose an index or [ESC]", 0});
  AddListKeys(e);
  e.push_back({"Enter", Tables ? "open the table chosen, or go into the folder" : "open the table with the index chosen",
               "", 0});
  e.push_back({"ESC", Tables ? "end the program" : "open the table without an index (record order)", "", 0});
  AddHelpAndQuitKeys(e, "  ");
  return keys;
}

// One of the start's lists, its key line on the status row (open).
std::string ChooseListed(const ScreenKeys& Keys, const std::string& Path, const std::string& Mask, bool Directories,
                         std::string* Extension = nullptr) {
  const KeysInUse inUse(Keys);
  MoveCursor(1, 1);
  Write(KeyLine(Keys, TheScreen().Columns - 1));
  return ChooseFile(Path, Mask, Directories, Extension);
}

// The table's text is shown, typed and compared in the code page chosen
// for it; a .cpg or language driver naming a page that cannot be used is
// reported and passed over.
void UseTableCodePage(const std::string& Option, const AppTable& Table) {
  std::string cpgName;
  const auto cpg = ReadCodePageFile(DataFileName, cpgName);
  const CodePageChoice choice = ChooseCodePage(Option, cpg, cpgName, Table.HeaderImage[29]);
  if (!choice.Problem.empty()) ReportError(DosError::OtherFault, Capped(choice.Problem + "; " + choice.Page.Name() + " used", 80));
  SetTextCodePage(choice.Page);
}
}

void StartModules() {
  // Run-time support and the console need nothing here; each listing opens
  // the printer chosen now.
  PrinterStart();
  ScreenKitStart();  // screen services, keyboard, windows, error window, pick lists
  BuildDriveTable();
  MemoEditorStart();
}

std::string ChooseFile(const std::string& Path, const std::string& Mask, bool Directories,
                       std::string* Extension) {
  OpenWindow(FileSelectWindow);
  const std::string chosen = PickFile(Path, Mask, Directories, Extension);
  CloseWindow(FileSelectWindow);
  return chosen == "-" ? std::string() : chosen;
}

int RovanaMain(int argc, const char* const* argv) {
  const CommandLine line = ParseCommandLine(argc, argv);
  SetDateRules({line.Epoch, line.Century});
  StartModules();
  ClearArea();
  DefineAppWindows();
  ShowInfo();

  OpenWindow(StatusWindow);
  std::string extension = line.TableExtension;
  if (line.HasArguments) {
    DataFileName = line.Table;
  } else {
    DataFileName = Capped(ChooseListed(PickerKeys(true), "", "*.DBF", true, &extension));
    ClearArea();
  }
  if (DataFileName.empty()) return 0;
  if (line.Create) {
    // rovana --create TABLE: the new table is laid out first; ESC makes none.
    if (TheFileEnv().Exists(ResolveExisting(DataFileName + extension))) {
      ReportError(DosError::AccessDenied, Capped(DataFileName + extension + " exists already", 80));
      return 1;
    }
    CloseWindow(StatusWindow);
    const uint8_t driver = line.CodePage.empty() ? 0 : LanguageDriverFor(line.CodePage);
    if (!CreateCommand(DataFileName, extension, driver)) return 0;
    OpenWindow(StatusWindow);
  }

  AppTable table(DataFileName, extension);
  if (table.Refused) return 1;  // reported by the table; it cannot be used
  UseTableCodePage(line.CodePage, table);
  table.TableOpen();  // the structural index with it
  ReportOpenNotice(table);  // a table opened read-only says why
  // A header that disagrees with the files: said once; the table is read-only.
  if (!table.Disagreements.empty()) ReportError(DisagreementCode, DisagreementMessage(table));
  running_ = &table;
  SetWindowTitle("[ INDEX ]", FileSelectWindow);
  if (!line.Tag.empty()) {
    // --tag NAME: that tag orders the records; a tag not there ends the run
    // as a wrong command line does, naming the tags there are.
    if (!table.OrderByTag(line.Tag)) {
      ReportError(DosError::FileNotFound,
                  Capped(line.Tag + ": no such tag" +
                         (table.Structural ? " in " + BaseNameOf(table.Structural->FileName()) +
                                                 "; its tags: " + table.Structural->TagNames()
                                           : "; " + BaseNameOf(table.FileName) + " has no structural index kept here")));
      return 2;
    }
    IndexFileName.clear();
  } else if (line.HasArguments) {
    IndexFileName = line.Index;
  } else if (table.Structural) {
    // A structural index: record order first, its tags, the index files.
    const ScreenKeys keys = PickerKeys(false);
    const KeysInUse inUse(keys);
    MoveCursor(1, 1);
    Write(KeyLine(keys, TheScreen().Columns - 1));
    const OrderChoice order = ChooseOrder(table);
    IndexFileName = order.What == OrderChoice::Kind::File ? order.Name : std::string();
    if (order.What == OrderChoice::Kind::Tag) table.OrderByTag(order.Name);
    ClearArea();
  } else {
    // An NDX is named without its extension, an NTX or IDX with it.
    std::string indexExtension;
    IndexFileName = Capped(ChooseListed(PickerKeys(false), DataFileName, "*.NDX;*.NTX;*.IDX", false, &indexExtension));
    const std::string extension = UpperCase(indexExtension);
    if (!IndexFileName.empty() && (extension == ".NTX" || extension == ".IDX")) IndexFileName += indexExtension;
    ClearArea();
  }
  if (!IndexFileName.empty()) table.IndexAttachFile(IndexFileName);
  CloseWindow(StatusWindow);
  table.SetMemoWidth(72);
  Matches.Init(&table, "[ ITEMS ]", 10, 2, 70, 22, 14, 1, 7, 1, 7);
  Matches.SetAppendEntry(true);

  if (line.Create) AppendCommand(table, Matches);
  if (line.Structure) StructureCommand(table);
  MainMenu(table);
  running_ = nullptr;
  Matches.MatchTable = nullptr;
  table.TableClose();
  SetTextCodePage(CodePage());
  SetDateRules({});
  return 0;
}

void CloseRunningTable() {
  if (running_ == nullptr) return;
  AppTable* table = running_;
  running_ = nullptr;  // once only, even if a second signal arrives
  table->TableClose();
}
