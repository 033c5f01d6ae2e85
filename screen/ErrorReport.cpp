#include "screen/ErrorReport.h"

#include <array>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/Windows.h"
#include "util/Strings.h"

namespace {

struct ErrorTableRow {
  int16_t Code;
  const char* Text;  // at most 60 characters
};

// The codes that get a standard line of text, searched in this order.
constexpr std::array<ErrorTableRow, 9> ErrorTable{{
    {501, "Error in TQ_DB_IX numeric or date key field"},
    {601, "Error in TQ_dBase formula assignment"},
    {602, "Error in TQ_dBase FieldGet name assignment"},
    {603, "Error in TQ_dBase FieldGetN number assignment"},
    {604, "Error in TQ_dBase FieldPut name assignment"},
    {605, "Error in TQ_dBase FieldPutN number assignment"},
    {710, "Error in pointer for editor line"},
    {901, "Error in TQ_dB_Tb index file assignment"},
    {902, "Error in TQ_dB_Tb field name assignment"},
}};

ScreenWindow ErrorWindow;
bool defined_ = false;
ErrorHandler handler_;
std::string lastReport_;

constexpr std::size_t WindowColumns = 64, WindowRows = 5;

// The cells a line takes: a file name's character is one cell.
std::size_t Cells(const std::string& Line) { return Utf8CodePage().CharCount(Line); }

// Text in lines of the window's width, broken at the last blank that fits
// (a word longer than a line is cut, never inside a character of a file
// name); the blank at a break is dropped.
std::vector<std::string> WindowLines(const std::string& Text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (Cells(Text.substr(at)) > WindowColumns) {
    std::size_t end = at + Utf8CodePage().OffsetOfChar(Text.substr(at), WindowColumns);
    const std::size_t blank = Text.rfind(' ', end);
    if (blank != std::string::npos && blank > at) end = blank;
    lines.push_back(Text.substr(at, end - at));
    at = end;
    if (Text[at] == ' ') ++at;
  }
  lines.push_back(Text.substr(at));
  return lines;
}

}  // namespace

bool FitsErrorWindow(int16_t Code, const std::string& Text) {
  const std::size_t rows = WindowRows - 1 - (ErrorTableText(Code).empty() ? 0 : 1);
  const std::vector<std::string> lines = WindowLines(Capped(Text));
  // A last line of the full width moves the cursor on to a row of its own.
  return lines.size() + (Cells(lines.back()) == WindowColumns ? 1 : 0) <= rows;
}

void ErrorReportStart() {
  // Interior 64 x 5: yellow on black, the frame in yellow, highlight inverse.
  DefineWindow(8, 10, 73, 16, 14, 0, 14, 0, 14, true, "[ ERROR ]", true, ErrorWindow);
  ErrorWindow.Centred = true;
  defined_ = true;
}

void SetErrorHandler(ErrorHandler Handler) { handler_ = std::move(Handler); }

ErrorReportsHeld::ErrorReportsHeld() : previous_(std::move(handler_)) {
  handler_ = [this](int16_t, const std::string& Text) { Held.push_back(Text); };
}

ErrorReportsHeld::~ErrorReportsHeld() { handler_ = std::move(previous_); }

std::string LastReportedError() { return lastReport_; }

std::string ErrorTableText(int16_t Code) {
  for (const ErrorTableRow& row : ErrorTable)
    if (row.Code == Code) return row.Text;
  return {};
}

void ReportError(int16_t Code, const std::string& Text) {
  const std::string text = Capped(Text);
  lastReport_ = "Error " + std::to_string(Code) + ": " + text;
  if (handler_) {
    handler_(Code, text);
    return;
  }
  if (!defined_) ErrorReportStart();
  OpenWindow(ErrorWindow);
  Write("Error ");
  WriteNumber(Code);
  EndLine();
  for (const ErrorTableRow& row : ErrorTable) {
    if (row.Code != Code) continue;
    Write(row.Text);
    EndLine();
  }
  const std::vector<std::string> lines = WindowLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A line of the full width ends the row by itself; the last line ends
    // none, so that a text of four lines leaves the code line in view.
    WriteTextWithNames(lines[i]);
    if (Cells(lines[i]) < WindowColumns && i + 1 < lines.size()) EndLine();
  }
  // The key that acknowledges the report is not the caller's: the key that
  // ended the caller's input stays in LastKey and ExtendedKey.
  const uint8_t lastKey = LastKey;
  const bool extendedKey = ExtendedKey;
  {
    const QuestionKeys real;  // read by the user, also on the way out
    WaitKey();
  }
  LastKey = lastKey;
  ExtendedKey = extendedKey;
  CloseWindow(ErrorWindow);
}
