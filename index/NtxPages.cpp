// NTX pages: read through a cache of decoded pages, written back with every
// entry in the slot it had (an entry not changed keeps its bytes), the free
// chain, and the header.
#include <algorithm>
#include <cstring>

#include "files/PlatformFile.h"
#include "index/IndexFiles.h"
#include "index/NdxIndex.h"
#include "index/NtxIndex.h"
#include "index/TreeReach.h"
#include "screen/ErrorReport.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {

// Pages held before a build writes them out (the tree's right edge, which a
// build in key order alone changes, is read back when needed).
constexpr std::size_t HeldPages = 4096;
// Pages kept after an update: every page of a few paths.
constexpr std::size_t KeptPages = 256;
// Page holds the length of path_ against this, so a descent led round in a circle by bad child
// offsets ends as damage instead of running on.
constexpr int32_t MaxDepth = 32;

// Signed, so an offset with its top bit set comes out negative and fails the range tests.
int32_t Le32(const uint8_t* p) { return static_cast<int32_t>(GetLE32(p)); }

}  // namespace

// Read from the header held in memory, so a root set by SetRoot counts at once, before Flush has
// written it.
int32_t NtxIndex::Root() const { return Le32(header_.data() + NtxRootOffset); }

// Only the first damage is reported. The flag stays set until StartFresh, and Page gives null
// while it is set. As path_ is emptied here, a caller that goes on to use path_ must test Damaged
// or a null page first.
void NtxIndex::Damage(const std::string& Detail) {
  if (!Damaged) ReportError(NdxDamagedCode, Capped(fileName_ + " damaged: " + Detail));
  Damaged = true;
  path_.clear();
  CurrentRecord = 0;
  AtBoundary = true;
}

// Pages held from a file opened before must not be taken for pages of the next one. Changed pages
// are dropped here unwritten; Close is what writes them.
void NtxIndex::StartFresh() {
  path_.clear();
  pages_.clear();
  freed_.clear();
  treePages_.clear();
  CurrentRecord = 0;
  AtBoundary = false;
  Damaged = false;
  headerDirty_ = false;
}

// The pointer leads into pages_, a map, so it stays good while other pages are read or added. It
// ends when its page is erased (FreePage) or the map is cleared (Flush).
NtxPage* NtxIndex::Page(int32_t Offset) {
  if (Damaged) return nullptr;
  // The first page of the file is the header, so no tree page lies below NtxPageSize. The sum is
  // made in 64 bits, as an offset near the top of int32_t would overflow.
  if (Offset < NtxPageSize || Offset % NtxPageSize != 0 || Offset + int64_t{NtxPageSize} > fileBytes_) {
    Damage("page at " + std::to_string(Offset) + " referenced, outside the file's " +
           std::to_string(fileBytes_) + " bytes");
    return nullptr;
  }
  // Tested before the lookup in pages_, so that a circle of pages already held is met too.
  if (path_.size() > MaxDepth) {
    Damage("the tree is deeper than " + std::to_string(MaxDepth) + " levels");
    return nullptr;
  }
  auto it = pages_.find(Offset);
  if (it != pages_.end()) return &it->second;
  NtxPage p;
  p.Bytes.assign(NtxPageSize, 0);
  if (FileRead(file_, Offset, p.Bytes.data(), NtxPageSize) != NtxPageSize) {
    Damage("page at " + std::to_string(Offset) + " cannot be read");
    return nullptr;
  }
  const int32_t n = GetLE16(p.Bytes.data());
  if (n > maxItem_) {
    Damage("page at " + std::to_string(Offset) + " holds " + std::to_string(n) + " keys, more than " +
           std::to_string(maxItem_));
    return nullptr;
  }
  // The offset table has maxItem_ + 1 places of two bytes each, and no slot may begin before its
  // end.
  const int32_t first = NtxOffsetTableAt + 2 * (maxItem_ + 1);
  // No two slots may share a byte: an entry written into one would change
  // another.
  std::vector<bool> used(NtxPageSize, false);
  // The first n + 1 places name entries (n keys and the last, child-only entry), the rest free
  // slots. With maxItem_ 4 and n 2, places 0 to 2 are entries and 3 and 4 are free.
  for (int32_t i = 0; i <= maxItem_; ++i) {
    const uint16_t slot = GetLE16(p.Bytes.data() + NtxOffsetTableAt + 2 * i);
    const bool inside = slot >= first && slot + entrySize_ <= NtxPageSize;
    // The test of inside comes first, as the iterators may only be formed for a slot whose bytes
    // all lie in the page.
    if (!inside || std::find(used.begin() + slot, used.begin() + slot + entrySize_, true) != used.begin() + slot + entrySize_) {
      Damage("page at " + std::to_string(Offset) + " names slot " + std::to_string(slot));
      return nullptr;
    }
    std::fill(used.begin() + slot, used.begin() + slot + entrySize_, true);
    if (i > n) {
      p.Free.push_back(slot);
      continue;
    }
    const uint8_t* e = p.Bytes.data() + slot;
    NtxEntry entry;
    entry.Slot = slot;
    entry.Child = Le32(e);
    entry.Record = Le32(e + 4);
    entry.Key.assign(reinterpret_cast<const char*>(e + NtxEntryKeyOffset), static_cast<std::size_t>(KeyLength));
    p.Entries.push_back(std::move(entry));
  }
  // A leaf's entries all lack children, a branch's all have them.
  const bool leaf = p.Entries[0].Child == 0;
  for (const NtxEntry& e : p.Entries)
    if ((e.Child == 0) != leaf) {
      Damage("page at " + std::to_string(Offset) + " mixes leaf and branch entries");
      return nullptr;
    }
  // Only a page that passed every test is held, so a lookup in pages_ needs no second check.
  return &pages_.emplace(Offset, std::move(p)).first->second;
}

