// Keeping an IDX tree current: insertion at the key's place (splits up to a
// new root), removal of the current entry (an emptied node taken out, a
// node under half merged into a neighbour of the same parent when they fit
// in one, a root with one child giving way to it), and the interior keys
// kept equal to the greatest key under each child. Nodes are written when
// the update is complete (Flush).
#include <algorithm>

#include "index/IdxIndex.h"

void IdxIndex::KeyUpdate(const std::string& KeyText, int32_t Record, int32_t Given) {
  if (Damaged) return;
  const std::string key = Prepared(KeyText);
  if (Record == Given) {
    // A rewrite: the old entry goes unless the key is unchanged; a record
    // without an entry just gets one.
    bool on = !path_.empty() && CurrentRecord == Record;
    if (on) {
      IdxNode* n = Node(path_.back().Node);
      on = n && path_.back().Index < n->Count() && n->Entries[static_cast<std::size_t>(path_.back().Index)].Number == Record;
    }
    if (!on && !Damaged) on = GotoRecord(Record);
    if (Damaged) return;
    if (on) {
      if (currentKey_ == key) return;
      Remove();
    }
  }
  if (!Damaged) Insert(key, Record);
  Flush();
  if (Given >= 0 && !Damaged) {
    Seek(key, Record);
  } else {
    path_.clear();
    CurrentRecord = 0;
  }
}

bool IdxIndex::RemoveCurrent() {
  if (Damaged || path_.empty()) return false;
  IdxNode* n = Node(path_.back().Node);
  if (!n || path_.back().Index >= n->Count()) return false;
  Remove();
  const bool ok = Flush();
  path_.clear();
  CurrentRecord = 0;
  return ok;
}

void IdxIndex::Insert(const std::string& Key, int32_t Record) {
  if (!Descend(Key, Record)) return;
  const std::size_t level = path_.size() - 1;
  IdxNode* leaf = Node(path_[level].Node);
  if (!leaf) return;
  const auto at = static_cast<std::size_t>(path_[level].Index);
  if (at < leaf->Entries.size() && Compare(leaf->Entries[at].Key, leaf->Entries[at].Number, Key, Record) == 0) return;  // held
  leaf->Entries.insert(leaf->Entries.begin() + static_cast<std::ptrdiff_t>(at), IdxEntry{Key, Record});
  leaf->Dirty = true;
  if (at + 1 == leaf->Entries.size()) RaiseKeys(level);
  if (leaf->Count() > maxEntries_) Split(level);
}

// The entries above the node of path level Level made equal to its
// greatest key, as far up as that node's entry is the last of its parent.
void IdxIndex::RaiseKeys(std::size_t Level) {
  for (std::size_t l = Level; l > 0 && !Damaged; --l) {
    IdxNode* child = Node(path_[l].Node);
    IdxNode* parent = Node(path_[l - 1].Node);
    if (!child || !parent || child->Entries.empty()) return;
    const auto i = static_cast<std::size_t>(path_[l - 1].Index);
    if (i >= parent->Entries.size()) return;
    IdxEntry& e = parent->Entries[i];
    if (e.Key == child->Entries.back().Key) return;
    e.Key = child->Entries.back().Key;
    parent->Dirty = true;
    if (i + 1 != parent->Entries.size()) return;
  }
}

void IdxIndex::Split(std::size_t Level) {
  const int32_t at = path_[Level].Node;
  IdxNode* n = Node(at);
  if (!n) return;
  // The lower half goes to a new node on the left; the upper half stays, so
  // that the parent's entry for this node (its greatest key) still holds.
  const int32_t low = NewNode(static_cast<uint16_t>(n->Attributes & ~IdxRootNode));
  IdxNode* l = low ? Node(low) : nullptr;
  n = Node(at);
  if (!l || !n) return;
  const std::size_t half = n->Entries.size() / 2;
  l->Entries.assign(n->Entries.begin(), n->Entries.begin() + static_cast<std::ptrdiff_t>(half));
  n->Entries.erase(n->Entries.begin(), n->Entries.begin() + static_cast<std::ptrdiff_t>(half));
  l->Left = n->Left;
  l->Right = at;
  if (n->Left != IdxNone) {
    IdxNode* before = Node(n->Left);
    if (!before) return;
    before->Right = low;
    before->Dirty = true;
  }
  n->Left = low;
  n->Dirty = true;
  const IdxEntry separator{l->Entries.back().Key, low};
  if (Level == 0) {
    const IdxEntry upper{n->Entries.back().Key, at};
    n->Attributes = static_cast<uint16_t>(n->Attributes & ~IdxRootNode);
    const int32_t root = NewNode(IdxRootNode);
    IdxNode* r = root ? Node(root) : nullptr;
    if (!r) return;
    r->Entries = {separator, upper};
    SetRoot(root);
    return;
  }
  IdxNode* parent = Node(path_[Level - 1].Node);
  if (!parent) return;
  const auto i = static_cast<std::size_t>(path_[Level - 1].Index);
  parent->Entries.insert(parent->Entries.begin() + static_cast<std::ptrdiff_t>(std::min(i, parent->Entries.size())), separator);
  parent->Dirty = true;
  if (parent->Count() > maxEntries_) Split(Level - 1);
}

