// Movement through the index in key order, and positioning on a record.
#include <cstring>

#include "index/NdxTree.h"

namespace {

constexpr int32_t NextCode = -1;
constexpr int32_t PrevCode = -2;
constexpr int32_t FirstCode = -3;
constexpr int32_t LastCode = -4;

bool AtLast(const PathLevel& L, bool Forward) {
  return Forward ? L.Position >= L.Count : L.Position <= 1;
}

// One step to the next or previous entry. Climbs while the level is at its
// last (first) position, then moves over and descends on the other side. An
// empty leaf met on the way is stepped over. At the end of the index the
// position stays where it was and AtBoundary is set.
int32_t Step(NdxIndex& X, bool Forward) {
  PathLevel* leaf = &X.Path[X.Depth];
  if (!AtLast(*leaf, Forward)) {
    leaf->Position += Forward ? 1 : -1;
    if (leaf->Position > leaf->Count) leaf->Position = leaf->Count;
    X.CurrentEntry = NdxEntry(X, leaf->Position - 1);
    return NdxEntryRecord(X.CurrentEntry);
  }
  const int16_t depth = X.Depth;
  PathLevel saved[NdxMaxLevels];
  std::memcpy(saved, X.Path, sizeof saved);
  bool read = false;
  for (;;) {
    int16_t d = X.Depth;
    while (d > 0 && AtLast(X.Path[d], Forward)) --d;
    if (d == 0) break;
    PathLevel& L = X.Path[d];
    L.Position += Forward ? 1 : -1;
    read = true;
    if (!NdxVisit(X, L.Page, d)) return 0;
    if (NdxEntryCount(X.PageBuffer) + 1 != L.Count || NdxPageIsLeaf(X)) {
      NdxDamaged(X, "page " + std::to_string(L.Page) + " changed during a move");
      return 0;
    }
    X.Depth = d;
    const int32_t record = Ndx_Descend(X, NdxChildPage(NdxEntry(X, L.Position - 1)), !Forward);
    if (X.Damaged) return 0;
    if (X.Depth != depth) {
      NdxDamaged(X, "leaves at different depths");
      return 0;
    }
    if (!X.AtBoundary) return record;
    X.AtBoundary = false;  // an empty leaf: go on past it
  }
  std::memcpy(X.Path, saved, sizeof saved);
  X.Depth = depth;
  X.AtBoundary = true;
  leaf = &X.Path[depth];
  if (read && !Ndx_Get(X, leaf->Page)) return 0;
  if (leaf->Position > leaf->Count) leaf->Position = leaf->Count;
  if (leaf->Count == 0) return 0;
  X.CurrentEntry = NdxEntry(X, leaf->Position - 1);
  return NdxEntryRecord(X.CurrentEntry);
}

// A step one way made (neither at an end nor damaged) is counted in the run.
void CountStep(NdxIndex& X, bool Forward) {
  if (X.AtBoundary || X.Damaged) return;
  if (Forward != X.RunForward) {
    X.RunForward = Forward;
    X.RunSteps = 0;
  }
  if (++X.RunSteps > int64_t{X.FilePages} * X.KeysPerPage)
    NdxDamaged(X, "a leaf is reached twice");  // more keys met than the pages hold
}

}  // namespace

int32_t NdxMove(NdxIndex& X, int32_t Code) {
  if (X.Damaged) {
    X.AtBoundary = true;
    return 0;
  }
  if ((Code == NextCode || Code == PrevCode) && X.Depth == 0) Code = FirstCode;
  X.AtBoundary = false;
  int32_t record = 0;
  if (Code == NextCode || Code == PrevCode) {
    record = Step(X, Code == NextCode);
    CountStep(X, Code == NextCode);
  } else if (Code == FirstCode || Code == LastCode) {
    X.Depth = 0;
    X.RunSteps = 0;
    record = Ndx_Descend(X, NdxRootPage(X), Code == LastCode);
    // A first or last leaf without keys below a branch: move on from it.
    if (X.AtBoundary && X.Depth > 1 && !X.Damaged) {
      X.AtBoundary = false;
      record = Step(X, Code == FirstCode);
    }
  }
  if (X.Damaged) return 0;
  const PathLevel& leaf = X.Path[X.Depth];
  if (X.Depth > 0 && leaf.Count > 0 && X.CurrentEntry)
    X.CurrentKey.assign(reinterpret_cast<const char*>(X.CurrentEntry + NdxEntryKeyOffset),
                        static_cast<std::size_t>(X.KeyLength));
  else
    X.CurrentKey.clear();
  X.CurrentRecord = record;
  return record;
}

bool NdxScan(NdxIndex& X, int32_t Record) {
  X.LeafVisits = 0;
  int32_t record = NdxMove(X, FirstCode);
  while (record != Record && !X.AtBoundary) record = NdxMove(X, NextCode);
  return !X.AtBoundary && record == Record;
}

int32_t Ndx_Skip(NdxIndex& X, int32_t Code) {
  X.LeafVisits = 0;
  return NdxMove(X, Code);
}


bool Ndx_GotoRecord(NdxIndex& X, int32_t Record) {
  if (X.Damaged) return false;
  if (X.Depth > 0 && X.CurrentRecord != 0 && X.CurrentRecord == Record) return true;
  return NdxScan(X, Record);
}

bool Ndx_GotoRecord(NdxIndex& X, int32_t Record, const std::string& KeyText) {
  if (X.Damaged) return false;
  if (X.Depth > 0 && X.CurrentRecord != 0 && X.CurrentRecord == Record) return true;
  X.LeafVisits = 0;
  NdxPrepare(X, KeyText, false);
  int32_t record = NdxSearch(X, false);
  if (record != 0) {
    for (;;) {
      if (record == Record) return true;
      record = NdxMove(X, NextCode);
      if (X.AtBoundary || !NdxEntryEquals(X, X.Path[X.Depth].Position - 1)) break;
    }
  }
  if (X.Damaged) return false;
  return NdxScan(X, Record);
}
