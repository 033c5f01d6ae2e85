#include "index/NdxTreeWriter.h"

#include <algorithm>
#include <cstring>

#include "files/PlatformFile.h"
#include "util/Bytes.h"

NdxTreeWriter::NdxTreeWriter(NdxIndex& X, BufferedFile& File, int64_t Entries)
    : x_(X),
      file_(File),
      keyLength_(X.KeyLength),
      entrySize_(X.EntrySize),
      sortedSize_(static_cast<std::size_t>(X.KeyLength) + 4) {
  const int64_t room = X.KeysPerPage;
  int64_t items = Entries;
  int64_t first = 1;
  do {
    Level level;
    level.Items = items;
    level.Pages = items == 0 ? 1 : (items + room - 1) / room;
    level.First = first;
    level.Image.assign(NdxBufferSize, 0);
    if (!levels_.empty()) level.Out = std::make_unique<BlockWriter>(File, true);  // leaves are written by Lay
    first += level.Pages;
    levels_.push_back(std::move(level));
    items = levels_.back().Pages;
  } while (items > 1);
  pages_ = first - 1;
  root_ = pages_;  // the top level is one page, written last
  pending_.assign(NdxPageSize, 0);
}

int64_t NdxTreeWriter::PageItems(const Level& L, int64_t P) { return L.Items / L.Pages + (P < L.Items % L.Pages ? 1 : 0); }

int64_t NdxTreeWriter::PageStart(const Level& L, int64_t P) {
  return P * (L.Items / L.Pages) + std::min(P, L.Items % L.Pages);
}

int64_t NdxTreeWriter::LeafOf(int64_t Entry) const {
  const Level& L = levels_.front();
  const int64_t base = L.Items / L.Pages, longer = L.Items % L.Pages;
  const int64_t inLonger = longer * (base + 1);
  return Entry < inLonger ? Entry / (base + 1) : longer + (Entry - inLonger) / base;
}

void NdxTreeWriter::PutEntry(uint8_t* Page, int64_t Slot, int32_t Child, const uint8_t* Key, int32_t Record) const {
  uint8_t* entry = NdxEntryAt(Page, entrySize_, static_cast<int32_t>(Slot));
  PutLE32(entry, static_cast<uint32_t>(Child));
  PutLE32(entry + 4, static_cast<uint32_t>(Record));
  std::memcpy(entry + NdxEntryKeyOffset, Key, static_cast<std::size_t>(keyLength_));
}

void NdxTreeWriter::Lay(NdxSortedPiece& Piece) const {
  if (Piece.Count == 0) return;
  const Level& leaves = levels_.front();
  const int64_t end = Piece.Start + static_cast<int64_t>(Piece.Count);
  const int64_t first = LeafOf(Piece.Start), last = LeafOf(end - 1);
  const auto pages = static_cast<std::size_t>(last - first + 1);
  // The pages, then the greatest key of each leaf that ends in the piece
  // (for the branches, which Take builds: read there in one stream).
  const std::size_t pageBytes = pages * NdxPageSize;
  Piece.Out.assign(pageBytes + pages * static_cast<std::size_t>(keyLength_), 0);
  uint8_t* greatest = Piece.Out.data() + pageBytes;
  int64_t start = PageStart(leaves, first);
  for (int64_t leaf = first; leaf <= last; ++leaf) {
    uint8_t* page = Piece.Out.data() + static_cast<std::size_t>(leaf - first) * NdxPageSize;
    const int64_t count = PageItems(leaves, leaf), stop = start + count;
    NdxSetEntryCount(page, static_cast<int32_t>(count));
    for (int64_t e = std::max(start, Piece.Start); e < std::min(stop, end); ++e) {
      const uint8_t* sorted = Piece.Entries + static_cast<std::size_t>(e - Piece.Start) * sortedSize_;
      PutEntry(page, e - start, 0, sorted, static_cast<int32_t>(GetLE32(sorted + keyLength_)));
    }
    if (stop <= end) {
      std::memcpy(greatest, Piece.Entries + static_cast<std::size_t>(stop - 1 - Piece.Start) * sortedSize_,
                  static_cast<std::size_t>(keyLength_));
      greatest += keyLength_;
    }
    start = stop;
  }
  // The leaves wholly in the piece go to the file from here, in one
  // transfer; those it shares with its neighbours are completed by Take.
  const int64_t whole = PageStart(leaves, first) < Piece.Start ? first + 1 : first;
  const int64_t upto = start > end ? last - 1 : last;
  // In transfers of a megabyte: a write holds the file for its length, and
  // the other threads' writes to it wait meanwhile.
  constexpr int64_t most = BlockWriter::Capacity / NdxPageSize;
  for (int64_t at = whole; at <= upto && Piece.Failure == 0; at += most) {
    const int64_t page = leaves.First + at;
    const auto count = static_cast<std::size_t>(std::min(most, upto - at + 1));
    Piece.Failure = FileWriteDetached(file_, page, Piece.Out.data() + static_cast<std::size_t>(at - first) * NdxPageSize, count);
    if (Piece.Failure == 0) TheFileEnv().StartWriteBack(file_.Handle, page * NdxPageSize, static_cast<int64_t>(count) * NdxPageSize);
  }
}

