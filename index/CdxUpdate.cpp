// Keeping a compact tag current: an entry inserted at its place in a leaf,
// the leaf split in two when its keys no longer fit (a new node at the
// file's end, the parents following up to a new root), an entry removed,
// an emptied node taken out of the tree and a node left nearly empty merged
// with a neighbour under the same parent. Every parent entry names the last
// entry of its child. Nodes are written when the update is complete.
#include <algorithm>

#include "index/CdxTag.h"

namespace {
// A node is merged with a neighbour only when it uses less than this part
// of its room, so that an insert and a removal at a split point do not
// split and merge the same nodes again and again.
constexpr int32_t MergeBelowPart = 4;
}  // namespace

void CdxTag::KeyUpdate(const std::string& KeyText, int32_t Record, int32_t Given) {
  if (Damaged || !Live()) return;
  const std::string key = Prepared(KeyText);
  Begin();
  if (Record == Given) {
    // A rewrite: the old entry goes unless the key is unchanged; a record
    // without an entry just gets one.
    std::string held;
    bool on = !path_.empty() && CurrentRecord == Record && CurrentEntryKey(held) && Current() == Record;
    if (!on && !Damaged) on = GotoRecord(Record) && CurrentEntryKey(held);
    if (Damaged) {
      Commit();
      return;
    }
    if (on) {
      if (held == key) return;
      if (ReplaceInPlace(key, Record)) {
        if (Commit() && Given >= 0) Seek(key, Record);
        return;
      }
      Remove();
    }
  }
  if (!Damaged) Insert(key, Record);
  if (!Commit()) return;
  if (Given >= 0) {
    Seek(key, Record);
  } else {
    path_.clear();
    CurrentRecord = 0;
  }
}

bool CdxTag::ReplaceInPlace(const std::string& Key, int32_t Record) {
  CdxNode* n = Node(path_.back().Offset);
  if (!n) return false;
  const auto i = static_cast<std::size_t>(path_.back().Index);
  CdxEntry& e = n->Entries[i];
  // The new key belongs where the old one stands when it stays above the
  // entry before and below the one after (the old key being between the
  // neighbouring leaves' entries).
  const bool up = Compare(e, Key, Record) < 0;
  if (up ? i + 1 >= n->Entries.size() || Compare(n->Entries[i + 1], Key, Record) <= 0
         : i == 0 || Compare(n->Entries[i - 1], Key, Record) >= 0)
    return false;
  e.Key = Key;
  e.Packed = false;
  n->Dirty = true;
  if (i + 1 == n->Entries.size()) LastChanged(path_.size() - 1);
  Settle(path_.size() - 1);
  return true;
}

bool CdxTag::RenumberCurrent(int32_t Record) {
  std::string key;
  if (Damaged || !Live() || !CurrentEntryKey(key)) return false;
  CdxNode* n = Node(path_.back().Offset);
  if (!n) return false;
  const auto i = static_cast<std::size_t>(path_.back().Index);
  if ((i > 0 && Compare(n->Entries[i - 1], key, Record) >= 0) ||
      (i + 1 < n->Entries.size() && Compare(n->Entries[i + 1], key, Record) <= 0))
    return false;
  Begin();
  n->Entries[i].Record = Record;
  n->Dirty = true;
  if (i + 1 == n->Entries.size()) LastChanged(path_.size() - 1);
  Settle(path_.size() - 1);
  const bool ok = Commit();
  if (ok) Seek(key, Record);
  return ok;
}

bool CdxTag::RemoveCurrent() {
  if (Damaged || !Live() || path_.empty()) return false;
  Begin();
  Remove();
  const bool ok = Commit();
  path_.clear();
  CurrentRecord = 0;
  return ok;
}

void CdxTag::Insert(const std::string& Key, int32_t Record) {
  path_.clear();
  int32_t offset = Root();
  for (;;) {
    CdxNode* n = Node(offset);
    if (!n) return;
    const auto it = std::lower_bound(n->Entries.begin(), n->Entries.end(), 0, [&](const CdxEntry& E, int) {
      return Compare(E, Key, Record) < 0;
    });
    auto i = static_cast<int32_t>(it - n->Entries.begin());
    if (n->Leaf()) {
      if (i < n->Count() && Compare(*it, Key, Record) == 0) return;  // held already
      path_.push_back({offset, i});
      CdxEntry e;
      e.Key = Key;
      e.Record = Record;
      n->Entries.insert(it, std::move(e));
      n->Dirty = true;
      if (i == n->Count() - 1) LastChanged(path_.size() - 1);
      Settle(path_.size() - 1);
      return;
    }
    if (n->Entries.empty()) {
      Damage("node at " + std::to_string(offset) + " holds no keys");
      return;
    }
    i = std::min(i, n->Count() - 1);
    path_.push_back({offset, i});
    offset = n->Entries[static_cast<std::size_t>(i)].Child;
  }
}

