// MDX search and movement. The position is the way from the root: every
// frame but the last names the child descended into, the last the current
// item of its leaf. Interior key i is the greatest key under child i, so a
// search goes down the first child whose key is not below the one sought
// (among equal keys, the first whose last record is not below the one
// sought) and then forward over equal keys of lower records.
#include <cstring>
#include <string>

#include "index/MdxTag.h"
#include "index/EntryOrder.h"

namespace {
constexpr int32_t NextCode = -1;
constexpr int32_t PrevCode = -2;
constexpr int32_t TopCode = -3;
}  // namespace

int MdxTag::CompareKey(const std::string& A, const std::string& B) const {
  const int c = std::memcmp(A.data(), B.data(), static_cast<std::size_t>(orderLength_));
  const int sign = c < 0 ? -1 : (c > 0 ? 1 : 0);
  return shape_.Descending ? -sign : sign;
}

int MdxTag::Compare(const MdxItem& I, const std::string& Order, int32_t Record) const {
  const int c = CompareKey(I.Order, Order);
  return c != 0 ? c : RecordOrder(I.Number, Record);
}

const MdxItem* MdxTag::CurrentItem() {
  if (path_.empty()) return nullptr;
  MdxBlock* b = Block(path_.back().Page);
  if (!b || path_.back().Index >= b->Count()) return nullptr;
  return &b->Items[static_cast<std::size_t>(path_.back().Index)];
}

int32_t MdxTag::Current() {
  const MdxItem* it = CurrentItem();
  if (!it) return 0;
  CurrentRecord = it->Number;
  AtBoundary = false;
  return CurrentRecord;
}

// From the block at Page down to its first (or last) entry; an empty leaf
// on the way is passed in the direction of the move.
int32_t MdxTag::Descend(int32_t Page, bool Last) {
  for (;;) {
    MdxBlock* b = Block(Page);
    if (!b) return 0;
    if (!b->Interior) {
      if (b->Count() == 0) {
        path_.push_back({Page, 0});
        return Last ? Previous() : Next();
      }
      path_.push_back({Page, Last ? b->Count() - 1 : 0});
      return Current();
    }
    const int32_t child = Last ? b->Count() : 0;
    path_.push_back({Page, child});
    Page = b->Child(child);
  }
}

int32_t MdxTag::Next() {
  MdxBlock* b = Block(path_.back().Page);
  if (!b) return 0;
  if (path_.back().Index + 1 < b->Count()) {
    ++path_.back().Index;
    return Current();
  }
  path_.pop_back();
  while (!path_.empty()) {
    Frame& f = path_.back();
    MdxBlock* p = Block(f.Page);
    if (!p) return 0;
    if (f.Index < p->Count()) {
      ++f.Index;
      return Descend(p->Child(f.Index), false);
    }
    path_.pop_back();
  }
  CurrentRecord = 0;
  AtBoundary = true;
  return 0;
}

int32_t MdxTag::Previous() {
  if (path_.back().Index > 0) {
    --path_.back().Index;
    return Current();
  }
  path_.pop_back();
  while (!path_.empty()) {
    Frame& f = path_.back();
    MdxBlock* p = Block(f.Page);
    if (!p) return 0;
    if (f.Index > 0) {
      --f.Index;
      return Descend(p->Child(f.Index), true);
    }
    path_.pop_back();
  }
  CurrentRecord = 0;
  AtBoundary = true;
  return 0;
}

int32_t MdxTag::Skip(int32_t Code) {
  if (Damaged || !store_) {
    AtBoundary = true;
    return 0;
  }
  Trim();
  if ((Code == NextCode || Code == PrevCode) && path_.empty()) Code = TopCode;
  AtBoundary = false;
  if (Code != NextCode && Code != PrevCode) {
    path_.clear();
    const int32_t r = Descend(Root(), Code != TopCode);
    if (AtBoundary) path_.clear();
    return r;
  }
  // Past an end the tag stays on the entry it stood on.
  const std::vector<Frame> saved = path_;
  const int32_t r = Code == NextCode ? Next() : Previous();
  if (!AtBoundary || Damaged) return r;
  path_ = saved;
  const int32_t stayed = Current();
  AtBoundary = true;
  return stayed;
}

// The record of the last entry under the block at Page, Depth levels below
// the root; 0 for an empty leaf (or damage, reported).
int32_t MdxTag::LastRecordUnder(int32_t Page, std::size_t Depth) {
  for (; Depth <= MaxDepth; ++Depth) {
    MdxBlock* b = Block(Page);
    if (!b) return 0;
    if (!b->Interior) return b->Count() > 0 ? b->Items.back().Number : 0;
    Page = b->Last;
  }
  Damage("the tree is deeper than " + std::to_string(MaxDepth) + " levels");
  return 0;
}

