// Non-compact IDX files laid out by the tests from the format's description,
// and a walker that reads them back the same way, independent of the
// program's IDX code: header, nodes of 512 bytes, entries of the key and a
// big-endian number, interior entries carrying their child's greatest key.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using IdxKeys = std::vector<std::pair<std::string, int32_t>>;  // (key, record) in order

struct IdxImageShape {
  int32_t KeyLength = 10;
  std::string Expression = "NAME";
  int32_t MostEntries = 0;  // entries a node is given; 0: as many as it holds
  uint8_t Options = 0;       // 01h unique, 08h FOR (the bit is not added here)
  std::string Condition;     // the FOR text at 236
  int32_t FreeNodes = 0;    // nodes put on the free list after the tree
};

// The bytes of an IDX file holding Keys (sorted, KeyLength bytes each) in a
// tree of as many levels as MostEntries asks; the root comes first in the
// file and each level's nodes lie in reverse order, so that only the
// pointers give the order.
std::vector<uint8_t> IdxImage(const IdxImageShape& Shape, const IdxKeys& Keys);

// The key of a number as the format orders it: the IEEE double big-endian,
// the sign bit set when clear, every bit inverted when set.
std::string IdxNumberKey(double Value);
// The number back from its 8 key bytes.
double IdxKeyNumber(const std::string& Key);

struct IdxWalk {
  IdxKeys Keys;
  std::vector<std::string> Faults;  // structure that breaks the format's rules
  int32_t Nodes = 0;                // nodes reached from the root
  int32_t FreeNodes = 0;            // nodes on the free list
  int32_t Levels = 0;
};
// Reads the file at Path: every key in order, and what in its structure
// breaks the rules (an interior key not its child's greatest, neighbours
// wrong, leaves at different depths, marks wrong, keys out of order, the
// header's end not the file's, nodes neither in the tree nor free).
IdxWalk IdxWalkFile(const std::string& Path);