void CdxTag::LastChanged(std::size_t Level) {
  for (std::size_t level = Level; level > 0 && !Damaged; --level) {
    CdxNode* n = Node(path_[level].Offset);
    CdxNode* p = n ? Node(path_[level - 1].Offset) : nullptr;
    if (!p || n->Entries.empty()) return;
    CdxEntry& up = p->Entries[static_cast<std::size_t>(path_[level - 1].Index)];
    const CdxEntry& last = n->Entries.back();
    if (up.Key == last.Key && up.Record == last.Record) return;
    up.Key = last.Key;
    up.Record = last.Record;
    p->Dirty = true;
    if (path_[level - 1].Index != p->Count() - 1) return;
  }
}

void CdxTag::Settle(std::size_t Level) {
  CdxNode* n = Node(path_[Level].Offset);
  if (!n) return;
  if (!CdxFits(n->Entries, 0, n->Entries.size(), n->Leaf(), KeyLength, fill_, &n->Widths)) Split(Level);
}

void CdxTag::Split(std::size_t Level) {
  const int32_t offset = path_[Level].Offset;
  CdxNode* n = Node(offset);
  if (!n) return;
  const std::size_t count = n->Entries.size();
  // The cut nearest the middle that leaves both halves fitting their node.
  std::size_t cut = 0;
  for (std::size_t d = 0; d < count && cut == 0; ++d)
    for (const std::size_t c : {count / 2 + d, count / 2 - std::min(d, count / 2)}) {
      if (c < 1 || c >= count) continue;
      if (CdxFits(n->Entries, 0, c, n->Leaf(), KeyLength, fill_, &n->Widths) &&
          CdxFits(n->Entries, c, count, n->Leaf(), KeyLength, fill_, &n->Widths)) {
        cut = c;
        break;
      }
    }
  if (cut == 0) {
    Damage("node at " + std::to_string(offset) + " cannot be split");
    return;
  }
  const int32_t rightAt = NewNode(static_cast<uint16_t>(n->Leaf() ? CdxLeafBit : 0));
  CdxNode& r = nodes_[rightAt];
  r.Widths = n->Widths;
  r.Entries.assign(std::make_move_iterator(n->Entries.begin() + static_cast<std::ptrdiff_t>(cut)),
                   std::make_move_iterator(n->Entries.end()));
  n->Entries.resize(cut);
  r.Left = offset;
  r.Right = n->Right;
  if (n->Right != CdxNone) {
    CdxNode* after = Node(n->Right);
    if (!after) return;
    after->Left = rightAt;
    after->Dirty = true;
  }
  n->Right = rightAt;
  n->Dirty = true;
  CdxEntry low;
  low.Key = n->Entries.back().Key;
  low.Record = n->Entries.back().Record;
  low.Child = offset;
  CdxEntry high;
  high.Key = r.Entries.back().Key;
  high.Record = r.Entries.back().Record;
  high.Child = rightAt;
  if (Level == 0) {
    n->Attributes = static_cast<uint16_t>(n->Attributes & ~CdxRootBit);
    const int32_t rootAt = NewNode(CdxRootBit);
    CdxNode& root = nodes_[rootAt];
    root.Entries = {low, high};
    SetRoot(rootAt);
    return;
  }
  CdxNode* p = Node(path_[Level - 1].Offset);
  if (!p) return;
  const auto at = static_cast<std::size_t>(path_[Level - 1].Index);
  p->Entries[at] = low;
  p->Entries.insert(p->Entries.begin() + static_cast<std::ptrdiff_t>(at + 1), high);
  p->Dirty = true;
  Settle(Level - 1);
}

