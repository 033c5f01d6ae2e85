// Key search and descent from a page to its first or last entry.
#include "index/NdxTree.h"

namespace {

// The level's page is in PageBuffer: the current entry and its key.
void TakeEntry(NdxIndex& X, const PathLevel& Leaf) {
  const int32_t i = Leaf.Position <= Leaf.Count ? Leaf.Position - 1 : Leaf.Count - 1;
  X.CurrentEntry = NdxEntry(X, i < 0 ? 0 : i);
  if (i >= 0) X.CurrentKey = NdxEntryKey(X, i);
}

}  // namespace

int32_t NdxSearch(NdxIndex& X, bool AfterEqual) {
  X.AtBoundary = false;
  X.CurrentRecord = 0;
  X.CurrentKey.clear();
  X.Depth = 0;
  // Find stops at the first entry not smaller than the key; an insertion
  // after equal keys at the first greater one. Separators are the greatest
  // keys of their subtrees, so the same rule works in branches.
  const int stop = AfterEqual ? 1 : 0;
  int32_t page = NdxRootPage(X);
  for (int32_t level = 1;; ++level) {
    if (!NdxVisit(X, page, level)) return 0;
    const int32_t n = NdxEntryCount(X.PageBuffer);
    int32_t i = 0;
    while (i < n && NdxCompareEntry(X, i) < stop) ++i;
    X.Depth = static_cast<int16_t>(level);
    PathLevel& L = X.Path[level];
    L = PathLevel{page, i + 1, n + 1, true};
    if (NdxPageIsLeaf(X)) {
      L.Branch = false;
      L.Count = n;
      break;
    }
    page = NdxChildPage(NdxEntry(X, i));
  }
  if (!NdxLeafReached(X)) return 0;
  const PathLevel& leaf = X.Path[X.Depth];
  TakeEntry(X, leaf);
  if (leaf.Count > 0 && leaf.Position <= leaf.Count && NdxCompareEntry(X, leaf.Position - 1) == 0)
    X.CurrentRecord = NdxEntryRecord(X.CurrentEntry);
  return X.CurrentRecord;
}

int32_t Ndx_Find(NdxIndex& X, const std::string& KeyText) {
  X.LeafVisits = 0;
  if (X.Damaged) return 0;
  Ndx_KeyPrepare(X, KeyText);
  return NdxSearch(X, false);
}

int32_t Ndx_Descend(NdxIndex& X, int32_t Page, bool Last) {
  for (;;) {
    const int32_t level = X.Depth + 1;
    if (!NdxVisit(X, Page, level)) return 0;
    const int32_t n = NdxEntryCount(X.PageBuffer);
    X.Depth = static_cast<int16_t>(level);
    X.Path[level] = PathLevel{Page, Last ? n + 1 : 1, n + 1, true};
    X.CurrentEntry = NdxEntry(X, Last ? n : 0);
    if (NdxPageIsLeaf(X)) break;
    Page = NdxChildPage(X.CurrentEntry);
  }
  if (!NdxLeafReached(X)) return 0;
  PathLevel& leaf = X.Path[X.Depth];
  leaf.Branch = false;
  leaf.Count = leaf.Count - 1;
  if (leaf.Count == 0) {
    leaf.Position = 1;
    X.AtBoundary = true;
    return 0;
  }
  if (Last) {
    leaf.Position = leaf.Count;
    X.CurrentEntry = NdxEntry(X, leaf.Count - 1);
  }
  return NdxEntryRecord(X.CurrentEntry);
}
