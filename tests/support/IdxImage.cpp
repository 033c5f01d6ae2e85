/*
 * Builds an index file in memory as a tree of 512-byte nodes, and separately reads such a file
 * back while collecting broken rules. IdxImage groups the keys into leaves, sizes the levels
 * above, gives every node an offset and only then fills in the pointers and header. IdxWalkFile
 * loads the file, lets Walker descend from the root, then checks neighbours, the free list and the
 * file size against what the walk recorded. The walker's set of seen offsets is shared by the tree
 * and free-list checks, so the tree must be walked first.
 */
#include "support/IdxImage.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace {

constexpr std::size_t Node = 512;

void Put16(std::vector<uint8_t>& B, std::size_t At, uint32_t V) {
  B[At] = static_cast<uint8_t>(V);
  B[At + 1] = static_cast<uint8_t>(V >> 8);
}
void Put32(std::vector<uint8_t>& B, std::size_t At, uint32_t V) {
  Put16(B, At, V & 0xFFFF);
  Put16(B, At + 2, V >> 16);
}
void PutBig32(std::vector<uint8_t>& B, std::size_t At, uint32_t V) {
  for (int i = 3; i >= 0; --i, V >>= 8) B[At + static_cast<std::size_t>(i)] = static_cast<uint8_t>(V);
}
uint32_t Get16(const std::vector<uint8_t>& B, std::size_t At) { return B[At] | (B[At + 1] << 8u); }
uint32_t Get32(const std::vector<uint8_t>& B, std::size_t At) { return Get16(B, At) | (Get16(B, At + 2) << 16u); }
uint32_t GetBig32(const std::vector<uint8_t>& B, std::size_t At) {
  return uint32_t{B[At]} << 24 | uint32_t{B[At + 1]} << 16 | uint32_t{B[At + 2]} << 8 | B[At + 3];
}

}  // namespace

// Makes plain byte comparison follow numeric order. 1.0 is 3FF0000000000000h and becomes
// BFF0000000000000h; -1.0 is BFF0000000000000h and becomes 400FFFFFFFFFFFFFh, which sorts before
// it.
std::string IdxNumberKey(double Value) {
  // Negative zero compares equal to 0 and is replaced by positive zero, so both give the same key.
  if (Value == 0) Value = 0;
  uint64_t bits = std::bit_cast<uint64_t>(Value);
  bits = (bits & (uint64_t{1} << 63)) != 0 ? ~bits : bits | (uint64_t{1} << 63);
  std::string k(8, '\0');
  for (int i = 0; i < 8; ++i) k[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (56 - 8 * i));
  return k;
}

double IdxKeyNumber(const std::string& Key) {
  uint64_t bits = 0;
  for (std::size_t i = 0; i < 8; ++i) bits = bits << 8 | static_cast<uint8_t>(Key.at(i));
  // A set top bit marks a number that was not negative, so only that bit is cleared; otherwise all
  // bits are turned back.
  bits = (bits & (uint64_t{1} << 63)) != 0 ? bits ^ (uint64_t{1} << 63) : ~bits;
  return std::bit_cast<double>(bits);
}

