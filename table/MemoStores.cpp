// The three memo stores: dBase III DBT, dBase IV DBT and FPT (see MemoStore.h).
#include <algorithm>
#include <cstring>

#include "files/BlockWriter.h"
#include "screen/ErrorReport.h"
#include "table/DbfFormat.h"
#include "table/MemoStore.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {

constexpr std::size_t MostReadPerCall = 0xFFFF;
constexpr int FptHeaderBytes = 512;
constexpr int MemoHeadBytes = 8;  // dBase IV: signature and length; FPT: type and length
// A memo's length is trusted no further than this (the format's own limit
// is the file's size, checked too).
constexpr uint32_t MostMemoBytes = 0x7FFFFFF0u;
constexpr uint32_t LargeMemo = 1u << 20;

uint32_t GetBE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
void PutBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

int64_t Blocks(int64_t Bytes, int64_t Size) { return (Bytes + Size - 1) / Size; }

// Whether Count blocks from Next on would pass the largest block number (the
// new file stops short of it rather than wrap; the copy then fails).
bool PastLastBlock(const BufferedFile& Old, int32_t Next, int64_t Count) {
  if (static_cast<int64_t>(Next) + Count <= INT32_MAX) return false;
  ReportMemoFileFull(Old);
  return true;
}

}  // namespace

bool MemoFileFull(const MemoStore& Store, BufferedFile& Memo, int64_t Blocks) {
  const int64_t blocks = std::max<int64_t>(::Blocks(FileByteSizeGet(Memo), Store.BlockSize()), Store.FirstBlock());
  if (blocks + Blocks <= int64_t{INT32_MAX} + 1) return false;
  ReportMemoFileFull(Memo);
  return true;
}

void ReportMemoFileFull(const BufferedFile& Memo) {
  ReportError(Dbf::OutOfRangeCode, Capped("Memo file " + Memo.Name + " full: no block past 2147483647", 80));
}

void MemoStore::Open(BufferedFile& F) { FileReset(F, blockSize_); }

void MemoStore::NextFreeBytes(uint8_t* Head, int32_t Next) const { PutLE32(Head, static_cast<uint32_t>(Next)); }

int64_t MemoStore::NextFreeHeld(BufferedFile& F) {
  if (FileByteSizeGet(F) < static_cast<int64_t>(FirstBlock()) * blockSize_) return -1;
  return NextFree(F);
}

int32_t MemoStore::EndBlock(BufferedFile& F) const {
  const int64_t blocks = Blocks(FileByteSizeGet(F), blockSize_);
  return static_cast<int32_t>(std::clamp<int64_t>(blocks, FirstBlock(), INT32_MAX));
}

std::size_t MemoStore::ReadBytes(BufferedFile& F, int64_t At, uint8_t* Out, std::size_t Count) {
  // Bytes the file layer's buffer holds are copied from it (a pack reads the
  // memos in the order of the file: most of them are there).
  if (FileCopyHeld(F, At, Out, static_cast<int64_t>(Count))) return Count;
  const int64_t size = F.RecordSize;
  std::size_t got = 0;
  thread_local std::vector<uint8_t> chunk;  // whole records around the bytes wanted
  while (got < Count) {
    const int64_t at = At + static_cast<int64_t>(got);
    const int64_t first = at / size;
    const int64_t skip = at - first * size;
    const int64_t records = std::min<int64_t>(Blocks(skip + static_cast<int64_t>(Count - got), size),
                                              static_cast<int64_t>(MostReadPerCall / static_cast<std::size_t>(size)));
    chunk.resize(static_cast<std::size_t>(records * size));
    FileRead(F, first, chunk.data(), static_cast<uint16_t>(records));
    const int64_t held = static_cast<int64_t>(F.LastReadBytes) - skip;
    if (held <= 0) break;
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(held), Count - got);
    std::memcpy(Out + got, chunk.data() + skip, n);
    got += n;
    if (F.LastReadBytes < chunk.size()) break;
  }
  return got;
}

int32_t MemoStore::Extent(BufferedFile& F, int32_t First) {
  Memo m;
  if (!Read(F, First, m) || !m.Whole) return 0;
  return m.Blocks;
}

bool MemoStore::WriteNewHeader(BufferedFile& Old, BufferedFile& Target, int32_t Next) {
  // The old header as it is (block size, the table's name, reserved bytes),
  // its next free block set.
  std::vector<uint8_t> head(static_cast<std::size_t>(FirstBlock()) * blockSize_, 0);
  ReadBytes(Old, 0, head.data(), head.size());
  const auto records = static_cast<uint16_t>(FirstBlock());
  if (FileWrite(Target, 0, head.data(), records) != records) return false;
  return WriteNextFree(Target, Next);
}

