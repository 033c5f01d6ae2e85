// The node header every compact node starts with, and the choice between
// the leaf and interior forms.
#include "index/CdxNode.h"

#include "util/Bytes.h"

// The leaf pair takes Fill, the interior pair does without it; both decoders return an error text,
// empty on success.
std::string CdxDecodeLeaf(const uint8_t* B, int32_t L, uint8_t Fill, CdxNode& N);
std::string CdxDecodeInterior(const uint8_t* B, int32_t L, CdxNode& N);
bool CdxEncodeLeaf(CdxNode& N, int32_t L, uint8_t Fill);
bool CdxEncodeInterior(CdxNode& N, int32_t L);

std::string CdxDecodeNode(const uint8_t* Bytes, int32_t L, uint8_t Fill, CdxNode& N) {
  // Attributes must be set before the return below, since Leaf() tests a bit of them to pick the
  // decoder.
  N.Attributes = GetLE16(Bytes + CdxAttributesAt);
  N.Left = static_cast<int32_t>(GetLE32(Bytes + CdxLeftAt));
  N.Right = static_cast<int32_t>(GetLE32(Bytes + CdxRightAt));
  N.Bytes.assign(Bytes, Bytes + CdxNodeSize);
  N.Entries.clear();
  N.Dirty = false;
  return N.Leaf() ? CdxDecodeLeaf(Bytes, L, Fill, N) : CdxDecodeInterior(Bytes, L, N);
}

bool CdxEncodeNode(CdxNode& N, int32_t L, uint8_t Fill) {
  N.Bytes.resize(CdxNodeSize, 0);
  // The entries go first: when they do not fit, the header fields below stay unwritten.
  if (!(N.Leaf() ? CdxEncodeLeaf(N, L, Fill) : CdxEncodeInterior(N, L))) return false;
  uint8_t* b = N.Bytes.data();
  PutLE16(b + CdxAttributesAt, N.Attributes);
  // The count is taken from Entries, so inserts and removals need no separate bookkeeping.
  PutLE16(b + CdxCountAt, static_cast<uint16_t>(N.Count()));
  PutLE32(b + CdxLeftAt, static_cast<uint32_t>(N.Left));
  PutLE32(b + CdxRightAt, static_cast<uint32_t>(N.Right));
  return true;
}
