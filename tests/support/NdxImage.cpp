/*
 * Builds index files from 512-byte pages held in memory. Leaf and Branch each append a page and
 * return its number, so a tree grows from the leaves up, with RootPage naming its top page; Save
 * writes a header made from the fields, then the pages. Counts, sizes and links are written as
 * given, so a test can describe a damaged tree.
 */
#include "support/NdxImage.h"

#include <cstring>

#include "support/TempDir.h"
#include "util/Bytes.h"

std::vector<uint8_t> NdxFileBytes(const std::string& Path) {
  const std::string s = ReadFileBytes(Path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

void NdxSaveBytes(const std::string& Path, const std::vector<uint8_t>& Bytes) {
  WriteFileBytes(Path, std::string(Bytes.begin(), Bytes.end()));
}

namespace {
// The key follows two four-byte numbers in an entry: the child page, set by Branch, and the record
// number, set by Leaf.
void PutKey(uint8_t* E, const std::string& Key, int16_t KeyLength) {
  std::string k = Key;
  k.resize(static_cast<std::size_t>(KeyLength), ' ');
  std::memcpy(E + 8, k.data(), k.size());
}
}  // namespace

int32_t NdxImage::Leaf(const std::vector<std::pair<std::string, int32_t>>& Entries) {
  std::vector<uint8_t> p(512, 0);
  PutLE32(p.data(), static_cast<uint32_t>(Entries.size()));
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    // Entries follow the four-byte count: at size 18 the third starts at 4 + 2 * 18 = 40, and 28
    // of them end at 508, within the page.
    uint8_t* e = p.data() + 4 + i * static_cast<std::size_t>(EntrySize);
    PutLE32(e + 4, static_cast<uint32_t>(Entries[i].second));
    PutKey(e, Entries[i].first, KeyLength);
    std::memset(e + 8 + KeyLength, Filler, static_cast<std::size_t>(EntrySize - 8 - KeyLength));
  }
  Pages.push_back(p);
  return static_cast<int32_t>(Pages.size() - 1);
}

int32_t NdxImage::Branch(const std::vector<int32_t>& Children, const std::vector<std::string>& Separators) {
  std::vector<uint8_t> p(512, 0);
  PutLE32(p.data(), static_cast<uint32_t>(Separators.size()));
  for (std::size_t i = 0; i < Children.size(); ++i) {
    uint8_t* e = p.data() + 4 + i * static_cast<std::size_t>(EntrySize);
    PutLE32(e, static_cast<uint32_t>(Children[i]));
    // The last child has no separator, so its key bytes stay zero and the count leaves it out.
    if (i < Separators.size()) PutKey(e, Separators[i], KeyLength);
  }
  Pages.push_back(p);
  return static_cast<int32_t>(Pages.size() - 1);
}

void NdxImage::SetCount(int32_t N, int32_t Count) {
  PutLE32(Pages[static_cast<std::size_t>(N)].data(), static_cast<uint32_t>(Count));
}

void NdxImage::Save(const std::string& Path) const {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> h(512, 0);
  PutLE32(h.data(), static_cast<uint32_t>(RootPage));
  // The page count includes the header: after two appended pages it is 3, the number following the
  // last page.
  PutLE32(h.data() + 4, static_cast<uint32_t>(NextPage < 0 ? static_cast<int32_t>(Pages.size()) : NextPage));
  PutLE16(h.data() + 12, static_cast<uint16_t>(KeyLength));
  PutLE16(h.data() + 14, static_cast<uint16_t>(KeysPerPage));
  PutLE16(h.data() + 16, static_cast<uint16_t>(KeyType));
  PutLE16(h.data() + 18, static_cast<uint16_t>(EntrySize));
  // The expression must be shorter than the 488 bytes left, so that a zero byte ends it.
  std::memcpy(h.data() + 24, Expression.data(), Expression.size());
  bytes.insert(bytes.end(), h.begin(), h.end());
  // Starts at 1 because h takes the place of page 0.
  for (std::size_t i = 1; i < Pages.size(); ++i) bytes.insert(bytes.end(), Pages[i].begin(), Pages[i].end());
  NdxSaveBytes(Path, bytes);
}
