// NTX files laid out by the tests from the format's description, and a
// walker that reads them back the same way, independent of the program's
// NTX code: header, offset tables naming the slots, entries, the B-tree walk.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using NtxKeys = std::vector<std::pair<std::string, int32_t>>;  // (key, record) in order

struct NtxImageShape {
  int32_t KeySize = 10;
  int32_t Decimals = 0;
  std::string Expression = "NAME";
  int32_t MaxItem = 0;  // 0: as many as a page holds
  uint16_t Signature = 6;
  bool Unique = false;      // byte 278
  bool Descending = false;  // byte 279 (the keys are laid out ascending all the same)
};

// The bytes of an NTX file holding Keys (sorted, KeySize bytes each) in a
// tree of one or two levels; the slots of each page are used in reverse
// order so that only the offset tables give the order.
std::vector<uint8_t> NtxImage(const NtxImageShape& Shape, const NtxKeys& Keys);

struct NtxWalk {
  NtxKeys Keys;
  std::vector<std::string> Faults;  // structure that breaks the format's rules
  int32_t Pages = 0;                // pages reached from the root
  int32_t FreePages = 0;            // pages on the free chain
};
// Reads the file at Path: every key in order, and what in its structure
// breaks the rules (a page with fewer than half_page keys other than the
// root, leaves at different depths, keys out of order, a slot named twice).
NtxWalk NtxWalkFile(const std::string& Path);
