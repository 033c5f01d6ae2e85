// Leaf nodes of a compact index: entries packed into a few bytes each (the
// record and the counts of bytes shared with the key before and of trailing
// fill), each key's own bytes from the node's end backwards.
#include <algorithm>
#include <cstring>

#include "index/CdxNode.h"
#include "util/Bytes.h"

namespace {

// The bits needed to write Value: 0 needs none, 10 needs 4 and 240 needs 8. The bound of 64 comes
// first because a shift by the full width is undefined.
int32_t BitsFor(uint64_t Value) {
  int32_t bits = 0;
  while (bits < 64 && (Value >> bits) != 0) ++bits;
  return bits;
}

uint64_t Mask(int32_t Bits) { return Bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << Bits) - 1; }

// Trailing fill bytes of Key.
int32_t FillCount(const std::string& Key, uint8_t Fill) {
  // A key made up of fill alone counts in full, so it needs no key bytes in the leaf.
  int32_t n = 0;
  for (auto it = Key.rbegin(); it != Key.rend() && static_cast<uint8_t>(*it) == Fill; ++it) ++n;
  return n;
}

int32_t SharedPrefix(const std::string& A, const std::string& B) {
  const std::size_t n = std::min(A.size(), B.size());
  std::size_t i = 0;
  while (i < n && A[i] == B[i]) ++i;
  return static_cast<int32_t>(i);
}

// The counts of E still describe its key after Previous.
bool CountsHold(const CdxEntry& E, const std::string* Previous, int32_t L, uint8_t Fill, const CdxWidths& W) {
  // Counts smaller than they could be are accepted as long as they decode to the same key. Entries
  // read from a leaf thus keep their packing until a new neighbour or new widths make it wrong.
  if (!E.Packed || E.Dup > Mask(W.DupBits) || E.Trail > Mask(W.TrailBits) || E.Dup + E.Trail > L) return false;
  if (E.Dup > 0 && (Previous == nullptr || SharedPrefix(*Previous, E.Key) < E.Dup)) return false;
  return FillCount(E.Key, Fill) >= E.Trail;
}

}  // namespace

// Both counts get enough bits for L itself, and bits left over in the last byte go to the record.
// For L = 10 and record 1000 the counts take 4 bits each and the record 10, so 18 bits become 3
// bytes and the record gets 16.
CdxWidths CdxWidthsFor(int32_t L, uint32_t MaxRecord) {
  const int32_t counts = BitsFor(static_cast<uint64_t>(L));
  CdxWidths w;
  w.DupBits = counts;
  w.TrailBits = counts;
  const int32_t need = 2 * counts + std::max(BitsFor(MaxRecord), 1);
  w.EntryBytes = (need + 7) / 8;
  w.RecordBits = std::min(8 * w.EntryBytes - 2 * counts, 32);
  return w;
}

// Each count must be able to reach L, since a key can be all fill or equal to the one before.
// Widths of 0 bytes are refused, which makes WidthsOf work out new ones.
bool CdxWidthsHold(const CdxWidths& W, int32_t L, uint32_t Record) {
  return W.EntryBytes > 0 && W.RecordBits <= 32 && Record <= Mask(W.RecordBits) &&
         static_cast<uint64_t>(L) <= Mask(W.DupBits) && static_cast<uint64_t>(L) <= Mask(W.TrailBits);
}

void CdxCounts(const std::string& Key, const std::string* Previous, int32_t L, uint8_t Fill, const CdxWidths& W,
               uint8_t& Dup, uint8_t& Trail) {
  const auto trail = static_cast<int32_t>(std::min<uint64_t>(FillCount(Key, Fill), Mask(W.TrailBits)));
  // Trailing fill is counted first and the shared part limited to the rest, so no byte is counted
  // twice. For a second "AB" padded to 10 blanks, trail is 8 and dup is 2, not 10, and no key
  // bytes are stored.
  int32_t dup = Previous ? std::min(SharedPrefix(*Previous, Key), L - trail) : 0;
  dup = static_cast<int32_t>(std::min<uint64_t>(static_cast<uint64_t>(dup), Mask(W.DupBits)));
  Dup = static_cast<uint8_t>(dup);
  Trail = static_cast<uint8_t>(trail);
}