std::vector<uint8_t> IdxImage(const IdxImageShape& S, const IdxKeys& Keys) {
  const auto length = static_cast<std::size_t>(S.KeyLength);
  // 500 is the node's 512 bytes less its 12-byte head. A key length of 10 gives entries of 14
  // bytes, so 35 fit.
  const std::size_t most = S.MostEntries > 0 ? static_cast<std::size_t>(S.MostEntries) : 500 / (length + 4);
  // Levels bottom-up: each node as (greatest key, entries of key and number).
  struct Made {
    std::vector<std::pair<std::string, uint32_t>> Entries;
  };
  std::vector<std::vector<Made>> levels(1);
  for (std::size_t i = 0; i < Keys.size(); i += most) {
    Made m;
    for (std::size_t k = i; k < Keys.size() && k < i + most; ++k)
      m.Entries.emplace_back(Keys[k].first, static_cast<uint32_t>(Keys[k].second));
    levels[0].push_back(std::move(m));
  }
  // Without keys the tree is still one empty leaf, which is also the root.
  if (levels[0].empty()) levels[0].push_back({});
  // Adds empty parents until one node is left: 100 keys at 35 a node make 3 leaves and a root.
  // Each level must be shorter than the one below, so with several leaves most has to be at least
  // 2.
  while (levels.back().size() > 1) {
    std::vector<Made> up;
    for (std::size_t i = 0; i < levels.back().size(); i += most) up.push_back({});
    levels.push_back(std::move(up));
  }
  // Offsets: the root at 512, then each level below, its nodes in reverse.
  std::vector<std::vector<uint32_t>> offsets(levels.size());
  // With a root and three leaves, the root gets 512, the third leaf 1024, the second 1536 and the
  // first 2048.
  uint32_t next = Node;
  for (std::size_t l = levels.size(); l-- > 0;) {
    offsets[l].resize(levels[l].size());
    for (std::size_t k = levels[l].size(); k-- > 0;) {
      offsets[l][k] = next;
      next += Node;
    }
  }
  // Runs upwards because a child's last entry must exist before its parent can copy the key. Child
  // k belongs to parent k / most.
  for (std::size_t l = 1; l < levels.size(); ++l)
    for (std::size_t k = 0; k < levels[l - 1].size(); ++k)
      levels[l][k / most].Entries.emplace_back(levels[l - 1][k].Entries.back().first, offsets[l - 1][k]);
  const uint32_t treeEnd = next;
  std::vector<uint8_t> b(treeEnd + static_cast<std::size_t>(S.FreeNodes) * Node, 0);
  for (std::size_t l = 0; l < levels.size(); ++l) {
    for (std::size_t k = 0; k < levels[l].size(); ++k) {
      const std::size_t at = offsets[l][k];
      // 2 marks a leaf and 1 the root, so a tree of one node carries 3.
      Put16(b, at, (l == 0 ? 2u : 0u) | (l + 1 == levels.size() ? 1u : 0u));
      Put16(b, at + 2, static_cast<uint32_t>(levels[l][k].Entries.size()));
      Put32(b, at + 4, k > 0 ? offsets[l][k - 1] : 0xFFFFFFFFu);
      Put32(b, at + 8, k + 1 < levels[l].size() ? offsets[l][k + 1] : 0xFFFFFFFFu);
      std::size_t e = at + 12;
      for (const auto& [key, number] : levels[l][k].Entries) {
        // A key shorter than the key length keeps the buffer's zero bytes as filling; a longer one
        // is cut.
        std::memcpy(&b[e], key.data(), std::min(key.size(), length));
        PutBig32(b, e + length, number);
        e += length + 4;
      }
    }
  }
  // Each free node points to the one before it and the first ends the list, so the header's entry
  // is the last node laid down.
  uint32_t free = 0xFFFFFFFFu;
  for (int32_t f = 0; f < S.FreeNodes; ++f) {
    const uint32_t at = treeEnd + static_cast<uint32_t>(f) * Node;
    Put32(b, at, free);
    free = at;
  }
  Put32(b, 0, offsets.back()[0]);
  Put32(b, 4, free);
  Put32(b, 8, static_cast<uint32_t>(b.size()));
  Put16(b, 12, static_cast<uint32_t>(length));
  b[14] = S.Options;
  b[15] = 1;
  // The expression has the 220 bytes up to 236, where the condition starts; the zeroed buffer
  // supplies the bytes after each text.
  std::memcpy(&b[16], S.Expression.data(), S.Expression.size());
  std::memcpy(&b[236], S.Condition.data(), S.Condition.size());
  return b;
}

namespace {

struct Walker {
  const std::vector<uint8_t>& b;
  std::size_t length, most;
  IdxWalk out;
  // -1 until the first leaf is met; its depth is then the measure for the others.
  int leafDepth = -1;
  std::set<uint32_t> seen;
  std::vector<std::vector<uint32_t>> levels;  // node offsets per depth, in key order

