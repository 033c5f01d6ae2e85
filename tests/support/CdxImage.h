// FoxPro compact index files laid out by the tests from the format's
// description (a 1024-byte header; 512-byte nodes; leaves of bit-packed
// entries with the keys' own bytes packed from the node's end; interior
// entries of key, BE record and BE child), and a walker that reads them back
// the same way, independent of the program's CDX code.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using CdxKeys = std::vector<std::pair<std::string, int32_t>>;  // (key bytes, record), ascending

struct CdxImageTag {
  std::string Name = "NAME";
  std::string Expression = "NAME";
  std::string Condition;  // FOR
  int32_t KeyLength = 10;
  bool Binary = false;  // numbers, dates: fill 00h instead of blanks
  bool Descending = false;
  uint8_t Options = 0x60;  // the FOR bit is added when there is a condition
  CdxKeys Keys;            // ascending (key, record)
  int32_t LeafKeys = 0;    // most keys a leaf gets (0: as many as fit)
  int32_t InteriorKeys = 0;  // most entries an interior node gets (0: as many as fit)
  std::string Collation;   // written into the reserved area when not empty
};

// A CDX: the directory and every tag.
std::vector<uint8_t> CdxImage(const std::vector<CdxImageTag>& Tags);
// A standalone compact IDX of one tag (options 20h and the tag's bits).
std::vector<uint8_t> IdxImage(const CdxImageTag& Tag);

struct CdxWalk {
  CdxKeys Keys;                     // in the tree's (ascending) order
  std::vector<std::string> Faults;  // rules broken
  int32_t Depth = 0;                // levels
  int32_t Nodes = 0;
  std::string Expression, Condition;
  int32_t KeyLength = 0;
  uint8_t Options = 0;
  bool Descending = false;
};
// The tag whose header is at HeaderAt of the file's Bytes, walked from its
// root (Binary: fill 00h).
CdxWalk CdxWalkTag(const std::string& Bytes, int64_t HeaderAt, bool Binary);
// The directory of a CDX: (name, header offset) in order.
std::vector<std::pair<std::string, int32_t>> CdxDirectory(const std::string& Bytes);
// Tag Name of a CDX file's bytes walked (a fault when there is no such tag).
CdxWalk CdxWalkNamed(const std::string& Bytes, const std::string& Name, bool Binary);

// The ordered double of Value as the tests compute it.
std::string CdxTestDouble(double Value);
