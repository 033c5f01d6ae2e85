// Integrity check of an NDX file, made straight from the file's bytes and
// independent of the rest of the engine (so that it also judges the engine's
// own work): every leaf at the same depth, keys in order, each separator the
// greatest key of its subtree, counts within capacity, no page reached twice,
// and optionally every record exactly once. Nothing is written.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct NdxCheckEntry {
  std::string Key;  // KeyLength bytes as stored
  int32_t Record = 0;
};

struct NdxCheckResult {
  std::string Problems;  // empty when the file is sound; one line per fault
  std::vector<NdxCheckEntry> Entries;  // the leaf entries in tree order
  int32_t Depth = 0;                   // levels from the root to the leaves
  int32_t RootPage = 0, NextPage = 0, FilePages = 0;
  int16_t KeyLength = 0, KeysPerPage = 0, KeyType = 0, EntrySize = 0;
  std::string Expression;
  bool Walked = false;  // the header's sizes were sound and the tree was walked
};

// Checks the file at Path (a file that cannot be read is one problem). With
// RecordCount >= 0, every record 1..RecordCount must appear exactly once.
NdxCheckResult NdxCheck(const std::string& Path, int32_t RecordCount = -1);

// The same check page by page, holding only the pages from the root down:
// Visit is given each leaf entry in tree order (its KeyLength key bytes and
// its record number) and Entries stays empty; no record is counted.
using NdxEntryVisit = std::function<void(const uint8_t* Key, std::size_t Length, int32_t Record)>;
NdxCheckResult NdxCheckWalk(const std::string& Path, const NdxEntryVisit& Visit);
// Adds one problem line to R (the lines stop at about 4,000 bytes).
void NdxCheckFault(NdxCheckResult& R, const std::string& Text);
// The lines of a record number outside 1..RecordCount and of a record that
// appears other than once.
std::string NdxOutsideText(int32_t Record);
std::string NdxTimesText(int32_t Record, int64_t Times);

// The numeric value of a stored numeric key.
double NdxKeyValue(const std::string& Key);
