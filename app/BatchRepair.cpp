// rovana --repair TABLE [INDEX ...]: the check's report, then the mends that
// need no guessing (table/TableRepair.h) and each named index that the check
// finds fault with built anew, every changed file copied beside itself first;
// then the check again. Exit status 0 when the table (and its indexes) are
// sound afterwards, 1 otherwise.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/BatchOperations.h"
#include "app/BatchTable.h"
#include "files/PlatformFile.h"
#include "index/IndexFiles.h"
#include "platform/StopRequest.h"
#include "table/StructuralIndex.h"
#include "table/TableCheck.h"
#include "table/TableDialect.h"
#include "table/TableSwitch.h"
#include "table/TableOwnFiles.h"
#include "table/TableRepair.h"

namespace {

void Say(const std::string& Line) { std::printf("%s\n", Line.c_str()); }

void SayBackup(const std::string& Of, const std::string& Copy) {
  Say(BaseNameOf(Of) + ": copied to " + Copy);
}



// Each named index that cannot be built anew is said, with why; the others
// are copied beside themselves and built from the table. False when one of
// them failed.
bool BuildIndexesAnew(const std::string& Name, const std::vector<std::string>& Indexes, const BatchReports& Reports) {
  if (Indexes.empty()) return true;
  BatchTable table(Name);
  if (table.Refused) return false;  // reported; the program ends
  table.TableOpen();
  bool built = true;
  for (const std::string& index : Indexes) {
    const std::string file = IndexFileNameOf(index);
    std::string expression;
    if (table.ReadOnly) {
      Say(file + ": not built anew: the table is still read-only");
    } else if (!IndexExpressionOf(index, expression, true)) {
      Say(file + ": not built anew: its key expression cannot be read");
    } else if (const std::string refusal = IndexFileRefusal(table, index); !refusal.empty()) {
      Say(refusal);
    } else if (const std::string copy = BackupCopy(ResolveExisting(IndexFileOf(index))); !copy.empty()) {
      SayBackup(file, copy);
      const bool ok = BuildIndexFile(table, index, expression, Reports);
      if (ok) Say(file + ": built anew on \"" + expression + "\"");
      built = built && ok;
      continue;
    }
    built = false;
  }
  table.TableClose();
  return built;
}

// The structural index built anew, every tag of it, into a new file beside
// it that replaces it once complete (the old one copied beside itself
// first). Its tags are those its directory lists; a file whose directory
// cannot be read cannot be built anew.
bool BuildStructuralAnew(const std::string& Name) {
  BatchTable table(Name);
  if (table.Refused) return false;
  table.TableOpen();
  const std::string file = BaseNameOf(StructuralIndexFile(table));
  bool built = false;
  if (!table.Disagreements.empty() || table.BesideWriter) {
    Say(file + ": not built anew: the table is still read-only");
  } else if (table.StructuralTags.empty()) {
    Say(file + ": not built anew: its tags cannot be read; rovana --index " + BaseNameOf(Name) +
        " EXPRESSION --tag NAME makes a tag");
  } else if (const auto weighted = std::find_if(table.StructuralTags.begin(), table.StructuralTags.end(),
                                                [](const TagInfo& T) { return T.Unusable.find("collation") != std::string::npos; });
             weighted != table.StructuralTags.end()) {
    // Its keys would be built anew in byte order, which changes the order the
    // program that made it uses: that is the user's choice, not a mend.
    Say(file + ": not built anew: tag " + weighted->Name + " uses a " + weighted->Unusable +
        "; rovana --index " + BaseNameOf(Name) + " \"" + weighted->Expression + "\" --tag " + weighted->Name +
        " builds it in byte order (MACHINE)");
  } else if (const std::string copy = BackupCopy(StructuralIndexFile(table)); !copy.empty()) {
    SayBackup(file, copy);
    SwitchFile aside;
    built = StructuralBuildAside(table, StructuralIndexFile(table), aside) &&
            SwitchFiles(FollowLinks(table.DataFile.Path), {aside});
    if (built) Say(file + ": built anew, " + std::to_string(table.StructuralTags.size()) + " tags");
  }
  table.TableClose();
  return built;
}

}  // namespace