// Works on the bytes last read or written, so what lies in free slots stays as it was. Each entry
// must have its slot by now: one still at slot 0 would be written over the key count at the start
// of the page.
void NtxIndex::Encode(NtxPage& P) {
  uint8_t* b = P.Bytes.data();
  PutLE16(b, static_cast<uint16_t>(P.Count()));
  int32_t i = 0;
  for (const NtxEntry& e : P.Entries) PutLE16(b + NtxOffsetTableAt + 2 * i++, e.Slot);
  for (const uint16_t slot : P.Free) PutLE16(b + NtxOffsetTableAt + 2 * i++, slot);
  for (const NtxEntry& e : P.Entries) {
    uint8_t* at = b + e.Slot;
    PutLE32(at, static_cast<uint32_t>(e.Child));
    PutLE32(at + 4, static_cast<uint32_t>(e.Record));
    // A key shorter than KeyLength is filled up with zero bytes, so nothing of the slot's former
    // key is left behind it.
    std::memset(at + NtxEntryKeyOffset, 0, static_cast<std::size_t>(KeyLength));
    std::memcpy(at + NtxEntryKeyOffset, e.Key.data(), std::min<std::size_t>(e.Key.size(), KeyLength));
  }
}

// Gives the offset of a page without keys, already held and marked dirty, or 0 after damage. Its
// one entry is the child-only last one, whose Child the caller sets if the page is to be a branch.
int32_t NtxIndex::NewPage() {
  int32_t offset = Le32(header_.data() + NtxFreeOffset);
  if (offset >= NtxPageSize && offset % NtxPageSize == 0 && offset + int64_t{NtxPageSize} <= fileBytes_) {
    // A page on the free chain that the tree names would be written over
    // while the tree still leads to it.
    if (!GatherTreePages()) return 0;
    if (treePages_[static_cast<std::size_t>(offset / NtxPageSize)]) {
      Damage("free page at " + std::to_string(offset) + " is a page of the tree");
      return 0;
    }
    int32_t next = 0;
    if (!ChainNext(offset, next)) {
      Damage("free page at " + std::to_string(offset) + " cannot be read");
      return 0;
    }
    // A page freed earlier in the same update may be taken again here; its waiting chain bytes no
    // longer apply.
    freed_.erase(offset);
    PutLE32(header_.data() + NtxFreeOffset, static_cast<uint32_t>(next));
  } else {
    if (offset != 0) PutLE32(header_.data() + NtxFreeOffset, 0);  // a chain leading outside: dropped
    // After the last whole page, past any bytes beyond it (kept as found).
    const int64_t end = (fileBytes_ + NtxPageSize - 1) / NtxPageSize * NtxPageSize;
    // The end is rounded up to a whole page: a file of two and a half pages gets the new page at
    // three, and fileBytes_ then counts four. The file itself grows only when Flush writes the
    // page, which stays in pages_ until then.
    offset = static_cast<int32_t>(end);
    fileBytes_ = end + NtxPageSize;
  }
  headerDirty_ = true;
  NtxPage p;
  p.Bytes.assign(NtxPageSize, 0);
  const int32_t first = NtxOffsetTableAt + 2 * (maxItem_ + 1);
  // Slots lie end to end behind the offset table, slot i at first + i * entrySize_.
  for (int32_t i = 0; i <= maxItem_; ++i) p.Free.push_back(static_cast<uint16_t>(first + i * entrySize_));
  NtxEntry last;
  last.Slot = p.Free.front();
  last.Key.assign(static_cast<std::size_t>(KeyLength), '\0');
  p.Free.erase(p.Free.begin());
  p.Entries.push_back(std::move(last));
  p.Dirty = true;
  pages_[offset] = std::move(p);
  // Once gathered, the map is kept in step here and in FreePage, so the tree need not be walked
  // again for each page taken.
  if (!treePages_.empty()) {
    const auto page = static_cast<std::size_t>(offset / NtxPageSize);
    if (page >= treePages_.size()) treePages_.resize(page + 1, false);
    treePages_[page] = true;
  }
  return offset;
}