namespace {

// The widths Entries From..To need: Keep's when they hold every record.
CdxWidths WidthsOf(const std::vector<CdxEntry>& Entries, std::size_t From, std::size_t To, int32_t L,
                   const CdxWidths* Keep) {
  uint32_t most = 0;
  for (std::size_t i = From; i < To; ++i) most = std::max(most, static_cast<uint32_t>(Entries[i].Record));
  // Wider widths than needed are kept; new ones are made only when the largest record or the key
  // length does not fit.
  if (Keep && CdxWidthsHold(*Keep, L, most)) return *Keep;
  return CdxWidthsFor(L, most);
}

int32_t LeafBytes(const std::vector<CdxEntry>& Entries, std::size_t From, std::size_t To, int32_t L, uint8_t Fill,
                  const CdxWidths& W) {
  int32_t bytes = 0;
  for (std::size_t i = From; i < To; ++i) {
    const CdxEntry& e = Entries[i];
    const std::string* previous = i > From ? &Entries[i - 1].Key : nullptr;
    uint8_t dup = e.Dup, trail = e.Trail;
    // The first entry of the range is measured as the first of a node, where nothing can be
    // shared, so a part of a node can be sized before it is split off. The counts are worked out
    // in copies and the entries stay unchanged.
    if (!CountsHold(e, previous, L, Fill, W) || (i == From && dup != 0)) CdxCounts(e.Key, previous, L, Fill, W, dup, trail);
    bytes += W.EntryBytes + L - dup - trail;
  }
  return bytes;
}

}  // namespace

int32_t CdxUsedBytes(const std::vector<CdxEntry>& Entries, std::size_t From, std::size_t To, bool Leaf, int32_t L,
                     uint8_t Fill, const CdxWidths* Keep) {
  // Interior entries are not packed, so Fill and Keep play no part in their size.
  if (!Leaf) return static_cast<int32_t>(To - From) * (L + 8);
  return LeafBytes(Entries, From, To, L, Fill, WidthsOf(Entries, From, To, L, Keep));
}

int32_t CdxRoom(bool Leaf) { return Leaf ? CdxLeafRoom : CdxInteriorRoom; }

bool CdxFits(const std::vector<CdxEntry>& Entries, std::size_t From, std::size_t To, bool Leaf, int32_t L,
             uint8_t Fill, const CdxWidths* Keep) {
  return CdxUsedBytes(Entries, From, To, Leaf, L, Fill, Keep) <= CdxRoom(Leaf);
}

// Returns an empty string on success. On a fault N may already hold some decoded entries and must
// not be used.
std::string CdxDecodeLeaf(const uint8_t* B, int32_t L, uint8_t Fill, CdxNode& N) {
  const int32_t n = GetLE16(B + CdxCountAt);
  CdxWidths& w = N.Widths;
  w.RecordBits = B[CdxRecordBitsAt];
  w.DupBits = B[CdxDupBitsAt];
  w.TrailBits = B[CdxTrailBitsAt];
  w.EntryBytes = B[CdxEntryBytesAt];
  // An entry is gathered in a 64-bit number, so more than 8 bytes cannot be held, and the three
  // fields must fit in the entry.
  if (w.EntryBytes < 1 || w.EntryBytes > 8 || w.RecordBits + w.DupBits + w.TrailBits > 8 * w.EntryBytes)
    return "a leaf of " + std::to_string(w.EntryBytes) + "-byte entries with " + std::to_string(w.RecordBits) + "+" +
           std::to_string(w.DupBits) + "+" + std::to_string(w.TrailBits) + " bits";
  // The record mask is 4 bytes, the count masks 1 byte each: wider counts
  // than those are no leaf's.
  if (w.RecordBits > 32 || w.DupBits > 8 || w.TrailBits > 8)
    return "a leaf of " + std::to_string(w.RecordBits) + "+" + std::to_string(w.DupBits) + "+" +
           std::to_string(w.TrailBits) + " bits, wider than its masks";
  if (n * w.EntryBytes > CdxLeafRoom) return "a leaf of " + std::to_string(n) + " keys, more than it can hold";
  // The masks are used as stored, even if they disagree with the bit counts; CheckSubtree reports
  // such a difference.
  const uint64_t recordMask = GetLE32(B + CdxRecordMaskAt);
  const uint64_t dupMask = B[CdxDupMaskAt];
  const uint64_t trailMask = B[CdxTrailMaskAt];
  N.Entries.resize(static_cast<std::size_t>(n));
  int32_t p = CdxNodeSize;
  const int32_t arrayEnd = CdxLeafEntriesAt + n * w.EntryBytes;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* at = B + CdxLeafEntriesAt + i * w.EntryBytes;
    uint64_t v = 0;
    // Starts at the highest byte because the number is little-endian. With widths 16, 4 and 4 the
    // bytes 05 00 62 give 620005h: record 5, dup 2, trail 6.
    for (int32_t k = w.EntryBytes - 1; k >= 0; --k) v = (v << 8) | at[k];
    CdxEntry& e = N.Entries[static_cast<std::size_t>(i)];
    e.Record = static_cast<int32_t>(v & recordMask);
    const auto dup = static_cast<int32_t>((v >> w.RecordBits) & dupMask);
    const auto trail = static_cast<int32_t>((v >> (w.RecordBits + w.DupBits)) & trailMask);
    // Without this check s could be negative, or the first entry would copy from a key that does
    // not exist.
    if (dup + trail > L || (i == 0 && dup > 0))
      return "leaf entry " + std::to_string(i) + " shares " + std::to_string(dup) + " and trails " +
             std::to_string(trail) + " bytes of a " + std::to_string(L) + "-byte key";
    const int32_t s = L - dup - trail;
    p -= s;
    if (p < arrayEnd) return "leaf entry " + std::to_string(i) + "'s key bytes overlap the entries";
    e.Key.resize(static_cast<std::size_t>(L));
    // The key before is already complete, so sharing works along a whole chain of entries.
    if (dup > 0) std::memcpy(e.Key.data(), N.Entries[static_cast<std::size_t>(i - 1)].Key.data(), static_cast<std::size_t>(dup));
    std::memcpy(e.Key.data() + dup, B + p, static_cast<std::size_t>(s));
    std::memset(e.Key.data() + dup + s, Fill, static_cast<std::size_t>(trail));
    e.Dup = static_cast<uint8_t>(dup);
    e.Trail = static_cast<uint8_t>(trail);
    // Marks the counts as real, which lets CountsHold reuse them when the leaf is encoded again.
    e.Packed = true;
  }
  return {};
}

