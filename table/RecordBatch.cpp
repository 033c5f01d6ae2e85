#include "table/RecordBatch.h"

#include <algorithm>

#include "index/TableIndex.h"
#include "screen/ErrorReport.h"
#include "files/PlatformFile.h"
#include "table/DbfFormat.h"
#include "table/StructuralIndex.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {
// One write of the data file moves at most this many bytes of records.
constexpr std::size_t MaxWrite = 1 << 20;
constexpr std::size_t MemoFieldWidth = 10;
}  // namespace

bool RecordsAppend(dBaseFile& Table, const uint8_t* Records, int32_t Count) {
  if (Table.WriteRefused()) return false;
  // A candidate tag refuses the whole batch when one of its records would
  // repeat a key: nothing is appended.
  if (Table.Structural) {
    std::string refusal = Table.Structural->DamageMet();
    if (refusal.empty()) refusal = Table.Structural->AppendRefusal(Table, Records, Count);
    if (!refusal.empty()) {
      ReportError(DosError::AccessDenied, Capped(refusal));
      return false;
    }
  }
  const auto size = static_cast<std::size_t>(Table.RecordLength);
  const auto perWrite = static_cast<int32_t>(std::max<std::size_t>(1, MaxWrite / size));
  const uint8_t marker = Dbf::EndMarker;
  for (int32_t done = 0; done < Count;) {
    const int32_t n = std::min<int32_t>({perWrite, Count - done, INT32_MAX - Table.RecordCount});
    if (n <= 0) return false;
    const uint8_t* from = Records + static_cast<std::size_t>(done) * size;
    const std::size_t bytes = static_cast<std::size_t>(n) * size;
    const int64_t at = Table.HeaderLength + static_cast<int64_t>(Table.RecordCount) * Table.RecordLength;
    const int64_t oldSize = FileByteSizeGet(Table.DataFile);
    // The records straight from the caller's memory, then the end marker.
    if (FileWriteBytes(Table.DataFile, at, from, bytes) < bytes ||
        FileWriteBytes(Table.DataFile, at + static_cast<int64_t>(bytes), &marker, 1) < 1) {
      // Nothing was added: the bytes beyond the old end are cut off and the
      // end marker written back where it was.
      if (FileByteSizeGet(Table.DataFile) > oldSize) FileTruncateAt(Table.DataFile, std::max(oldSize, at + 1));
      FileWrite(Table.DataFile, at, &marker, 1);
      return false;
    }
    const int32_t first = Table.RecordCount + 1;
    Table.RecordCount += n;
    PutLE32(Table.HeaderImage + Dbf::OffsetCount, static_cast<uint32_t>(Table.RecordCount));
    FileWrite(Table.DataFile, Dbf::OffsetCount, Table.HeaderImage + Dbf::OffsetCount, 4);
    Table.FileState = 2;
    if (Table.IndexActive || Table.Structural) {
      std::string key;
      for (int32_t i = 0; i < n; ++i) {
        std::copy(from + static_cast<std::size_t>(i) * size, from + static_cast<std::size_t>(i + 1) * size,
                  Table.RecordBuffer.begin());
        Table.RecordNumber = first + i;  // RECNO() in a key
        for (auto& slot : Table.IndexList) {
          if (!Table.IndexActive || !slot) break;
          if (KeptIndex* kept = Table.KeptOf(*slot)) {
            kept->BeforeWrite(Table, 0, nullptr);
            kept->AfterWrite(Table, first + i);
            continue;
          }
          Table.IndexKey(*slot, key);
          slot->KeyUpdate(key, first + i, 0);
        }
        if (Table.Structural) {
          Table.Structural->BeforeWrite(Table, 0);
          Table.Structural->AfterWrite(Table, first + i);
        }
      }
      Table.RecordNumber = first + n - 1;
    }
    done += n;
  }
  return true;
}

std::string MemoAppend(dBaseFile& Table, const std::string& Text) {
  if (Text.empty()) return std::string(MemoFieldWidth, ' ');
  MemoEditor& store = Table.MemoText;
  store.Clear();
  const auto width = static_cast<uint16_t>(store.LineWidth);
  // One line of the store for each line of the text; MemoPut writes each
  // with its CR LF and wraps nothing.
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = Text.find("\r\n", from);
    LineNode* line = store.NewLine(width);
    line->Text = Text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (end == std::string::npos) break;
    from = end + 2;
    if (from == Text.size()) {
      store.TrailingReturn = true;
      break;
    }
  }
  Table.MemoBlock = 0;
  Table.MemoBlockCount = 0;  // nothing to reuse: the memo goes to the end
  return Table.MemoPut();
}
