// Building an index from every record of the table, with progress reports:
// one at the start (kind 1, the record count), one per record, one at the end.
#include <memory>
#include <string>

#include "index/NdxBuilder.h"
#include "index/NdxIndex.h"
#include "screen/ErrorReport.h"
#include "table/KeyExpression.h"
#include "table/dBaseFile.h"

namespace {
constexpr int32_t ProgressStart = -1, ProgressRecord = 1, ProgressEnd = 0;
constexpr int32_t IndexBuildKind = 1;
}  // namespace

void dBaseFile::IndexOn(const std::string& IndexName, const std::string& Expression) {
  ReportProgress(ProgressStart, IndexBuildKind, RecordCount);
  IndexCloseAll();
  if (Expression.empty()) {
    ReportProgress(ProgressEnd, 0, 0);
    return;
  }
  char letter = ' ';
  const int16_t length = KeyShape(*this, Expression, letter);
  if (length == 0) {
    ReportError(601, Expression);
    ReportProgress(ProgressEnd, 0, 0);
    return;
  }
  auto index = std::make_unique<NdxIndex>();
  if (!NdxShape(*index, Expression, length, letter)) {
    ReportProgress(ProgressEnd, 0, 0);
    return;
  }

  // Every record in file order, deleted ones too; the sort keeps equal keys
  // in the order given, so they stay in record-number order. The tree is
  // then written from the sorted keys; the old file stays until the new one
  // is complete (see NdxBuilder.h).
  TableOpen();
  RecordGet(TopRecord);
  bool built = false;
  {
    NdxBuilder build(*index, IndexName);
    std::string key;
    bool ok = true;
    while (!AtEnd && ok) {
      IndexKey(*index, key);
      ok = build.Add(key, RecordNumber);
      ReportProgress(ProgressRecord, RecordNumber, 0);
      RecordGet(NextRecord);
    }
    built = ok && build.Finish();
  }
  if (built) {
    IndexList[0] = std::move(index);
    IndexActive = true;
    RecordGet(TopRecord);
  }
  ReportProgress(ProgressEnd, 0, 0);
}
