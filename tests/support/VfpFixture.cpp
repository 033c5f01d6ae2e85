/*
 * Builds a table image in memory: header, one 32-byte descriptor per field, terminator, backlink,
 * records and end marker. The lengths in the header come from the field list alone, so each record
 * text must already have the matching size.
 */
#include "support/VfpFixture.h"

#include <cstring>

#include "util/Bytes.h"

std::string VfpTableBytes(const std::vector<VfpField>& Fields, const std::vector<std::string>& Records) {
  std::string descriptors;
  // Byte 0 of a record is the deletion flag. Fields of 4 and 8 bytes get offsets 1 and 5, and the
  // final 13 is the record length.
  uint32_t offset = 1;
  for (const VfpField& f : Fields) {
    std::string d(32, '\0');
    std::memcpy(d.data(), f.Name, std::strlen(f.Name));
    d[11] = f.Type;
    PutLE32(reinterpret_cast<uint8_t*>(d.data()) + 12, offset);
    d[16] = static_cast<char>(f.Length);
    d[17] = static_cast<char>(f.Decimals);
    d[18] = static_cast<char>(f.Flags);
    PutLE32(reinterpret_cast<uint8_t*>(d.data()) + 19, f.Next);
    d[23] = static_cast<char>(f.Step);
    descriptors += d;
    offset += f.Length;
  }
  std::string h(32, '\0');
  h[0] = 0x30;
  h[1] = 99;
  h[2] = 1;
  h[3] = 2;
  auto* p = reinterpret_cast<uint8_t*>(h.data());
  PutLE32(p + 4, static_cast<uint32_t>(Records.size()));
  // Where the first record starts: with seven fields, 32 + 224 + 1 + 263 = 520.
  PutLE16(p + 8, static_cast<uint16_t>(32 + descriptors.size() + 1 + 263));
  PutLE16(p + 10, static_cast<uint16_t>(offset));
  std::string all = h + descriptors + "\r" + std::string(263, '\0');
  for (const std::string& r : Records) all += r;
  return all + "\x1A";
}

std::string LittleEndian(uint64_t V, int Bytes) {
  std::string s;
  for (int i = 0; i < Bytes; ++i) s += static_cast<char>(V >> (8 * i));
  return s;
}
