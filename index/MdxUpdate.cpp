// Keeping an MDX tag current: an entry inserted at its place (a block too
// full split in two, up to a new root), the current entry removed (a block
// left less than half full takes items from a neighbour or is merged with
// it, the emptied block freed), and the interior keys kept equal to the
// greatest key under each child. Blocks are written when the update is
// complete (MdxTag::Write).
#include "index/MdxTag.h"

namespace {

// Item To takes From's key (and its padding), keeping its own number.
void SetKey(MdxItem& To, const MdxItem& From) {
  To.Raw.replace(4, std::string::npos, From.Raw, 4, std::string::npos);
  To.Order = From.Order;
}

MdxItem WithNumber(MdxItem I, int32_t Number) {
  I.Number = Number;
  return I;
}

}  // namespace

void MdxTag::KeyUpdate(const std::string& KeyText, int32_t Record, int32_t Given) {
  if (!Updatable()) return;
  Trim();
  const std::string key = Prepared(KeyText);
  const std::string order = OrderOf(key);
  Begin();
  if (Record == Given) {
    // A rewrite: the old entry goes unless the key is unchanged; a record
    // without an entry just gets one.
    const MdxItem* it = CurrentRecord == Record ? CurrentItem() : nullptr;
    bool on = it && it->Number == Record;
    if (!on && !Damaged) on = GotoRecord(Record);
    if (Damaged) return;
    if (on) {
      it = CurrentItem();
      if (!it) {
        updating_ = false;
        return;
      }
      if (CompareKey(it->Order, order) == 0) {
        updating_ = false;
        return;
      }
      Remove();
      if (Damaged) return;
    }
  }
  Insert(key, order, Record);
  if (Damaged) return;
  Write();
  if (Given >= 0 && !Damaged) {
    Seek(order, Record);
  } else {
    path_.clear();
    CurrentRecord = 0;
  }
}

bool MdxTag::RemoveCurrent() {
  if (!Updatable() || !CurrentItem()) return false;
  Trim();
  Begin();
  Remove();
  if (Damaged) return false;
  Write();
  path_.clear();
  CurrentRecord = 0;
  return !Damaged;
}

void MdxTag::Insert(const std::string& Key, const std::string& Order, int32_t Record) {
  Seek(Order, Record);
  if (Damaged) return;
  if (!AtBoundary && !path_.empty()) {
    const MdxItem* it = CurrentItem();
    if (it && Compare(*it, Order, Record) == 0) return;  // held already
  } else {
    // Above every entry: at the end of the last leaf.
    path_.clear();
    AtBoundary = false;
    for (int32_t page = Root();;) {
      MdxBlock* b = Block(page);
      if (!b) return;
      path_.push_back({page, b->Count()});
      if (!b->Interior) break;
      page = b->Last;
    }
  }
  const std::size_t level = path_.size() - 1;
  MdxBlock* leaf = Block(path_[level].Page);
  if (!leaf) return;
  const auto at = static_cast<std::size_t>(path_[level].Index);
  leaf->Items.insert(leaf->Items.begin() + static_cast<std::ptrdiff_t>(at), MakeItem(Record, Key));
  leaf->Dirty = true;
  if (at + 1 == leaf->Items.size()) FixSeparators(level);
  if (leaf->Count() > shape_.MaxKeys) Split(level);
}

// The greatest key of the block at Level changed (its last item): the
// interior keys above that name it follow.
void MdxTag::FixSeparators(std::size_t Level) {
  MdxBlock* b = Block(path_[Level].Page);
  if (!b || b->Interior || b->Count() == 0) return;
  const MdxItem greatest = b->Items.back();
  for (std::size_t l = Level; l > 0; --l) {
    MdxBlock* p = Block(path_[l - 1].Page);
    if (!p) return;
    const int32_t c = path_[l - 1].Index;
    if (c < p->Count()) {
      SetKey(p->Items[static_cast<std::size_t>(c)], greatest);
      p->Dirty = true;
      return;
    }
  }
}

