// Builds NDX files byte by byte for tests of files made elsewhere: other
// entry sizes, and damaged trees.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A file's bytes as unsigned bytes, and back.
std::vector<uint8_t> NdxFileBytes(const std::string& Path);
void NdxSaveBytes(const std::string& Path, const std::vector<uint8_t>& Bytes);

struct NdxImage {
  int16_t KeyLength = 10;
  int16_t EntrySize = 18;
  int16_t KeysPerPage = 28;
  int16_t KeyType = 0;
  int32_t RootPage = 1;
  int32_t NextPage = -1;  // -1: the number of pages
  std::string Expression = "F";
  uint8_t Filler = 0;     // the bytes after each key in an entry
  std::vector<std::vector<uint8_t>> Pages{std::vector<uint8_t>(512, 0)};  // page 0 is the header

  // Appends a leaf with the keys (cut or filled with spaces) and records;
  // returns its page number.
  int32_t Leaf(const std::vector<std::pair<std::string, int32_t>>& Entries);
  // Appends a branch: Children.size() == Separators.size() + 1.
  int32_t Branch(const std::vector<int32_t>& Children, const std::vector<std::string>& Separators);
  // Overwrites the count of page N.
  void SetCount(int32_t N, int32_t Count);
  void Save(const std::string& Path) const;
};
