#include "table/MemoBlocks.h"

#include <algorithm>
#include <cstring>

#include "files/BlockWriter.h"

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

bool CopyMemoBlocks(BufferedFile& From, int32_t First, BlockWriter& Target, int32_t& NextBlock) {
  uint8_t block[Dbf::MemoBlockSize];
  bool ended = false;
  for (int64_t n = 0; !ended; ++n) {
    // Two blocks at most go out below: the new file stops short of the
    // largest block number rather than wrap (the copy then fails).
    if (NextBlock > INT32_MAX - 2) {
      ReportMemoFileFull(From);
      return false;
    }
    FileRead(From, First + n, block, 1);
    const uint32_t held = From.LastReadBytes;
    std::memset(block + held, 0, Dbf::MemoBlockSize - held);
    // Where the terminator goes: after the text, which ends at the first
    // 1Ah or 00h, or at the last byte of a memo that runs to the end of the file.
    uint32_t end = 0;
    while (end < held && block[end] != Dbf::EndMarker && block[end] != 0) ++end;
    if (end < Dbf::MemoBlockSize) {
      ended = true;
      std::memset(block + end, 0, Dbf::MemoBlockSize - end);
      block[end] = Dbf::EndMarker;
      if (end + 1 < Dbf::MemoBlockSize) block[end + 1] = Dbf::EndMarker;
    }
    if (!Target.Put(NextBlock++, block, 1)) return false;
    if (ended && end + 1 == Dbf::MemoBlockSize) {
      // The first 1Ah is the block's last byte: the second needs a block.
      std::memset(block, 0, sizeof block);
      block[0] = Dbf::EndMarker;
      if (!Target.Put(NextBlock++, block, 1)) return false;
    }
  }
  return true;
}
