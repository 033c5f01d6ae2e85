// The memo file of a table, whatever its dialect writes: one interface for
// the record form and the memo editor (MemoGet, MemoPut), the grid, the pack
// and --check. The memo file is opened with its block size as the record
// size, so that positions everywhere are block numbers.
//
// dBase III DBT: blocks of 512 bytes; block 0 holds the next free block
//   (little-endian) and 00h; a memo is its text, then 1Ah 1Ah, 00h to the end
//   of its last block. Readers stop at the first 1Ah (or 00h).
// dBase IV DBT: block 0: 0-3 next free block (little-endian), 8-15 the
//   table's name, 20-21 the block length (512 when 0); a memo starts with
//   FFh FFh 08h 00h, then its length in bytes counting these 8 (int32,
//   little-endian), then the text.
// FPT (FoxPro, Visual FoxPro), big-endian: header of 512 bytes: 0-3 next
//   free block, 6-7 block size (0 or 1: one byte); a memo at block n starts
//   at n x block size: 0-3 type (0 picture, 1 text, 2 object), 4-7 length of
//   the data, then the data. The first block after the header is 512 divided
//   by the block size, rounded up.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/BufferedFile.h"
#include "table/Dialect.h"

class BlockWriter;

class MemoStore {
 public:
  virtual ~MemoStore() = default;
  // Opens F (assigned) with the file's block size, read from its header.
  virtual void Open(BufferedFile& F);
  uint16_t BlockSize() const { return blockSize_; }
  // The first block a memo may use, after the header.
  virtual int32_t FirstBlock() const { return 1; }

  struct Memo {
    std::string Bytes;    // the memo's data (a dBase III memo: up to its first 1Ah or 00h)
    int32_t Blocks = 0;   // blocks it takes from its first
    bool Whole = false;   // it ended as its format says, inside the file
  };
  // The memo at First; false, with nothing read, when First lies outside
  // the file or inside its header.
  virtual bool Read(BufferedFile& F, int32_t First, Memo& Out) = 0;
  // Whether the memo at First holds anything; reads no more than a block.
  virtual bool HoldsData(BufferedFile& F, int32_t First) = 0;
  // The blocks the memo at First takes (read as Read does); 0 when it runs
  // past the end of the file.
  virtual int32_t Extent(BufferedFile& F, int32_t First);
  // A dBase III memo's text ends at its first 1Ah: the text loader stops there.
  virtual bool TextEndsAtMarker() const { return false; }
  // The file's image of a text memo holding Bytes, in whole blocks.
  virtual std::vector<uint8_t> Image(const std::string& Bytes) const = 0;

  // The next free block the header names, and the first block past the
  // file's end (at least FirstBlock()).
  virtual int32_t NextFree(BufferedFile& F) = 0;
  int32_t EndBlock(BufferedFile& F) const;
  // Writes the next free block into the header; the header's other bytes stay.
  virtual bool WriteNextFree(BufferedFile& F, int32_t Next) = 0;
  // The header's bytes 0-3 naming Next as the next free block (the repair
  // writes them into a copy of the file).
  virtual void NextFreeBytes(uint8_t* Head, int32_t Next) const;
  // The next free block the header names; -1 when the file is shorter than
  // its header (an empty memo file: there is no next free block to trust).
  int64_t NextFreeHeld(BufferedFile& F);

  // The pack: the header of a new memo file made from the old one's, and one
  // memo copied to block Next of Target (Next moves past it). OldBytes is
  // the old file's size.
  virtual bool WriteNewHeader(BufferedFile& Old, BufferedFile& Target, int32_t Next);
  virtual bool Copy(BufferedFile& Old, int32_t First, BlockWriter& Target, int32_t& Next);

 protected:
  // Count bytes at byte position At of F into Out; the bytes it got.
  static std::size_t ReadBytes(BufferedFile& F, int64_t At, uint8_t* Out, std::size_t Count);
  uint16_t blockSize_ = 512;
};

// Whether Blocks more blocks at the end of the memo file would pass the
// largest block number a memo field may name here (2,147,483,647: about
// 1 TiB of a DBT); then says so (the out-of-range error) and true.
bool MemoFileFull(const MemoStore& Store, BufferedFile& Memo, int64_t Blocks);
void ReportMemoFileFull(const BufferedFile& Memo);

// The store of a memo kind; null for MemoKind::None.
std::unique_ptr<MemoStore> MakeMemoStore(MemoKind Kind);
