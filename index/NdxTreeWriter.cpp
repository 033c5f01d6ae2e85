#include "index/NdxTreeWriter.h"

#include <cstring>

#include "util/Bytes.h"

NdxTreeWriter::NdxTreeWriter(NdxIndex& X, BufferedFile& File, int64_t Entries) : x_(X), out_(File) {
  const int64_t room = X.KeysPerPage;
  int64_t items = Entries;
  do {
    Level level;
    level.Items = items;
    level.Pages = items == 0 ? 1 : (items + room - 1) / room;
    level.Image.assign(NdxBufferSize, 0);
    levels_.push_back(std::move(level));
    items = levels_.back().Pages;
  } while (items > 1);
}

// Entries of the level's current page: the level's entries spread evenly,
// the first pages taking one more where they do not divide.
int32_t NdxTreeWriter::Target(const Level& L) const {
  const int64_t base = L.Items / L.Pages;
  return static_cast<int32_t>(base + (L.Page < L.Items % L.Pages ? 1 : 0));
}

bool NdxTreeWriter::Put(std::size_t LevelNumber, int32_t Child, const uint8_t* Key, int32_t Record) {
  Level& L = levels_[LevelNumber];
  uint8_t* entry = NdxEntryAt(L.Image.data(), x_.EntrySize, L.Filled);
  PutLE32(entry, static_cast<uint32_t>(Child));
  PutLE32(entry + 4, static_cast<uint32_t>(Record));
  std::memcpy(entry + NdxEntryKeyOffset, Key, static_cast<std::size_t>(x_.KeyLength));
  if (++L.Filled < Target(L)) return true;

  // The page is complete: it goes out and its greatest key goes up.
  const bool branch = LevelNumber > 0;
  NdxSetEntryCount(L.Image.data(), branch ? L.Filled - 1 : L.Filled);
  const int32_t page = nextPage_++;
  if (!out_.Put(page, L.Image.data(), 1)) failed_ = true;
  uint8_t greatest[NdxMaxKeyLength];
  std::memcpy(greatest, entry + NdxEntryKeyOffset, static_cast<std::size_t>(x_.KeyLength));
  std::memset(L.Image.data(), 0, L.Image.size());
  L.Filled = 0;
  ++L.Page;
  if (LevelNumber + 1 == levels_.size()) {
    root_ = page;
    return !failed_;
  }
  return Put(LevelNumber + 1, page, greatest, 0) && !failed_;
}

bool NdxTreeWriter::Add(const uint8_t* Key, int32_t Record) {
  if (failed_ || ++added_ > levels_.front().Items) return !(failed_ = true);
  return Put(0, 0, Key, Record);
}

bool NdxTreeWriter::Finish() {
  Level& leaves = levels_.front();
  if (leaves.Items == 0) {
    // No entries: one empty leaf as the root.
    if (!out_.Put(nextPage_++, leaves.Image.data(), 1)) failed_ = true;
    root_ = 1;
  } else if (levels_.back().Page != 1) {
    failed_ = true;  // fewer entries than announced
  }
  PutLE32(x_.Header + NdxRootPageOffset, static_cast<uint32_t>(root_));
  PutLE32(x_.Header + NdxNextPageOffset, static_cast<uint32_t>(nextPage_));
  if (!failed_ && !out_.Put(0, x_.Header, 1)) failed_ = true;
  if (!out_.Flush()) failed_ = true;
  return !failed_;
}
