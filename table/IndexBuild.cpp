// Building an index from every record of the table, with progress reports:
// one at the start (kind 1, the record count), one per record, one at the end.
#include <memory>
#include <string>

#include "table/KeyExpression.h"
#include "index/NdxIndex.h"
#include "screen/ErrorReport.h"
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
  if (!Ndx_Create(*index, IndexName, Expression, length, letter)) {
    ReportProgress(ProgressEnd, 0, 0);
    return;
  }
  NdxIndex& x = *index;
  IndexList[0] = std::move(index);

  // Every record in file order, deleted ones too; equal keys therefore come
  // in record-number order. The keys go in one at a time, as every record
  // write puts them in, but the pages stay in memory until the end and are
  // then written once each: the file is the one the single writes would give.
  TableOpen();
  RecordGet(TopRecord);
  x.Cache.Defer();
  x.OwnPages = true;
  std::string key;
  while (!AtEnd && !x.Damaged) {
    IndexKey(x, key);
    Ndx_KeyUpdate(x, key, RecordNumber, -1);
    ReportProgress(ProgressRecord, RecordNumber, 0);
    RecordGet(NextRecord);
  }
  x.OwnPages = false;
  if (!x.Cache.Flush(x.NdxFile)) ReportError(101, "Ndx_Put");
  IndexActive = true;
  RecordGet(TopRecord);
  ReportProgress(ProgressEnd, 0, 0);
}
