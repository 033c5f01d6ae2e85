// Visual FoxPro tables written byte by byte for tests, independent of the
// engine under test: descriptors with their displacements and flags, 0Dh,
// the 263-byte backlink, the records as given.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct VfpField {
  const char* Name;
  char Type;
  uint8_t Length, Decimals, Flags;
  uint32_t Next = 0;  // autoincrement: the next value and the step
  uint8_t Step = 0;
};

// The DBF bytes (version 30h) of the fields and whole records (deletion flag first).
std::string VfpTableBytes(const std::vector<VfpField>& Fields, const std::vector<std::string>& Records);
// V's Bytes bytes, low byte first.
std::string LittleEndian(uint64_t V, int Bytes);
