// Building an index from every record of the table, with progress reports:
// one at the start (kind 1, the record count), one per record, one at the end.
#include <algorithm>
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
    NdxBuilder build(*index, IndexName, RecordCount);
    bool ok = true;
    // A key of one field is that field's text (KeyEvaluate): it is taken
    // where each record lies in the file layer's buffer, no record read out.
    const int16_t field = Expression.find('+') == std::string::npos ? FieldNumberOf(Expression) : 0;
    if (field > 0) {
      const FieldDescriptor& d = FieldList[static_cast<std::size_t>(field - 1)];
      const std::size_t from = std::min<std::size_t>(d.FieldOffset, RecordBuffer.size());
      const std::size_t length = std::min<std::size_t>(d.FieldLength, RecordBuffer.size() - from);
      const auto size = static_cast<std::size_t>(RecordLength);
      std::string key;
      for (int32_t r = 1; ok && r <= RecordCount;) {
        int32_t held = 0;
        const uint8_t* records = RecordsInPlace(r, held);
        if (records == nullptr) break;
        const int32_t end = r + held;
        for (const uint8_t* at = records + from; ok && r < end; ++r, at += size) {
          if (d.FieldType == 'D') {
            key.assign(reinterpret_cast<const char*>(at), length);
            IndexKeyOf(*index, d.FieldType, key);
            ok = build.Add(key, r);
          } else {
            ok = build.AddText(at, length, r);
          }
          ReportProgress(ProgressRecord, r, 0);
        }
      }
      // Past the last record, as a walk through the table leaves it.
      if (RecordCount > 0) {
        RecordGet(RecordCount);
        RecordGet(NextRecord);
      }
    } else {
      std::string key;
      while (!AtEnd && ok) {
        IndexKey(*index, key);
        ok = build.Add(key, RecordNumber);
        ReportProgress(ProgressRecord, RecordNumber, 0);
        RecordGet(NextRecord);
      }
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
