// Page transfer and the checks every tree walk makes on the pages it visits.
#include <cstring>

#include "index/NdxTree.h"
#include "screen/ErrorReport.h"
#include "util/Strings.h"

// Leaves the page in PageBuffer, from the cache if held there. A negative page number keeps n at 0
// and so fails the same way as a short read.
bool Ndx_Get(NdxIndex& X, int32_t Page) {
  if (const uint8_t* held = X.Cache.Find(Page)) {
    NdxCopyPage(X.PageBuffer, held);
    return true;
  }
  uint16_t n = 0;
  if (Page >= 0) n = FileRead(X.NdxFile, static_cast<int64_t>(Page) * NdxPageSize, X.PageBuffer, NdxPageSize);
  if (n < NdxPageSize) {
    ReportError(100, "Ndx_Get");
    return false;
  }
  X.Cache.Store(Page, X.PageBuffer, false);
  return true;
}

bool Ndx_Put(NdxIndex& X, int32_t Page) {
  if (Page >= 0 && X.Cache.Deferred()) {
    X.Cache.Store(Page, X.PageBuffer, true);  // written when the build ends
  } else {
    uint16_t n = 0;
    if (Page >= 0) n = FileWrite(X.NdxFile, static_cast<int64_t>(Page) * NdxPageSize, X.PageBuffer, NdxPageSize);
    if (n < NdxPageSize) {
      X.Cache.Forget(Page);  // the file's bytes are not known
      ReportError(101, "Ndx_Put");
      return false;
    }
    X.Cache.Store(Page, X.PageBuffer, false);
  }
  // Writing page 10 of a 10-page file makes the count 11; without this NdxVisitPage would refuse
  // the new page.
  if (Page >= X.FilePages) X.FilePages = Page + 1;
  return true;
}

// Overwrites PageBuffer, so whatever page it held is gone afterwards.
void NdxWriteHeader(NdxIndex& X) {
  std::memcpy(X.PageBuffer, X.Header, NdxPageSize);
  Ndx_Put(X, 0);
}

// Only the first damage is reported. The position is dropped as well, and Damaged makes later
// searches and moves return at once.
void NdxDamaged(NdxIndex& X, const std::string& Detail) {
  if (!X.Damaged) ReportError(NdxDamagedCode, Capped(X.NdxFileName + " damaged: " + Detail));
  X.Damaged = true;
  X.Depth = 0;
  X.CurrentRecord = 0;
  X.CurrentEntry = nullptr;
  X.CurrentKey.clear();
  X.AtBoundary = true;
}

// The result points into the cache or at PageBuffer, so it must be used before another page is
// stored or read. Path must already hold the levels above Level, as they are compared with Page to
// catch a loop.
const uint8_t* NdxVisitPage(NdxIndex& X, int32_t Page, int32_t Level) {
  if (Page < 1 || Page >= X.FilePages) {
    NdxDamaged(X, "page " + std::to_string(Page) + " referenced, outside the file's " +
                      std::to_string(X.FilePages) + " pages");
    return nullptr;
  }
  if (Level > NdxMaxDepth) {
    NdxDamaged(X, "tree deeper than " + std::to_string(NdxMaxDepth) + " levels");
    return nullptr;
  }
  for (int32_t l = 1; l < Level; ++l)
    if (X.Path[l].Page == Page) {
      NdxDamaged(X, "page " + std::to_string(Page) + " is its own descendant");
      return nullptr;
    }
  const uint8_t* page = X.Cache.Find(Page);
  // The search reads several entries of the page: all its cache lines are
  // asked for at once rather than one miss after another.
  if (page)
    for (int i = 0; i < NdxPageSize; i += 64) __builtin_prefetch(page + i);
  if (!page) {
    if (!Ndx_Get(X, Page)) return nullptr;
    page = X.PageBuffer;
  }
  const int32_t n = NdxEntryCount(page);
  const bool leaf = NdxChildPage(page + NdxEntryCountSize) == 0;
  // A branch has one more child than it has keys, and that last child takes up an entry too: with
  // KeysPerPage 10, a leaf may hold 10 keys but a branch only 9.
  const int32_t capacity = leaf ? X.KeysPerPage : X.KeysPerPage - 1;
  if (n < 0 || n > capacity) {
    NdxDamaged(X, "page " + std::to_string(Page) + " holds " + std::to_string(n) +
                      " keys where at most " + std::to_string(capacity) + " fit");
    return nullptr;
  }
  return page;
}

bool NdxVisit(NdxIndex& X, int32_t Page, int32_t Level) {
  const uint8_t* page = NdxVisitPage(X, Page, Level);
  if (page && page != X.PageBuffer) NdxCopyPage(X.PageBuffer, page);
  return page != nullptr;
}

bool NdxLeafReached(NdxIndex& X) {
  // One pass in a single direction meets each leaf once at most, so more leaf visits than the file
  // has pages means a repeat. The count must be set to 0 before each operation, as Ndx_Find,
  // Ndx_Skip and NdxScan do.
  if (++X.LeafVisits <= X.FilePages) return true;
  NdxDamaged(X, "a leaf is reached twice");
  return false;
}
