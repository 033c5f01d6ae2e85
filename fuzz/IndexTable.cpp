/*
 * Builds the fixed table, its key expressions and the list of index formats that index inputs are
 * made for and read against. The 30 records are built once per process, and each write patches a
 * copy of their bytes. A format's position in the list is the selector that an input's first byte
 * is reduced to.
 */
#include "IndexTable.h"

#include "FuzzSupport.h"
#include "support/DbfFixture.h"

bool WriteIndexTable(const std::string& Base, uint8_t Version, bool Structural) {
  static const std::string records = [] {
    DbfFixture t;
    t.Fields = {{"NAME", 'C', 12}, {"CITY", 'C', 8}, {"ID", 'N', 5}, {"PAY", 'N', 8, 2}, {"BORN", 'D', 8},
                {"OK", 'L', 1}};
    const char* const names[] = {"Ada",   "Bo",    "Cid",  "",      "Dee",  "Ada",   "Eve",  "Fay",
                                 "Gus",   "Hal",   "Ivy",  "Jo",    "Kai",  "Lu",    "Mo",   "Ned",
                                 "Ola",   "Pia",   "Quin", "Ray",   "Sue",  "Ada",   "Tom",  "Uma",
                                 "Vic",   "Wes",   "Xia",  "Yan",   "Zed",  "zz top"};
    const char* const cities[] = {"Oslo", "Rome", "", "Lima", "Oslo"};
    for (int i = 0; i < 30; ++i) {
      const int id = (i * 7) % 31 - 3;  // negative, zero, repeated
      // Stays within the 8 characters of PAY: for i = 1, 3719 - 5000 gives "-1281.15".
      const std::string pay = i % 6 == 0 ? "" : std::to_string((i * 3719) % 20000 - 5000) + "." + std::to_string(i % 10) + "5";
      const std::string born = i % 5 == 2 ? "" : std::to_string(1950 + i * 2) + (i % 2 ? "0301" : "1231");
      // Marks records 10 and 21, since i counts from 0.
      t.Add({names[i], cities[i % 5], std::to_string(id), pay, born, i % 3 ? "T" : "F"}, i == 9 || i == 20);
    }
    return t.Bytes();
  }();
  std::string bytes = records;
  // Only header bytes change, so the records are the same for every version.
  bytes[0] = static_cast<char>(Version);
  bytes[28] = Structural ? '\x01' : '\0';
  if (Version == 0x8B) {
    // An empty dBase IV memo file: the next free block 1, blocks of 512 bytes.
    std::string dbt(512, '\0');
    dbt[0] = 1;
    // High byte of a little-endian 16-bit size: 2 * 256 = 512.
    dbt[21] = 2;
    if (!FuzzWriteFile(Base + ".DBT", dbt)) return false;
  }
  return FuzzWriteFile(Base + ".DBF", bytes);
}

const std::vector<std::string>& IndexTableExpressions() {
  static const std::vector<std::string> expressions{"NAME", "ID", "PAY", "BORN", "CITY+NAME", "UPPER(NAME)",
                                                    "STR(ID,5)+DTOS(BORN)"};
  return expressions;
}

const std::vector<IndexFileFormat>& IndexFileFormats() {
  // Reordering these entries would make existing inputs select another format.
  static const std::vector<IndexFileFormat> formats{
      {".NDX", false, false, 0x03}, {".NTX", true, false, 0x03}, {".IDX", true, false, 0x03},
      {".CDX", true, true, 0x03},   {".MDX", true, true, 0x8B}};
  return formats;
}

uint8_t IndexFileFormatByte(const std::string& Extension) {
  const auto& formats = IndexFileFormats();
  for (std::size_t i = 0; i < formats.size(); ++i)
    if (Extension == formats[i].Extension) return static_cast<uint8_t>(i);
  // An unknown extension gives the same 0 as ".NDX"; the match needs the dot and capitals.
  return 0;
}
