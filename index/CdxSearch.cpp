// Search and movement in a compact tag. The position is the way from the
// root: each frame names the entry of its node descended through, the last
// the current entry of a leaf. The tree is walked in ascending order here;
// a descending tag's "next" is the ascending "previous".
#include <algorithm>
#include <cstring>

#include "index/CdxTag.h"
#include "index/EntryOrder.h"

namespace {
// Skip takes any code other than these three as a request for the bottom.
constexpr int32_t NextCode = -1;
constexpr int32_t PrevCode = -2;
constexpr int32_t TopCode = -3;
constexpr int32_t HighestRecord = -1;  // compared unsigned: above every record
}  // namespace

int CdxTag::Compare(const CdxEntry& E, const std::string& Key, int32_t Record) {
  return EntryOrder(E.Key, E.Record, Key, Record);
}

// Clears AtBoundary on success, so a caller that stays on an entry at an end must set the flag
// again afterwards.
int32_t CdxTag::Current() {
  if (path_.empty()) return 0;
  CdxNode* n = Node(path_.back().Offset);
  if (!n) return 0;
  const auto i = static_cast<std::size_t>(path_.back().Index);
  if (i >= n->Entries.size()) {
    Damage("the position names entry " + std::to_string(i) + " of a node of " + std::to_string(n->Count()));
    return 0;
  }
  CurrentRecord = n->Entries[i].Record;
  AtBoundary = false;
  return CurrentRecord;
}

// Appends a frame per level, so path_ must already end at the parent of Offset, or be empty for
// the root. Child offsets that form a loop end in Node, which reports damage once path_ is too
// deep.
int32_t CdxTag::Edge(int32_t Offset, bool Last) {
  for (;;) {
    CdxNode* n = Node(Offset);
    if (!n) return 0;
    if (n->Entries.empty()) {
      // Only a root leaf may be empty: a tag without keys.
      if (!n->Leaf() || !path_.empty()) {
        Damage("node at " + std::to_string(Offset) + " holds no keys");
        return 0;
      }
      path_.clear();
      CurrentRecord = 0;
      AtBoundary = true;
      return 0;
    }
    const int32_t i = Last ? n->Count() - 1 : 0;
    path_.push_back({Offset, i});
    if (n->Leaf()) return Current();
    Offset = n->Entries[static_cast<std::size_t>(i)].Child;
  }
}

// Leaves the leaf through its parents, not through the sibling offsets. From entry 4 of a 5-entry
// leaf under parent entry 0, the leaf's frame is popped, the parent's index becomes 1 and Edge
// pushes that child's first entry.
int32_t CdxTag::Forward() {
  if (path_.empty()) return 0;
  CdxNode* leaf = Node(path_.back().Offset);
  if (!leaf) return 0;
  if (path_.back().Index + 1 < leaf->Count()) {
    ++path_.back().Index;
    return Current();
  }
  path_.pop_back();
  while (!path_.empty()) {
    CdxNode* n = Node(path_.back().Offset);
    if (!n) return 0;
    if (path_.back().Index + 1 < n->Count()) {
      const int32_t child = n->Entries[static_cast<std::size_t>(++path_.back().Index)].Child;
      return Edge(child, false);
    }
    path_.pop_back();
  }
  // Every frame has been popped by now; Skip puts back its saved path when the position is to
  // stay.
  CurrentRecord = 0;
  AtBoundary = true;
  return 0;
}

int32_t CdxTag::Backward() {
  if (path_.empty()) return 0;
  if (path_.back().Index > 0) {
    --path_.back().Index;
    return Current();
  }
  path_.pop_back();
  while (!path_.empty()) {
    CdxNode* n = Node(path_.back().Offset);
    if (!n) return 0;
    if (path_.back().Index > 0) {
      const int32_t child = n->Entries[static_cast<std::size_t>(--path_.back().Index)].Child;
      return Edge(child, true);
    }
    path_.pop_back();
  }
  CurrentRecord = 0;
  AtBoundary = true;
  return 0;
}

// AtBoundary is cleared before Live(), which sets it when the file is closed or its tags were
// rebuilt.
int32_t CdxTag::Ends(bool Last) {
  path_.clear();
  AtBoundary = false;
  if (!Live()) return 0;
  return Edge(Root(), Last);
}

// Ahead in an ascending tag gives true != false, so Forward; in a descending one true != true, so
// Backward.
int32_t CdxTag::Step(bool Ahead) { return Ahead != info_.Descending ? Forward() : Backward(); }

int32_t CdxTag::Skip(int32_t Code) {
  if (Damaged || !Live()) {
    AtBoundary = true;
    return 0;
  }
  // Without a position, next and previous both start at the top.
  if ((Code == NextCode || Code == PrevCode) && path_.empty()) Code = TopCode;
  AtBoundary = false;
  // Top of an ascending tag gives true == false, so the tree's first entry; top of a descending
  // one gives its last. Bottom is the reverse.
  if (Code != NextCode && Code != PrevCode) return Ends((Code == TopCode) == info_.Descending);
  // Past an end the tag stays on the entry it stood on.
  const std::vector<Frame> saved = path_;
  const int32_t r = Step(Code == NextCode);
  // Damage has already emptied the path, and the saved one must not be restored over it.
  if (!AtBoundary || Damaged) return r;
  path_ = saved;
  // The result is then a real record with AtBoundary set, so loops over Skip must test the flag
  // and not wait for 0.
  const int32_t stayed = Current();
  AtBoundary = true;
  return stayed;
}

