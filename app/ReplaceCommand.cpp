/*
 * Carries one batch replacement from the parsed command to an exit status. The table is opened
 * first, since the indexes, the replace list and the condition are all checked against it. A check
 * that fails returns before TableReplace is called, and the failure count in reports is read again
 * between the stages.
 */
#include "app/ReplaceCommand.h"

#include <cstdio>
#include <memory>

#include "app/BatchOperations.h"
#include "app/BatchTable.h"
#include "app/DataTable.h"
#include "platform/StopRequest.h"
#include "table/TableOwnFiles.h"
#include "table/RecordCondition.h"
#include "table/TableReplace.h"

int ReplaceCommand(const DataCommand& Command) {
  BatchReports reports;
  BatchTable table(Command.Table, Command.TableExtension);
  const std::string file = OpenDataTable(table, Command.Table, Command.CodePage);
  const std::string nothing = file + ": nothing replaced";
  if (reports.Failures() > 0) return DataFail(nothing);
  // Every named index must open before anything is changed: its expression
  // is needed to build it again.
  // and it must be one that may be written anew.
  std::vector<IndexToBuild> indexes;
  // A flag rather than a return, so that each refused index gets its own message.
  bool writable = true;
  for (const std::string& index : Command.Indexes) {
    if (std::string expression; IndexExpressionOf(index, expression)) indexes.push_back({index, expression});
    if (const std::string refusal = IndexFileRefusal(table, index); !refusal.empty()) {
      std::fprintf(stderr, "rovana: %s\n", refusal.c_str());
      writable = false;
    }
  }
  // An index without a readable expression was not added: two named and one read gives 1 against
  // 2, and the command ends here.
  if (reports.Failures() > 0 || indexes.size() != Command.Indexes.size() || !writable) return DataFail(nothing);
  ReplaceList list(table);
  if (std::string why; !list.Parse(Command.Replace, why)) return DataFail(file + ": " + why);
  std::unique_ptr<RecordCondition> where;
  if (!WhereCondition(table, Command.Where, where)) return 1;

  // The table and its indexes change together or not at all.
  const ReplaceResult result = TableReplace(table, list, where.get(), Command.Deleted, indexes);
  if (StopRequested()) {
    table.TableClose();
    return Stopped(result.Written ? file + ": replaced before it came" : nothing + "; the table and its indexes are as they were");
  }
  if (!result.Problems.empty()) {
    std::fprintf(stderr, "rovana: %s: nothing replaced: these values would not fit\n", file.c_str());
    // Field numbers count from 1, the names from 0: field 3 is FieldNames[2].
    const auto name = [&table](int16_t Field) { return table.FieldNames[static_cast<std::size_t>(Field - 1)]; };
    for (const std::string& line : FitProblemLines(result.Problems, name)) std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
  }
  // Once the table is written, a failure no longer ends here: the count is still printed, and the
  // status becomes 1.
  if (reports.Failures() > 0 && !result.Written) return DataFail(nothing);
  table.TableClose();
  std::printf("%d %s changed\n", result.Changed, result.Changed == 1 ? "record" : "records");
  return reports.Failures() == 0 ? 0 : 1;
}
