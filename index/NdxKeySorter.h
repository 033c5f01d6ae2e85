// Sorts the entries of an index build (prepared key bytes and a record
// number) in bounded memory: entries are gathered in runs of at most
// RunBytes; each full run is sorted by a worker thread while the next is
// gathered, and, when more runs come than the memory holds, written to a
// scratch file. The runs are then merged, at most FanIn at a time, and handed
// out in ascending key order, in pieces merged by the workers side by side
// (cut where sampled keys of the runs say); the passes that bring more than
// FanIn runs down to FanIn go the same way, each piece written to the
// scratch files by the worker that merged it. The sort is stable: equal keys
// come out in the order they were added.
//
// The workers sort, merge, and move the bytes of the sorter's own scratch
// file (positional transfers that share nothing else); a failure they meet
// is reported on the caller's thread, which alone reports, opens, closes and
// removes files.
//
// A run of character keys goes to the scratch file packed: each entry as the
// length of the key's start it shares with the entry before, the length of
// the bytes that follow up to its trailing blanks, those bytes and the
// record number; every PackEvery entries a block starts whose first entry
// shares nothing, so that a stretch of the run is read from the block it
// starts in. Numeric keys, and the runs a pass makes, go as they are.
//
// Character keys compare byte by byte, unsigned; numeric keys (8-byte
// little-endian doubles) by value, -0 equal to 0, as the index compares them.
#pragma once
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "files/BufferedFile.h"
#include "files/LargeMemory.h"
#include "util/WorkerPool.h"

// Eight key bytes as one number that orders as the bytes do.
inline uint64_t NdxBigEndianWord(const uint8_t* Bytes) {
  uint64_t w;
  std::memcpy(&w, Bytes, sizeof w);
  return __builtin_bswap64(w);
}

inline constexpr std::size_t NdxMachineWorkers = ~std::size_t{0};  // as many workers as the machine spares

struct NdxSortLimits {
  std::size_t RunBytes = std::size_t{20} << 20;     // one run in memory: entries, sort items and sorted copy
  std::size_t FanIn = 512;                          // runs merged at once (beyond them, passes)
  std::size_t PieceEntries = std::size_t{1} << 17;  // entries of one piece of the merge
  std::size_t SampleEvery = 256;                    // of each sorted run, every so many entries' key is kept
  std::size_t Workers = NdxMachineWorkers;          // sorting threads (0: the caller's alone); Workers + 1 runs in memory
  std::size_t PackEvery = 64;                       // entries of one block of a packed run
  std::size_t DropStep = std::size_t{1} << 20;      // bytes of a run given up at once once merged
};
// The limits every sorter takes when it starts (tests make them small).
NdxSortLimits& NdxSortBounds();

// A stretch of the sorted entries: Count entries of the sorter's entry size
// at Entries, the first being entry number Start of the whole order (from 0).
struct NdxSortedPiece {
  int64_t Start = 0;
  std::size_t Count = 0;
  const uint8_t* Entries = nullptr;
  LargeVector<uint8_t> Out;  // what the work on a worker made of it
  int Failure = 0;           // the code of a transfer the work made that failed
};

class NdxKeySorter {
 public:
  // Scratch is the path of the scratch file (the others are named after
  // it), created only when a run must leave memory and removed when the
  // sorter goes. Expected, when known, is
  // the number of entries that will be added: when they cannot all stay in
  // memory, each run goes to the file as soon as it is sorted.
  NdxKeySorter(int16_t KeyLength, bool Numeric, std::string Scratch, int64_t Expected = 0);
  ~NdxKeySorter();
  NdxKeySorter(const NdxKeySorter&) = delete;
  NdxKeySorter& operator=(const NdxKeySorter&) = delete;

  // One entry of KeyLength bytes; false when the scratch file failed
  // (reported by the file layer).
  bool Add(const uint8_t* Key, int32_t Record);
  // Ends the adding; false on a failure.
  bool Finish();
  using PieceWork = std::function<void(NdxSortedPiece&)>;
  using PieceTake = std::function<bool(NdxSortedPiece&)>;
  // After Finish: all entries in ascending order, in consecutive pieces of
  // about PieceEntries. Each piece is merged and given to Work on a worker
  // (Work may use the piece only), then to Take on this thread, in order.
  // False on a failure, or when Take said false (nothing more is taken).
  bool Drain(const PieceWork& Work, const PieceTake& Take);
  bool Failed() const { return failed_; }
  int64_t Count() const { return count_; }
  std::size_t EntrySize() const { return entrySize_; }
  // Runs that went to the scratch file (0 when everything stayed in memory).
  std::size_t SpilledRuns() const { return spilled_; }

 private:
  // The first 24 bytes of a key as three numbers that order as the bytes
  // (a numeric key as one number): most comparisons end there, without
  // reaching the entry.
  struct Words {
    uint64_t W[3];
  };
  struct Item {  // one entry of a run in memory, as it is sorted
    Words Key;
    uint32_t Slot;
  };
  // The room of one run in memory: gathered here, then sorted by a worker,
  // in one piece or (the last run) in several, each sorted apart.
  struct Batch {
    LargeArray<uint8_t> Entries;  // in the order added
    LargeArray<Item> Items;
    // Per entry RoomStride bytes: the items' spread as the sort goes, then
    // the piece's entries in sorted order, from the piece's first slot on.
    LargeArray<uint64_t> Room;
    std::size_t Count = 0;
    std::vector<std::size_t> Cuts;  // piece i is [Cuts[i], Cuts[i + 1])
    std::vector<std::vector<uint8_t>> Samples;  // of each piece
    std::size_t File = 0;            // the scratch file it goes to at once, at these byte positions of each piece
    std::vector<int64_t> Positions;
    std::vector<std::vector<uint32_t>> Blocks;  // of each piece, packed: its blocks' byte offsets
    std::vector<int> Failures;       // of each piece's write
    std::vector<std::future<void>> Sorting;
  };
  struct Run {  // a sorted run
    std::size_t File = 0;  // on a scratch file: which one, and its first byte's position
    int64_t First = 0;
    int64_t Count = 0;
    bool Packed = false;           // on the file packed: the byte offset of each block from First, and the end
    std::vector<uint32_t> Blocks;
    const uint8_t* Memory = nullptr;  // in memory: its entries
    std::vector<uint8_t> Samples;     // the keys of entries 0, SampleEvery, 2 SampleEvery, ...
  };
  struct Span {  // entries in memory, in order
    const uint8_t* At;
    std::size_t Count;
  };
  struct Merging;  // one piece of a merge under way

