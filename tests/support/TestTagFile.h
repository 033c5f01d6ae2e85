// A small tag file for the table's tests of structural indexes, standing
// in for a CDX or MDX: every tag's entries held in memory, sorted, and the
// whole file written anew after each change (tests use small tables).
//
// File layout (little-endian): "RVTAGS1\n"; a byte 1 when the file is to be
// taken as damaged; the tag count (uint16); per tag: name, expression, FOR
// condition, unusable reason (each uint16 length + bytes), flags (01h
// descending, 02h unique, 04h candidate), the key type letter, the key
// length (uint16), the entry count (uint32) and the entries (key bytes,
// int32 record).
//
// Keys: a text blank-padded or cut to the key length; a number as an
// 8-byte big-endian double whose bytes sort as the numbers (sign bit set for
// positives, all bits inverted for negatives); a date as YYYYMMDD; a
// logical value T or F.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "index/TagFile.h"

namespace testtags {

struct TagEntries {
  TagInfo Info;
  std::vector<std::pair<std::string, int32_t>> Entries;  // in the tag's order
};

// Every tag's entries as the file at Path holds them; false when it cannot
// be read.
bool ReadTagFile(const std::string& Path, bool& Damaged, std::vector<TagEntries>& Tags);
bool WriteTagFile(const std::string& Path, bool Damaged, const std::vector<TagEntries>& Tags);

// The key text of a value made into the test format's key of a tag shaped
// as Info.
void TestKeyOfValue(const TagInfo& Info, char Type, std::string& Key);

std::unique_ptr<TagFile> OpenTestTagFile(const std::string& FileName);
std::unique_ptr<TagFile> CreateTestTagFile(const std::string& FileName, const std::string& TableName);

// While it lives, the table opens and makes its structural files in the
// test format.
class TestTagFormat {
 public:
  TestTagFormat();
  ~TestTagFormat();
};

}  // namespace testtags
