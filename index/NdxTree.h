// Steps shared by the index routines: checked page visits, entry access and
// comparison, and the internal steps of search and update.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "index/NdxIndex.h"

// Entry I (0-based) of the page in PageBuffer.
inline uint8_t* NdxEntry(NdxIndex& X, int32_t I) { return NdxEntryAt(X.PageBuffer, X.EntrySize, I); }
inline std::string NdxEntryKey(NdxIndex& X, int32_t I) {
  return std::string(reinterpret_cast<const char*>(NdxEntry(X, I) + NdxEntryKeyOffset),
                     static_cast<std::size_t>(X.KeyLength));
}
inline bool NdxPageIsLeaf(NdxIndex& X) { return NdxChildPage(NdxEntry(X, 0)) == 0; }

// Reports damage once, drops the position and marks the index refused.
void NdxDamaged(NdxIndex& X, const std::string& Detail);

// Reads tree page Page for path level Level after checking that the page lies
// in the file, that the level fits the path, that the page is not already on
// the path above (a cycle) and that its count is within its capacity. False
// (with the damage reported) when any check fails.
bool NdxVisit(NdxIndex& X, int32_t Page, int32_t Level);
// The same checks, giving the page's bytes where they are held (the cache's
// copy, or PageBuffer when the page had to be read) without copying them.
const uint8_t* NdxVisitPage(NdxIndex& X, int32_t Page, int32_t Level);

// Counts a leaf reached by a walk; false (damage reported) once a walk has
// reached more leaves than the file has pages.
bool NdxLeafReached(NdxIndex& X);

// Ndx_KeyPrepare; without Report a numeric text that is not a number is
// taken as 0 silently (for positioning, where the entry was stored so).
void NdxPrepare(NdxIndex& X, const std::string& KeyText, bool Report);

// Entry I of the page in PageBuffer against SearchKey / SearchValue: -1 when
// the entry is smaller, 0 equal, 1 greater.
int NdxCompareEntry(NdxIndex& X, int32_t I);
// The same for entry I of the page image Page.
inline int NdxCompareAt(const NdxIndex& X, const uint8_t* Page, int32_t I) {
  const uint8_t* key = Page + NdxEntryCountSize + I * X.EntrySize + NdxEntryKeyOffset;
  if (X.KeyType != 0) {
    const double v = GetLEDouble(key);
    if (v > X.SearchValue) return 1;
    return v == X.SearchValue ? 0 : -1;
  }
  const int c = std::memcmp(key, X.SearchKey.data(), X.SearchKey.size());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
// The key bytes of entry I equal the prepared key.
bool NdxEntryEquals(NdxIndex& X, int32_t I);

// Descends from Page (pushed at level Depth + 1) to its first or last entry.
int32_t Ndx_Descend(NdxIndex& X, int32_t Page, bool Last);
// Searches the prepared key; with AfterEqual the position found is the one
// after every entry whose key equals it (where a new entry is inserted).
int32_t NdxSearch(NdxIndex& X, bool AfterEqual);

// Ndx_Skip within a walk under way (the leaves reached keep counting).
int32_t NdxMove(NdxIndex& X, int32_t Code);

// The walk in key order from the first entry up to Record's entry; true when
// the index then stands on it.
bool NdxScan(NdxIndex& X, int32_t Record);

void Ndx_Insert(NdxIndex& X, int32_t Record);
void Ndx_Delete(NdxIndex& X);
void Ndx_Split(NdxIndex& X);
void Ndx_NewRoot(NdxIndex& X);
void Ndx_Separate(NdxIndex& X);

// Sets EntryCount of the page in PageBuffer for the level's Count.
void NdxStoreCount(NdxIndex& X, const PathLevel& L);
// Writes the header image as page 0 (through PageBuffer).
void NdxWriteHeader(NdxIndex& X);
// Assigns and opens NdxFileName (emptied when Create), with a fresh page
// cache; false when the file layer has reported why it could not.
inline bool NdxOpenFile(NdxIndex& X, bool Create) {
  X.Cache.Clear();
  FileAssign(X.NdxFile, X.NdxFileName, NdxFileBufferSize);
  if (Create) {
    FileRewrite(X.NdxFile, 1);
  } else {
    FileReset(X.NdxFile, 1);
  }
  if (X.NdxFile.IsOpen()) return true;
  X.NdxFile.BufferData.reset();
  return false;
}

// A just opened or created index: no position, no damage found yet.
inline void NdxStartFresh(NdxIndex& X) {
  X.Depth = 0;
  X.RunSteps = 0;
  X.Path[0] = PathLevel{};
  X.CurrentRecord = 0;
  X.CurrentEntry = nullptr;
  X.CurrentKey.clear();
  X.AtBoundary = false;
  X.Damaged = false;
}
