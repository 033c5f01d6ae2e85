/*
 * Turns a run of ascending entries into a tree of fixed-size nodes, holding one open leaf and a
 * short queue of encoded nodes in memory. Add measures each entry against the one before and
 * closes the leaf through EmitLeaf when the entry would not fit. Each closed node leaves its last
 * entry in up_, from which Finish builds the next level until a level has one node. Emit gives
 * nodes their offsets in turn, so next_ equals pendingAt_ plus the bytes pending as long as no
 * write fails. The newest node stays in memory until Finish has corrected its right link and
 * marked the root.
 */
#include "index/CdxTreeWriter.h"

#include <algorithm>
#include <cstring>

#include "util/Bytes.h"

namespace {
constexpr std::size_t PendingNodes = 2048;  // written together (1 MB)

// Highest byte first, unlike the little-endian node headers: 0x01020304 is stored as 01 02 03 04.
void PutBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

void NodeHeader(uint8_t* B, uint16_t Attributes, int32_t Count, int64_t Left, int64_t Right) {
  PutLE16(B + CdxAttributesAt, Attributes);
  PutLE16(B + CdxCountAt, static_cast<uint16_t>(Count));
  PutLE32(B + CdxLeftAt, static_cast<uint32_t>(Left));
  PutLE32(B + CdxRightAt, static_cast<uint32_t>(Right));
}
}  // namespace

// Writing and numbering both begin at Start. The widths begin as the narrowest, those for record
// 0, and Add widens them as records need.
CdxTreeWriter::CdxTreeWriter(BufferedFile& File, int64_t Start, int32_t KeyLength, uint8_t Fill)
    : file_(File), next_(Start), length_(KeyLength), fill_(Fill), widths_(CdxWidthsFor(KeyLength, 0)),
      pendingAt_(Start) {}

bool CdxTreeWriter::Add(const uint8_t* Key, int32_t Record) {
  const auto n = static_cast<int32_t>(records_.size());
  int32_t trail = 0;
  while (trail < length_ && Key[length_ - 1 - trail] == fill_) ++trail;
  const auto maxCount = static_cast<int32_t>((1u << widths_.DupBits) - 1);
  // Both counts must fit their bit fields in the entry. A longer run is cut short and the
  // remaining bytes are stored with the key.
  trail = std::min(trail, maxCount);
  int32_t dup = 0;
  if (n > 0) {
    const uint8_t* previous = keys_.data() + static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(length_);
    // The shared prefix may not reach into the trailing fill. When "AB  " follows itself with
    // blank fill, trail is 2 and dup stops at 2, leaving 0 bytes to store; without the cap dup
    // would be 4 and the size -2.
    const int32_t cap = std::min(length_ - trail, maxCount);
    while (dup < cap && previous[dup] == Key[dup]) ++dup;
  }
  const auto record = static_cast<uint32_t>(Record);
  CdxWidths w = widths_;
  // One set of widths serves the whole leaf, so a larger record number may widen the entries
  // already held. The new widths stay in w until the entry is known to fit.
  if (record > most_ && !CdxWidthsHold(w, length_, record)) w = CdxWidthsFor(length_, record);
  // With 10-byte blank-filled keys, "SMITH" after "SMILE" has dup 3 and trail 5, so it costs 2 key
  // bytes plus one packed entry.
  if (n > 0 && (n + 1) * w.EntryBytes + keyBytes_ + length_ - dup - trail > CdxLeafRoom) {
    EmitLeaf();
    // The entry is measured again because the new leaf has no previous key: dup becomes 0. The n >
    // 0 test ends the recursion, since an empty leaf takes its first entry unconditionally.
    return Add(Key, Record);
  }
  widths_ = w;
  most_ = std::max(most_, record);
  keys_.insert(keys_.end(), Key, Key + length_);
  records_.push_back(Record);
  dups_.push_back(static_cast<uint8_t>(dup));
  trails_.push_back(static_cast<uint8_t>(trail));
  keyBytes_ += length_ - dup - trail;
  return !failed_;
}