bool MemoStore::Copy(BufferedFile& Old, int32_t First, BlockWriter& Target, int32_t& Next) {
  // The memo's own bytes (its head with the type or signature, its data),
  // 00h to the end of its last block.
  Memo m;
  if (!Read(Old, First, m)) m = Memo{};
  std::vector<uint8_t> bytes;
  if (m.Whole) {
    bytes.assign(static_cast<std::size_t>(m.Blocks) * blockSize_, 0);
    const std::size_t head = std::min<std::size_t>(MemoHeadBytes, bytes.size());
    ReadBytes(Old, static_cast<int64_t>(First) * blockSize_, bytes.data(), head);
    std::memcpy(bytes.data() + head, m.Bytes.data(), std::min(m.Bytes.size(), bytes.size() - head));
  } else {
    // A memo cut short by the end of the file (or no memo of this layout):
    // a text memo of what it holds.
    bytes = Image(m.Bytes);
    m.Blocks = static_cast<int32_t>(bytes.size() / blockSize_);
  }
  if (PastLastBlock(Old, Next, m.Blocks)) return false;
  for (std::size_t done = 0; done < static_cast<std::size_t>(m.Blocks);) {
    const auto count = static_cast<uint16_t>(std::min<std::size_t>(m.Blocks - done, MostReadPerCall));
    if (!Target.Put(Next, bytes.data() + done * blockSize_, count)) return false;
    Next += count;
    done += count;
  }
  return true;
}

namespace {

// dBase III: the text runs from the memo's first block to its first 1Ah.
class Dbt3Store final : public MemoStore {
 public:
  bool TextEndsAtMarker() const override { return true; }

  bool Read(BufferedFile& F, int32_t First, Memo& Out) override {
    Out = Memo{};
    if (First < FirstBlock()) return false;
    uint8_t block[Dbf::MemoBlockSize];
    for (int64_t b = First;; ++b) {
      if (!FileReadHeld(F, b, block, 1)) FileRead(F, b, block, 1);
      const uint32_t held = F.LastReadBytes;
      if (held == 0) return Out.Blocks > 0;
      ++Out.Blocks;
      const auto* end = std::find_if(block, block + held, [](uint8_t c) { return c == Dbf::EndMarker || c == 0; });
      Out.Bytes.append(reinterpret_cast<const char*>(block), static_cast<std::size_t>(end - block));
      if (end < block + held) {
        Out.Whole = *end == Dbf::EndMarker;
        return true;
      }
      if (held < Dbf::MemoBlockSize) return true;
    }
  }

  bool HoldsData(BufferedFile& F, int32_t First) override {
    uint8_t block[Dbf::MemoBlockSize];
    if (!FileReadHeld(F, First, block, 1)) FileRead(F, First, block, 1);
    return F.LastReadBytes > 0 && block[0] != Dbf::EndMarker && block[0] != 0;
  }

  int32_t Extent(BufferedFile& F, int32_t First) override {
    // Up to the block with the first 1Ah: a 00h does not end it here.
    uint8_t block[Dbf::MemoBlockSize];
    const int32_t fileBlocks = EndBlock(F);
    for (int32_t b = First; b < fileBlocks; ++b) {
      FileRead(F, b, block, 1);
      if (std::memchr(block, Dbf::EndMarker, F.LastReadBytes) != nullptr) return b - First + 1;
      if (F.LastReadBytes < Dbf::MemoBlockSize) break;
    }
    return 0;
  }

  std::vector<uint8_t> Image(const std::string& Bytes) const override {
    std::vector<uint8_t> image(Bytes.begin(), Bytes.end());
    image.push_back(Dbf::EndMarker);
    image.push_back(Dbf::EndMarker);
    image.resize(static_cast<std::size_t>(Blocks(static_cast<int64_t>(image.size()), Dbf::MemoBlockSize)) *
                     Dbf::MemoBlockSize, 0);
    return image;
  }

  int32_t NextFree(BufferedFile& F) override {
    uint8_t head[Dbf::MemoBlockSize] = {};
    FileRead(F, 0, head, 1);
    return static_cast<int32_t>(GetLE32(head));
  }
  // Block 0: the next free block, then 508 bytes of 00h.
  bool WriteNextFree(BufferedFile& F, int32_t Next) override {
    uint8_t block[Dbf::MemoBlockSize] = {};
    PutLE32(block, static_cast<uint32_t>(Next));
    return FileWrite(F, 0, block, 1) == 1;
  }
  bool WriteNewHeader(BufferedFile&, BufferedFile& Target, int32_t Next) override { return WriteNextFree(Target, Next); }

