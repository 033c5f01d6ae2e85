// IDX search and movement. The position is the way from the root: every
// frame but the last names the entry whose child was descended into, the
// last the current entry of its leaf. Key making for numbers, dates and
// logical values.
#include "index/IdxIndex.h"
#include "index/EntryOrder.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "util/Dates.h"
#include "util/Strings.h"

namespace {
constexpr int32_t NextCode = -1;
constexpr int32_t PrevCode = -2;
constexpr int32_t TopCode = -3;
constexpr std::size_t MaxDepth = 32;
// Nodes kept while nothing is changed; past this, the cache starts again.
constexpr std::size_t ReadNodes = 1024;

// The cache dropped once it holds more than ReadNodes and no node waits to be written.
void Trim(std::map<int32_t, IdxNode>& Nodes) {
  if (Nodes.size() <= ReadNodes) return;
  for (const auto& [offset, node] : Nodes)
    if (node.Dirty) return;
  Nodes.clear();
}
}  // namespace

std::string IdxIndex::NumberKey(double Value) {
  if (!std::isfinite(Value) || Value == 0) Value = 0;  // -0 as +0
  uint64_t bits = std::bit_cast<uint64_t>(Value);
  bits = (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
  std::string key(8, '\0');
  for (int i = 7; i >= 0; --i, bits >>= 8) key[static_cast<std::size_t>(i)] = static_cast<char>(bits & 0xFF);
  return key;
}

double IdxIndex::NumberOfKey(const std::string& Key) {
  uint64_t bits = 0;
  for (std::size_t i = 0; i < 8 && i < Key.size(); ++i) bits = bits << 8 | static_cast<uint8_t>(Key[i]);
  bits = (bits >> 63) != 0 ? bits & ~(uint64_t{1} << 63) : ~bits;
  return std::bit_cast<double>(bits);
}

void IdxIndex::SetValueType(char Type) {
  valueType_ = Type;
  KeyType = Type == 'N' || Type == 'F' || Type == 'D' ? 1 : 0;
}

void IdxIndex::KeyOfValue(char Type, std::string& Key) const {
  if (valueType_ == 'L') {
    Key = !Key.empty() && std::strchr("TtYy", Key[0]) != nullptr && Key[0] != '\0' ? "T" : "F";
    return;
  }
  if (KeyType == 0) return;
  const std::string text = TrimLeft(TrimRight(Key));
  double value = 0;
  if (Type == 'D') {
    // The Julian day number; an empty (or unreadable) date 0.
    const int32_t day = text.empty() ? 0 : DateToDayNumber(text);
    value = day > 0 ? day : 0;
  } else if (!text.empty()) {
    value = std::strtod(text.c_str(), nullptr);
  }
  Key = NumberKey(value);
}

std::string IdxIndex::Prepared(const std::string& KeyText) const {
  std::string key = KeyText.substr(0, static_cast<std::size_t>(KeyLength));
  key.resize(static_cast<std::size_t>(KeyLength), KeyType == 0 ? ' ' : '\0');
  return key;
}

int IdxIndex::Compare(const std::string& A, int32_t RecordA, const std::string& B, int32_t RecordB) {
  return EntryOrder(A, RecordA, B, RecordB);
}

int32_t IdxIndex::LastRecordUnder(int32_t Offset) {
  for (std::size_t depth = 0; depth <= MaxDepth; ++depth) {
    IdxNode* n = Node(Offset);
    if (!n) return 0;
    if (n->Count() == 0) {
      Damage("node at " + std::to_string(Offset) + " below an interior entry holds no entries");
      return 0;
    }
    if (n->Leaf()) return n->Entries.back().Number;
    Offset = n->Entries.back().Number;
  }
  Damage("the tree is deeper than " + std::to_string(MaxDepth) + " levels");
  return 0;
}

bool IdxIndex::Descend(const std::string& Key, int32_t Record) {
  path_.clear();
  int32_t offset = Root();
  for (;;) {
    if (path_.size() > MaxDepth) {
      Damage("the tree is deeper than " + std::to_string(MaxDepth) + " levels");
      return false;
    }
    IdxNode* n = Node(offset);
    if (!n) return false;
    const int32_t count = n->Count();
    int32_t i = 0;
    if (n->Leaf()) {
      while (i < count && Compare(n->Entries[static_cast<std::size_t>(i)].Key, n->Entries[static_cast<std::size_t>(i)].Number, Key, Record) < 0) ++i;
      path_.push_back({offset, i});
      return true;
    }
    if (count == 0) {
      Damage("interior node at " + std::to_string(offset) + " holds no entries");
      return false;
    }
    // The first child whose greatest entry is not below (Key, Record); among
    // the children whose greatest key equals Key (their last records rise
    // from one to the next), the first whose last record is not below Record.
    const auto key = [&](int32_t At) {
      return std::memcmp(n->Entries[static_cast<std::size_t>(At)].Key.data(), Key.data(), Key.size());
    };
    while (i < count && key(i) < 0) ++i;
    if (Record != 0 && i < count && key(i) == 0) {
      int32_t high = i;
      while (high < count && key(high) == 0) ++high;
      while (i < high) {
        const int32_t middle = i + (high - i) / 2;
        const int32_t last = LastRecordUnder(n->Entries[static_cast<std::size_t>(middle)].Number);
        if (Damaged) return false;
        if (static_cast<uint32_t>(last) >= static_cast<uint32_t>(Record)) high = middle;
        else i = middle + 1;
      }
    }
    if (i == count) i = count - 1;  // beyond every entry: the last child
    path_.push_back({offset, i});
    offset = n->Entries[static_cast<std::size_t>(i)].Number;
  }
}

int32_t IdxIndex::Current() {
  if (path_.empty()) return 0;
  IdxNode* n = Node(path_.back().Node);
  if (!n) return 0;
  const IdxEntry& e = n->Entries[static_cast<std::size_t>(path_.back().Index)];
  CurrentRecord = e.Number;
  currentKey_ = e.Key;
  AtBoundary = false;
  return CurrentRecord;
}

// To the next (or previous) entry: up to the first frame that can move that
// way, then down the child's near edge; empty leaves are passed.
int32_t IdxIndex::Step(bool Forward) {
  for (int64_t passed = 0; passed <= fileBytes_ / IdxNodeSize; ++passed) {
    while (!path_.empty()) {
      Frame& f = path_.back();
      IdxNode* n = Node(f.Node);
      if (!n) return 0;
      if (Forward ? f.Index + 1 < n->Count() : f.Index > 0 && f.Index <= n->Count()) {
        f.Index += Forward ? 1 : -1;
        break;
      }
      path_.pop_back();
    }
    if (path_.empty()) {
      CurrentRecord = 0;
      AtBoundary = true;
      return 0;
    }
    for (;;) {
      IdxNode* n = Node(path_.back().Node);
      if (!n) return 0;
      if (n->Leaf()) break;
      if (path_.size() > MaxDepth) {
        Damage("the tree is deeper than " + std::to_string(MaxDepth) + " levels");
        return 0;
      }
      const int32_t child = n->Entries[static_cast<std::size_t>(path_.back().Index)].Number;
      IdxNode* c = Node(child);
      if (!c) return 0;
      if (!c->Leaf() && c->Count() == 0) {
        Damage("interior node at " + std::to_string(child) + " holds no entries");
        return 0;
      }
      path_.push_back({child, Forward ? 0 : c->Count() - 1});
    }
    IdxNode* leaf = Node(path_.back().Node);
    if (!leaf) return 0;
    if (leaf->Count() > 0) return Current();
  }
  Damage("the walk passes more empty nodes than the file holds");
  return 0;
}

int32_t IdxIndex::Edge(int32_t Offset, bool Last) {
  path_.clear();
  for (;;) {
    if (path_.size() > MaxDepth) {
      Damage("the tree is deeper than " + std::to_string(MaxDepth) + " levels");
      return 0;
    }
    IdxNode* n = Node(Offset);
    if (!n) return 0;
    path_.push_back({Offset, Last ? n->Count() - 1 : 0});
    if (n->Leaf()) break;
    if (n->Count() == 0) {
      Damage("interior node at " + std::to_string(Offset) + " holds no entries");
      return 0;
    }
    Offset = n->Entries[static_cast<std::size_t>(path_.back().Index)].Number;
  }
  IdxNode* leaf = Node(path_.back().Node);
  if (!leaf) return 0;
  if (leaf->Count() > 0) return Current();
  if (Last) path_.back().Index = 0;
  return Step(!Last);
}

int32_t IdxIndex::Skip(int32_t Code) {
  if (Damaged) {
    AtBoundary = true;
    return 0;
  }
  Trim(nodes_);
  if ((Code == NextCode || Code == PrevCode) && path_.empty()) Code = TopCode;
  AtBoundary = false;
  if (Code != NextCode && Code != PrevCode) return Edge(Root(), Code != TopCode);
  // Past an end the index stays on the entry it stood on.
  const std::vector<Frame> saved = path_;
  const int32_t r = Step(Code == NextCode);
  if (!AtBoundary || Damaged) return r;
  path_ = saved;
  const int32_t stayed = Current();
  AtBoundary = true;
  return stayed;
}

int32_t IdxIndex::Seek(const std::string& Key, int32_t Record) {
  Trim(nodes_);
  AtBoundary = false;
  if (!Descend(Key, Record)) return 0;
  IdxNode* leaf = Node(path_.back().Node);
  if (!leaf) return 0;
  if (path_.back().Index < leaf->Count()) return Current();
  // Behind the last entry of the leaf: the next entry in order is another leaf's.
  path_.back().Index = leaf->Count() - 1;
  return Step(true);
}

int32_t IdxIndex::Find(const std::string& KeyText) {
  if (Damaged) return 0;
  const std::string key = Prepared(KeyText);
  const int32_t r = Seek(key, 0);
  if (AtBoundary || path_.empty()) return 0;
  return currentKey_ == key ? r : 0;
}

bool IdxIndex::GotoRecord(int32_t Record) {
  if (Damaged) return false;
  for (int32_t r = Skip(TopCode); !AtBoundary && !Damaged; r = Skip(NextCode))
    if (r == Record) return true;
  return false;
}

bool IdxIndex::GotoRecord(int32_t Record, const std::string& KeyText) {
  if (Damaged) return false;
  const std::string key = Prepared(KeyText);
  if (Seek(key, Record) == Record && !AtBoundary && !Damaged && currentKey_ == key) return true;
  if (Damaged) return false;
  // Equal keys of another writer need not be in record order.
  for (int32_t r = Seek(key, 0); !AtBoundary && !Damaged && currentKey_ == key; r = Step(true))
    if (r == Record) return true;
  return GotoRecord(Record);
}

bool IdxIndex::CurrentEntryKey(std::string& Key) const {
  Key.clear();
  if (path_.empty() || Damaged) return false;
  Key = currentKey_;
  return true;
}

bool IdxIndex::Walk(std::vector<std::pair<std::string, int32_t>>& Out) {
  const auto most = static_cast<std::size_t>(fileBytes_ / IdxNodeSize) * static_cast<std::size_t>(maxEntries_);
  for (int32_t r = Skip(TopCode); !AtBoundary && !Damaged; r = Skip(NextCode)) {
    Out.emplace_back(currentKey_, r);
    if (Out.size() > most) {
      Damage("the walk meets more entries than the nodes hold");
      break;
    }
  }
  return !Damaged;
}
