// dBase III tables written byte by byte for tests, independent of the engine
// under test: fields, records (values padded by type) and memo files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct FieldSpec {
  std::string Name;
  char Type;
  uint8_t Length;
  uint8_t Decimals = 0;
};

struct DbfFixture {
  std::vector<FieldSpec> Fields;
  std::vector<std::string> Records;  // whole records, deletion flag included
  uint8_t Version = 0x03;
  uint8_t Year = 99, Month = 1, Day = 2;  // header date bytes

  int RecordLength() const;
  int HeaderLength() const { return 32 + 32 * static_cast<int>(Fields.size()) + 1; }
  // A record from one value per field: C, D, L left-aligned, N, F and M
  // right-aligned, each padded with blanks or cut to the field's length.
  std::string Row(const std::vector<std::string>& Values, bool Deleted = false) const;
  void Add(const std::vector<std::string>& Values, bool Deleted = false) { Records.push_back(Row(Values, Deleted)); }
  std::string Bytes() const;  // header, descriptors, 0Dh, records, 1Ah
  void Write(const std::string& Path) const;
};

// A DBT: block 0 with the next free block, then each memo from a fresh block
// (its bytes exactly as given, filled with 00h). Returns each memo's block.
std::vector<int32_t> WriteDbt(const std::string& Path, const std::vector<std::string>& Memos);
// Memo bytes as dBase III stores a text: lines joined with 0Dh 0Ah, then 1Ah 1Ah.
std::string MemoBytes(const std::vector<std::string>& Lines);