  // The copy ends at the reader's end (the first 1Ah, a 00h, or the end of
  // the old file) and in 1Ah 1Ah, with 00h after.
  bool Copy(BufferedFile& Old, int32_t First, BlockWriter& Target, int32_t& Next) override {
    uint8_t block[Dbf::MemoBlockSize];
    bool ended = false;
    for (int64_t n = 0; !ended; ++n) {
      // Two blocks at most go out below.
      if (PastLastBlock(Old, Next, 2)) return false;
      FileRead(Old, First + n, block, 1);
      const uint32_t held = Old.LastReadBytes;
      std::memset(block + held, 0, Dbf::MemoBlockSize - held);
      uint32_t end = 0;
      while (end < held && block[end] != Dbf::EndMarker && block[end] != 0) ++end;
      if (end < Dbf::MemoBlockSize) {
        ended = true;
        std::memset(block + end, 0, Dbf::MemoBlockSize - end);
        block[end] = Dbf::EndMarker;
        if (end + 1 < Dbf::MemoBlockSize) block[end + 1] = Dbf::EndMarker;
      }
      if (!Target.Put(Next++, block, 1)) return false;
      if (ended && end + 1 == Dbf::MemoBlockSize) {
        // The first 1Ah is the block's last byte: the second needs a block.
        std::memset(block, 0, sizeof block);
        block[0] = Dbf::EndMarker;
        if (!Target.Put(Next++, block, 1)) return false;
      }
    }
    return true;
  }
};

// The stores whose memos carry their length: dBase IV and FPT.
class LengthStore : public MemoStore {
 public:
  bool Read(BufferedFile& F, int32_t First, Memo& Out) override {
    Out = Memo{};
    uint32_t length = 0;
    const int state = Head(F, First, length);
    if (state < 0) return false;
    if (state == 0) {
      // Not a memo of this layout: nothing is taken from it.
      Out.Blocks = 1;
      return true;
    }
    Out.Bytes.resize(length);
    const std::size_t got = ReadBytes(F, static_cast<int64_t>(First) * blockSize_ + MemoHeadBytes,
                                      reinterpret_cast<uint8_t*>(Out.Bytes.data()), length);
    Out.Bytes.resize(got);
    Out.Whole = state == 1 && got == length;
    Out.Blocks = static_cast<int32_t>(std::max<int64_t>(1, Blocks(MemoHeadBytes + static_cast<int64_t>(got), blockSize_)));
    return true;
  }

  // The copy of a whole memo is its bytes as they are (its type or
  // signature, its length, its data), 00h to the end of its last block.
  bool Copy(BufferedFile& Old, int32_t First, BlockWriter& Target, int32_t& Next) override {
    uint32_t length = 0;
    if (Head(Old, First, length) != 1) return MemoStore::Copy(Old, First, Target, Next);
    const std::size_t total = MemoHeadBytes + static_cast<std::size_t>(length);
    const auto blocks = static_cast<std::size_t>(Blocks(static_cast<int64_t>(total), blockSize_));
    copy_.assign(blocks * blockSize_, 0);
    if (ReadBytes(Old, static_cast<int64_t>(First) * blockSize_, copy_.data(), total) < total)
      return MemoStore::Copy(Old, First, Target, Next);  // cut short: what it holds
    if (PastLastBlock(Old, Next, static_cast<int64_t>(blocks))) return false;
    for (std::size_t done = 0; done < blocks;) {
      const auto count = static_cast<uint16_t>(std::min<std::size_t>(blocks - done, MostReadPerCall));
      if (!Target.Put(Next, copy_.data() + done * blockSize_, count)) return false;
      Next += count;
      done += count;
    }
    return true;
  }

  bool HoldsData(BufferedFile& F, int32_t First) override {
    uint32_t length = 0;
    return Head(F, First, length) > 0 && length > 0;
  }

  std::vector<uint8_t> Image(const std::string& Bytes) const override {
    std::vector<uint8_t> image(MemoHeadBytes);
    Head(image.data(), static_cast<uint32_t>(Bytes.size()));
    image.insert(image.end(), Bytes.begin(), Bytes.end());
    image.resize(static_cast<std::size_t>(Blocks(static_cast<int64_t>(image.size()), blockSize_)) * blockSize_, 0);
    return image;
  }

  bool WriteNextFree(BufferedFile& F, int32_t Next) override {
    // The bytes of the header's first records, its other bytes as they are.
    const auto records = static_cast<uint16_t>(Blocks(4, blockSize_));
    std::vector<uint8_t> head(static_cast<std::size_t>(records) * blockSize_, 0);
    ReadBytes(F, 0, head.data(), head.size());
    PutNext(head.data(), static_cast<uint32_t>(Next));
    return FileWrite(F, 0, head.data(), records) == records;
  }

