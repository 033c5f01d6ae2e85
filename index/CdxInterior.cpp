// Interior nodes of a compact index: whole entries of key, record (BE) and
// child offset (BE), each naming the last entry under its child.
#include <cstring>

#include "index/CdxNode.h"
#include "util/Bytes.h"

namespace {
uint32_t GetBE32(const uint8_t* p) {
  // Each byte is widened to unsigned first; a byte of 80h or more shifted by 24 as an int would
  // reach the sign bit.
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
void PutBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
}  // namespace

std::string CdxDecodeInterior(const uint8_t* B, int32_t L, CdxNode& N) {
  const int32_t n = GetLE16(B + CdxCountAt);
  // Checked before any entry is read, so the loop stays inside the node: with 10-byte keys at most
  // 27 entries of 18 bytes, ending at byte 498. An empty string returned means success.
  if (n > CdxInteriorMax(L)) return "an interior node of " + std::to_string(n) + " keys, more than it can hold";
  if (n == 0) return "an interior node without keys";
  N.Entries.resize(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* at = B + CdxInteriorEntriesAt + i * (L + 8);
    CdxEntry& e = N.Entries[static_cast<std::size_t>(i)];
    e.Key.assign(reinterpret_cast<const char*>(at), static_cast<std::size_t>(L));
    e.Record = static_cast<int32_t>(GetBE32(at + L));
    e.Child = static_cast<int32_t>(GetBE32(at + L + 4));
  }
  return {};
}

// Returns false with nothing written when the entries are too many. Only the entries are stored
// here, not the count, attributes or sibling links, and each key must hold at least L bytes.
bool CdxEncodeInterior(CdxNode& N, int32_t L) {
  if (N.Count() > CdxInteriorMax(L)) return false;
  for (std::size_t i = 0; i < N.Entries.size(); ++i) {
    uint8_t* at = N.Bytes.data() + CdxInteriorEntriesAt + static_cast<int32_t>(i) * (L + 8);
    const CdxEntry& e = N.Entries[i];
    std::memcpy(at, e.Key.data(), static_cast<std::size_t>(L));
    PutBE32(at + L, static_cast<uint32_t>(e.Record));
    PutBE32(at + L + 4, static_cast<uint32_t>(e.Child));
  }
  return true;
}
