// NTX search and movement. The position is the way from the root: every
// frame but the last names the child descended into, the last the current
// key of its page. In key order a page gives child 0, key 0, child 1, ...,
// key n - 1, child n.
#include "index/NtxIndex.h"
#include "index/EntryOrder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/Strings.h"

namespace {
constexpr int32_t NextCode = -1;
constexpr int32_t PrevCode = -2;
constexpr int32_t TopCode = -3;
constexpr int32_t BottomCode = -4;
// A negative number's characters: 5Ch - c, the point kept.
constexpr char NegativeOf(char C) { return C == '.' ? C : static_cast<char>(0x5C - C); }
}  // namespace

std::string NtxIndex::NumberKey(const std::string& Text, int32_t Width, int32_t Decimals) {
  const std::string trimmed = TrimLeft(TrimRight(Text));
  char* end = nullptr;
  double value = trimmed.empty() ? 0 : std::strtod(trimmed.c_str(), &end);
  if (!std::isfinite(value)) value = 0;
  char text[400];
  std::snprintf(text, sizeof text, "%0*.*f", static_cast<int>(Width), static_cast<int>(std::max(Decimals, 0)),
                std::fabs(value));
  std::string key(text);
  if (static_cast<int32_t>(key.size()) > Width) key.erase(0, key.size() - static_cast<std::size_t>(Width));
  if (value < 0)
    for (char& c : key) c = NegativeOf(c);
  return key;
}

void NtxIndex::KeyOfValue(char Type, std::string& Key) const {
  // A join of fields ending in a number is a text key: only a numeric
  // expression's value is made into the number's text.
  if ((Type == 'N' || Type == 'F') && (valueType_ == 'N' || valueType_ == 'F')) Key = NumberKey(Key, KeyLength, decimals_);
}

std::string NtxIndex::Prepared(const std::string& KeyText) const {
  std::string key = KeyText.substr(0, static_cast<std::size_t>(KeyLength));
  key.resize(static_cast<std::size_t>(KeyLength), ' ');
  return key;
}

int NtxIndex::Compare(const NtxEntry& E, const std::string& Key, int32_t Record) {
  return EntryOrder(E.Key, E.Record, Key, Record);
}

int32_t NtxIndex::Current() {
  if (path_.empty()) return 0;
  NtxPage* p = Page(path_.back().Page);
  if (!p) return 0;
  CurrentRecord = p->Entries[static_cast<std::size_t>(path_.back().Index)].Record;
  AtBoundary = false;
  return CurrentRecord;
}

// Goes up from a page whose keys are all passed (Forward) or all before the
// position (backward), to the first key of an ancestor in that direction.
int32_t NtxIndex::Up(bool Forward) {
  path_.pop_back();
  while (!path_.empty()) {
    Frame& f = path_.back();
    NtxPage* p = Page(f.Page);
    if (!p) return 0;
    if (Forward && f.Index < p->Count()) return Current();
    if (!Forward && f.Index > 0) {
      --f.Index;
      return Current();
    }
    path_.pop_back();
  }
  CurrentRecord = 0;
  AtBoundary = true;
  return 0;
}

// From the page at Offset down to its first (or last) key in key order.
int32_t NtxIndex::Descend(int32_t Offset, bool Last) {
  for (;;) {
    NtxPage* p = Page(Offset);
    if (!p) return 0;
    const int32_t child = Last ? p->Count() : 0;
    path_.push_back({Offset, child});
    if (p->Leaf()) break;
    Offset = p->Entries[static_cast<std::size_t>(child)].Child;
  }
  NtxPage* leaf = Page(path_.back().Page);
  if (!leaf) return 0;
  if (leaf->Count() == 0) return Up(!Last);
  if (Last) path_.back().Index = leaf->Count() - 1;
  return Current();
}

int32_t NtxIndex::Next() {
  Frame& f = path_.back();
  NtxPage* p = Page(f.Page);
  if (!p) return 0;
  if (!p->Leaf()) {
    ++f.Index;
    return Descend(p->Entries[static_cast<std::size_t>(f.Index)].Child, false);
  }
  if (f.Index + 1 < p->Count()) {
    ++f.Index;
    return Current();
  }
  return Up(true);
}

int32_t NtxIndex::Previous() {
  Frame& f = path_.back();
  NtxPage* p = Page(f.Page);
  if (!p) return 0;
  if (!p->Leaf()) return Descend(p->Entries[static_cast<std::size_t>(f.Index)].Child, true);
  if (f.Index > 0) {
    --f.Index;
    return Current();
  }
  return Up(false);
}

