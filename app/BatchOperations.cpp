#include "app/BatchOperations.h"

#include <cstdio>
#include <memory>

#include "app/BatchTable.h"
#include "files/PlatformFile.h"
#include "index/IndexFiles.h"
#include "screen/ErrorReport.h"
#include "table/StructuralIndex.h"
#include "table/StructuralCheck.h"
#include "table/TableCheck.h"
#include "table/TableDialect.h"
#include "table/TableOwnFiles.h"
#include "platform/StopRequest.h"

namespace {

constexpr int16_t RefusedTable = 157;

int Fail(const std::string& Message) {
  std::fprintf(stderr, "rovana: %s\n", Message.c_str());
  return 1;
}


// The check's problem lines go to standard output; a refused table (the
// program ends after its report) is said on standard error too.
int checkLines_ = 0;
// Serves as the sink of BatchReports and is also called directly with code 0 for the check's own
// lines, so both add to the count. The sink is a plain function pointer, which is why the counter
// stands outside any object.
void CheckLine(int16_t Code, const std::string& Line) {
  std::printf("%s\n", Line.c_str());
  ++checkLines_;
  if (Code == RefusedTable) std::fprintf(stderr, "rovana: %s\n", Line.c_str());
}

// The stamps of a table's files, to tell whether another program wrote them
// while they were checked (readers take no lock: a writer may start, or go
// on, beside the check).
std::vector<FileEnv::Stamp> StampsOf(const std::vector<std::string>& Files) {
  std::vector<FileEnv::Stamp> stamps;
  for (const std::string& file : Files) stamps.push_back(TheFileEnv().StampOf(ResolveExisting(file)));
  return stamps;
}

}  // namespace

int Stopped(const std::string& Message) {
  const int signal = StopSignal();
  std::fprintf(stderr, "rovana: stopped by %s: %s\n", StopSignalName(signal), Message.c_str());
  return 128 + signal;
}

std::vector<std::string> CheckLines(dBaseFile& Table, const std::vector<std::string>& Indexes) {
  std::vector<std::string> lines;
  const auto add = [&lines](const std::string& File, const std::vector<std::string>& Problems) {
    for (const std::string& line : Problems) lines.push_back(File + ": " + line);
  };
  add(BaseNameOf(Table.FileName), TableCheck(Table));
  for (const std::string& index : Indexes) add(IndexFileNameOf(index), IndexCheck(Table, index));
  // The structural index, which opens with the table.
  if (StructuralIndexFlagged(Table)) add(BaseNameOf(StructuralIndexFile(Table)), StructuralCheck(Table));
  return lines;
}

std::string IndexFileNameOf(const std::string& Index) {
  return BaseNameOf(ResolveExisting(IndexFileOf(Index)));
}

bool BuildIndexFile(dBaseFile& Table, const std::string& Index, const std::string& Expression,
                    const BatchReports& Reports) {
  const int before = Reports.Failures();
  const std::string file = ResolveExisting(IndexFileOf(Index));
  const bool existed = TheFileEnv().Exists(file);
  Table.IndexOn(Index, Expression);
  const bool built = Table.IndexActive;
  Table.IndexCloseAll();
  // A build that was reported failing leaves no file it made.
  if (built && Reports.Failures() != before && !existed) TheFileEnv().Remove(file);
  if (!built && Reports.Failures() == before)
    Fail(IndexFileNameOf(Index) + ": no index made on \"" + Expression + "\"");
  return built && Reports.Failures() == before;
}

bool IndexExpressionOf(const std::string& Index, std::string& Expression, bool FromHeader) {
  // The header's text, read without opening the tree: an index whose root
  // or sizes are damaged still says on what it was built, with no report.
  if (FromHeader && IndexExpressionRead(Index, Expression)) return true;
  const std::unique_ptr<TableIndex> probe = IndexOpen(Index);
  if (!probe) return false;
  Expression = probe->KeyExpression;
  probe->Close();
  return true;
}

