// A compact tag's nodes checked against the format's rules without the
// engine's reports: node attributes, counts, free bytes, order within and
// across nodes, each interior entry equal to its child's last entry, leaves
// all at one depth, sibling links along each level, offsets inside the file.
#include <algorithm>
#include <map>
#include <set>

#include "files/BufferedFile.h"
#include "index/CdxTag.h"
#include "util/Bytes.h"

namespace {
// The cap counts what the caller's list already holds, so faults of earlier tags use up the room
// of later ones.
constexpr std::size_t MostFaults = 100;
// Depth 32 is still walked and 33 is refused, which bounds the recursion; every level keeps a node
// buffer on the stack.
constexpr std::size_t MostDepth = 32;
}  // namespace

struct CdxCheckState {
  std::string Label;
  std::vector<std::string>* Faults = nullptr;
  // Covers the whole walk, not one path, so a child pointer back to an ancestor ends there and a
  // node with two parents is noticed.
  std::set<int32_t> Seen;
  std::vector<std::vector<int32_t>> Levels;  // the offsets of each depth, left to right
  std::map<int32_t, std::pair<int32_t, int32_t>> Links;  // offset: left, right
  std::size_t LeafDepth = 0;
  bool LeafMet = false;
  bool HasPrevious = false;
  // The last leaf entry met, kept from one leaf to the next so that order is also checked across
  // node borders.
  CdxEntry Previous;
  void Fault(int32_t Offset, const std::string& Text) {
    if (Faults->size() < MostFaults) Faults->push_back(Label + " node at " + std::to_string(Offset) + ": " + Text);
  }
};

int32_t CdxLeafFreeBytes(const CdxNode& N, int32_t L);

// Walks depth first, left to right. Last comes back with an empty key when the node cannot be used
// or is empty, which tells the parent to skip its comparison.
void CdxTag::CheckSubtree(int32_t Offset, std::size_t Depth, CdxCheckState& S, CdxEntry& Last) {
  Last = CdxEntry();
  // The sum is taken in 64 bits because an offset near the top of int32_t would overflow when the
  // node size is added.
  if (Offset < CdxNodeSize || Offset % CdxNodeSize != 0 || Offset + int64_t{CdxNodeSize} > store_->Bytes) {
    S.Fault(Offset, "outside the file of " + std::to_string(store_->Bytes) + " bytes");
    return;
  }
  if (!S.Seen.insert(Offset).second) {
    S.Fault(Offset, "reached twice");
    return;
  }
  if (Depth > MostDepth) {
    S.Fault(Offset, "deeper than " + std::to_string(MostDepth) + " levels");
    return;
  }
  uint8_t bytes[CdxNodeSize];
  CdxNode n;
  if (FileRead(store_->File, Offset, bytes, CdxNodeSize) != CdxNodeSize) {
    S.Fault(Offset, "cannot be read");
    return;
  }
  if (const std::string fault = CdxDecodeNode(bytes, KeyLength, fill_, n); !fault.empty()) {
    S.Fault(Offset, fault);
    return;
  }
  if (S.Levels.size() <= Depth) S.Levels.resize(Depth + 1);
  // A node is listed only once decoded. The left-to-right walk gives each level its order, from
  // which CheckNodes later derives the expected sibling links.
  S.Levels[Depth].push_back(Offset);
  S.Links[Offset] = {n.Left, n.Right};
  if (n.Root() != (Depth == 0)) S.Fault(Offset, Depth == 0 ? "the root lacks the root bit" : "a root bit below the root");
  // A root leaf without keys is a valid empty tag. An interior node without keys was already
  // refused by CdxDecodeInterior.
  if (n.Entries.empty() && Depth > 0) S.Fault(Offset, "holds no keys");
  if (n.Leaf()) {
    if (!S.LeafMet) {
      S.LeafMet = true;
      S.LeafDepth = Depth;
    } else if (S.LeafDepth != Depth) {
      S.Fault(Offset, "a leaf at depth " + std::to_string(Depth) + ", others at " + std::to_string(S.LeafDepth));
    }
    const int32_t free = GetLE16(bytes + CdxLeafFreeAt);
    if (free != CdxLeafFreeBytes(n, KeyLength))
      S.Fault(Offset, "free bytes " + std::to_string(free) + ", the entries leave " +
                          std::to_string(CdxLeafFreeBytes(n, KeyLength)));
    const CdxWidths& w = n.Widths;
    const uint64_t recordMask = w.RecordBits >= 32 ? 0xFFFFFFFFu : (uint64_t{1} << w.RecordBits) - 1;
    if (GetLE32(bytes + CdxRecordMaskAt) != recordMask || bytes[CdxDupMaskAt] != (1u << w.DupBits) - 1 ||
        bytes[CdxTrailMaskAt] != (1u << w.TrailBits) - 1)
      S.Fault(Offset, "masks that disagree with the bit counts");
    for (const CdxEntry& e : n.Entries) {
      // A result of 0 is a fault too, so an entry may not be repeated.
      if (S.HasPrevious && Compare(S.Previous, e.Key, e.Record) >= 0)
        S.Fault(Offset, "record " + std::to_string(e.Record) + "'s entry is out of order");
      S.Previous = e;
      S.HasPrevious = true;
    }
    if (!n.Entries.empty()) Last = n.Entries.back();
    return;
  }
  for (const CdxEntry& e : n.Entries) {
    CdxEntry below;
    CheckSubtree(e.Child, Depth + 1, S, below);
    // An empty key means the child gave no last entry, and that child has its own fault already.
    if (!below.Key.empty() && (below.Key != e.Key || below.Record != e.Record))
      S.Fault(Offset, "the entry for the child at " + std::to_string(e.Child) + " is not that child's last");
  }
  // This is the node's own entry, not the one found below, so a mismatch is reported at its
  // immediate parent and not again at each level above.
  if (!n.Entries.empty()) Last = n.Entries.back();
}

void CdxTag::CheckNodes(const std::string& Label, std::vector<std::string>& Faults) {
  if (!Live()) return;
  CdxCheckState s;
  s.Label = Label;
  s.Faults = &Faults;
  CdxEntry last;
  CheckSubtree(Root(), 0, s, last);
  for (const std::vector<int32_t>& level : s.Levels)
    for (std::size_t k = 0; k < level.size(); ++k) {
      // In a level of 1024, 2048, 1536 the node at 2048 must link to 1024 and 1536, and the outer
      // two end in CdxNone. A node that failed to decode is absent here, so its neighbours' links
      // are reported as well.
      const int32_t left = k == 0 ? CdxNone : level[k - 1];
      const int32_t right = k + 1 == level.size() ? CdxNone : level[k + 1];
      const auto [hasLeft, hasRight] = s.Links[level[k]];
      if (hasLeft != left || hasRight != right)
        s.Fault(level[k], "sibling links " + std::to_string(hasLeft) + " and " + std::to_string(hasRight) + ", the level has " +
                              std::to_string(left) + " and " + std::to_string(right));
    }
}
