// Integrity check of an NDX file, made straight from the file's bytes and
// independent of the rest of the engine (so that it also judges the engine's
// own work): every leaf at the same depth, keys in order, each separator the
// greatest key of its subtree, counts within capacity, no page reached twice,
// and optionally every record exactly once. Nothing is written.
#pragma once
#include <cstdint>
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
};

// Checks the file at Path (a file that cannot be read is one problem). With
// RecordCount >= 0, every record 1..RecordCount must appear exactly once.
NdxCheckResult NdxCheck(const std::string& Path, int32_t RecordCount = -1);

// The numeric value of a stored numeric key.
double NdxKeyValue(const std::string& Key);