void MdxTag::Split(std::size_t Level) {
  const int32_t page = path_[Level].Page;
  const bool interior = Block(page) && Block(page)->Interior;
  if (Damaged) return;
  const int32_t low = NewBlock(interior);
  MdxBlock* b = low ? Block(page) : nullptr;
  MdxBlock* n = low ? Block(low) : nullptr;
  if (!b || !n) return;
  // The lower half goes to the new block; the upper half stays, so that the
  // parent's reference to this block and its key still hold.
  const auto half = static_cast<std::ptrdiff_t>(b->Items.size() / 2);
  MdxItem separator;
  if (interior) {
    n->Items.assign(b->Items.begin(), b->Items.begin() + half - 1);
    n->Last = b->Items[static_cast<std::size_t>(half - 1)].Number;
    separator = WithNumber(b->Items[static_cast<std::size_t>(half - 1)], low);
  } else {
    n->Items.assign(b->Items.begin(), b->Items.begin() + half);
    separator = WithNumber(n->Items.back(), low);
  }
  b->Items.erase(b->Items.begin(), b->Items.begin() + half);
  b->Dirty = n->Dirty = true;
  if (Level == 0) {
    const int32_t root = NewBlock(true);
    MdxBlock* r = root ? Block(root) : nullptr;
    if (!r) return;
    r->Items.push_back(separator);
    r->Last = page;
    SetRoot(root);
    return;
  }
  MdxBlock* p = Block(path_[Level - 1].Page);
  if (!p) return;
  p->Items.insert(p->Items.begin() + path_[Level - 1].Index, separator);
  p->Dirty = true;
  if (p->Count() > shape_.MaxKeys) Split(Level - 1);
}

void MdxTag::Remove() {
  const std::size_t level = path_.size() - 1;
  MdxBlock* leaf = Block(path_[level].Page);
  if (!leaf) return;
  const auto i = static_cast<std::size_t>(path_[level].Index);
  if (i >= leaf->Items.size()) return;
  leaf->Items.erase(leaf->Items.begin() + static_cast<std::ptrdiff_t>(i));
  leaf->Dirty = true;
  if (i == leaf->Items.size() && i > 0) FixSeparators(level);
  Rebalance(level);
}

void MdxTag::Rebalance(std::size_t Level) {
  MdxBlock* b = Block(path_[Level].Page);
  if (!b) return;
  if (Level == 0) {
    // A root without keys gives way to its only child.
    if (b->Interior && b->Count() == 0) {
      const int32_t old = path_[0].Page;
      SetRoot(b->Last);
      FreeBlock(old);
    }
    return;
  }
  if (b->Count() >= shape_.MaxKeys / 2) return;
  MdxBlock* p = Block(path_[Level - 1].Page);
  if (!p) return;
  if (p->Count() == 0) {  // an only child: the parent is as short
    Rebalance(Level - 1);
    return;
  }
  const int32_t c = path_[Level - 1].Index;
  const int32_t a = c > 0 ? c - 1 : c;  // the left one of the pair
  const int32_t leftPage = p->Child(a), rightPage = p->Child(a + 1);
  MdxBlock* left = Block(leftPage);
  MdxBlock* right = left ? Block(rightPage) : nullptr;
  if (!left || !right) return;
  if (left->Interior != right->Interior) {
    Damage("leaf and interior blocks side by side under page " + std::to_string(path_[Level - 1].Page));
    return;
  }
  MdxItem& sep = p->Items[static_cast<std::size_t>(a)];
  const bool interior = left->Interior;
  const int32_t joined = left->Count() + right->Count() + (interior ? 1 : 0);
  p->Dirty = left->Dirty = right->Dirty = true;
  if (joined <= shape_.MaxKeys) {
    // The right one's items join the left; its place in the parent goes to the left.
    if (interior) left->Items.push_back(WithNumber(sep, left->Last));
    left->Items.insert(left->Items.end(), right->Items.begin(), right->Items.end());
    if (interior) left->Last = right->Last;
    p->Items.erase(p->Items.begin() + a);
    if (a < p->Count()) p->Items[static_cast<std::size_t>(a)].Number = leftPage;
    else p->Last = leftPage;
    FreeBlock(rightPage);
    // An emptied right leaf left its key stale: the joined block's greatest
    // key is named above it again.
    path_[Level] = {leftPage, 0};
    path_[Level - 1].Index = a;
    if (!interior) FixSeparators(Level);
    path_.resize(Level);
    Rebalance(Level - 1);
    return;
  }
  // Evened out; in interior blocks the parent's key moves down and a child's up.
  while (left->Count() > right->Count() + 1) {
    if (interior) {
      right->Items.insert(right->Items.begin(), WithNumber(sep, left->Last));
      left->Last = left->Items.back().Number;
      SetKey(sep, left->Items.back());
    } else {
      right->Items.insert(right->Items.begin(), left->Items.back());
    }
    left->Items.pop_back();
  }
  while (right->Count() > left->Count() + 1) {
    if (interior) {
      left->Items.push_back(WithNumber(sep, left->Last));
      left->Last = right->Items.front().Number;
      SetKey(sep, right->Items.front());
    } else {
      left->Items.push_back(right->Items.front());
    }
    right->Items.erase(right->Items.begin());
  }
  if (!interior) SetKey(sep, left->Items.back());
}
