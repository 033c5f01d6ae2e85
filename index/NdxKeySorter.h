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
#include <memory>
#include <string>
#include <vector>

#include "files/BufferedFile.h"

struct NdxSortLimits {
  std::size_t RunBytes = std::size_t{48} << 20;    // one run in memory, entries and sort items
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
  struct Item {  // one entry of the run in memory, as it is sorted
    uint64_t Prefix;
    uint32_t Slot;
  };
  struct Run {  // a sorted run in the scratch file
    int64_t First = 0;  // entry position
    int64_t Count = 0;
  };
  class RunReader;

  uint64_t PrefixOf(const uint8_t* Entry) const;
  bool Less(uint64_t PrefixA, const uint8_t* A, uint64_t PrefixB, const uint8_t* B) const;
  void SortRun();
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
  std::vector<uint32_t> heap_;
  uint32_t last_ = UINT32_MAX;  // reader whose entry was handed out last
};
