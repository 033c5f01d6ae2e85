#include "IndexTable.h"

#include "FuzzSupport.h"
#include "support/DbfFixture.h"

bool WriteIndexTable(const std::string& Base) {
  static const std::string bytes = [] {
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
      const std::string pay = i % 6 == 0 ? "" : std::to_string((i * 3719) % 20000 - 5000) + "." + std::to_string(i % 10) + "5";
      const std::string born = i % 5 == 2 ? "" : std::to_string(1950 + i * 2) + (i % 2 ? "0301" : "1231");
      t.Add({names[i], cities[i % 5], std::to_string(id), pay, born, i % 3 ? "T" : "F"}, i == 9 || i == 20);
    }
    return t.Bytes();
  }();
  return FuzzWriteFile(Base + ".DBF", bytes);
}

const std::vector<std::string>& IndexTableExpressions() {
  static const std::vector<std::string> expressions{"NAME", "ID", "PAY", "BORN", "CITY+NAME", "UPPER(NAME)",
                                                    "STR(ID,5)+DTOS(BORN)"};
  return expressions;
}

const std::vector<IndexFileFormat>& IndexFileFormats() {
  static const std::vector<IndexFileFormat> formats{
      {".NDX", false, false}, {".NTX", true, false}, {".IDX", true, false}, {".CDX", true, true}, {".MDX", true, true}};
  return formats;
}

uint8_t IndexFileFormatByte(const std::string& Extension) {
  const auto& formats = IndexFileFormats();
  for (std::size_t i = 0; i < formats.size(); ++i)
    if (Extension == formats[i].Extension) return static_cast<uint8_t>(i);
  return 0;
}