// An interior entry carries its child's last key, so the first entry not below the target leads to
// the leaf wanted. With interior keys 10, 20 and 30, a search for 15 descends through 20.
int32_t CdxTag::Seek(const std::string& Key, int32_t Record) {
  path_.clear();
  AtBoundary = false;
  if (!Live()) return 0;
  int32_t offset = Root();
  for (;;) {
    CdxNode* n = Node(offset);
    if (!n) return 0;
    // The 0 only fills lower_bound's value parameter; the comparison uses the captured Key and
    // Record.
    const auto it = std::lower_bound(n->Entries.begin(), n->Entries.end(), 0, [&](const CdxEntry& E, int) {
      return Compare(E, Key, Record) < 0;
    });
    auto i = static_cast<int32_t>(it - n->Entries.begin());
    if (n->Leaf()) {
      path_.push_back({offset, i});
      if (i < n->Count()) return Current();
      if (n->Count() == 0) {
        path_.clear();
        AtBoundary = true;
        return 0;
      }
      // Behind the leaf's last entry: the next leaf's first.
      path_.back().Index = n->Count() - 1;
      return Forward();
    }
    if (n->Entries.empty()) {
      Damage("node at " + std::to_string(offset) + " holds no keys");
      return 0;
    }
    // A target above every entry goes down the last child: with three entries, index 3 becomes 2.
    // The leaf then runs out and Forward sets AtBoundary.
    i = std::min(i, n->Count() - 1);
    path_.push_back({offset, i});
    offset = n->Entries[static_cast<std::size_t>(i)].Child;
  }
}

// Seek lands just behind the last entry of Key, so one step back gives that entry, or the greatest
// one below when Key is absent. At the boundary nothing lies behind Key, and the tree's last entry
// is the answer.
int32_t CdxTag::SeekLast(const std::string& Key) {
  Seek(Key, HighestRecord);
  if (Damaged) return 0;
  if (AtBoundary) return Ends(true);
  return Backward();
}

bool CdxTag::CurrentEntryKey(std::string& Key) const {
  Key.clear();
  if (path_.empty() || Damaged) return false;
  // Node may load into the cache or record damage, which a const method cannot do directly.
  auto* self = const_cast<CdxTag*>(this);
  CdxNode* n = self->Node(path_.back().Offset);
  if (!n || path_.back().Index >= n->Count()) return false;
  Key = n->Entries[static_cast<std::size_t>(path_.back().Index)].Key;
  return true;
}

// A descending tag meets the highest record of equal keys first, hence SeekLast. On a mismatch 0
// is returned, but the position stays on the neighbouring entry.
int32_t CdxTag::Find(const std::string& KeyText) {
  if (Damaged) return 0;
  const std::string key = Prepared(KeyText);
  const int32_t r = info_.Descending ? SeekLast(key) : Seek(key, 0);
  std::string found;
  if (AtBoundary || Damaged || !CurrentEntryKey(found)) return 0;
  return found == key ? r : 0;
}

int64_t CdxTag::MostEntries() const {
  // A leaf entry takes at least one byte: no walk meets more than this.
  return (store_ ? store_->Bytes : 0) / CdxNodeSize * CdxLeafRoom;
}

// Reads the tag from its top, entry by entry. After a miss the position is left on the last entry,
// where Skip stays.
bool CdxTag::GotoRecord(int32_t Record) {
  if (Damaged) return false;
  int64_t steps = 0;
  for (int32_t r = Skip(TopCode); !AtBoundary && !Damaged; r = Skip(NextCode)) {
    if (r == Record) return true;
    // Stops a walk that circles through damaged nodes: Damage sets the flags the loop tests.
    if (++steps > MostEntries()) Damage("the walk meets more keys than the nodes hold");
  }
  return false;
}

// Tries the cheapest way first: the exact key and record, then the run of equal keys, then the
// whole tag, which also finds a record filed under another key.
bool CdxTag::GotoRecord(int32_t Record, const std::string& KeyText) {
  if (Damaged) return false;
  const std::string key = Prepared(KeyText);
  if (Seek(key, Record) == Record && !AtBoundary) return true;
  // Equal keys of another writer need not be in record order.
  std::string found;
  int64_t steps = 0;
  // Forward, not Skip, because Seek starts at the low end of the equal keys whatever the tag's
  // direction.
  for (int32_t r = Seek(key, 0); !AtBoundary && !Damaged; r = Forward()) {
    if (!CurrentEntryKey(found) || found != key) break;
    if (r == Record) return true;
    if (++steps > MostEntries()) Damage("the walk meets more keys than the nodes hold");
  }
  return GotoRecord(Record);
}

// Entries are appended and Out's whole size is held against the limit, so Out should come in
// empty. After damage it keeps what was gathered so far.
bool CdxTag::Walk(std::vector<std::pair<std::string, int32_t>>& Out) {
  const int64_t most = MostEntries();
  std::string key;
  for (int32_t r = Skip(TopCode); !AtBoundary && !Damaged; r = Skip(NextCode)) {
    CurrentEntryKey(key);
    Out.emplace_back(key, r);
    if (static_cast<int64_t>(Out.size()) > most) {
      Damage("the walk meets more keys than the nodes hold");
      break;
    }
  }
  return !Damaged;
}