std::string NtxIndex::FreeChainFault() {
  if (!GatherTreePages()) return "the tree is damaged";
  std::vector<bool> chained(treePages_.size(), false);
  for (int32_t at = Le32(header_.data() + NtxFreeOffset); at != 0;) {
    if (at < NtxPageSize || at % NtxPageSize != 0 || at + int64_t{NtxPageSize} > fileBytes_)
      return "the free chain leads to " + std::to_string(at) + ", outside the file's pages";
    const auto page = static_cast<std::size_t>(at / NtxPageSize);
    if (treePages_[page]) return "free page at " + std::to_string(at) + " is a page of the tree";
    if (chained[page]) return "the free chain comes back to the page at " + std::to_string(at);
    // Marking each page met is what ends the loop on a chain that runs in a circle.
    chained[page] = true;
    // The offset goes in by value, so at can take the next one in the same call.
    if (!ChainNext(at, at)) return "free page at " + std::to_string(at) + " cannot be read";
  }
  return {};
}

// A free page holds the offset of the next in its first four bytes. One freed since the last Flush
// has that link only in freed_, not yet in the file, so freed_ is asked first.
bool NtxIndex::ChainNext(int32_t Offset, int32_t& Next) {
  const auto freed = freed_.find(Offset);
  uint8_t bytes[4] = {};
  if (freed != freed_.end()) std::memcpy(bytes, freed->second.data(), 4);
  else if (FileRead(file_, Offset, bytes, 4) != 4) return false;
  Next = Le32(bytes);
  return true;
}

bool NtxIndex::GatherTreePages() {
  if (!treePages_.empty()) return true;
  return TreeReach(Root(), NtxPageSize, fileBytes_, treePages_, [this](int32_t At, std::vector<int32_t>& Next) {
    // Read as every page is, and let go again unless it was held.
    const bool held = pages_.count(At) != 0;
    const NtxPage* p = Page(At);
    if (!p) return false;
    for (const NtxEntry& e : p->Entries)
      if (e.Child != 0) Next.push_back(e.Child);
    // Erased only after its children are copied out, as p ends here. A page that was not held has
    // just been read and is unchanged, so nothing is lost.
    if (!held) pages_.erase(At);
    return true;
  });
}

