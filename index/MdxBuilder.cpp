#include "index/MdxBuilder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>

#include "files/PlatformFile.h"
#include "index/MdxFile.h"
#include "index/MdxKey.h"
#include "index/NdxBuilder.h"
#include "index/NdxKeySorter.h"
#include "util/Bytes.h"

namespace {

constexpr int32_t ClaimedAtOnce = 64;          // free blocks taken before the header says so
constexpr std::size_t WriteBytes = 1u << 20;  // blocks gathered into one write

bool IsPlainName(const std::string& Text) {
  if (Text.empty() || Text.size() > 10) return false;
  for (const char c : Text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return std::isalpha(static_cast<unsigned char>(Text[0]));
}

// The blocks of the build in the file: taken a batch at a time, written in
// runs of adjacent pages.
class BlockOutput {
 public:
  explicit BlockOutput(MdxStore& S) : s_(S) {}
  int32_t Take() {
    if (next_ == taken_.size()) {
      taken_.clear();
      next_ = 0;
      std::string fault;
      const bool free = s_.FreeHead() != 0;
      for (int32_t k = 0; k < (free ? ClaimedAtOnce : 1) && (k == 0 || s_.FreeHead() != 0); ++k) {
        const int32_t page = s_.TakeBlock(fault);
        if (page == 0) break;
        taken_.push_back(page);
      }
      if (taken_.empty()) return 0;
      // The taken free blocks leave the chain on the disk before they are written.
      if (!s_.BeforeBlocks()) return 0;
    }
    used_.push_back(taken_[next_]);
    return taken_[next_++];
  }
  bool Write(int32_t Page, const uint8_t* Bytes) {
    if (!run_.empty() && Page != runPage_ + static_cast<int32_t>(run_.size() / MdxPageSize)) ok_ = Flush() && ok_;
    if (run_.empty()) runPage_ = Page;
    run_.insert(run_.end(), Bytes, Bytes + s_.BlockBytes);
    if (run_.size() >= WriteBytes) ok_ = Flush() && ok_;
    return ok_;
  }
  bool Flush() {
    if (run_.empty()) return ok_;
    const int64_t at = int64_t{runPage_} * MdxPageSize;
    ok_ = FileWriteBytes(s_.File, at, run_.data(), run_.size()) == run_.size() && ok_;
    s_.FileBytes = std::max(s_.FileBytes, at + static_cast<int64_t>(run_.size()));
    run_.clear();
    return ok_;
  }
  // Blocks taken and not used go back on the chain.
  void GiveBack() {
    for (; next_ < taken_.size(); ++next_) s_.GiveBlock(taken_[next_]);
  }
  const std::vector<int32_t>& Used() const { return used_; }

 private:
  MdxStore& s_;
  std::vector<int32_t> taken_;
  std::size_t next_ = 0;
  std::vector<int32_t> used_;
  std::vector<uint8_t> run_;
  int32_t runPage_ = 0;
  bool ok_ = true;
};

}  // namespace

// One level of the tree as it is written: the block being filled and the
// full one before it, held until the next one fills so that the last two
// can be evened out. Each holds slots of item length: a leaf's entries, an
// interior block's children (the last slot's number becomes the extra child).
struct MdxBuilder::Level {
  std::vector<uint8_t> Held, Filling;
  int32_t HeldSlots = 0, FillingSlots = 0;
  bool HasHeld = false;
  int32_t Emitted = 0;
};

MdxBuilder::MdxBuilder(MdxFile& File, const TagInfo& Info, int64_t Expected) : file_(File), info_(Info) {
  const char type = Info.KeyType == 'F' ? 'N' : (Info.KeyType == 'N' || Info.KeyType == 'D' ? Info.KeyType : 'C');
  shape_.Type = type;
  shape_.KeyLength = type == 'N' ? MdxNumberKeyLength : (type == 'D' ? MdxDateKeyLength : Info.KeyLength);
  shape_.ItemLength = MdxItemLength(shape_.KeyLength);
  shape_.MaxKeys = MdxMaxKeys(File.Store()->BlockBytes, shape_.ItemLength);
  shape_.Descending = Info.Descending;
  shape_.Unique = Info.Unique;
  orderLength_ = MdxOrderLength(type, shape_.KeyLength);
  target_ = File.FilePath();
  sorter_ = std::make_unique<NdxKeySorter>(orderLength_, false, SideName(target_, NdxSortSuffix), Expected);
  key_.resize(static_cast<std::size_t>(shape_.KeyLength));
  order_.resize(static_cast<std::size_t>(orderLength_));
}

MdxBuilder::~MdxBuilder() = default;

bool MdxBuilder::AddStored(const uint8_t* Key, int32_t Record) {
  MdxOrderForm(shape_.Type, Key, shape_.KeyLength, order_.data());
  if (shape_.Descending)
    for (uint8_t& b : order_) b = static_cast<uint8_t>(~b);
  return sorter_->Add(order_.data(), Record);
}

bool MdxBuilder::Add(const std::string& KeyText, int32_t Record) {
  const auto n = std::min<std::size_t>(KeyText.size(), key_.size());
  std::memcpy(key_.data(), KeyText.data(), n);
  std::memset(key_.data() + n, shape_.Type == 'C' ? ' ' : 0, key_.size() - n);
  return AddStored(key_.data(), Record);
}

bool MdxBuilder::AddText(const uint8_t* Text, std::size_t Length, int32_t Record) {
  const std::string text(reinterpret_cast<const char*>(Text), Length);
  if (shape_.Type == 'N') return Add(MdxNumberKey(text), Record);
  if (shape_.Type == 'D') return Add(MdxDateKey(text), Record);
  return Add(text, Record);
}

bool MdxBuilder::AddKey(const uint8_t* Key, int32_t Record) {
  if (shape_.Type != 'C') return AddText(Key, static_cast<std::size_t>(shape_.KeyLength), Record);
  if (shape_.Descending) return AddStored(Key, Record);
  return sorter_->Add(Key, Record);
}

bool MdxBuilder::Finish(std::string* Aside) {
  if (Aside) Aside->clear();
  if (!sorter_->Finish()) return false;
  std::shared_ptr<MdxStore> store = file_.Store();
  if (!store) return false;
  store->CloseTags();
  store->Begin();
  BlockOutput out(*store);
  const int32_t item = shape_.ItemLength;
  const int32_t bytes = store->BlockBytes;
  const std::size_t room = static_cast<std::size_t>(MdxItemsAt + (shape_.MaxKeys + 2) * item);
  const int32_t headerPage = out.Take();
  bool ok = headerPage != 0;
  std::vector<Level> levels;
  levels.reserve(64);  // never moved while a level's blocks are in use
  std::vector<uint8_t> block(static_cast<std::size_t>(bytes));
  int32_t root = 0;

  const auto slotAt = [&](std::vector<uint8_t>& B, int32_t I) { return B.data() + MdxItemsAt + I * item; };
  const auto levelAt = [&](std::size_t L) -> Level& {
    while (levels.size() <= L) {
      levels.emplace_back();
      levels.back().Held.assign(room, 0);
      levels.back().Filling.assign(room, 0);
    }
    return levels[L];
  };
  // The block of Slots slots at B written at a page of its own; its page and
  // greatest key go up a level as a child.
  std::function<void(std::size_t, std::vector<uint8_t>&, int32_t)> add;
  const auto emit = [&](std::size_t L, std::vector<uint8_t>& B, int32_t Slots) {
    const int32_t page = out.Take();
    if (page == 0) {
      ok = false;
      return;
    }
    const int32_t n = L == 0 ? Slots : Slots - 1;
    std::fill(block.begin(), block.end(), 0);
    root = page;
    if (Slots == 0) {  // no entries: the root is an empty leaf
      ok = out.Write(page, block.data()) && ok;
      return;
    }
    PutLE32(block.data(), static_cast<uint32_t>(n));
    std::memcpy(block.data() + MdxItemsAt, B.data() + MdxItemsAt, static_cast<std::size_t>(n * item));
    if (L > 0) std::memcpy(block.data() + MdxItemsAt + n * item, slotAt(B, Slots - 1), 4);
    ok = out.Write(page, block.data()) && ok;
    ++levelAt(L).Emitted;
    // The greatest key: the last slot's, with this block's page as its number.
    std::vector<uint8_t> up(slotAt(B, Slots - 1), slotAt(B, Slots - 1) + item);
    PutLE32(up.data(), static_cast<uint32_t>(page));
    add(L + 1, up, 1);
  };
  const auto full = [&](std::size_t L) { return L == 0 ? shape_.MaxKeys : shape_.MaxKeys + 1; };
  // One slot (an entry or a child) into level L; Slots is unused (1).
  add = [&](std::size_t L, std::vector<uint8_t>& Slot, int32_t) {
    Level& v = levelAt(L);
    if (v.FillingSlots == full(L)) {
      if (v.HasHeld) emit(L, v.Held, v.HeldSlots);
      Level& w = levelAt(L);  // levels may have grown
      std::swap(w.Held, w.Filling);
      w.HeldSlots = w.FillingSlots;
      w.HasHeld = true;
      w.FillingSlots = 0;
    }
    Level& w = levelAt(L);
    std::memcpy(slotAt(w.Filling, w.FillingSlots++), Slot.data(), static_cast<std::size_t>(item));
  };

  std::vector<uint8_t> slot(static_cast<std::size_t>(item), 0);
  const auto size = static_cast<std::size_t>(orderLength_);
  if (ok) {
    ok = sorter_->Drain([](NdxSortedPiece&) {},
                        [&](NdxSortedPiece& P) {
                          const std::size_t entry = sorter_->EntrySize();
                          for (std::size_t i = 0; i < P.Count && ok; ++i) {
                            const uint8_t* e = P.Entries + i * entry;
                            std::memcpy(slot.data(), e + size, 4);
                            if (shape_.Descending) {
                              for (std::size_t k = 0; k < size; ++k) order_[k] = static_cast<uint8_t>(~e[k]);
                              MdxStoredForm(shape_.Type, order_.data(), shape_.KeyLength, slot.data() + 4);
                            } else {
                              MdxStoredForm(shape_.Type, e, shape_.KeyLength, slot.data() + 4);
                            }
                            add(0, slot, 1);
                          }
                          return ok;
                        }) &&
         !sorter_->Failed() && ok;
  }
  sorter_.reset();
  // The last two blocks of each level evened out, then written, up to the root.
  for (std::size_t l = 0; ok; ++l) {
    Level& v = levelAt(l);
    if (!v.HasHeld && v.Emitted == 0) {
      if (l > 0 && v.FillingSlots == 1) {
        // A single child above: it is the root.
        root = static_cast<int32_t>(GetLE32(slotAt(v.Filling, 0)));
        break;
      }
      emit(l, v.Filling, v.FillingSlots);
      break;
    }
    if (v.HasHeld) {
      const int32_t total = v.HeldSlots + v.FillingSlots;
      const int32_t move = total / 2 - v.FillingSlots;
      if (move > 0) {
        std::memmove(slotAt(v.Filling, move), slotAt(v.Filling, 0), static_cast<std::size_t>(v.FillingSlots * item));
        std::memcpy(slotAt(v.Filling, 0), slotAt(v.Held, v.HeldSlots - move), static_cast<std::size_t>(move * item));
        v.HeldSlots -= move;
        v.FillingSlots += move;
      }
      emit(l, v.Held, v.HeldSlots);
      Level& w = levelAt(l);
      w.HasHeld = false;
      if (w.FillingSlots > 0) emit(l, w.Filling, w.FillingSlots);
    } else if (v.FillingSlots > 0) {
      emit(l, v.Filling, v.FillingSlots);
    }
  }
  if (ok) {
    std::fill(block.begin(), block.end(), 0);
    uint8_t* h = block.data();
    PutLE32(h + MdxTagRootOffset, static_cast<uint32_t>(root));
    PutLE32(h + MdxTagPagesOffset, static_cast<uint32_t>(out.Used().size() * store->BlockPages));
    const bool plain = IsPlainName(info_.Expression);
    h[MdxTagFormatOffset] = static_cast<uint8_t>((shape_.Descending ? MdxDescendingFlag : 0) |
                                                 (shape_.Unique ? MdxUniqueFlag : 0) | (plain ? MdxPlainFieldFlag : 0));
    h[MdxTagTypeOffset] = static_cast<uint8_t>(shape_.Type);
    PutLE16(h + MdxTagKeyLengthOffset, static_cast<uint16_t>(shape_.KeyLength));
    PutLE16(h + MdxTagMaxKeysOffset, static_cast<uint16_t>(shape_.MaxKeys));
    PutLE16(h + MdxTagItemLengthOffset, static_cast<uint16_t>(item));
    h[MdxTagUniqueOffset] = shape_.Unique ? MdxUniqueFlag : 0;
    std::memcpy(h + MdxTagExpressionOffset, info_.Expression.data(), info_.Expression.size());
    std::memcpy(h + MdxTagConditionOffset, info_.Condition.data(), info_.Condition.size());
    ok = out.Write(headerPage, block.data());
  }
  ok = out.Flush() && ok;
  out.GiveBack();
  ok = ok && FileSync(store->File);
  if (!ok) {
    // The blocks the build wrote go on the free chain; every tag stays as it was.
    for (const int32_t p : out.Used()) store->GiveBlock(p);
    store->WriteFreed();
    store->WriteHeader();
    return false;
  }
  const int32_t old = file_.EntryOf(info_.Name);
  std::vector<int32_t> oldPages;
  bool freeOld = false;
  if (old != 0 && file_.Tags()[static_cast<std::size_t>(old - 1)].Unusable.empty()) {
    MdxTag tag;
    if (tag.Open(store, info_.Name, file_.HeaderPageOf(old))) freeOld = tag.BlockPages(oldPages);
  }
  file_.SetEntry(old != 0 ? old : store->TagsInUse() + 1, info_.Name, shape_.Type, IsPlainName(info_.Expression),
                 headerPage);
  ok = store->WriteFreed() && store->WriteHeader(true);
  if (ok && freeOld) {
    for (const int32_t p : oldPages) store->GiveBlock(p);
    ok = store->WriteFreed() && store->WriteHeader();
  }
  ok = FileSync(store->File) && ok;
  file_.ReadTags();
  return ok;
}
