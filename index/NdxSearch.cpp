// Key search and descent from a page to its first or last entry.
#include "index/NdxTree.h"

namespace {

// The level's page is in PageBuffer: the current entry and its key.
void TakeEntry(NdxIndex& X, const PathLevel& Leaf) {
  const int32_t i = Leaf.Position <= Leaf.Count ? Leaf.Position - 1 : Leaf.Count - 1;
  X.CurrentEntry = NdxEntry(X, i < 0 ? 0 : i);
  if (i >= 0)
    X.CurrentKey.assign(reinterpret_cast<const char*>(X.CurrentEntry + NdxEntryKeyOffset),
                        static_cast<std::size_t>(X.KeyLength));
}

// The first of the N entries of Page whose comparison with the prepared key
// is at least Stop (N when there is none): in order, as the design reads a
// page; by halving in a tree this build made, whose pages are in key order
// and so give the same entry.
int32_t FirstAtLeast(const NdxIndex& X, const uint8_t* Page, int32_t N, int Stop) {
  if (!X.OwnPages) {
    int32_t i = 0;
    while (i < N && NdxCompareAt(X, Page, i) < Stop) ++i;
    return i;
  }
  // Keys built in ascending order (record numbers, dates) always go after
  // the last entry: one comparison tells.
  if (N > 0 && NdxCompareAt(X, Page, N - 1) < Stop) return N;
  int32_t low = 0, high = N;
  while (low < high) {
    const int32_t mid = low + (high - low) / 2;
    if (NdxCompareAt(X, Page, mid) < Stop) low = mid + 1;
    else high = mid;
  }
  return low;
}

}  // namespace

int32_t NdxSearch(NdxIndex& X, bool AfterEqual) {
  X.AtBoundary = false;
  X.CurrentRecord = 0;
  X.CurrentKey.clear();
  X.Depth = 0;
  X.RunSteps = 0;
  // Find stops at the first entry not smaller than the key; an insertion
  // after equal keys at the first greater one. Separators are the greatest
  // keys of their subtrees, so the same rule works in branches.
  const int stop = AfterEqual ? 1 : 0;
  // Branch pages are searched where they are held; only the leaf is copied
  // into PageBuffer, which then holds what reading every page would leave.
  int32_t page = NdxRootPage(X);
  for (int32_t level = 1;; ++level) {
    const uint8_t* bytes = NdxVisitPage(X, page, level);
    if (!bytes) return 0;
    const int32_t n = NdxEntryCount(bytes);
    const int32_t i = FirstAtLeast(X, bytes, n, stop);
    X.Depth = static_cast<int16_t>(level);
    PathLevel& L = X.Path[level];
    L = PathLevel{page, i + 1, n + 1, true};
    const uint8_t* entry = NdxEntryAt(const_cast<uint8_t*>(bytes), X.EntrySize, i);
    if (NdxChildPage(bytes + NdxEntryCountSize) == 0) {
      if (bytes != X.PageBuffer) NdxCopyPage(X.PageBuffer, bytes);
      L.Branch = false;
      L.Count = n;
      break;
    }
    page = NdxChildPage(entry);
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
