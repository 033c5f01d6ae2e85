/*
 * Gathers the engines' error reports during a batch run and draws its progress on standard error.
 * BatchReports installs itself as the error handler for as long as it lives and keeps the counts
 * its owner asks for afterwards. BatchTable receives the progress calls: code -1 starts a run, 1
 * and 2 advance it, 0 ends it with a line that stays.
 */
#include "app/BatchTable.h"

#include <unistd.h>

#include <cstdio>

#include "platform/Platform.h"
#include "screen/ErrorReport.h"
#include "table/TableReplace.h"

namespace {
constexpr int16_t NotANumberKey = 501;
// Past this many reports, the rest are counted in one closing line.
constexpr int ReportsShown = 50;
}  // namespace

BatchReports::BatchReports(Sink To) : sink_(To) {
  SetErrorHandler([this](int16_t Code, const std::string& Text) {
    ++reports_;
    if (Code != NotANumberKey) ++failures_;
    // Both counters are raised before this return, so Failures() still counts errors that are no
    // longer printed.
    if (reports_ > ReportsShown) return;
    const std::string meaning = ErrorTableText(Code);
    std::string line = "Error " + std::to_string(Code) + (meaning.empty() ? "" : " " + meaning) + ": " + Text;
    if (reports_ == ReportsShown) line += " (further reports not shown)";
    if (sink_) sink_(Code, line);
    else std::fprintf(stderr, "rovana: %s\n", line.c_str());
    std::fflush(stdout);
  });
}

// The handler holds this object's address, so it must be taken away before the object is gone.
BatchReports::~BatchReports() { SetErrorHandler({}); }

BatchTable::BatchTable(const std::string& Name, const std::string& Extension)
    : dBaseFile(Name, Extension), terminal_(isatty(STDERR_FILENO) == 1) {}

// The line written over: the cursor back to its start, the rest erased.
void BatchTable::ShowLine(const std::string& Text) {
  std::fprintf(stderr, "\r%s\x1b[K", Text.c_str());
  std::fflush(stderr);
}

void BatchTable::ReportProgress(int32_t Code, int32_t Value, int32_t Total) {
  if (!terminal_) return;
  const auto line = [&](int32_t Record) {
    return kind_ + ": record " + std::to_string(Record) + " of " + std::to_string(total_);
  };
  switch (Code) {
    case -1:
      kind_ = Value == 2                    ? "Packing"
              : Value == ExportProgressKind ? "Exporting"
              : Value == ImportProgressKind ? "Importing"
              : Value == ReplaceKind        ? "Replacing"
              : Value == CountProgressKind  ? "Counting"
                                            : "Indexing";
      total_ = Total;
      pace_.Start(SteadyMilliseconds());
      ShowLine(line(0));
      break;
    case 1:
    case 2:
      // The clock is read only when DrawDue agrees, which spares that call on the other records.
      if (pace_.DrawDue() && pace_.ShowDue(SteadyMilliseconds())) ShowLine(line(Value));
      break;
    case 0:
      ShowLine(kind_ + ": " + std::to_string(total_) + " records done");
      std::fputc('\n', stderr);
      break;
    default:
      break;
  }
}
