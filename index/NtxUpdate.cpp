// Keeping an NTX tree current: insertion at the key's place (with splits
// up to a new root), removal of the current entry (a branch key replaced by
// the greatest key before it), and the borrowing and merging that keep every
// page but the root at half_page keys or more. Pages are written when the
// update is complete (NtxIndex::Write).
#include <algorithm>

#include "index/NtxIndex.h"

namespace {

// Entry E into page P before logical entry At, in a free slot of P (slot 0,
// none yet, while a page too full is about to be split).
void Place(NtxPage& P, std::size_t At, NtxEntry E) {
  E.Slot = 0;
  if (!P.Free.empty()) {
    E.Slot = P.Free.front();
    P.Free.erase(P.Free.begin());
  }
  P.Entries.insert(P.Entries.begin() + static_cast<std::ptrdiff_t>(At), std::move(E));
  P.Dirty = true;
}

// Logical entry At out of page P, its slot free again.
NtxEntry Drop(NtxPage& P, std::size_t At) {
  NtxEntry e = std::move(P.Entries[At]);
  P.Entries.erase(P.Entries.begin() + static_cast<std::ptrdiff_t>(At));
  if (e.Slot != 0) P.Free.insert(P.Free.begin(), e.Slot);
  P.Dirty = true;
  return e;
}

// A page that holds an entry still without a slot takes the one freed.
void Settle(NtxPage& P) {
  for (NtxEntry& e : P.Entries)
    if (e.Slot == 0 && !P.Free.empty()) {
      e.Slot = P.Free.front();
      P.Free.erase(P.Free.begin());
    }
}

NtxEntry KeyEntry(int32_t Child, const NtxEntry& From) {
  NtxEntry e;
  e.Child = Child;
  e.Record = From.Record;
  e.Key = From.Key;
  return e;
}

}  // namespace

void NtxIndex::KeyUpdate(const std::string& KeyText, int32_t Record, int32_t Given) {
  if (Damaged) return;
  const std::string key = Prepared(KeyText);
  if (Record == Given) {
    // A rewrite: the old entry goes unless the key is unchanged; a record
    // without an entry just gets one.
    bool on = false;
    if (!path_.empty() && CurrentRecord == Record) {
      NtxPage* p = Page(path_.back().Page);
      on = p && p->Entries[static_cast<std::size_t>(path_.back().Index)].Record == Record;
    }
    if (!on && !Damaged) on = GotoRecord(Record);
    if (Damaged) return;
    if (on) {
      NtxPage* p = Page(path_.back().Page);
      if (!p) return;
      if (p->Entries[static_cast<std::size_t>(path_.back().Index)].Key == key) return;
      Remove();
      if (Damaged) return;
    }
  }
  Insert(key, Record);
  if (Damaged) return;
  Write();
  if (Given >= 0 && !Damaged) {
    Seek(key, Record);
  } else {
    path_.clear();
    CurrentRecord = 0;
  }
}

void NtxIndex::Insert(const std::string& Key, int32_t Record) {
  path_.clear();
  int32_t offset = Root();
  for (;;) {
    NtxPage* p = Page(offset);
    if (!p) return;
    int32_t i = 0;
    while (i < p->Count() && Compare(p->Entries[static_cast<std::size_t>(i)], Key, Record) < 0) ++i;
    if (i < p->Count() && Compare(p->Entries[static_cast<std::size_t>(i)], Key, Record) == 0) return;  // held
    path_.push_back({offset, i});
    if (p->Leaf()) {
      NtxEntry e;
      e.Record = Record;
      e.Key = Key;
      Place(*p, static_cast<std::size_t>(i), std::move(e));
      if (p->Count() > maxItem_) Split(path_.size() - 1);
      return;
    }
    offset = p->Entries[static_cast<std::size_t>(i)].Child;
  }
}

void NtxIndex::Split(std::size_t Level) {
  const int32_t at = path_[Level].Page;
  const int32_t left = NewPage();
  NtxPage* p = Page(at);
  NtxPage* l = left ? Page(left) : nullptr;
  if (!p || !l) return;
  // The lower half goes to the new page, the middle key up; the upper half
  // stays, so the parent's entry for this page still leads to it. A build,
  // adding keys in order, keeps the lower page full and starts the next one
  // empty; SettleRightEdge then evens out the last pages.
  const std::size_t middle = static_cast<std::size_t>(hold_ ? p->Count() - 1 : p->Count() / 2);
  for (std::size_t k = 0; k < middle; ++k) Place(*l, k, Drop(*p, 0));
  const NtxEntry up = Drop(*p, 0);
  l->Entries.back().Child = up.Child;
  Settle(*p);
  const NtxEntry separator = KeyEntry(left, up);
  if (Level == 0) {
    const int32_t root = NewPage();
    NtxPage* r = root ? Page(root) : nullptr;
    if (!r) return;
    r->Entries.back().Child = at;
    Place(*r, 0, separator);
    SetRoot(root);
    return;
  }
  NtxPage* parent = Page(path_[Level - 1].Page);
  if (!parent) return;
  Place(*parent, static_cast<std::size_t>(path_[Level - 1].Index), separator);
  if (parent->Count() > maxItem_) Split(Level - 1);
}

