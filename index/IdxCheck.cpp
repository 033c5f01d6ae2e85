// The IDX nodes checked against the format, level by level from the root,
// reading the file as it stands (no cache, no reports): each fault is one
// line naming the node.
#include <cstring>
#include <set>

#include "files/PlatformFile.h"
#include "index/IdxIndex.h"
#include "util/Bytes.h"

namespace {

// Bounds the walk when damaged links keep leading further down.
constexpr std::size_t MostLevels = 32;
// Further faults are dropped without a notice, but the check goes on and still collects entries.
constexpr std::size_t MostFaults = 200;

std::string At(int32_t Offset) { return "node at " + std::to_string(Offset); }

int32_t Be32(const uint8_t* P) {
  return static_cast<int32_t>(uint32_t{P[0]} << 24 | uint32_t{P[1]} << 16 | uint32_t{P[2]} << 8 | P[3]);
}

// One node decoded from the file, kept until its whole level has been read so that neighbours can
// be compared.
struct Read {
  int32_t Offset = 0;
  uint16_t Attributes = 0;
  int32_t Left = 0, Right = 0;
  std::vector<IdxEntry> Entries;
  std::string Above;  // the key its parent's entry carries; empty at the root
};

}  // namespace

// Goes down the tree one level at a time: first all nodes of a level are read, then they are
// compared with each other and with their parents' entries, which also yields the list for the
// next level. Entries receives the leaf entries from left to right, each with its node's offset,
// even when faults were found.
void IdxIndex::CheckNodes(std::vector<std::string>& Faults, std::vector<IdxEntryAt>& Entries) {
  const int64_t bytes = FileByteSizeGet(file_);
  const auto fault = [&](const std::string& Line) {
    if (Faults.size() < MostFaults) Faults.push_back(Line);
  };
  const int64_t end = static_cast<int32_t>(GetLE32(header_.data() + IdxEndOffset));
  // A file longer than its header says is no fault here; only an end beyond the real size, or one
  // off a node boundary, is.
  if (end > bytes || end % IdxNodeSize != 0)
    fault("header: end of file at " + std::to_string(end) + ", the file holds " + std::to_string(bytes) + " bytes");
  const auto length = static_cast<std::size_t>(KeyLength);
  // Shared by the tree walk and the free list below, so a node used by both is noticed.
  std::set<int32_t> seen;
  std::vector<std::pair<int32_t, std::string>> level = {{Root(), std::string()}};  // offset, key above it
  std::vector<uint8_t> b(IdxNodeSize);
  // Set once a level proves to be leaves; the walk stops after that level.
  bool leaves = false;
  for (std::size_t depth = 0; !level.empty() && !leaves; ++depth) {
    if (depth >= MostLevels) {
      fault("the tree is deeper than " + std::to_string(MostLevels) + " levels");
      break;
    }
    std::vector<Read> nodes;
    for (const auto& [offset, above] : level) {
      // The sum is taken in 64 bits, so an offset near the 32-bit limit cannot wrap round and
      // pass.
      if (offset < IdxNodeSize || offset % IdxNodeSize != 0 || offset + int64_t{IdxNodeSize} > bytes) {
        fault(At(offset) + ": outside the file's " + std::to_string(bytes) + " bytes");
        continue;
      }
      // Also ends loops: a child link back to a node already read is reported, not followed.
      if (!seen.insert(offset).second) {
        fault(At(offset) + ": reached twice");
        continue;
      }
      if (FileRead(file_, offset, b.data(), IdxNodeSize) != IdxNodeSize) {
        fault(At(offset) + ": cannot be read");
        continue;
      }
      Read n;
      n.Offset = offset;
      n.Above = above;
      n.Attributes = GetLE16(b.data());
      n.Left = static_cast<int32_t>(GetLE32(b.data() + 4));
      n.Right = static_cast<int32_t>(GetLE32(b.data() + 8));
      const int32_t count = GetLE16(b.data() + 2);
      // Must come before the entries are read, since a greater count could run past the node's
      // buffer.
      if (count > maxEntries_) {
        fault(At(offset) + ": " + std::to_string(count) + " entries, more than " + std::to_string(maxEntries_));
        continue;
      }
      for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = b.data() + IdxNodeHeader + static_cast<std::size_t>(i) * (length + 4);
        n.Entries.push_back({std::string(reinterpret_cast<const char*>(e), length), Be32(e + length)});
      }
      nodes.push_back(std::move(n));
    }
    // No node of this level could be used, so there is nothing to compare or follow.
    if (nodes.empty()) break;
    // The first node decides what the level is, and the others are measured against it.
    leaves = (nodes.front().Attributes & IdxLeafNode) != 0;
    std::vector<std::pair<int32_t, std::string>> below;
    // Points into the nodes of this level, which do not change while they are compared. It carries
    // over from node to node, so order is checked across their borders too.
    const std::string* before = nullptr;  // the greatest key so far on this level
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      const Read& n = nodes[k];
      const std::string at = At(n.Offset);
      const bool root = depth == 0;
      if (((n.Attributes & IdxRootNode) != 0) != root)
        fault(at + (root ? ": the root lacks the root mark" : ": marked root below the root"));
      if (((n.Attributes & IdxLeafNode) != 0) != leaves) fault(at + ": leaves and interior nodes on one level");
      // Neighbours are the nodes that were read. After one is skipped, those beside it are
      // reported as well, because their links still name it.
      const int32_t left = k > 0 ? nodes[k - 1].Offset : IdxNone;
      const int32_t right = k + 1 < nodes.size() ? nodes[k + 1].Offset : IdxNone;
      if (n.Left != left) fault(at + ": left neighbour " + std::to_string(n.Left) + ", not " + std::to_string(left));
      if (n.Right != right) fault(at + ": right neighbour " + std::to_string(n.Right) + ", not " + std::to_string(right));
      if (n.Entries.empty() && !root) fault(at + ": holds no entries");
      // An empty leaf as root is the valid form of an index without keys.
      if (n.Entries.empty() && root && !leaves) fault(at + ": an interior root without entries");
      for (std::size_t i = 0; i < n.Entries.size(); ++i) {
        const IdxEntry& e = n.Entries[i];
        // Equal keys may follow one another; only a smaller key after a greater one is a fault.
        if (before && std::memcmp(before->data(), e.Key.data(), length) > 0) fault(at + ": keys out of order at entry " + std::to_string(i + 1));
        before = &e.Key;
        // In a leaf the number is a record; above the leaves it is the child's offset, passed down
        // with the key for the comparison below.
        if (leaves) Entries.push_back({e.Key, e.Number, n.Offset});
        else below.emplace_back(e.Number, e.Key);
      }
      // An interior entry carries the greatest key of its child: if the parent has "M" for a node,
      // that node's last key must be "M" too.
      if (!root && !n.Entries.empty() && n.Entries.back().Key != n.Above)
        fault(at + ": its greatest key is not the one its parent's entry carries");
    }
    level = std::move(below);
  }
  // The free list: nodes inside the file, none of the tree's, no loop.
  int32_t free = static_cast<int32_t>(GetLE32(header_.data() + IdxFreeOffset));
  // Either IdxNone or 0 ends the list.
  for (std::size_t n = 0; free != IdxNone && free != 0; ++n) {
    if (free < IdxNodeSize || free % IdxNodeSize != 0 || free + int64_t{IdxNodeSize} > bytes) {
      fault("free list: node at " + std::to_string(free) + " outside the file's " + std::to_string(bytes) + " bytes");
      break;
    }
    // Each free node is added to seen, so a list that runs in a circle stops at the first repeat.
    if (!seen.insert(free).second) {
      fault("free list: node at " + std::to_string(free) + " is in the tree or listed twice");
      break;
    }
    // A free node keeps the offset of the next one in its first four bytes, lowest byte first.
    uint8_t next[4] = {};
    if (FileRead(file_, free, next, 4) != 4) break;
    free = static_cast<int32_t>(GetLE32(next));
  }
}
