// MDX files laid out by the tests from the format's description, and a
// walker that reads them back the same way, independent of the program's
// MDX code: file header, tag table, tag headers, blocks of items, the tree
// walk with interior keys checked against their children.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

using MdxKeys = std::vector<std::pair<std::string, int32_t>>;  // (stored key, record) in the tag's order

struct MdxImageTag {
  std::string Name = "NAME";
  std::string Expression = "NAME";
  char Type = 'C';
  int KeyLength = 10;  // N: 12, D: 8
  bool Descending = false;
  bool Unique = false;
  int MaxKeys = 0;  // keys per block the writer puts in: 0 as many as fit
  MdxKeys Entries;  // in the tag's order
};

// The bytes of an MDX file (blocks of 1024 bytes) holding Tags, each tag's
// header block and tree after the one before.
std::vector<uint8_t> MdxImage(const std::vector<MdxImageTag>& Tags, const std::string& TableName = "PEOPLE");

struct MdxTagWalk {
  bool Found = false;
  MdxKeys Keys;                     // in the tree's order
  std::vector<std::string> Faults;  // what breaks the format's rules
  int Depth = 0;                    // levels of blocks
  std::vector<int32_t> Pages;       // header and tree blocks
  char Type = 0;
  int KeyLength = 0, ItemLength = 0, MaxKeys = 0;
  uint8_t Format = 0;
  std::string Expression;
};
struct MdxFileWalk {
  std::vector<std::string> Names;  // entries 1..n of the tag table
  std::map<std::string, MdxTagWalk> Tags;
  std::vector<std::string> Faults;  // the header, the threads, blocks used twice, the free chain
  int32_t Pages = 0;                // header bytes 32-35
  std::vector<int32_t> Free;        // the free chain
};
MdxFileWalk MdxWalkFile(const std::string& Path);

// The packed decimal the format describes for a number's text
// ("-20.50", "0.05", "123"), written apart from the program: zero as
// 34h 01h and zeros.
std::string MdxTestNumber(const std::string& Text);
// The 8-byte little-endian double of a Julian day number.
std::string MdxTestDate(double Day);
