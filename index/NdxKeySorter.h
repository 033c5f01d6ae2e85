// Sorts the entries of an index build (prepared key bytes and a record
// number) in bounded memory: entries are gathered in runs of at most
// RunBytes, each run is sorted in memory and, when more follow, written to a
// scratch file; the runs are then merged, at most FanIn at a time, and handed
// out in ascending key order. The sort is stable: equal keys come out in the
// order they were added.
//
// Character keys compare byte by byte, unsigned; numeric keys (8-byte
// little-endian doubles) by value, -0 equal to 0, as the index compares them.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/BufferedFile.h"

// Eight key bytes as one number that orders as the bytes do.
inline uint64_t NdxBigEndianWord(const uint8_t* Bytes) {
  uint64_t w;
  std::memcpy(&w, Bytes, sizeof w);
  return __builtin_bswap64(w);
}

struct NdxSortLimits {
  std::size_t RunBytes = std::size_t{64} << 20;    // one run in memory, entries and sort items
  std::size_t MergeBytes = std::size_t{16} << 20;  // the read buffers of one merge together
  std::size_t FanIn = 64;                          // runs merged at once
};
// The limits every sorter takes when it starts (tests make them small).
NdxSortLimits& NdxSortBounds();

class NdxKeySorter {
 public:
  // Scratch is the path of the scratch file, created only when a run must
  // leave memory and removed when the sorter goes.
  NdxKeySorter(int16_t KeyLength, bool Numeric, std::string Scratch);
  ~NdxKeySorter();
  NdxKeySorter(const NdxKeySorter&) = delete;
  NdxKeySorter& operator=(const NdxKeySorter&) = delete;

  // One entry of KeyLength bytes; false when the scratch file failed
  // (reported by the file layer).
  bool Add(const uint8_t* Key, int32_t Record);
  // Ends the adding and prepares the merge; false on a failure.
  bool Finish();
  // The next entry in order; false at the end or on a failure (Failed()).
  bool Next(const uint8_t*& Key, int32_t& Record);
  bool Failed() const { return failed_; }
  int64_t Count() const { return count_; }
  // Runs that went to the scratch file (0 when everything fitted in memory).
  std::size_t SpilledRuns() const { return spilled_; }

 private:
  // The first 24 bytes of a key as three numbers that order as the bytes
  // (a numeric key as one number): most comparisons end there, without
  // reaching the entry.
  struct Words {
    uint64_t W[3];
  };
  struct Item {  // one entry of the run in memory, as it is sorted
    Words Key;
    uint32_t Slot;
  };
  struct Run {  // a sorted run in the scratch file
    int64_t First = 0;  // entry position
    int64_t Count = 0;
  };
  class RunReader;

  Words WordsOf(const uint8_t* Entry) const;
  // -1, 0 or 1 as key A orders against key B.
  int Compare(const Words& WordsA, const uint8_t* A, const Words& WordsB, const uint8_t* B) const;
  void SortRun();
  template <class Less>
  void RadixSort(Item* Data, Item* Other, std::size_t N, int Depth, bool InItems, const Less& Before);
  bool SpillRun();
  bool OpenScratch();
  bool StartMerge(std::size_t From, std::size_t To);
  bool MergeNext(const uint8_t*& Entry);

  const int16_t keyLength_;
  const bool numeric_;
  const std::size_t entrySize_;  // key and record number (4 bytes, little-endian)
  const NdxSortLimits limits_;
  const std::string scratchPath_;
  BufferedFile scratch_;
  int64_t scratchEntries_ = 0;  // entries the scratch file holds

  std::vector<uint8_t> entries_;  // the run being gathered
  std::vector<Item> items_;
  std::vector<Item> spread_;  // room for the items as the sort spreads them
  std::size_t runEntries_ = 0;  // most entries of one run
  std::vector<Run> runs_;
  std::size_t spilled_ = 0;
  int64_t count_ = 0;
  std::size_t handed_ = 0;  // of the run in memory, when nothing spilled
  bool inMemory_ = false;
  bool finished_ = false;
  bool failed_ = false;

  // The merge under way: one reader per run and a heap of the readers by
  // their current entry.
  std::vector<std::unique_ptr<RunReader>> readers_;
  struct Head {  // a reader's current entry
    Words Key;
    const uint8_t* Entry;
    uint32_t Reader;
  };
  bool Before(const Head& A, const Head& B) const;
  std::vector<Head> heap_;
  bool pending_ = false;  // the top reader's entry was handed out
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