  int32_t NextFree(BufferedFile& F) override {
    uint8_t head[4] = {};
    ReadBytes(F, 0, head, 4);
    return static_cast<int32_t>(std::min<uint32_t>(GetNext(head), INT32_MAX));
  }

 protected:
  // The head of the memo at First: -1 when First lies outside the file or in
  // its header, 0 when the bytes there are no memo of this layout, 1 with
  // the length of its data, 2 with the length cut to what the file holds.
  int Head(BufferedFile& F, int32_t First, uint32_t& Length) {
    if (First < FirstBlock()) return -1;
    const int64_t at = static_cast<int64_t>(First) * blockSize_;
    uint8_t head[MemoHeadBytes];
    if (ReadBytes(F, at, head, MemoHeadBytes) < MemoHeadBytes) return -1;
    if (!DataLength(head, Length)) return 0;
    // A length read from the file is trusted no further than the file goes;
    // the file's size is asked for only when the length is large.
    if (Length > LargeMemo) {
      const int64_t room = std::max<int64_t>(0, FileByteSizeGet(F) - at - MemoHeadBytes);
      const auto cut = static_cast<uint32_t>(std::min<int64_t>({Length, room, MostMemoBytes}));
      if (cut < Length) {
        Length = cut;
        return 2;
      }
    }
    return 1;
  }
  virtual bool DataLength(const uint8_t* Head, uint32_t& Length) const = 0;
  virtual void Head(uint8_t* Head, uint32_t Length) const = 0;
  virtual uint32_t GetNext(const uint8_t* P) const = 0;
  virtual void PutNext(uint8_t* P, uint32_t V) const = 0;

 private:
  std::vector<uint8_t> copy_;  // one memo's blocks in the pack, its room reused
};

class Dbt4Store final : public LengthStore {
 public:
  void Open(BufferedFile& F) override {
    FileReset(F, 1);
    uint8_t head[22] = {};
    FileRead(F, 0, head, sizeof head);
    const uint16_t size = GetLE16(head + 20);
    // 0 (older writers) means the default; anything under 512 is no dBase IV size.
    blockSize_ = size >= Dbf::MemoBlockSize ? size : Dbf::MemoBlockSize;
    FileReset(F, blockSize_);
  }

 protected:
  bool DataLength(const uint8_t* H, uint32_t& Length) const override {
    if (H[0] != 0xFF || H[1] != 0xFF || H[2] != 0x08 || H[3] != 0x00) return false;
    const uint32_t total = GetLE32(H + 4);
    Length = total >= MemoHeadBytes ? total - MemoHeadBytes : 0;
    return true;
  }
  void Head(uint8_t* H, uint32_t Length) const override {
    H[0] = 0xFF;
    H[1] = 0xFF;
    H[2] = 0x08;
    H[3] = 0x00;
    PutLE32(H + 4, Length + MemoHeadBytes);
  }
  uint32_t GetNext(const uint8_t* P) const override { return GetLE32(P); }
  void PutNext(uint8_t* P, uint32_t V) const override { PutLE32(P, V); }
};

class FptStore final : public LengthStore {
 public:
  void Open(BufferedFile& F) override {
    FileReset(F, 1);
    uint8_t head[8] = {};
    FileRead(F, 0, head, sizeof head);
    const uint16_t size = static_cast<uint16_t>((head[6] << 8) | head[7]);
    blockSize_ = size > 1 ? size : 1;
    FileReset(F, blockSize_);
  }
  int32_t FirstBlock() const override { return static_cast<int32_t>(Blocks(FptHeaderBytes, blockSize_)); }
  void NextFreeBytes(uint8_t* Head, int32_t Next) const override { PutBE32(Head, static_cast<uint32_t>(Next)); }

 protected:
  bool DataLength(const uint8_t* H, uint32_t& Length) const override {
    Length = GetBE32(H + 4);
    return true;
  }
  void Head(uint8_t* H, uint32_t Length) const override {
    PutBE32(H, 1);  // a text memo
    PutBE32(H + 4, Length);
  }
  uint32_t GetNext(const uint8_t* P) const override { return GetBE32(P); }
  void PutNext(uint8_t* P, uint32_t V) const override { PutBE32(P, V); }
};

}  // namespace

std::unique_ptr<MemoStore> MakeMemoStore(MemoKind Kind) {
  switch (Kind) {
    case MemoKind::Dbt3: return std::make_unique<Dbt3Store>();
    case MemoKind::Dbt4: return std::make_unique<Dbt4Store>();
    case MemoKind::Fpt: return std::make_unique<FptStore>();
    default: return nullptr;
  }
}
