// The small fixed table the index file targets attach their indexes to, and
// the index formats they read: the seeds are indexes built over this table,
// so that their expressions name its fields.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes Base + ".DBF" (30 records: repeated and blank names, negative and
// zero numbers, empty dates, two records deleted) with version byte Version
// (and, for dBase IV's 8Bh, an empty memo file Base + ".DBT"), its header
// flagging a structural index when Structural; false when it cannot.
bool WriteIndexTable(const std::string& Base, uint8_t Version = 0x03, bool Structural = false);

// The key expressions the seeds are built on, each a key of that table.
const std::vector<std::string>& IndexTableExpressions();

// An index format as the first byte of an input picks it (that byte modulo
// the number of formats, which stays fixed so that kept inputs keep their
// meaning): NDX, NTX, IDX (compact or not), CDX, MDX.
struct IndexFileFormat {
  const char* Extension;  // ".NTX"
  // The index is named with its extension (an NDX is named without).
  bool NamedWithExtension;
  // A file of several tags (TagFile), opened as such and as the structural
  // index of a table of version TableVersion; the others are attached to
  // the table as its index.
  bool Tags;
  uint8_t TableVersion;
};
const std::vector<IndexFileFormat>& IndexFileFormats();
// The position of the format of Extension in IndexFileFormats().
uint8_t IndexFileFormatByte(const std::string& Extension);