int32_t MdxTag::Seek(const std::string& Order, int32_t Record) {
  path_.clear();
  AtBoundary = false;
  int32_t page = Root();
  for (;;) {
    MdxBlock* b = Block(page);
    if (!b) return 0;
    int32_t i = 0;
    if (b->Interior) {
      while (i < b->Count() && CompareKey(b->Items[static_cast<std::size_t>(i)].Order, Order) < 0) ++i;
      // Among the children whose greatest key is the key sought (their last
      // records rise from one to the next), the first whose last record is
      // not below Record: a binary search, however many equal keys there are.
      if (Record != 0) {
        int32_t high = i;
        while (high < b->Count() && CompareKey(b->Items[static_cast<std::size_t>(high)].Order, Order) == 0) ++high;
        while (i < high) {
          const int32_t middle = i + (high - i) / 2;
          const int32_t last = LastRecordUnder(b->Child(middle), path_.size());
          if (Damaged) return 0;
          if (static_cast<uint32_t>(last) >= static_cast<uint32_t>(Record)) high = middle;
          else i = middle + 1;
        }
      }
      path_.push_back({page, i});
      page = b->Child(i);
      continue;
    }
    while (i < b->Count() && Compare(b->Items[static_cast<std::size_t>(i)], Order, Record) < 0) ++i;
    path_.push_back({page, i});
    if (i == b->Count()) {
      // Every entry here is below: the next one in order is in a later leaf.
      path_.back().Index = i > 0 ? i - 1 : 0;
      Next();
      if (Damaged || AtBoundary) {
        path_.clear();
        AtBoundary = true;
        return 0;
      }
    } else {
      Current();
    }
    break;
  }
  // Equal keys of lower records may reach into the leaves that follow.
  for (const MdxItem* it = CurrentItem(); it && Compare(*it, Order, Record) < 0; it = CurrentItem()) {
    if (Next() == 0 && (AtBoundary || Damaged)) {
      path_.clear();
      AtBoundary = true;
      return 0;
    }
  }
  return Current();
}

int32_t MdxTag::Find(const std::string& KeyText) {
  if (Damaged || !store_) return 0;
  Trim();
  const std::string order = OrderOf(Prepared(KeyText));
  const int32_t r = Seek(order, 0);
  if (AtBoundary || path_.empty()) return 0;
  const MdxItem* it = CurrentItem();
  return it && CompareKey(it->Order, order) == 0 ? r : 0;
}

bool MdxTag::GotoRecord(int32_t Record) {
  if (Damaged || !store_) return false;
  for (int32_t r = Skip(TopCode); !AtBoundary && !Damaged; r = Skip(NextCode))
    if (r == Record) return true;
  return false;
}

bool MdxTag::GotoRecord(int32_t Record, const std::string& KeyText) {
  if (Damaged || !store_) return false;
  Trim();
  const std::string order = OrderOf(Prepared(KeyText));
  if (Seek(order, Record) == Record && !AtBoundary) return true;
  // Equal keys of another writer need not be in record order.
  for (int32_t r = Seek(order, 0); !AtBoundary && !Damaged; r = Next()) {
    const MdxItem* it = CurrentItem();
    if (!it || CompareKey(it->Order, order) != 0) break;
    if (r == Record) return true;
  }
  return GotoRecord(Record);
}

bool MdxTag::CurrentEntryKey(std::string& Key) const {
  Key.clear();
  if (path_.empty() || Damaged) return false;
  auto it = blocks_.find(path_.back().Page);
  if (it == blocks_.end() || path_.back().Index >= it->second.Count()) return false;
  Key = KeyOf(it->second.Items[static_cast<std::size_t>(path_.back().Index)]);
  return true;
}

bool MdxTag::Walk(std::vector<std::pair<std::string, int32_t>>& Out) {
  const int64_t most = store_ ? store_->FileBytes / shape_.ItemLength + 1 : 0;
  for (int32_t r = Skip(TopCode); !AtBoundary && !Damaged; r = Skip(NextCode)) {
    const MdxItem* it = CurrentItem();
    if (!it) break;
    Out.emplace_back(KeyOf(*it), r);
    if (static_cast<int64_t>(Out.size()) > most) {
      Damage("the walk meets more keys than the file holds");
      break;
    }
  }
  return !Damaged;
}