// Relies on the entries' current counts. With L = 10 and 3-byte entries, counts of 0 and 6, then 2
// and 6, use 7 and 5 bytes, leaving 476 of 488.
int32_t CdxLeafFreeBytes(const CdxNode& N, int32_t L) {
  int32_t used = 0;
  for (const CdxEntry& e : N.Entries) used += N.Widths.EntryBytes + L - e.Dup - e.Trail;
  return CdxLeafRoom - used;
}

bool CdxEncodeLeaf(CdxNode& N, int32_t L, uint8_t Fill) {
  const CdxWidths w = WidthsOf(N.Entries, 0, N.Entries.size(), L, &N.Widths);
  // Measured before anything is changed, so on false the node is intact and can be split.
  if (LeafBytes(N.Entries, 0, N.Entries.size(), L, Fill, w) > CdxLeafRoom) return false;
  N.Widths = w;
  uint8_t* b = N.Bytes.data();
  int32_t p = CdxNodeSize;
  for (std::size_t i = 0; i < N.Entries.size(); ++i) {
    CdxEntry& e = N.Entries[i];
    const std::string* previous = i > 0 ? &N.Entries[i - 1].Key : nullptr;
    // An insertion or removal changes the key before an entry, so its shared count may no longer
    // hold and is then taken anew.
    if (!CountsHold(e, previous, L, Fill, w) || (i == 0 && e.Dup != 0)) CdxCounts(e.Key, previous, L, Fill, w, e.Dup, e.Trail);
    e.Packed = true;
    const int32_t s = L - e.Dup - e.Trail;
    p -= s;
    std::memcpy(b + p, e.Key.data() + e.Dup, static_cast<std::size_t>(s));
    // The record passes through uint32_t so that a set top bit is not spread over the counts above
    // it.
    const uint64_t v = static_cast<uint64_t>(static_cast<uint32_t>(e.Record)) |
                       (static_cast<uint64_t>(e.Dup) << w.RecordBits) |
                       (static_cast<uint64_t>(e.Trail) << (w.RecordBits + w.DupBits));
    uint8_t* at = b + CdxLeafEntriesAt + static_cast<int32_t>(i) * w.EntryBytes;
    for (int32_t k = 0; k < w.EntryBytes; ++k) at[k] = static_cast<uint8_t>(v >> (8 * k));
  }
  // Comes after the loop, because the free bytes follow from the counts it may have changed.
  PutLE16(b + CdxLeafFreeAt, static_cast<uint16_t>(CdxLeafFreeBytes(N, L)));
  PutLE32(b + CdxRecordMaskAt, static_cast<uint32_t>(Mask(w.RecordBits)));
  b[CdxDupMaskAt] = static_cast<uint8_t>(Mask(w.DupBits));
  b[CdxTrailMaskAt] = static_cast<uint8_t>(Mask(w.TrailBits));
  b[CdxRecordBitsAt] = static_cast<uint8_t>(w.RecordBits);
  b[CdxDupBitsAt] = static_cast<uint8_t>(w.DupBits);
  b[CdxTrailBitsAt] = static_cast<uint8_t>(w.TrailBits);
  b[CdxEntryBytesAt] = static_cast<uint8_t>(w.EntryBytes);
  return true;
}
