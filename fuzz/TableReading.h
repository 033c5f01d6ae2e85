// What the table fuzz targets read of a table: every record, every field and
// every memo, in a form that two readings can be compared by.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class dBaseFile;

struct RecordReading {
  bool Deleted = false;
  std::vector<std::string> Fields;  // memo fields left out
  std::vector<std::string> Memos;   // one per memo field: its lines with their ends
};

// The memo in the table's MemoText as one text: each line followed by its
// line end byte.
std::string MemoLines(const dBaseFile& Table);
// Reads records 1..RecordCount (at most Limit of them) of an open table.
std::vector<RecordReading> ReadTable(dBaseFile& Table, int32_t Limit);
