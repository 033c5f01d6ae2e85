// The order of index entries every format here keeps: by the key's bytes,
// then by the record number, compared unsigned so that -1 stands above
// every record (a search for the last entry of a key).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

inline int RecordOrder(int32_t A, int32_t B) {
  const auto a = static_cast<uint32_t>(A);
  const auto b = static_cast<uint32_t>(B);
  return a < b ? -1 : (a > b ? 1 : 0);
}

inline int EntryOrder(const std::string& KeyA, int32_t RecordA, const std::string& KeyB, int32_t RecordB) {
  const int c = std::memcmp(KeyA.data(), KeyB.data(), std::min(KeyA.size(), KeyB.size()));
  if (c != 0) return c < 0 ? -1 : 1;
  return RecordOrder(RecordA, RecordB);
}
