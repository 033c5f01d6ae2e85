// Writes a compact tag's tree from entries given in ascending order: leaves
// packed as full as they go, then each interior level over the one below,
// every node appended at the file's end in turn, siblings linked. Used by
// every build (a CDX tag, a standalone IDX, an empty tag).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "files/BufferedFile.h"
#include "index/CdxNode.h"

class CdxTreeWriter {
 public:
  // Nodes from Start (a multiple of 512) of File, for keys of KeyLength
  // bytes whose fill byte is Fill.
  CdxTreeWriter(BufferedFile& File, int64_t Start, int32_t KeyLength, uint8_t Fill);
  // One entry, not below the one before; false once a write failed.
  bool Add(const uint8_t* Key, int32_t Record);
  // Writes what is left and the levels above: the root's offset, or 0 when
  // a write failed (reported by the file layer).
  int32_t Finish();
  // The file's length once finished.
  int64_t End() const { return next_; }

 private:
  struct Up {  // an entry of the level above: a node's last entry
    std::vector<uint8_t> Keys;
    std::vector<int32_t> Records, Children;
  };
  void EmitLeaf();
  void Emit(const uint8_t* Node);  // the next node, at next_
  bool Drain(bool All);            // pending nodes to the file; all but the last unless All
  uint8_t* LastPending() { return pending_.data() + pending_.size() - CdxNodeSize; }

  BufferedFile& file_;
  int64_t next_;
  const int32_t length_;
  const uint8_t fill_;
  bool failed_ = false;
  // The leaf being filled: keys, records, counts, bytes of its keys.
  std::vector<uint8_t> keys_;
  std::vector<int32_t> records_;
  std::vector<uint8_t> dups_, trails_;
  int32_t keyBytes_ = 0;
  uint32_t most_ = 0;
  CdxWidths widths_;
  int64_t leaves_ = 0;
  Up up_;
  std::vector<uint8_t> pending_;  // nodes encoded, not yet written
  int64_t pendingAt_ = 0;         // the offset of the first pending node
  int32_t levelNodes_ = 0;        // nodes of the level being written
};
