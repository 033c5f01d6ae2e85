// Keeping the tree up to date when a record is written: insertion after the
// equal keys, deletion of the current entry, and separator updates.
#include <algorithm>
#include <cstring>

#include "index/NdxTree.h"

namespace {

constexpr int32_t NextCode = -1;
constexpr int32_t PrevCode = -2;

// The index stands on Record's entry, with that leaf in PageBuffer.
bool OnRecord(NdxIndex& X, int32_t Record) {
  if (X.Depth < 1 || X.CurrentRecord != Record || Record == 0) return false;
  const PathLevel& leaf = X.Path[X.Depth];
  return !leaf.Branch && leaf.Position >= 1 && leaf.Position <= leaf.Count &&
         NdxEntryRecord(NdxEntry(X, leaf.Position - 1)) == Record;
}

// After an insertion: the new entry follows every entry with an equal key,
// so it is the one just before the place where the next equal key would go.
void PositionOn(NdxIndex& X, int32_t Record) {
  NdxSearch(X, true);
  if (X.Damaged) return;
  if (NdxMove(X, PrevCode) == Record && !X.AtBoundary) return;
  if (X.Damaged) return;
  // Not there (a tree whose separators are not the greatest keys): search
  // the key and walk the equal keys up to the record.
  int32_t record = NdxSearch(X, false);
  while (record != Record && !X.AtBoundary && !X.Damaged) record = NdxMove(X, NextCode);
}

}  // namespace

void NdxStoreCount(NdxIndex& X, const PathLevel& L) {
  NdxSetEntryCount(X.PageBuffer, L.Branch ? std::max(L.Count - 1, 0) : L.Count);
}

void Ndx_KeyUpdate(NdxIndex& X, const std::string& KeyText, int32_t Record, int32_t Given) {
  X.LeafVisits = 0;
  if (X.Damaged) return;
  NdxPrepare(X, KeyText, true);
  if (Record == Given) {
    // A rewrite: the old entry goes unless the key is unchanged. When the
    // index does not stand on the record, the walk finds its entry first;
    // a record without an entry just gets one.
    if (!OnRecord(X, Record)) NdxScan(X, Record);
    if (X.Damaged) return;
    if (OnRecord(X, Record)) {
      if (X.SearchKey == X.CurrentKey) return;
      Ndx_Delete(X);
      if (X.Damaged) return;
    }
  }
  Ndx_Insert(X, Record);
  if (X.Damaged) return;
  if (Given >= 0) {
    PositionOn(X, Record);
  } else {
    X.Depth = 0;  // the insertion leaves no usable position
    X.CurrentRecord = 0;
    X.CurrentKey.clear();
  }
}

void Ndx_Insert(NdxIndex& X, int32_t Record) {
  NdxSearch(X, true);
  if (X.Damaged) return;
  // A split of every level would need a root above the deepest the path holds.
  bool full = X.Depth >= NdxMaxDepth;
  for (int16_t d = 1; full && d <= X.Depth; ++d) full = X.Path[d].Count >= X.KeysPerPage;
  if (full) {
    NdxDamaged(X, "the tree cannot grow deeper than " + std::to_string(NdxMaxDepth) + " levels");
    return;
  }
  PathLevel& L = X.Path[X.Depth];
  const int32_t at = L.Position - 1;
  uint8_t* entry = NdxEntry(X, at);
  std::memmove(entry + X.EntrySize, entry, static_cast<std::size_t>((L.Count - at) * X.EntrySize));
  std::memset(entry, 0, static_cast<std::size_t>(X.EntrySize));
  PutLE32(entry + 4, static_cast<uint32_t>(Record));
  std::memcpy(entry + NdxEntryKeyOffset, X.SearchKey.data(), static_cast<std::size_t>(X.KeyLength));
  ++L.Count;
  NdxStoreCount(X, L);
  if (L.Count <= X.KeysPerPage)
    Ndx_Put(X, L.Page);
  else
    Ndx_Split(X);
}

void Ndx_Delete(NdxIndex& X) {
  for (;;) {
    PathLevel& L = X.Path[X.Depth];
    const int32_t at = L.Position - 1;
    uint8_t* entry = NdxEntry(X, at);
    std::memmove(entry, entry + X.EntrySize,
                 static_cast<std::size_t>((L.Count - at - 1) * X.EntrySize));
    --L.Count;
    NdxStoreCount(X, L);
    if (L.Count > 0) {
      Ndx_Put(X, L.Page);
      if (L.Position > L.Count) {
        // The page's greatest key changed: carry it to the separator above.
        X.CurrentKey = NdxEntryKey(X, L.Count - 1);
        --X.Depth;
        if (X.Depth > 0) Ndx_Separate(X);
      }
      return;
    }
    if (X.Depth == 1) {
      // The root lost its last entry: it becomes an empty leaf again.
      std::memset(X.PageBuffer, 0, NdxPageSize);
      Ndx_Put(X, L.Page);
      L = PathLevel{L.Page, 1, 0, false};
      return;
    }
    // An emptied page stays in the file, no longer referenced: its entry in
    // the parent goes in the same way.
    Ndx_Put(X, L.Page);
    --X.Depth;
    if (!Ndx_Get(X, X.Path[X.Depth].Page)) return;
  }
}

void Ndx_Separate(NdxIndex& X) {
  while (X.Depth > 0 && X.Path[X.Depth].Position == X.Path[X.Depth].Count) --X.Depth;
  if (X.Depth == 0) return;
  const PathLevel& L = X.Path[X.Depth];
  if (!Ndx_Get(X, L.Page)) return;
  std::memcpy(NdxEntry(X, L.Position - 1) + NdxEntryKeyOffset, X.CurrentKey.data(),
              static_cast<std::size_t>(X.KeyLength));
  Ndx_Put(X, L.Page);
}
