#include "table/MemoBlocks.h"

#include <algorithm>

#include "screen/ErrorReport.h"
#include "table/DbfFormat.h"
#include "util/Bytes.h"
#include "util/Strings.h"

int32_t MemoBlockNumber(const std::string& FieldText) {
  const std::string text = TrimLeft(TrimRight(FieldText));
  if (text.empty() || text.size() > 10) return 0;
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value > INT32_MAX ? 0 : static_cast<int32_t>(value);
}

std::string MemoBlockText(int32_t Block) {
  std::string text = std::to_string(Block);
  if (text.size() < 10) text.insert(0, 10 - text.size(), ' ');
  return text;
}

std::string MemoFieldText(int32_t Block, std::size_t Length) {
  const std::string digits = std::to_string(Block);
  if (digits.size() > Length) return {};
  return std::string(Length - digits.size(), ' ') + digits;
}

int32_t MemoEndBlock(BufferedFile& Memo) {
  const int64_t bytes = FileByteSizeGet(Memo);
  const int64_t blocks = (bytes + Dbf::MemoBlockSize - 1) / Dbf::MemoBlockSize;
  return static_cast<int32_t>(std::clamp<int64_t>(blocks, 1, INT32_MAX));
}

bool MemoFileFull(BufferedFile& Memo, int64_t Blocks) {
  const int64_t blocks = (FileByteSizeGet(Memo) + Dbf::MemoBlockSize - 1) / Dbf::MemoBlockSize;
  if (std::max<int64_t>(blocks, 1) + Blocks <= int64_t{INT32_MAX} + 1) return false;
  ReportMemoFileFull(Memo);
  return true;
}

void ReportMemoFileFull(const BufferedFile& Memo) {
  ReportError(Dbf::OutOfRangeCode, Capped("Memo file " + Memo.Name + " full: no block past 2147483647", 80));
}

void WriteMemoHeader(BufferedFile& Memo, int32_t NextFreeBlock) {
  uint8_t block[Dbf::MemoBlockSize] = {};
  PutLE32(block, static_cast<uint32_t>(NextFreeBlock));
  FileWrite(Memo, 0, block, 1);
}