// The page goes to the front of the chain: with A at the head, freeing B leaves the header naming
// B and B naming A. The old head must be copied before the header is overwritten. Pointers to the
// page end here.
void NtxIndex::FreePage(int32_t Offset) {
  pages_.erase(Offset);
  if (static_cast<std::size_t>(Offset / NtxPageSize) < treePages_.size())
    treePages_[static_cast<std::size_t>(Offset / NtxPageSize)] = false;
  // Written with the update's other pages (Flush), not before.
  std::vector<uint8_t>& bytes = freed_[Offset];
  bytes.assign(NtxPageSize, 0);
  std::memcpy(bytes.data(), header_.data() + NtxFreeOffset, 4);
  PutLE32(header_.data() + NtxFreeOffset, static_cast<uint32_t>(Offset));
  headerDirty_ = true;
}

void NtxIndex::SetRoot(int32_t Offset) {
  PutLE32(header_.data() + NtxRootOffset, static_cast<uint32_t>(Offset));
  headerDirty_ = true;
}

// Writes freed pages, then changed pages, then the header that leads to them. Each write stands
// before "&& ok", so one that fails does not keep the others from being tried.
bool NtxIndex::Flush() {
  // An update that met damage is not written half done.
  if (Damaged) {
    pages_.clear();
    freed_.clear();
    headerDirty_ = false;
    return false;
  }
  bool ok = true;
  for (const auto& [offset, bytes] : freed_)
    ok = FileWrite(file_, offset, bytes.data(), NtxPageSize) == NtxPageSize && ok;
  freed_.clear();
  for (auto& [offset, page] : pages_) {
    if (!page.Dirty) continue;
    Encode(page);
    ok = FileWrite(file_, offset, page.Bytes.data(), NtxPageSize) == NtxPageSize && ok;
    page.Dirty = false;
  }
  if (headerDirty_) {
    ok = FileWrite(file_, 0, header_.data(), NtxPageSize) == NtxPageSize && ok;
    headerDirty_ = false;
  }
  // By now no held page is dirty, so all can be dropped. Pointers from Page may end here, which is
  // why Write comes after an update's last change.
  if (pages_.size() > (hold_ ? HeldPages : KeptPages)) pages_.clear();
  if (!ok) Damage("a page could not be written");
  return ok;
}

// Ends an update. While a build holds pages, nothing is written and the version is not raised
// until more than HeldPages have gathered.
void NtxIndex::Write() {
  if (!hold_) {
    // The indexing version tells other programs sharing the file that it changed.
    PutLE16(header_.data() + NtxVersionOffset, static_cast<uint16_t>(GetLE16(header_.data() + NtxVersionOffset) + 1));
    headerDirty_ = true;
    Flush();
  } else if (pages_.size() > HeldPages) {
    Flush();
  }
}