int RepairCommand(const std::string& Name, const std::vector<std::string>& Indexes) {
  BatchReports reports;
  // Failures reported while the damage was looked at are the damage; only
  // those from the building and the check afterwards count against it.
  int seen = 0;
  std::string file;
  std::vector<std::string> rebuild;
  bool structural = false;  // the structural index is to be built anew
  {
    BatchTable table(Name);
    if (table.Refused) return 1;  // reported; the program ends
    table.TableOpen();
    file = BaseNameOf(table.FileName);
    // What the open itself reported (the table in use, a file that cannot
    // be read) is nothing the repair can mend.
    if (reports.Failures() > 0) {
      table.TableClose();
      std::fprintf(stderr, "rovana: %s: not mended: it did not open whole (said above)\n", file.c_str());
      return 1;
    }
    const std::vector<std::string> found = CheckLines(table, {});
    for (const std::string& line : found) Say(line);
    const std::string tags = BaseNameOf(StructuralIndexFile(table)) + ": ";
    structural = StructuralIndexFlagged(table) &&
                 std::any_of(found.begin(), found.end(), [&](const std::string& L) { return L.starts_with(tags); });
    for (const std::string& index : Indexes) {
      const std::vector<std::string> lines = IndexCheck(table, index);
      for (const std::string& line : lines) Say(IndexFileNameOf(index) + ": " + line);
      if (!lines.empty()) rebuild.push_back(index);
    }
    if (found.empty() && rebuild.empty()) {
      table.TableClose();
      Say(file + ": no problems, nothing changed (" + std::to_string(table.RecordCount) + " records)");
      return 0;
    }
    const TableMends mends = PlanMends(table);
    if (!table.ReadOnlyReason.empty() && (mends.Data() || mends.Memo() || !rebuild.empty())) {
      // A table this program never writes (dBase 7, a structural index it
      // does not keep) is not mended either.
      table.TableClose();
      std::fprintf(stderr, "rovana: %s: not mended: %s is %s\n", file.c_str(), file.c_str(), table.ReadOnlyReason.c_str());
      return 1;
    }
    if (StopRequested()) {
      table.TableClose();
      return Stopped(file + ": not mended; the table is as it was");
    }
    // The indexes to build anew are built from the mended files and go in
    // with them.
    MendIndexes indexes;
    for (const std::string& index : rebuild)
      if (std::string expression; IndexExpressionOf(index, expression, true)) indexes.Wanted.push_back({index, expression});
    std::vector<std::string> backups;
    const bool mended = ApplyMends(table, mends, backups, &indexes);
    for (std::size_t i = 0; i < backups.size(); ++i)
      SayBackup(i == 0 && mends.Data() ? table.FileName : table.MemoFile.Name, backups[i]);
    if (mended)
      for (const std::string& line : mends.Lines) Say(file + ": mended: " + line);
    for (std::size_t i = 0; i < indexes.Built.size(); ++i) {
      const std::string& name = indexes.Built[i];
      SayBackup(IndexFileNameOf(name), indexes.Backups[i]);
      for (const IndexToBuild& w : indexes.Wanted)
        if (w.Name == name) Say(IndexFileNameOf(name) + ": built anew on \"" + w.Expression + "\"");
      rebuild.erase(std::find(rebuild.begin(), rebuild.end(), name));
    }
    table.TableClose();
    if (!mended) {
      if (StopRequested()) return Stopped(file + ": not mended; the table is as it was");
      std::fprintf(stderr, "rovana: %s: not mended; the table is as it was\n", file.c_str());
      return 1;
    }
  }
  seen = reports.Failures();
  bool built = BuildIndexesAnew(Name, rebuild, reports);
  if (structural) built = BuildStructuralAnew(Name) && built;
  if (StopRequested()) return Stopped(file + ": stopped after the mends above; the indexes not built anew are as they were");

  BatchTable table(Name);
  if (table.Refused) return 1;
  table.TableOpen();
  const std::vector<std::string> left = CheckLines(table, Indexes);
  table.TableClose();
  for (const std::string& line : left) Say("left as it is: " + line);
  if (StopRequested()) return Stopped(file + ": the repair was done before it came");
  if (!left.empty() || !built || reports.Failures() > seen) {
    std::fprintf(stderr, "rovana: %s: %zu %s left\n", file.c_str(), left.size(), left.size() == 1 ? "problem" : "problems");
    return 1;
  }
  Say(file + ": sound (" + std::to_string(table.RecordCount) + " records)");
  return 0;
}
