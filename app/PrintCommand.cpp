#include "app/PrintCommand.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/AppWindows.h"
#include "app/ChooseField.h"
#include "forms/FieldTyped.h"
#include "platform/Keyboard.h"
#include "platform/CodePage.h"
#include "platform/LocaleText.h"
#include "platform/Printer.h"
#include "screen/Console.h"
#include "screen/ErrorReport.h"
#include "screen/KeyHelp.h"
#include "table/dBaseFile.h"
#include "util/Strings.h"

namespace {

constexpr std::size_t MostFields = 128;
constexpr std::size_t NameCapacity = 10;
constexpr int16_t LinesPerPage = 58;  // the header, an empty line and 57 records
const std::string LineEnd = "\r\n";
const std::string FormFeed = "\f";
constexpr std::size_t StatusRoom = 79;  // the 80th column would wrap the one-row status line

struct PrintColumn {
  std::string Name;
  int16_t Number;  // the field's number, found once when it is chosen
  int16_t Width;   // the field's length in the record; a binary-kept value's text width
};

// One Print: the columns chosen, the page's line count and the job they go to.
struct Listing {
  std::vector<PrintColumn> Columns;
  int16_t LineCount = 0;
  PrintJob Job;
  std::string Charset = LocaleCharset();  // the listing's character set

  void Send(const std::string& Line) { Job.Write(TextForLocale(Line, Charset)); }

  // Names are in the table's code page: their widths count characters.
  void PrintHeader() {
    const CodePage& page = TextCodePage();
    std::string line;
    if (LineCount > 0) line += FormFeed;
    for (const PrintColumn& c : Columns) {
      line += c.Name;
      const auto chars = static_cast<int16_t>(page.CharCount(c.Name));
      if (c.Width > chars) line.append(static_cast<std::size_t>(c.Width - chars), ' ');
      line += ' ';
    }
    Send(line + LineEnd + LineEnd);
    LineCount = 2;
  }

  // The record's values as stored, each at least as wide as its name. In
  // UTF-8 a value has fewer characters than bytes: blanks make up the
  // difference, so that the columns stand under their names.
  void PrintRecord(dBaseFile& Table, std::string& Line) {
    const CodePage& page = TextCodePage();
    Line.clear();
    for (const PrintColumn& c : Columns) {
      const std::string value = Table.FieldGetN(c.Number);
      Line += value;
      const std::size_t chars = page.CharCount(value);
      const std::size_t wide =
          std::max({page.IsUtf8() ? value.size() : chars, page.CharCount(c.Name), static_cast<std::size_t>(c.Width)});
      if (chars < wide) Line.append(wide - chars, ' ');
      Line += ' ';
    }
    Line += LineEnd;
    Send(Line);
    if (++LineCount > LinesPerPage) PrintHeader();
  }
};

bool AnswerIsYes(const std::string& Answer) {
  return !Answer.empty() && std::strchr("TYty", Answer[0]) != nullptr;
}

// The fields the user picks one after the other, until ESC or 128 of them,
// each kept by its number; its name, cut to 10 characters of the table's
// code page, heads its column.
void ChooseColumns(dBaseFile& Table, std::vector<PrintColumn>& Columns) {
  const CodePage& page = TextCodePage();
  while (Columns.size() < MostFields) {
    const int16_t number = ChooseField(Table, false);
    if (number == 0) return;
    const std::string& whole = Table.FieldNames[static_cast<std::size_t>(number - 1)];
    const std::string name = whole.substr(0, page.OffsetOfChar(whole, NameCapacity));
    WriteTableText(name);  // in PrintFieldsWindow, so that the names line up there
    Write(" ");
    // A value of a type kept in binary is as wide as its text can be.
    const int width = IsTypedField(Table, number) ? TypedShownWidth(Table, number)
                                                  : Table.FieldList[static_cast<std::size_t>(number - 1)].FieldLength;
    Columns.push_back({name, number, static_cast<int16_t>(width)});
  }
}

bool ConfirmPrint(dBaseFile& Table) {
  SetWindowTitle("", DialogWindow);
  OpenWindow(DialogWindow);
  MoveCursor(1, 2);
  Write(" Do you want to print this?");
  const bool yes = AnswerIsYes(Table.LineInput("", 29, 2, 1));
  CloseWindow(DialogWindow);
  return yes;
}

// Where the listing went, on the status line until a key is pressed.
void TellWhere(const PrinterTarget& Printer) {
  OpenWindow(StatusWindow);
  WriteTextWithNames(" Listing printed to " + Printer.Where() + "  -  Press any Key", StatusRoom);
  WaitKey();
  CloseWindow(StatusWindow);
}

// The fields chosen one after the other, then the question.
ScreenKeys PrintKeys() {
  ScreenKeys keys{"[ Print Keys ]", 0, {}};
  AddListKeys(keys.Entries);
  keys.Entries.push_back({"Enter", "the field chosen is the listing's next column", "", 0});
  keys.Entries.push_back({"ESC", "no more fields: \" Do you want to print this?\"", "", 0});
  keys.Entries.push_back({"Y", "to the question: print (any other answer: not)", "", 0});
  AddHelpAndQuitKeys(keys.Entries, "  ");
  return keys;
}

}  // namespace

void PrintCommand(dBaseFile& Table) {
  const ScreenKeys keys = PrintKeys();
  const KeysInUse inUse(keys);
  Listing listing;
  OpenWindow(PrintFieldsWindow);
  Write("Print the following fields  (Select from menu)");
  EndLine();
  ChooseColumns(Table, listing.Columns);
  if (!listing.Columns.empty() && ConfirmPrint(Table)) {
    const PrinterTarget& printer = ThePrinter();
    if (listing.Job.Open(printer)) {
      listing.PrintHeader();
      std::string line;
      Table.RecordGet(TopRecord);
      while (!Table.AtEnd && !listing.Job.Failed()) {
        listing.PrintRecord(Table, line);
        Table.RecordGet(NextRecord);
      }
      listing.Job.Close();
    }
    if (listing.Job.Failed()) {
      ReportError(listing.Job.ErrorCode(), listing.Job.ErrorText());
    } else {
      TellWhere(printer);
    }
  }
  CloseWindow(PrintFieldsWindow);
}
