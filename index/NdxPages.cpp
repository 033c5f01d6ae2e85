// Page transfer and the checks every tree walk makes on the pages it visits.
#include <cstring>

#include "index/NdxTree.h"
#include "screen/ErrorReport.h"
#include "util/Strings.h"

bool Ndx_Get(NdxIndex& X, int32_t Page) {
  uint16_t n = 0;
  if (Page >= 0) n = FileRead(X.NdxFile, static_cast<int64_t>(Page) * NdxPageSize, X.PageBuffer, NdxPageSize);
  if (n < NdxPageSize) {
    ReportError(100, "Ndx_Get");
    return false;
  }
  return true;
}

bool Ndx_Put(NdxIndex& X, int32_t Page) {
  uint16_t n = 0;
  if (Page >= 0) n = FileWrite(X.NdxFile, static_cast<int64_t>(Page) * NdxPageSize, X.PageBuffer, NdxPageSize);
  if (n < NdxPageSize) {
    ReportError(101, "Ndx_Put");
    return false;
  }
  if (Page >= X.FilePages) X.FilePages = Page + 1;
  return true;
}

void NdxWriteHeader(NdxIndex& X) {
  std::memcpy(X.PageBuffer, X.Header, NdxPageSize);
  Ndx_Put(X, 0);
}

void NdxDamaged(NdxIndex& X, const std::string& Detail) {
  if (!X.Damaged) ReportError(NdxDamagedCode, Capped(X.NdxFileName + " damaged: " + Detail));
  X.Damaged = true;
  X.Depth = 0;
  X.CurrentRecord = 0;
  X.CurrentEntry = nullptr;
  X.CurrentKey.clear();
  X.AtBoundary = true;
}

bool NdxVisit(NdxIndex& X, int32_t Page, int32_t Level) {
  if (Page < 1 || Page >= X.FilePages) {
    NdxDamaged(X, "page " + std::to_string(Page) + " referenced, outside the file's " +
                      std::to_string(X.FilePages) + " pages");
    return false;
  }
  if (Level > NdxMaxDepth) {
    NdxDamaged(X, "tree deeper than " + std::to_string(NdxMaxDepth) + " levels");
    return false;
  }
  for (int32_t l = 1; l < Level; ++l)
    if (X.Path[l].Page == Page) {
      NdxDamaged(X, "page " + std::to_string(Page) + " is its own descendant");
      return false;
    }
  if (!Ndx_Get(X, Page)) return false;
  const int32_t n = NdxEntryCount(X.PageBuffer);
  const int32_t capacity = NdxPageIsLeaf(X) ? X.KeysPerPage : X.KeysPerPage - 1;
  if (n < 0 || n > capacity) {
    NdxDamaged(X, "page " + std::to_string(Page) + " holds " + std::to_string(n) +
                      " keys where at most " + std::to_string(capacity) + " fit");
    return false;
  }
  return true;
}

bool NdxLeafReached(NdxIndex& X) {
  if (++X.LeafVisits <= X.FilePages) return true;
  NdxDamaged(X, "a leaf is reached twice");
  return false;
}
