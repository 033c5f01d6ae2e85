// Writes a new, empty dBase III table: the DBF header and field descriptors,
// and for a table with memo fields a DBT holding only its header block. The
// program itself never creates tables; the demo generator and the tests do.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "util/Bytes.h"

struct NewField {
  std::string Name;  // up to 10 characters
  char Type;         // C, N, D, L or M
  uint8_t Length;
  uint8_t Decimals = 0;
};

// Name is the path without extension; ".DBF" and ".DBT" are appended.
inline bool MakeEmptyTable(const std::string& Name, const std::vector<NewField>& Fields) {
  using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
  bool memo = false;
  int recordLength = 1;
  for (const NewField& f : Fields) {
    memo = memo || f.Type == 'M';
    recordLength += f.Length;
  }
  // Header: version, date of last update (YY-1900, MM, DD), record count,
  // header length, record length, 20 reserved bytes; then one 32-byte
  // descriptor per field and the 0Dh terminator; then the end marker 1Ah.
  std::vector<uint8_t> header(32 + 32 * Fields.size() + 1, 0);
  header[0] = memo ? 0x83 : 0x03;
  header[1] = 91;
  header[2] = 1;
  header[3] = 1;
  PutLE16(&header[8], static_cast<uint16_t>(header.size()));
  PutLE16(&header[10], static_cast<uint16_t>(recordLength));
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    uint8_t* d = &header[32 + 32 * i];
    for (std::size_t k = 0; k < Fields[i].Name.size() && k < 10; ++k) d[k] = static_cast<uint8_t>(Fields[i].Name[k]);
    d[11] = static_cast<uint8_t>(Fields[i].Type);
    d[16] = Fields[i].Length;
    d[17] = Fields[i].Decimals;
  }
  header.back() = 0x0D;
  header.push_back(0x1A);
  File dbf(std::fopen((Name + ".DBF").c_str(), "wb"), std::fclose);
  if (!dbf || std::fwrite(header.data(), 1, header.size(), dbf.get()) != header.size()) return false;
  if (!memo) return true;
  // DBT block 0: the next free block (1) and zeros.
  uint8_t block[512] = {};
  PutLE32(block, 1);
  File dbt(std::fopen((Name + ".DBT").c_str(), "wb"), std::fclose);
  return dbt && std::fwrite(block, 1, sizeof block, dbt.get()) == sizeof block;
}