void NtxIndex::Remove() {
  const std::size_t level = path_.size() - 1;
  NtxPage* p = Page(path_[level].Page);
  if (!p) return;
  const auto i = static_cast<std::size_t>(path_[level].Index);
  if (p->Leaf()) {
    Drop(*p, i);
    Rebalance(level);
    return;
  }
  // A branch key: the greatest key before it takes its place.
  int32_t offset = p->Entries[i].Child;
  for (;;) {
    NtxPage* c = Page(offset);
    if (!c) return;
    path_.push_back({offset, c->Count()});
    if (c->Leaf()) break;
    offset = c->Entries.back().Child;
  }
  NtxPage* leaf = Page(path_.back().Page);
  if (!leaf || leaf->Count() == 0) {
    Damage("an empty page below a branch key");
    return;
  }
  const NtxEntry before = Drop(*leaf, static_cast<std::size_t>(leaf->Count() - 1));
  p->Entries[i].Key = before.Key;
  p->Entries[i].Record = before.Record;
  p->Dirty = true;
  Rebalance(path_.size() - 1);
}

void NtxIndex::BorrowFromLeft(NtxPage& Parent, std::size_t C, NtxPage& Left, NtxPage& P) {
  // The parent's key comes down in front, the left page's last goes up.
  NtxEntry& sep = Parent.Entries[C - 1];
  const NtxEntry last = Drop(Left, static_cast<std::size_t>(Left.Count() - 1));
  Place(P, 0, KeyEntry(Left.Entries.back().Child, sep));
  Left.Entries.back().Child = last.Child;
  sep.Key = last.Key;
  sep.Record = last.Record;
  Parent.Dirty = true;
}

void NtxIndex::SettleRightEdge() {
  path_.clear();
  for (int32_t offset = Root();;) {
    NtxPage* p = Page(offset);
    if (!p) return;
    if (!path_.empty()) {
      NtxPage* q = Page(path_.back().Page);
      const auto c = static_cast<std::size_t>(path_.back().Index);
      NtxPage* left = q && c > 0 ? Page(q->Entries[c - 1].Child) : nullptr;
      while (left && p->Count() < halfPage_ && left->Count() > halfPage_) BorrowFromLeft(*q, c, *left, *p);
    }
    path_.push_back({offset, p->Count()});
    if (p->Leaf()) break;
    offset = p->Entries.back().Child;
  }
  path_.clear();
  CurrentRecord = 0;
}

void NtxIndex::Rebalance(std::size_t Level) {
  NtxPage* p = Page(path_[Level].Page);
  if (!p) return;
  if (Level == 0) {
    // A root branch left without keys gives way to its only child.
    if (p->Count() == 0 && !p->Leaf()) {
      const int32_t old = path_[0].Page;
      SetRoot(p->Entries[0].Child);
      FreePage(old);
    }
    return;
  }
  if (p->Count() >= halfPage_) return;
  NtxPage* q = Page(path_[Level - 1].Page);
  if (!q) return;
  const auto c = static_cast<std::size_t>(path_[Level - 1].Index);
  // A neighbour that is the page itself or one above it (a tree whose pages
  // are named twice) would be merged into itself, without end or freed
  // while still in use.
  for (const std::size_t n : {c - 1, c + 1}) {
    if (n > static_cast<std::size_t>(q->Count())) continue;  // c - 1 wrapped, or past the last child
    const int32_t at = q->Entries[n].Child;
    for (std::size_t l = 0; l <= Level; ++l)
      if (at == path_[l].Page) {
        Damage("page at " + std::to_string(path_[Level - 1].Page) + " names page " + std::to_string(at) + " twice");
        return;
      }
  }
  NtxPage* left = c > 0 ? Page(q->Entries[c - 1].Child) : nullptr;
  NtxPage* right = c < static_cast<std::size_t>(q->Count()) ? Page(q->Entries[c + 1].Child) : nullptr;
  if (Damaged) return;
  if (left && left->Count() > halfPage_) {
    BorrowFromLeft(*q, c, *left, *p);
    return;
  }
  if (right && right->Count() > halfPage_) {
    NtxEntry& sep = q->Entries[c];
    const NtxEntry first = Drop(*right, 0);
    Place(*p, static_cast<std::size_t>(p->Count()), KeyEntry(p->Entries.back().Child, sep));
    p->Entries.back().Child = first.Child;
    sep.Key = first.Key;
    sep.Record = first.Record;
    q->Dirty = true;
    return;
  }
  // Merged with a neighbour: the lower page takes the separator and the
  // upper page's keys; the upper page is freed.
  NtxPage* low = left ? left : p;
  NtxPage* high = left ? p : right;
  if (!high) return;  // an only child: nothing to merge with (a damaged tree)
  const std::size_t s = left ? c - 1 : c;
  const int32_t lowOffset = q->Entries[s].Child;
  const int32_t highOffset = q->Entries[s + 1].Child;
  Place(*low, static_cast<std::size_t>(low->Count()), KeyEntry(low->Entries.back().Child, q->Entries[s]));
  while (high->Count() > 0) Place(*low, static_cast<std::size_t>(low->Count()), Drop(*high, 0));
  low->Entries.back().Child = high->Entries.back().Child;
  q->Entries[s + 1].Child = lowOffset;
  Drop(*q, s);
  FreePage(highOffset);
  Rebalance(Level - 1);
}

bool NtxIndex::RemoveCurrent() {
  if (Damaged || path_.empty()) return false;
  NtxPage* p = Page(path_.back().Page);
  // The last entry of a page holds only a child: no key is current there.
  if (!p || path_.back().Index >= p->Count()) return false;
  Remove();
  if (Damaged) return false;
  Write();
  path_.clear();
  CurrentRecord = 0;
  return !Damaged;
}
