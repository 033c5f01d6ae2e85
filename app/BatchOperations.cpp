#include "app/BatchOperations.h"

#include <cstdio>
#include <memory>

#include "app/BatchTable.h"
#include "files/PlatformFile.h"
#include "index/NdxIndex.h"
#include "screen/ErrorReport.h"
#include "table/TableCheck.h"

namespace {

constexpr int16_t RefusedTable = 157;
const std::string IndexExtension = ".NDX";

int Fail(const std::string& Message) {
  std::fprintf(stderr, "rovana: %s\n", Message.c_str());
  return 1;
}

// The check's problem lines go to standard output; a refused table (the
// program ends after its report) is said on standard error too.
int checkLines_ = 0;
void CheckLine(int16_t Code, const std::string& Line) {
  std::printf("%s\n", Line.c_str());
  ++checkLines_;
  if (Code == RefusedTable) std::fprintf(stderr, "rovana: %s\n", Line.c_str());
}

void PrintProblems(const std::string& File, const std::vector<std::string>& Lines) {
  for (const std::string& line : Lines) CheckLine(0, File + ": " + line);
}

std::string BaseName(const std::string& Path) {
  const std::size_t slash = Path.find_last_of('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// Data of the file at Path on stable storage.
bool Synced(const std::string& Path) {
  FileEnv& env = TheFileEnv();
  int handle = -1;
  if (env.Open(Path, OpenKind::Existing, handle) != 0) return false;
  const bool ok = env.Sync(handle) == 0;
  env.Close(handle);
  return ok;
}

// Builds the index of Expression into a scratch file beside Index and puts it
// in place of Index.NDX by a rename once it is complete and on disk, so that
// an interruption leaves the old file or the new one. False, with the old
// file untouched, when the build failed.
bool BuildIndexFile(dBaseFile& Table, const std::string& Index, const std::string& Expression,
                    const BatchReports& Reports) {
  const int before = Reports.Failures();
  const std::string target = ResolveExisting(Index + IndexExtension);
  const std::string scratch = Index + "$$$";
  Table.IndexOn(scratch, Expression);
  const bool built = Table.IndexActive;
  Table.IndexCloseAll();
  FileEnv& env = TheFileEnv();
  const std::string made = NativePath(scratch + IndexExtension);
  if (!built || Reports.Failures() != before || !Synced(made)) {
    if (env.Exists(made)) env.Remove(made);
    if (Reports.Failures() == before) Fail(BaseName(target) + ": no index made on \"" + Expression + "\"");
    return false;
  }
  if (const int code = env.Rename(made, target); code != 0) {
    ReportError(static_cast<int16_t>(code), target);
    env.Remove(made);
    return false;
  }
  env.SyncDirectory(DirectoryOf(target));
  return true;
}

}  // namespace

int CheckCommand(const std::string& Name, const std::vector<std::string>& Indexes) {
  checkLines_ = 0;
  BatchReports reports(CheckLine);
  BatchTable table(Name);
  table.TableOpen();
  const std::string file = BaseName(table.FileName);
  PrintProblems(file, TableCheck(table));
  for (const std::string& index : Indexes) PrintProblems(BaseName(index) + IndexExtension, IndexCheck(table, index));
  table.TableClose();
  if (checkLines_ > 0)
    return Fail(file + ": " + std::to_string(checkLines_) + (checkLines_ == 1 ? " problem" : " problems"));
  std::printf("%s: no problems (%d records, %zu %s)\n", file.c_str(), table.RecordCount, Indexes.size(),
              Indexes.size() == 1 ? "index" : "indexes");
  return 0;
}

int IndexCommand(const std::string& Name, const std::string& Expression, const std::string& Index) {
  BatchReports reports;
  BatchTable table(Name);
  table.TableOpen();
  const bool built = BuildIndexFile(table, Index, Expression, reports);
  table.TableClose();
  return built && reports.Failures() == 0 ? 0 : 1;
}

int BatchPackCommand(const std::string& Name, const std::vector<std::string>& Indexes) {
  BatchReports reports;
  BatchTable table(Name);
  table.TableOpen();
  // Every named index must open before anything is changed: its expression
  // is needed to build it again.
  std::vector<std::string> expressions;
  for (const std::string& index : Indexes) {
    auto probe = std::make_unique<NdxIndex>();
    if (Ndx_Open(*probe, index)) expressions.push_back(probe->KeyExpression);
    Ndx_Close(*probe);
  }
  if (reports.Failures() > 0 || expressions.size() != Indexes.size())
    return Fail(BaseName(table.FileName) + ": not packed");
  table.TablePack();
  if (reports.Failures() > 0) return Fail(BaseName(table.FileName) + ": the pack failed");
  bool built = true;
  for (std::size_t i = 0; i < Indexes.size(); ++i)
    built = BuildIndexFile(table, Indexes[i], expressions[i], reports) && built;
  table.TableClose();
  return built && reports.Failures() == 0 ? 0 : 1;
}