int32_t NtxIndex::Step(bool Forward) {
  const int32_t r = Forward ? Next() : Previous();
  if (AtBoundary || Damaged) return r;
  if (Forward != runForward_) {
    runForward_ = Forward;
    run_ = 0;
  }
  if (++run_ > fileBytes_ / NtxPageSize * (maxItem_ + 1)) {
    Damage("the walk meets more keys than the pages hold");
    return 0;
  }
  return r;
}

int32_t NtxIndex::Skip(int32_t Code) {
  if (Damaged) {
    AtBoundary = true;
    return 0;
  }
  // A descending index holds its keys as an ascending one and is walked
  // from the other end: its first entry is the greatest (key, record).
  if (Descending) Code = Code == NextCode ? PrevCode : Code == PrevCode ? NextCode : Code == TopCode ? BottomCode : TopCode;
  if ((Code == NextCode || Code == PrevCode) && path_.empty()) Code = Descending ? BottomCode : TopCode;
  AtBoundary = false;
  if (Code != NextCode && Code != PrevCode) {
    path_.clear();
    run_ = 0;
    return Descend(Root(), Code != TopCode);
  }
  // Past an end the index stays on the entry it stood on.
  const std::vector<Frame> saved = path_;
  const int32_t r = Step(Code == NextCode);
  if (!AtBoundary || Damaged) return r;
  path_ = saved;
  const int32_t stayed = Current();
  AtBoundary = true;
  return stayed;
}

int32_t NtxIndex::Seek(const std::string& Key, int32_t Record) {
  path_.clear();
  run_ = 0;
  int32_t offset = Root();
  for (;;) {
    NtxPage* p = Page(offset);
    if (!p) return 0;
    int32_t i = 0;
    while (i < p->Count() && Compare(p->Entries[static_cast<std::size_t>(i)], Key, Record) < 0) ++i;
    path_.push_back({offset, i});
    if (i < p->Count() && Compare(p->Entries[static_cast<std::size_t>(i)], Key, Record) == 0) return Current();
    if (p->Leaf()) break;
    offset = p->Entries[static_cast<std::size_t>(i)].Child;
  }
  // Behind the last key of the leaf: the next key in order is an ancestor's.
  NtxPage* leaf = Page(path_.back().Page);
  if (!leaf) return 0;
  if (path_.back().Index < leaf->Count()) return Current();
  return Up(true);
}

int32_t NtxIndex::Find(const std::string& KeyText) {
  if (Damaged) return 0;
  std::string key = KeyText;
  if (valueType_ == 'N' || valueType_ == 'F') key = NumberKey(KeyText, KeyLength, decimals_);
  key = Prepared(key);
  const int32_t r = Seek(key, 0);
  if (AtBoundary || path_.empty()) return 0;
  NtxPage* p = Page(path_.back().Page);
  if (!p) return 0;
  return p->Entries[static_cast<std::size_t>(path_.back().Index)].Key == key ? r : 0;
}

bool NtxIndex::GotoRecord(int32_t Record) {
  if (Damaged) return false;
  for (int32_t r = Skip(TopCode); !AtBoundary && !Damaged; r = Skip(NextCode))
    if (r == Record) return true;
  return false;
}

bool NtxIndex::GotoRecord(int32_t Record, const std::string& KeyText) {
  if (Damaged) return false;
  const std::string key = Prepared(KeyText);
  if (Seek(key, Record) == Record && !AtBoundary) return true;
  // Equal keys of another writer need not be in record order.
  for (int32_t r = Seek(key, 0); !AtBoundary && !Damaged; r = Step(true)) {
    NtxPage* p = Page(path_.back().Page);
    if (!p || p->Entries[static_cast<std::size_t>(path_.back().Index)].Key != key) break;
    if (r == Record) return true;
  }
  return GotoRecord(Record);
}

bool NtxIndex::Walk(std::vector<std::pair<std::string, int32_t>>& Out) {
  for (int32_t r = Skip(TopCode); !AtBoundary && !Damaged; r = Skip(NextCode)) {
    NtxPage* p = Page(path_.back().Page);
    if (!p) break;
    Out.emplace_back(p->Entries[static_cast<std::size_t>(path_.back().Index)].Key, r);
  }
  return !Damaged;
}