bool NtxIndex::ReadHeader() {
  header_.assign(NtxPageSize, 0);
  fileBytes_ = FileByteSizeGet(file_);
  std::string fault;
  if (fileBytes_ < NtxPageSize || FileRead(file_, 0, header_.data(), NtxPageSize) != NtxPageSize) {
    fault = "shorter than a header";
  } else {
    const uint16_t signature = GetLE16(header_.data() + NtxSignatureOffset);
    // A stored size of 32768 or more turns negative here and is refused below as less than 1.
    KeyLength = static_cast<int16_t>(GetLE16(header_.data() + NtxKeySizeOffset));
    KeyType = 0;
    entrySize_ = GetLE16(header_.data() + NtxEntrySizeOffset);
    decimals_ = static_cast<int16_t>(GetLE16(header_.data() + NtxDecimalsOffset));
    maxItem_ = GetLE16(header_.data() + NtxMaxItemOffset);
    // At most half of maxItem_, so that a merge fits in one page: with 20 and 10, a page of 9
    // keys, the separator and a neighbour of 10 make 20.
    halfPage_ = GetLE16(header_.data() + NtxHalfPageOffset);
    const int32_t root = Root();
    if (signature != NtxSignature && signature != NtxOldSignature)
      fault = "signature " + std::to_string(signature) + ", not an NTX index";
    else if (KeyLength < 1 || KeyLength > NtxMaxKeyLength)
      fault = "key size " + std::to_string(KeyLength);
    else if (entrySize_ < KeyLength + NtxEntryKeyOffset)
      fault = "entry size " + std::to_string(entrySize_) + " for key size " + std::to_string(KeyLength);
    else if (maxItem_ < 2 || NtxOffsetTableAt + int64_t{maxItem_ + 1} * (entrySize_ + 2) > NtxPageSize)
      fault = std::to_string(maxItem_) + " keys per page of " + std::to_string(entrySize_) + "-byte entries";
    else if (halfPage_ < 1 || halfPage_ > maxItem_ / 2)
      fault = "half page " + std::to_string(halfPage_) + " of " + std::to_string(maxItem_);
    else if (root < NtxPageSize || root % NtxPageSize != 0 || root + int64_t{NtxPageSize} > fileBytes_)
      fault = "root page at " + std::to_string(root) + " outside the file";
  }
  if (!fault.empty()) {
    ReportError(NdxDamagedCode, Capped(fileName_ + ": " + fault));
    return false;
  }
  const char* text = reinterpret_cast<const char*>(header_.data() + NtxExpressionOffset);
  // The length is bounded, as a text that fills its room has no closing zero.
  KeyExpression = TrimLeft(TrimRight(std::string(text, strnlen(text, NtxExpressionRoom))));
  Unique = header_[NtxUniqueOffset] == 1;
  Descending = header_[NtxDescendingOffset] == 1;
  return true;
}

bool NtxIndex::Open(const std::string& FileName) {
  fileName_ = FileName;
  StartFresh();
  if (!IndexFileOpen(file_, fileName_, NtxPageSize)) return false;
  if (ReadHeader()) return true;
  FileClose(file_);
  return false;
}

// Unique and Descending go into the header as they stand, so they must be set before the call.
bool NtxIndex::Create(const std::string& FileName, const std::string& Expression, int16_t KeySize,
                      int16_t Decimals) {
  fileName_ = FileName;
  StartFresh();
  FileAssign(file_, fileName_, NtxPageSize);
  FileRewrite(file_, 1);
  if (!file_.IsOpen()) return false;
  header_.assign(NtxPageSize, 0);
  KeyLength = KeySize;
  KeyType = 0;
  entrySize_ = KeySize + NtxEntryKeyOffset;
  decimals_ = Decimals;
  maxItem_ = NtxMaxItems(KeySize);
  halfPage_ = maxItem_ / 2;
  uint8_t* h = header_.data();
  PutLE16(h + NtxSignatureOffset, NtxSignature);
  PutLE16(h + NtxEntrySizeOffset, static_cast<uint16_t>(entrySize_));
  PutLE16(h + NtxKeySizeOffset, static_cast<uint16_t>(KeySize));
  PutLE16(h + NtxDecimalsOffset, static_cast<uint16_t>(Decimals));
  PutLE16(h + NtxMaxItemOffset, static_cast<uint16_t>(maxItem_));
  PutLE16(h + NtxHalfPageOffset, static_cast<uint16_t>(halfPage_));
  // One byte less than the room, so that the zeroed header leaves a closing zero.
  std::memcpy(h + NtxExpressionOffset, Expression.data(), std::min<std::size_t>(Expression.size(), NtxExpressionRoom - 1));
  h[NtxUniqueOffset] = Unique ? 1 : 0;
  h[NtxDescendingOffset] = Descending ? 1 : 0;
  KeyExpression = TrimLeft(TrimRight(Expression));
  // Must be set before NewPage, which then puts the root straight after the header, the free chain
  // being empty.
  fileBytes_ = NtxPageSize;
  SetRoot(NewPage());
  return Flush();
}

// Flush comes before the file is closed; on a damaged index it drops the changes instead of
// writing them.
void NtxIndex::Close() {
  if (file_.IsOpen()) {
    Flush();
    FileClose(file_);
  }
  pages_.clear();
  treePages_.clear();
  path_.clear();
  CurrentRecord = 0;
}