void CdxTreeWriter::EmitLeaf() {
  uint8_t b[CdxNodeSize] = {};
  const auto n = static_cast<int32_t>(records_.size());
  const CdxWidths& w = widths_;
  // Packed entries grow from the front of the node while key bytes grow down from its end, so the
  // first key's bytes lie last.
  int32_t p = CdxNodeSize;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t s = length_ - dups_[static_cast<std::size_t>(i)] - trails_[static_cast<std::size_t>(i)];
    p -= s;
    std::memcpy(b + p, keys_.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(length_) + dups_[static_cast<std::size_t>(i)],
                static_cast<std::size_t>(s));
    // Record in the low bits, then dup, then trail. With 16 record bits and 4 dup bits, record 5,
    // dup 3 and trail 5 give 0x530005, stored as 05 00 53.
    const uint64_t v = static_cast<uint64_t>(static_cast<uint32_t>(records_[static_cast<std::size_t>(i)])) |
                       (static_cast<uint64_t>(dups_[static_cast<std::size_t>(i)]) << w.RecordBits) |
                       (static_cast<uint64_t>(trails_[static_cast<std::size_t>(i)]) << (w.RecordBits + w.DupBits));
    uint8_t* at = b + CdxLeafEntriesAt + i * w.EntryBytes;
    for (int32_t k = 0; k < w.EntryBytes; ++k) at[k] = static_cast<uint8_t>(v >> (8 * k));
  }
  // Leaves follow one another in the file, so both neighbours are known by arithmetic. The right
  // link presumes another leaf; Finish replaces it on the last one.
  NodeHeader(b, CdxLeafBit, n, leaves_ == 0 ? CdxNone : next_ - CdxNodeSize, next_ + CdxNodeSize);
  PutLE16(b + CdxLeafFreeAt, static_cast<uint16_t>(CdxLeafRoom - n * w.EntryBytes - keyBytes_));
  // Shifting a 32-bit value by 32 is undefined, hence the separate case.
  PutLE32(b + CdxRecordMaskAt, w.RecordBits >= 32 ? 0xFFFFFFFFu : (1u << w.RecordBits) - 1);
  b[CdxDupMaskAt] = static_cast<uint8_t>((1u << w.DupBits) - 1);
  b[CdxTrailMaskAt] = static_cast<uint8_t>((1u << w.TrailBits) - 1);
  b[CdxRecordBitsAt] = static_cast<uint8_t>(w.RecordBits);
  b[CdxDupBitsAt] = static_cast<uint8_t>(w.DupBits);
  b[CdxTrailBitsAt] = static_cast<uint8_t>(w.TrailBits);
  b[CdxEntryBytesAt] = static_cast<uint8_t>(w.EntryBytes);
  // A leaf without entries arises only for an empty tree, and it has nothing to pass to a parent.
  // The offset must be taken before Emit moves next_ on.
  if (n > 0) {
    const uint8_t* last = keys_.data() + static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(length_);
    up_.Keys.insert(up_.Keys.end(), last, last + length_);
    up_.Records.push_back(records_.back());
    up_.Children.push_back(static_cast<int32_t>(next_));
  }
  Emit(b);
  ++leaves_;
  keys_.clear();
  records_.clear();
  dups_.clear();
  trails_.clear();
  keyBytes_ = 0;
  most_ = 0;
  widths_ = CdxWidthsFor(length_, 0);
}

void CdxTreeWriter::Emit(const uint8_t* Node) {
  pending_.insert(pending_.end(), Node, Node + CdxNodeSize);
  next_ += CdxNodeSize;
  ++levelNodes_;
  // At 2049 pending nodes, 2048 are written and one is kept.
  if (pending_.size() >= (PendingNodes + 1) * CdxNodeSize) Drain(false);
}

// Without All, at least one node must be pending, or the subtraction would wrap. A failed write is
// remembered in failed_, and nothing is written after it.
bool CdxTreeWriter::Drain(bool All) {
  std::size_t bytes = pending_.size();
  if (!All) bytes -= CdxNodeSize;  // the last may still change: its right link, its attributes
  if (bytes == 0 || failed_) return !failed_;
  if (FileWriteBytes(file_, pendingAt_, pending_.data(), bytes) != bytes) failed_ = true;
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(bytes));
  pendingAt_ += static_cast<int64_t>(bytes);
  return !failed_;
}

int32_t CdxTreeWriter::Finish() {
  // With no entries at all, one empty leaf is still written to serve as the root.
  if (!records_.empty() || leaves_ == 0) EmitLeaf();
  // The last node of each level has no right sibling; a level of one node is the root.
  PutLE32(LastPending() + CdxRightAt, static_cast<uint32_t>(CdxNone));
  const int32_t maxEntries = CdxInteriorMax(length_);
  while (levelNodes_ > 1) {
    // The entries gathered from the level just finished become this level's input, and up_ starts
    // afresh for the one above.
    Up below = std::move(up_);
    up_ = Up();
    levelNodes_ = 0;
    const auto count = static_cast<int32_t>(below.Records.size());
    // Nodes as even as the level's count allows.
    const int32_t nodes = (count + maxEntries - 1) / maxEntries;
    int32_t from = 0;
    for (int32_t k = 0; k < nodes; ++k) {
      // Ten entries with room for four per node need three nodes, ending at 3, 6 and 10: shares of
      // 3, 3 and 4. The product is taken in 64 bits so that it cannot overflow.
      const int32_t to = static_cast<int32_t>(static_cast<int64_t>(count) * (k + 1) / nodes);
      uint8_t b[CdxNodeSize] = {};
      // The number of nodes is known here, so the last one gets its missing right link at once.
      NodeHeader(b, 0, to - from, k == 0 ? CdxNone : next_ - CdxNodeSize, k + 1 == nodes ? CdxNone : next_ + CdxNodeSize);
      for (int32_t i = from; i < to; ++i) {
        // Interior entries are not compressed: the whole key, then the record and the child's
        // offset, four bytes each.
        uint8_t* at = b + CdxInteriorEntriesAt + (i - from) * (length_ + 8);
        std::memcpy(at, below.Keys.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(length_),
                    static_cast<std::size_t>(length_));
        PutBE32(at + length_, static_cast<uint32_t>(below.Records[static_cast<std::size_t>(i)]));
        PutBE32(at + length_ + 4, static_cast<uint32_t>(below.Children[static_cast<std::size_t>(i)]));
      }
      up_.Keys.insert(up_.Keys.end(), below.Keys.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(to - 1) * static_cast<std::size_t>(length_)),
                      below.Keys.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(to) * static_cast<std::size_t>(length_)));
      up_.Records.push_back(below.Records[static_cast<std::size_t>(to - 1)]);
      up_.Children.push_back(static_cast<int32_t>(next_));
      Emit(b);
      from = to;
    }
  }
  uint8_t* root = LastPending();
  // The last node emitted is the root and is still pending. A tree of one leaf thus carries both
  // the leaf and the root bit.
  PutLE16(root + CdxAttributesAt, static_cast<uint16_t>(GetLE16(root + CdxAttributesAt) | CdxRootBit));
  const auto rootAt = static_cast<int32_t>(next_ - CdxNodeSize);
  return Drain(true) ? rootAt : 0;
}
