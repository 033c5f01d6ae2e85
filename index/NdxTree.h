// Steps shared by the index routines: checked page visits, entry access and
// comparison, and the internal steps of search and update.
#pragma once
#include <cstdint>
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

// Counts a leaf reached by a walk; false (damage reported) once a walk has
// reached more leaves than the file has pages.
bool NdxLeafReached(NdxIndex& X);

// Ndx_KeyPrepare; without Report a numeric text that is not a number is
// taken as 0 silently (for positioning, where the entry was stored so).
void NdxPrepare(NdxIndex& X, const std::string& KeyText, bool Report);

// Entry I of the page in PageBuffer against SearchKey / SearchValue: -1 when
// the entry is smaller, 0 equal, 1 greater.
int NdxCompareEntry(NdxIndex& X, int32_t I);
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