int CheckCommand(const std::string& Name, const std::vector<std::string>& Indexes) {
  checkLines_ = 0;
  {
    // A pack, switch or import of this table that was interrupted is
    // completed or undone by an open that may do so (no writer beside it):
    // done first, so that the stamps below are of the files as they stay.
    // Only a refusal, which ends the program, is said here; the open below
    // says the rest.
    BatchReports settling([](int16_t Code, const std::string& Line) {
      if (Code == RefusedTable) CheckLine(Code, Line);
    });
    BatchTable settle(Name);
  }
  BatchReports reports(CheckLine);
  // The data file's stamp before its header is read; the others' once the
  // table has named them.
  const std::vector<FileEnv::Stamp> dataBefore = StampsOf({Name + ".DBF"});
  BatchTable table(Name);
  std::vector<std::string> files{table.FileName};
  if (table.HasMemo) files.push_back(table.MemoFile.Name);
  for (const std::string& index : Indexes) files.push_back(IndexFileOf(index));
  if (StructuralIndexFlagged(table)) files.push_back(StructuralIndexFile(table));
  std::vector<FileEnv::Stamp> before = StampsOf({files.begin() + 1, files.end()});
  before.insert(before.begin(), dataBefore.front());
  table.TableOpen();
  const std::string file = BaseNameOf(table.FileName);
  const std::vector<std::string> lines = CheckLines(table, Indexes);
  table.TableClose();
  // What a writer beside the check was in the middle of is no damage: the
  // check says it could not judge instead.
  if (StampsOf(files) != before) return Fail(file + ": the table changed while it was checked; check it again");
  for (const std::string& line : lines) CheckLine(0, line);
  if (checkLines_ > 0)
    return Fail(file + ": " + std::to_string(checkLines_) + (checkLines_ == 1 ? " problem" : " problems"));
  const std::size_t tags = table.StructuralTags.size();
  const std::string structural =
      StructuralIndexFlagged(table) ? ", " + std::to_string(tags) + (tags == 1 ? " tag" : " tags") : std::string();
  std::printf("%s: no problems (%d records, %zu %s%s)\n", file.c_str(), table.RecordCount, Indexes.size(),
              Indexes.size() == 1 ? "index" : "indexes", structural.c_str());
  return 0;
}

int IndexCommand(const std::string& Name, const std::string& Expression, const std::string& Index) {
  BatchReports reports;
  BatchTable table(Name);
  table.TableOpen();
  if (reports.Failures() > 0) return Fail(IndexFileNameOf(Index) + ": not made: the table did not open whole");
  const bool built = BuildIndexFile(table, Index, Expression, reports);
  table.TableClose();
  if (StopRequested())
    return Stopped(IndexFileNameOf(Index) + (built ? ": built before it came" : ": not built; the index file is as it was"));
  return built && reports.Failures() == 0 ? 0 : 1;
}

int TagCommand(const std::string& Name, const TagInfo& Info) {
  const std::string& Tag = Info.Name;
  const std::string& Expression = Info.Expression;
  BatchReports reports;
  BatchTable table(Name);
  table.TableOpen();
  const std::string file = BaseNameOf(table.FileName);
  // A structural index that cannot be kept (its message is the open's) is
  // what this makes good: only other failures stop it.
  const bool structuralOnly = !table.StructuralProblem.empty() && table.Disagreements.empty();
  if (reports.Failures() > 0 && !structuralOnly) return Fail(file + ": tag " + Tag + " not made: the table did not open whole");
  const int before = reports.Failures();
  const bool built = StructuralTagOn(table, Info);
  const std::string problem = table.StructuralProblem;
  table.TableClose();
  if (StopRequested()) return Stopped(file + ": tag " + Tag + (built ? " built before it came" : " not built"));
  if (!built && reports.Failures() == before) return Fail(file + ": tag " + Tag + " not made on \"" + Expression + "\"");
  // Another tag of the file that still cannot be kept leaves the table read-only.
  if (built && !problem.empty()) return Fail(file + ": tag " + Tag + " made, but " + problem);
  return built && reports.Failures() == before ? 0 : 1;
}

int BatchPackCommand(const std::string& Name, const std::vector<std::string>& Indexes) {
  BatchReports reports;
  BatchTable table(Name);
  table.TableOpen();
  const std::string file = BaseNameOf(table.FileName);
  // Every named index must open before anything is changed: its expression
  // is needed to build it again.
  // and it must be one that may be written anew, or the pack would leave
  // it stale.
  std::vector<IndexToBuild> indexes;
  bool writable = true;
  for (const std::string& index : Indexes) {
    if (std::string expression; IndexExpressionOf(index, expression)) indexes.push_back({index, expression});
    if (const std::string refusal = IndexFileRefusal(table, index); !refusal.empty()) {
      std::fprintf(stderr, "rovana: %s\n", refusal.c_str());
      writable = false;
    }
  }
  if (reports.Failures() > 0 || indexes.size() != Indexes.size() || !writable) return Fail(file + ": not packed");
  // The table and its indexes change together or not at all.
  const bool packed = table.TablePack(indexes);
  table.TableClose();
  // What the pack met in the memo fields and did with it.
  if (packed)
    for (const std::string& note : table.PackNotes) std::printf("%s: %s\n", file.c_str(), note.c_str());
  if (!packed && StopRequested()) return Stopped(file + ": not packed; the table and its indexes are as they were");
  if (!packed) return Fail(file + ": the pack failed; the table and its indexes are as they were");
  if (reports.Failures() > 0) return Fail(file + ": packed, but what is said above came after the new files were in place");
  if (StopRequested()) return Stopped(file + ": packed before it came");
  return 0;
}