void IdxIndex::Remove() {
  const std::size_t level = path_.size() - 1;
  IdxNode* n = Node(path_[level].Node);
  if (!n) return;
  const auto i = static_cast<std::size_t>(path_[level].Index);
  if (i >= n->Entries.size()) return;
  n->Entries.erase(n->Entries.begin() + static_cast<std::ptrdiff_t>(i));
  n->Dirty = true;
  Shrink(level);
}

void IdxIndex::Unlink(IdxNode& N) {
  const int32_t left = N.Left, right = N.Right;
  if (left != IdxNone) {
    IdxNode* l = Node(left);
    if (!l) return;
    l->Right = right;
    l->Dirty = true;
  }
  if (right != IdxNone) {
    IdxNode* r = Node(right);
    if (!r) return;
    r->Left = left;
    r->Dirty = true;
  }
}

// The node of path level Level lost an entry.
void IdxIndex::Shrink(std::size_t Level) {
  const int32_t at = path_[Level].Node;
  IdxNode* n = Node(at);
  if (!n) return;
  if (Level == 0) {
    if (n->Leaf()) return;
    if (n->Count() == 0) {  // nothing left below: an empty root leaf
      n->Attributes = static_cast<uint16_t>(n->Attributes | IdxLeafNode);
      return;
    }
    if (n->Count() == 1) {  // one child: it becomes the root
      const int32_t only = n->Entries[0].Number;
      IdxNode* c = Node(only);
      if (!c) return;
      c->Attributes = static_cast<uint16_t>(c->Attributes | IdxRootNode);
      c->Left = c->Right = IdxNone;
      c->Dirty = true;
      SetRoot(only);
      FreeNode(at);
    }
    return;
  }
  IdxNode* parent = Node(path_[Level - 1].Node);
  if (!parent) return;
  const auto i = static_cast<std::size_t>(path_[Level - 1].Index);
  if (i >= parent->Entries.size()) return;
  if (n->Count() == 0) {
    Unlink(*n);
    if (Damaged) return;
    FreeNode(at);
    parent->Entries.erase(parent->Entries.begin() + static_cast<std::ptrdiff_t>(i));
    parent->Dirty = true;
    // The last child gone: the parent's greatest key is its new last entry's.
    if (i == parent->Entries.size() && i > 0) RaiseKeys(Level - 1);
    Shrink(Level - 1);
    return;
  }
  RaiseKeys(Level);
  if (Damaged || n->Count() >= maxEntries_ / 2) return;
  // Under half: into a neighbour under the same parent, the lower node's
  // entries put in front of the upper node's, the lower node freed.
  std::size_t lower = parent->Entries.size();
  if (i > 0) {
    IdxNode* l = Node(parent->Entries[i - 1].Number);
    if (!l) return;
    if (l->Count() + n->Count() <= maxEntries_) lower = i - 1;
  }
  if (lower == parent->Entries.size() && i + 1 < parent->Entries.size()) {
    IdxNode* r = Node(parent->Entries[i + 1].Number);
    if (!r) return;
    if (r->Count() + n->Count() <= maxEntries_) lower = i;
  }
  if (lower == parent->Entries.size()) return;
  const int32_t lowAt = parent->Entries[lower].Number;
  IdxNode* low = Node(lowAt);
  IdxNode* high = Node(parent->Entries[lower + 1].Number);
  if (!low || !high || low == high) {
    if (!Damaged) Damage("two entries of the node at " + std::to_string(path_[Level - 1].Node) + " name one child");
    return;
  }
  high->Entries.insert(high->Entries.begin(), low->Entries.begin(), low->Entries.end());
  high->Dirty = true;
  Unlink(*low);
  if (Damaged) return;
  FreeNode(lowAt);
  parent->Entries.erase(parent->Entries.begin() + static_cast<std::ptrdiff_t>(lower));
  parent->Dirty = true;
  path_[Level - 1].Index = static_cast<int32_t>(lower);
  Shrink(Level - 1);
}
