// Little-endian reads and writes of file bytes: every multi-byte number in the
// DBF, DBT and NDX formats is stored low byte first.
#pragma once
#include <cstdint>
#include <cstring>

inline uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// IEEE 754 doubles as the NDX stores numeric keys: 8 bytes, little-endian.
inline double GetLEDouble(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
inline void PutLEDouble(uint8_t* p, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Count bytes copied eight at a time, for the short copies of records and
// fields: the compiler's own expansion of a memcpy of unknown length (rep
// movs) and the library call both cost more than the copy itself.
inline void CopyBytes(void* To, const void* From, std::size_t Count) {
  auto* to = static_cast<uint8_t*>(To);
  const auto* from = static_cast<const uint8_t*>(From);
  if (Count < 8) {
    for (std::size_t i = 0; i < Count; ++i) to[i] = from[i];
    return;
  }
  // Words from the start, and one last word that ends with the last byte.
  for (std::size_t i = 0; i + 8 < Count; i += 8) std::memcpy(to + i, from + i, 8);
  std::memcpy(to + Count - 8, from + Count - 8, 8);
}
