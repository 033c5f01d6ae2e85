// One node of a compact index decoded: its entries with whole keys, and
// the node's bytes as last read or written, so that what an update does not
// touch (a leaf's gap, bit 04h of the attributes) is written back as found.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "index/CdxFormat.h"

struct CdxEntry {
  std::string Key;     // L bytes
  int32_t Record = 0;  // in a CDX directory: the tag header's offset
  int32_t Child = 0;   // interior entries: the child node's offset
  // A leaf entry's counts as stored: kept when they still describe the key
  // (its predecessor unchanged), so that the entry keeps its bytes.
  uint8_t Dup = 0;
  uint8_t Trail = 0;
  bool Packed = false;  // Dup and Trail hold what was stored
};

// A leaf's field widths: record, duplicate and trailing bits, bytes per entry.
struct CdxWidths {
  int32_t RecordBits = 0;
  int32_t DupBits = 0;
  int32_t TrailBits = 0;
  int32_t EntryBytes = 0;
};

struct CdxNode {
  uint16_t Attributes = 0;
  int32_t Left = CdxNone;
  int32_t Right = CdxNone;
  std::vector<CdxEntry> Entries;
  CdxWidths Widths;  // leaves
  std::vector<uint8_t> Bytes;
  bool Dirty = false;
  bool Leaf() const { return (Attributes & CdxLeafBit) != 0; }
  bool Root() const { return (Attributes & CdxRootBit) != 0; }
  int32_t Count() const { return static_cast<int32_t>(Entries.size()); }
};

// The widths a writer chooses for keys of L bytes and records up to
// MaxRecord: duplicate and trailing counts of the bits that hold L, the
// fewest bytes that hold those and the record, the record the rest.
CdxWidths CdxWidthsFor(int32_t L, uint32_t MaxRecord);
// Whether W holds the counts of keys of L bytes and record R.
bool CdxWidthsHold(const CdxWidths& W, int32_t L, uint32_t Record);

// Node bytes (512) decoded into N for keys of L bytes filled with Fill; an
// empty text, else what breaks the format.
std::string CdxDecodeNode(const uint8_t* Bytes, int32_t L, uint8_t Fill, CdxNode& N);
// The bytes entries From..To take in a node: in a leaf their entries and
// key bytes under widths able to hold them all (the widths of Keep when they
// do), in an interior node their entries; CdxFits: whether that is room
// enough for one node.
int32_t CdxUsedBytes(const std::vector<CdxEntry>& Entries, std::size_t From, std::size_t To, bool Leaf, int32_t L,
                     uint8_t Fill, const CdxWidths* Keep = nullptr);
int32_t CdxRoom(bool Leaf);
bool CdxFits(const std::vector<CdxEntry>& Entries, std::size_t From, std::size_t To, bool Leaf, int32_t L,
             uint8_t Fill, const CdxWidths* Keep = nullptr);
// N encoded into N.Bytes (Bytes kept where the encoding does not reach):
// false when its entries do not fit one node. A leaf keeps its widths when
// they hold every record, else takes wider ones.
bool CdxEncodeNode(CdxNode& N, int32_t L, uint8_t Fill);
// The counts a writer stores for Key after Previous (null: the node's first).
void CdxCounts(const std::string& Key, const std::string* Previous, int32_t L, uint8_t Fill, const CdxWidths& W,
               uint8_t& Dup, uint8_t& Trail);