  // Returns the node's greatest key.
  std::string Walk(uint32_t Offset, int Depth, bool Root) {
    const std::string at = "node at " + std::to_string(Offset);
    // The range tests come before the insert, so only offsets inside the file are recorded. A
    // repeated offset is refused, which stops loops and shared children, and the depth limit
    // bounds the recursion.
    if (Offset < Node || Offset % Node != 0 || Offset + Node > b.size() || !seen.insert(Offset).second || Depth > 40) {
      out.Faults.push_back(at + " cannot be walked");
      return {};
    }
    ++out.Nodes;
    if (levels.size() <= static_cast<std::size_t>(Depth)) levels.resize(static_cast<std::size_t>(Depth) + 1);
    // Children are visited left to right, so each level's list ends up in key order, ready for the
    // neighbour check.
    levels[static_cast<std::size_t>(Depth)].push_back(Offset);
    const uint32_t attributes = Get16(b, Offset);
    const uint32_t n = Get16(b, Offset + 2);
    // A larger count would take the entry loop past the node, so its entries are not read.
    if (n > most) {
      out.Faults.push_back(at + " holds " + std::to_string(n));
      return {};
    }
    if (((attributes & 1) != 0) != Root) out.Faults.push_back(at + ": root mark wrong");
    const bool leaf = (attributes & 2) != 0;
    if (n == 0 && !(Root && leaf)) out.Faults.push_back(at + " is empty");
    if (leaf) {
      if (leafDepth < 0) leafDepth = Depth;
      if (leafDepth != Depth) out.Faults.push_back("leaves at depths " + std::to_string(leafDepth) + " and " + std::to_string(Depth));
    }
    std::string last;
    for (uint32_t i = 0; i < n; ++i) {
      const std::size_t e = Offset + 12 + i * (length + 4);
      std::string key(reinterpret_cast<const char*>(&b[e]), length);
      const uint32_t number = GetBig32(b, e + length);
      if (leaf) {
        const auto record = static_cast<int32_t>(number);
        // Compares with the last key of the whole walk, also across leaves. Equal keys need rising
        // record numbers, and an exact duplicate is a fault.
        if (!out.Keys.empty() && out.Keys.back() >= std::make_pair(key, record)) out.Faults.push_back("keys out of order at " + at);
        out.Keys.emplace_back(key, record);
      } else if (Walk(number, Depth + 1, false) != key) {
        out.Faults.push_back(at + ": entry " + std::to_string(i) + " is not its child's greatest key");
      }
      last = key;
    }
    return last;
  }
};

}  // namespace

IdxWalk IdxWalkFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 2 * Node) {
    IdxWalk w;
    w.Faults.push_back("shorter than a header and a node");
    return w;
  }
  const std::size_t length = Get16(b, 12);
  // The key length comes from the file itself, and the capacity follows by the same sum as in
  // IdxImage.
  Walker w{b, length, 500 / (length + 4), {}, -1, {}, {}};
  w.Walk(Get32(b, 0), 0, true);
  w.out.Levels = static_cast<int32_t>(w.levels.size());
  for (const auto& level : w.levels)
    for (std::size_t k = 0; k < level.size(); ++k) {
      const uint32_t left = k > 0 ? level[k - 1] : 0xFFFFFFFFu;
      const uint32_t right = k + 1 < level.size() ? level[k + 1] : 0xFFFFFFFFu;
      if (Get32(b, level[k] + 4) != left || Get32(b, level[k] + 8) != right)
        w.out.Faults.push_back("node at " + std::to_string(level[k]) + ": neighbours wrong");
    }
  // Offsets already seen in the tree or earlier in this list end the loop, so a circular list
  // cannot run forever.
  for (uint32_t free = Get32(b, 4); free != 0xFFFFFFFFu && w.out.FreeNodes <= static_cast<int32_t>(b.size() / Node);
       free = Get32(b, free)) {
    if (free % Node != 0 || free < Node || free + Node > b.size() || !w.seen.insert(free).second) {
      w.out.Faults.push_back("free list leads outside the file or into a node in use");
      break;
    }
    ++w.out.FreeNodes;
  }
  if (Get32(b, 8) != b.size()) w.out.Faults.push_back("the header's end of file is not the file's size");
  // The 1 is the header block: 4 tree nodes and 2 free ones need a file of 7 blocks, 3584 bytes.
  if (static_cast<std::size_t>(w.out.Nodes + w.out.FreeNodes + 1) != b.size() / Node)
    w.out.Faults.push_back(std::to_string(b.size() / Node - 1 - w.out.Nodes - w.out.FreeNodes) + " nodes neither in the tree nor free");
  return w.out;
}