  Words WordsOf(const uint8_t* Entry) const;
  // -1, 0 or 1 as key A orders against key B.
  int Compare(const Words& WordsA, const uint8_t* A, const Words& WordsB, const uint8_t* B) const;
  int Compare(const uint8_t* A, const uint8_t* B) const { return Compare(WordsOf(A), A, WordsOf(B), B); }
  uint8_t* Sorted(Batch& B, std::size_t Piece) const;
  void SortPiece(Batch& B, std::size_t Piece) const;
  template <class Less>
  void RadixSort(Item* Data, Item* Other, std::size_t N, int Depth, bool InItems, const Less& Before) const;
  void MergeSpans(const std::vector<Span>& Spans, uint8_t* Out) const;
  bool TakeBatch();
  bool StartSorting(std::unique_ptr<Batch> B, std::size_t Pieces);
  bool Collect(Batch& B, bool Keep);
  bool Retire();
  std::string ScratchPath(std::size_t File) const;

 public:
  // Every scratch file a sorter given Scratch may make.
  static std::vector<std::string> ScratchPathsOf(const std::string& Scratch);

 private:
  bool OpenScratch(std::size_t File);
  template <class Bytes>
  void KeepSamples(Bytes& Samples, const uint8_t* Entries, int64_t From, std::size_t Count) const;
  // The bytes a run of Count entries may take on the file (packed, when
  // Packs says so).
  bool Packs(std::size_t Count) const;
  int64_t RoomOnFile(std::size_t Count) const;
  // The Count entries EntryAt(0), EntryAt(1), ... packed at Out, the blocks'
  // offsets into Blocks and, with Samples, the samples; the bytes written.
  template <class EntryAt>
  std::size_t Pack(const EntryAt& At, std::size_t Count, uint8_t* Out, std::vector<uint32_t>& Blocks,
                   std::vector<uint8_t>* Samples) const;
  // Count entries of packed blocks at In, after the first Skip, unpacked at Out.
  void Unpack(const uint8_t* In, std::size_t Skip, std::size_t Count, uint8_t* Out) const;
  // Entries From to From + Count of a run on a scratch file read into Out
  // (Packed: room for the packed bytes); 0, else the failure's code.
  int ReadRun(const Run& R, int64_t From, std::size_t Count, uint8_t* Out, std::vector<uint8_t>& Packed) const;
  bool WriteEntries(Run& R, const uint8_t* Entries);  // to the first file, at its end
  bool Cuts(std::size_t From, std::size_t To, std::vector<std::vector<int64_t>>& Ends);
  bool DrainRuns(std::size_t From, std::size_t To, const PieceWork& Work, const PieceTake& Take);

  const int16_t keyLength_;
  const bool numeric_;
  const std::size_t entrySize_;  // key and record number (4 bytes, little-endian)
  const std::size_t roomStride_;
  const NdxSortLimits limits_;
  const std::string scratchPath_;
  // The scratch files: one per worker, as the system writes files side by
  // side faster than one file from several threads; the runs are dealt out
  // in turn.
  std::vector<BufferedFile> scratch_;
  std::vector<int64_t> scratchBytes_;  // bytes each file holds (or has kept room for)
  std::size_t nextFile_ = 0;

  std::size_t runEntries_ = 0;  // most entries of one run
  bool toFile_ = false;         // every run goes to the file once sorted
  std::size_t batches_ = 0;     // made so far, at most Workers + 1
  std::unique_ptr<Batch> current_;  // the run being gathered
  std::deque<std::unique_ptr<Batch>> sorting_;  // handed to the workers, in the order added
  std::vector<std::unique_ptr<Batch>> free_;
  std::vector<Run> runs_;
  std::size_t spilled_ = 0;
  int64_t count_ = 0;
  bool finished_ = false;
  bool failed_ = false;

  WorkerPool workers_;  // last: it goes first, its tasks done, while the batches are still there
};

inline int NdxKeySorter::Compare(const Words& WordsA, const uint8_t* A, const Words& WordsB, const uint8_t* B) const {
  for (int i = 0; i < 3; ++i)
    if (WordsA.W[i] != WordsB.W[i]) return WordsA.W[i] < WordsB.W[i] ? -1 : 1;
  if (numeric_ || keyLength_ <= 24) return 0;
  // The rest of the key, eight bytes at a time, then byte by byte.
  int at = 24;
  for (; at + 8 <= keyLength_; at += 8) {
    const uint64_t a = NdxBigEndianWord(A + at), b = NdxBigEndianWord(B + at);
    if (a != b) return a < b ? -1 : 1;
  }
  for (; at < keyLength_; ++at)
    if (A[at] != B[at]) return A[at] < B[at] ? -1 : 1;
  return 0;
}
