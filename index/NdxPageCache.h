// Pages of one index file held in memory, so that moving through the tree
// and searching it read the file only for pages not visited lately.
//
// Outside a build the cache writes through: a page write goes to the file at
// once and refreshes the held copy, and at most Limit pages are held (the
// least recently used ones make room). During a build (Deferred) written
// pages are only held, all of them, and Flush then writes each page once, in
// page order, in large transfers: the file ends with the same bytes as if
// every page write had gone to it.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "files/BufferedFile.h"

// Copies one 512-byte page in 64-byte pieces (the compiler's own expansion of
// the whole copy, rep movs, is several times slower).
inline void NdxCopyPage(uint8_t* To, const uint8_t* From) {
  for (int i = 0; i < 512; i += 64) std::memcpy(To + i, From + i, 64);
}

class NdxPageCache {
 public:
  static constexpr int32_t PageSize = 512;
  static constexpr std::size_t Limit = 8192;  // 4 MB of pages outside a build

  // The held copy of Page, or null; the pointer stays valid until the next Store.
  const uint8_t* Find(int32_t Page);
  // Holds a copy of the page's 512 bytes; Dirty marks a page not yet written.
  void Store(int32_t Page, const uint8_t* Bytes, bool Dirty);
  void Forget(int32_t Page);
  void Clear();

  // Holds every written page back until Flush.
  void Defer() { deferred_ = true; }
  bool Deferred() const { return deferred_; }
  // Writes the pages held back to File (record size 1) and ends the deferral;
  // false when a transfer failed (reported by the file layer).
  bool Flush(BufferedFile& File);

 private:
  static constexpr std::size_t ChunkPages = 1024;
  uint8_t* Frame(std::size_t Slot) { return chunks_[Slot / ChunkPages].get() + Slot % ChunkPages * PageSize; }
  std::size_t TakeSlot();

  std::vector<uint32_t> slotOf_;  // by page: slot + 1, or 0 when not held
  std::vector<int32_t> pageOf_;   // by slot
  std::vector<uint8_t> used_;     // by slot: visited since the clock hand last passed
  std::vector<uint8_t> dirty_;    // by slot: written but not yet in the file
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;
  std::size_t hand_ = 0;
  bool deferred_ = false;
};