void CdxTag::Remove() {
  const std::size_t level = path_.size() - 1;
  CdxNode* n = Node(path_[level].Offset);
  if (!n) return;
  const auto i = static_cast<std::size_t>(path_[level].Index);
  if (i >= n->Entries.size()) {
    Damage("the position names no entry");
    return;
  }
  const bool last = i + 1 == n->Entries.size();
  n->Entries.erase(n->Entries.begin() + static_cast<std::ptrdiff_t>(i));
  n->Dirty = true;
  if (n->Entries.empty()) {
    if (level > 0) DropNode(level);
    return;
  }
  if (last) LastChanged(level);
  Merge(level);
}

void CdxTag::DropNode(std::size_t Level) {
  const int32_t offset = path_[Level].Offset;
  CdxNode* n = Node(offset);
  if (!n) return;
  const int32_t left = n->Left, right = n->Right;
  for (const auto& [at, link] : {std::pair{left, &CdxNode::Right}, std::pair{right, &CdxNode::Left}}) {
    if (at == CdxNone) continue;
    CdxNode* s = Node(at);
    if (!s) return;
    s->*link = at == left ? right : left;
    s->Dirty = true;
  }
  nodes_.erase(offset);  // left in the file, unreferenced
  CdxNode* p = Node(path_[Level - 1].Offset);
  if (!p) return;
  const auto i = static_cast<std::size_t>(path_[Level - 1].Index);
  const bool last = i + 1 == p->Entries.size();
  p->Entries.erase(p->Entries.begin() + static_cast<std::ptrdiff_t>(i));
  p->Dirty = true;
  if (p->Entries.empty()) {
    if (Level - 1 > 0) return DropNode(Level - 1);
    // The root lost its last child: the tag holds no key.
    p->Attributes = static_cast<uint16_t>(CdxRootBit | CdxLeafBit);
    p->Widths = CdxWidthsFor(KeyLength, 1);
    return;
  }
  if (last) LastChanged(Level - 1);
  Merge(Level - 1);
}

void CdxTag::Merge(std::size_t Level) {
  CdxNode* n = Node(path_[Level].Offset);
  if (!n) return;
  if (Level == 0) {
    // A root with one child gives way to it.
    if (n->Leaf() || n->Entries.size() != 1) return;
    const int32_t child = n->Entries[0].Child;
    CdxNode* c = Node(child);
    if (!c) return;
    c->Attributes = static_cast<uint16_t>(c->Attributes | CdxRootBit);
    c->Dirty = true;
    nodes_.erase(path_[0].Offset);
    SetRoot(child);
    return;
  }
  const bool leaf = n->Leaf();
  if (CdxUsedBytes(n->Entries, 0, n->Entries.size(), leaf, KeyLength, fill_, &n->Widths) * MergeBelowPart >=
      CdxRoom(leaf))
    return;
  CdxNode* p = Node(path_[Level - 1].Offset);
  if (!p) return;
  const auto i = static_cast<std::size_t>(path_[Level - 1].Index);
  // With the right neighbour (n takes its entries) or the left (it takes n's).
  for (const bool right : {true, false}) {
    if (right ? i + 1 >= p->Entries.size() : i == 0) continue;
    const std::size_t lowAt = right ? i : i - 1;
    const int32_t lowOffset = p->Entries[lowAt].Child, highOffset = p->Entries[lowAt + 1].Child;
    CdxNode* low = Node(lowOffset);
    CdxNode* high = low ? Node(highOffset) : nullptr;
    if (!high) return;
    if (low->Leaf() != leaf || high->Leaf() != leaf) continue;
    std::vector<CdxEntry> both = low->Entries;
    both.insert(both.end(), high->Entries.begin(), high->Entries.end());
    if (!CdxFits(both, 0, both.size(), leaf, KeyLength, fill_, &low->Widths)) continue;
    low->Entries = std::move(both);
    low->Right = high->Right;
    low->Dirty = true;
    if (high->Right != CdxNone) {
      CdxNode* after = Node(high->Right);
      if (!after) return;
      after->Left = lowOffset;
      after->Dirty = true;
    }
    nodes_.erase(highOffset);  // left in the file, unreferenced
    p->Entries[lowAt + 1].Child = lowOffset;
    p->Entries.erase(p->Entries.begin() + static_cast<std::ptrdiff_t>(lowAt));
    p->Dirty = true;
    path_[Level - 1].Index = static_cast<int32_t>(lowAt);
    Merge(Level - 1);
    return;
  }
}
