/*
 * Counts a table's records and prints the bare number, with the reports gathered from before the
 * opening on, so that an error in opening or in reading ends the command without a number.
 */
#include "app/CountCommand.h"

#include <cstdio>
#include <memory>

#include "app/BatchTable.h"
#include "app/DataTable.h"
#include "table/DbfFormat.h"
#include "table/RecordCondition.h"

int CountCommand(const DataCommand& Command) {
  BatchReports reports;
  BatchTable table(Command.Table, Command.TableExtension);
  const std::string file = OpenDataTable(table, Command.Table, Command.CodePage);
  if (reports.Failures() > 0) return DataFail(file + ": not counted");
  std::unique_ptr<RecordCondition> where;
  if (!WhereCondition(table, Command.Where, where)) return 1;
  const int32_t total = table.RecordCount;
  int32_t count = 0;
  table.ReportProgress(-1, CountProgressKind, total);
  table.EachRecordInPlace([&](int32_t N, const uint8_t* Record) {
    table.ReportProgress(1, N, total);
    // The deletion mark is tested first, so the condition is not evaluated for records left out
    // anyway.
    if ((Command.Deleted || Record[0] != Dbf::DeletedFlag) && (!where || where->Test(Record, N))) ++count;
    return true;
  });
  table.ReportProgress(0, 0, 0);
  if (reports.Failures() > 0) return DataFail(file + ": not counted");
  std::printf("%d\n", count);
  return 0;
}