bool NdxTreeWriter::Take(const NdxSortedPiece& Piece) {
  if (failed_) return false;
  if (Piece.Failure != 0) {
    FileReportFailure(file_, Piece.Failure);
    return !(failed_ = true);
  }
  if (Piece.Count == 0) return true;
  const Level& leaves = levels_.front();
  const int64_t end = Piece.Start + static_cast<int64_t>(Piece.Count);
  const int64_t first = LeafOf(Piece.Start), last = LeafOf(end - 1);
  const uint8_t* greatest = Piece.Out.data() + static_cast<std::size_t>(last - first + 1) * NdxPageSize;
  int64_t start = PageStart(leaves, first);
  for (int64_t leaf = first; leaf <= last && !failed_; ++leaf) {
    const int64_t stop = start + PageItems(leaves, leaf);
    const int64_t from = std::max(start, Piece.Start), to = std::min(stop, end);
    if (from != start || to != stop) {
      // A leaf shared with the pieces around: its entries are gathered here.
      const uint8_t* page = Piece.Out.data() + static_cast<std::size_t>(leaf - first) * NdxPageSize;
      if (pendingLeaf_ != leaf) {
        std::memcpy(pending_.data(), page, NdxPageSize);
        pendingLeaf_ = leaf;
      } else {
        const std::size_t at = NdxEntryCountSize + static_cast<std::size_t>((from - start) * entrySize_);
        std::memcpy(pending_.data() + at, page + at, static_cast<std::size_t>((to - from) * entrySize_));
      }
      if (to == stop) {
        // Written at the end, when no worker writes beside it any more.
        pendingLeaf_ = -1;
        sharedPages_.push_back(leaves.First + leaf);
        shared_.insert(shared_.end(), pending_.begin(), pending_.end());
      }
    }
    if (stop <= end) {
      // The leaf is complete: its greatest key goes up.
      if (levels_.size() > 1 && !failed_) PutBranch(1, static_cast<int32_t>(leaves.First + leaf), greatest);
      greatest += keyLength_;
    }
    start = stop;
  }
  taken_ += static_cast<int64_t>(Piece.Count);
  return !failed_;
}

bool NdxTreeWriter::PutBranch(std::size_t LevelNumber, int32_t Child, const uint8_t* Key) {
  Level& L = levels_[LevelNumber];
  PutEntry(L.Image.data(), L.Filled, Child, Key, 0);
  if (++L.Filled < PageItems(L, L.Page)) return true;

  // The page is complete: it goes out and its greatest key goes up.
  NdxSetEntryCount(L.Image.data(), L.Filled - 1);
  const int64_t page = L.First + L.Page;
  if (!L.Out->Put(page, L.Image.data(), 1)) failed_ = true;
  uint8_t greatest[NdxMaxKeyLength];
  std::memcpy(greatest, Key, static_cast<std::size_t>(keyLength_));
  std::memset(L.Image.data(), 0, L.Image.size());
  L.Filled = 0;
  ++L.Page;
  if (LevelNumber + 1 == levels_.size() || failed_) return !failed_;
  return PutBranch(LevelNumber + 1, static_cast<int32_t>(page), greatest);
}

bool NdxTreeWriter::Finish() {
  Level& leaves = levels_.front();
  if (leaves.Items == 0) {
    // No entries: one empty leaf as the root.
    if (FileWrite(file_, leaves.First, leaves.Image.data(), 1) != 1) failed_ = true;
  } else if (taken_ != leaves.Items || pendingLeaf_ >= 0 || (levels_.size() > 1 && levels_.back().Page != 1)) {
    failed_ = true;  // fewer entries than announced
  }
  for (std::size_t i = 0; i < sharedPages_.size() && !failed_; ++i)
    if (FileWrite(file_, sharedPages_[i], shared_.data() + i * NdxPageSize, 1) != 1) failed_ = true;
  for (Level& L : levels_)
    if (L.Out && !L.Out->Flush()) failed_ = true;
  PutLE32(x_.Header + NdxRootPageOffset, static_cast<uint32_t>(root_));
  PutLE32(x_.Header + NdxNextPageOffset, static_cast<uint32_t>(pages_ + 1));
  if (!failed_ && FileWrite(file_, 0, x_.Header, 1) != 1) failed_ = true;
  return !failed_;
}
