/*
 * Builds CDX and IDX index images in memory from lists of keys, and walks such images back into
 * keys, header fields and a list of faults. For writing, ShapeOf settles the bit widths, Leaf
 * packs one 512-byte node, and Append stacks interior levels on the leaves until one root is left.
 * CdxImage puts a directory of the tags in front, while IdxImage writes one tag alone. A tag's
 * keys must arrive in ascending order and padded to KeyLength, as only the directory's are sorted
 * and padded here. The walker works from the bytes alone and shares no state with the writer.
 */
#include "support/CdxImage.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

void Le16(std::vector<uint8_t>& B, std::size_t At, uint32_t V) {
  B[At] = static_cast<uint8_t>(V);
  B[At + 1] = static_cast<uint8_t>(V >> 8);
}
void Le32(std::vector<uint8_t>& B, std::size_t At, uint32_t V) {
  for (int i = 0; i < 4; ++i) B[At + i] = static_cast<uint8_t>(V >> (8 * i));
}
void Be32(std::vector<uint8_t>& B, std::size_t At, uint32_t V) {
  for (int i = 0; i < 4; ++i) B[At + i] = static_cast<uint8_t>(V >> (24 - 8 * i));
}
uint32_t ReadLe(const std::string& B, std::size_t At, int N) {
  uint32_t v = 0;
  // The cast matters where char is signed: a byte 0x80 would otherwise arrive as 0xFFFFFF80 and
  // set all the bits above it.
  for (int i = N - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(B[At + static_cast<std::size_t>(i)]);
  return v;
}
uint32_t ReadBe32(const std::string& B, std::size_t At) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(B[At + static_cast<std::size_t>(i)]);
  return v;
}

// Bits needed to write V: 300 gives 9, 0 gives 0.
int BitsOf(uint64_t V) {
  int b = 0;
  while (V >> b) ++b;
  return b;
}

// A page under construction with the last key and record beneath it. The level above repeats these
// two in its entry for the node, so an interior node takes over those of its last child.
struct Node {
  std::vector<uint8_t> Bytes = std::vector<uint8_t>(512, 0);
  std::string LastKey;
  int32_t LastRecord = 0;
};

// The widths and counts of a leaf of the keys [From, To): the bits of the
// counts cb, bytes per entry nb, record bits rb; each key's duplicate and
// trailing counts.
struct LeafShape {
  int Cb = 0, Nb = 0, Rb = 0, Used = 0;
  std::vector<int> Dup, Trail;
};

// For KeyLength 10 and a highest record of 300, each count needs 4 bits (up to 15) and the record
// 9. These 17 bits round up to Nb = 3 bytes, and the 7 spare bits go to the record, so Rb = 16.
LeafShape ShapeOf(const CdxImageTag& T, std::size_t From, std::size_t To) {
  LeafShape s;
  const int L = T.KeyLength;
  const char fill = T.Binary ? '\0' : ' ';
  while ((1 << s.Cb) - 1 < L) ++s.Cb;
  uint32_t most = 1;
  for (std::size_t i = From; i < To; ++i) most = std::max(most, static_cast<uint32_t>(T.Keys[i].second));
  s.Nb = (2 * s.Cb + BitsOf(most) + 7) / 8;
  s.Rb = 8 * s.Nb - 2 * s.Cb;
  for (std::size_t i = From; i < To; ++i) {
    const std::string& key = T.Keys[i].first;
    // Trailing fill is counted first and dup stops at L - trail, so the two never overlap. With
    // length 10, "ABD" after "ABC" has trail 7 and dup 2, and one byte, the D, is stored.
    int trail = 0;
    while (trail < L && key[static_cast<std::size_t>(L - 1 - trail)] == fill) ++trail;
    int dup = 0;
    if (i > From)
      while (dup < L - trail && T.Keys[i - 1].first[static_cast<std::size_t>(dup)] == key[static_cast<std::size_t>(dup)]) ++dup;
    s.Dup.push_back(dup);
    s.Trail.push_back(trail);
    s.Used += s.Nb + L - dup - trail;
  }
  return s;
}

// Whether keys [From, To) fit one leaf: entries and key bytes in 488.
bool LeafFits(const CdxImageTag& T, std::size_t From, std::size_t To) { return ShapeOf(T, From, To).Used <= 488; }

// One leaf of the keys [From, To).
Node Leaf(const CdxImageTag& T, std::size_t From, std::size_t To) {
  Node n;
  const int L = T.KeyLength;
  const LeafShape s = ShapeOf(T, From, To);
  // Key bytes grow down from the end of the page while entries grow up from byte 24. The limit of
  // 488 in LeafFits keeps the two from meeting.
  int p = 512;
  for (std::size_t i = From; i < To; ++i) {
    const std::string& key = T.Keys[i].first;
    const int dup = s.Dup[i - From], trail = s.Trail[i - From];
    const int bytes = L - dup - trail;
    p -= bytes;
    std::memcpy(n.Bytes.data() + p, key.data() + dup, static_cast<std::size_t>(bytes));
    // Record in the low Rb bits, then dup, then trail. Record 5, dup 2 and trail 7 with Rb 16 and
    // Cb 4 give 0x720005, stored as 05 00 72.
    const uint64_t v = static_cast<uint64_t>(T.Keys[i].second) | (static_cast<uint64_t>(dup) << s.Rb) |
                       (static_cast<uint64_t>(trail) << (s.Rb + s.Cb));
    for (int k = 0; k < s.Nb; ++k) n.Bytes[24 + (i - From) * s.Nb + static_cast<std::size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
  }
  Le16(n.Bytes, 0, 2);
  Le16(n.Bytes, 2, static_cast<uint32_t>(To - From));
  Le16(n.Bytes, 12, static_cast<uint32_t>(488 - s.Used));
  // Rounding up to whole bytes can bring Rb to 32 or more, and shifting a 32-bit 1 that far is
  // undefined, hence the fixed mask.
  Le32(n.Bytes, 14, s.Rb >= 32 ? 0xFFFFFFFFu : (1u << s.Rb) - 1);
  n.Bytes[18] = static_cast<uint8_t>((1 << s.Cb) - 1);
  n.Bytes[19] = static_cast<uint8_t>((1 << s.Cb) - 1);
  n.Bytes[20] = static_cast<uint8_t>(s.Rb);
  n.Bytes[21] = static_cast<uint8_t>(s.Cb);
  n.Bytes[22] = static_cast<uint8_t>(s.Cb);
  n.Bytes[23] = static_cast<uint8_t>(s.Nb);
  if (To > From) {
    n.LastKey = T.Keys[To - 1].first;
    n.LastRecord = T.Keys[To - 1].second;
  }
  return n;
}

// The lengths at 504, 506 and 510 count a closing zero, which the zero-filled buffer supplies. For
// the expression "NAME", e is 5 and the condition starts at 517.
std::vector<uint8_t> Header(const CdxImageTag& T, uint32_t Root, uint8_t Options) {
  std::vector<uint8_t> h(1024, 0);
  Le32(h, 0, Root);
  Le16(h, 12, static_cast<uint32_t>(T.KeyLength));
  h[14] = Options;
  h[15] = 1;
  if (!T.Collation.empty()) std::memcpy(h.data() + 40, T.Collation.data(), T.Collation.size());
  Le16(h, 502, T.Descending ? 1 : 0);
  const auto e = static_cast<uint32_t>(T.Expression.size() + 1);
  Le16(h, 504, e);
  Le16(h, 506, static_cast<uint32_t>(T.Condition.size() + 1));
  Le16(h, 510, e);
  std::memcpy(h.data() + 512, T.Expression.data(), T.Expression.size());
  std::memcpy(h.data() + 512 + e, T.Condition.data(), T.Condition.size());
  return h;
}

// The tag's header and nodes appended to Out (its length a multiple of 512).
void Append(const CdxImageTag& T, uint8_t Options, std::vector<uint8_t>& Out) {
  // The header stands first but holds the root's offset, known only once the nodes are laid out.
  // Its room is reserved here and filled at the end.
  const std::size_t headerAt = Out.size();
  Out.resize(headerAt + 1024, 0);
  // Leaves.
  std::vector<std::vector<Node>> levels(1);
  std::size_t from = 0;
  // The body runs once even without keys, so an empty tag still gets one empty leaf as its root.
  do {
    std::size_t to = from;
    // The shape is worked out anew for each added key, because a higher record number can widen
    // every entry of the leaf.
    while (to < T.Keys.size() && (T.LeafKeys == 0 || to - from < static_cast<std::size_t>(T.LeafKeys)) &&
           LeafFits(T, from, to + 1))
      ++to;
    levels[0].push_back(Leaf(T, from, to));
    from = to;
  } while (from < T.Keys.size());
  // An interior entry is the key, 4 bytes of record and 4 of offset, after 12 bytes of node
  // header: 500 / 18 gives 27 entries for a key of 10.
  const int perInterior = T.InteriorKeys > 0 ? T.InteriorKeys : 500 / (T.KeyLength + 8);
  // 60 leaves at 27 to a node make 3 nodes, then 1, the root. A lone leaf skips the loop and is
  // the root itself.
  while (levels.back().size() > 1) {
    const std::vector<Node>& below = levels.back();
    std::vector<Node> level;
    for (std::size_t i = 0; i < below.size(); i += static_cast<std::size_t>(perInterior)) {
      Node n;
      const std::size_t end = std::min(below.size(), i + static_cast<std::size_t>(perInterior));
      Le16(n.Bytes, 0, 0);
      Le16(n.Bytes, 2, static_cast<uint32_t>(end - i));
      n.LastKey = below[end - 1].LastKey;
      n.LastRecord = below[end - 1].LastRecord;
      level.push_back(n);
    }
    // This may move the vectors and leave the reference below dangling, so it has to come after
    // its last use.
    levels.push_back(level);
  }
  // Offsets: the levels from the leaves up, one after the other.
  std::vector<std::vector<uint32_t>> at(levels.size());
  // The first leaf lands right after the reserved header. The last loop must append the nodes in
  // this same order, or the stored offsets would point at the wrong ones.
  uint32_t next = static_cast<uint32_t>(Out.size());
  for (std::size_t l = 0; l < levels.size(); ++l)
    for (std::size_t i = 0; i < levels[l].size(); ++i, next += 512) at[l].push_back(next);
  for (std::size_t l = 1; l < levels.size(); ++l)
    for (std::size_t i = 0; i < levels[l].size(); ++i) {
      Node& n = levels[l][i];
      const int count = n.Bytes[2] | (n.Bytes[3] << 8);
      for (int k = 0; k < count; ++k) {
        // Every node of a level but the last is full, so the children of node i begin at i *
        // perInterior.
        const std::size_t child = i * static_cast<std::size_t>(perInterior) + static_cast<std::size_t>(k);
        const std::size_t e = 12 + static_cast<std::size_t>(k) * static_cast<std::size_t>(T.KeyLength + 8);
        const Node& c = levels[l - 1][child];
        std::memcpy(n.Bytes.data() + e, c.LastKey.data(), c.LastKey.size());
        // Record and child offset are big-endian here, unlike the header fields and the leaf
        // entries.
        Be32(n.Bytes, e + static_cast<std::size_t>(T.KeyLength), static_cast<uint32_t>(c.LastRecord));
        Be32(n.Bytes, e + static_cast<std::size_t>(T.KeyLength) + 4, at[l - 1][child]);
      }
    }
  for (std::size_t l = 0; l < levels.size(); ++l)
    for (std::size_t i = 0; i < levels[l].size(); ++i) {
      Node& n = levels[l][i];
      Le32(n.Bytes, 4, i == 0 ? 0xFFFFFFFFu : at[l][i - 1]);
      Le32(n.Bytes, 8, i + 1 == levels[l].size() ? 0xFFFFFFFFu : at[l][i + 1]);
      if (l + 1 == levels.size()) n.Bytes[0] |= l == 0 ? 0x05 : 0x01;  // a root leaf: 7, as VFP writes it
      Out.insert(Out.end(), n.Bytes.begin(), n.Bytes.end());
    }
  const std::vector<uint8_t> h = Header(T, at.back()[0], Options | (T.Condition.empty() ? 0 : 0x08));
  std::copy(h.begin(), h.end(), Out.begin() + static_cast<std::ptrdiff_t>(headerAt));
}

}  // namespace

std::vector<uint8_t> CdxImage(const std::vector<CdxImageTag>& Tags) {
  // The directory's header and its one leaf first; the tags after them.
  std::vector<uint8_t> out(1024 + 512, 0);
  CdxImageTag directory;
  directory.KeyLength = 10;
  directory.Expression.clear();
  for (const CdxImageTag& t : Tags) {
    std::string name = t.Name;
    name.resize(10, ' ');
    // Taken before Append, while the size is still the offset where this tag's header will start.
    // The directory stores it in place of a record number.
    directory.Keys.emplace_back(name, static_cast<int32_t>(out.size()));
    Append(t, t.Options, out);
  }
  // Leaf keys must ascend, so the directory is sorted; the tags themselves stay in the order
  // given.
  std::sort(directory.Keys.begin(), directory.Keys.end());
  const std::vector<uint8_t> head = Header(directory, 1024, 0xE0);
  std::copy(head.begin(), head.end(), out.begin());
  // The directory is a single leaf in the place reserved at 1024, so its entries must all fit in
  // 488 bytes.
  Node root = Leaf(directory, 0, directory.Keys.size());
  root.Bytes[0] = 3;
  Le32(root.Bytes, 4, 0xFFFFFFFFu);
  Le32(root.Bytes, 8, 0xFFFFFFFFu);
  std::copy(root.Bytes.begin(), root.Bytes.end(), out.begin() + 1024);
  return out;
}

// The tag's header is at offset 0, with no directory before it. Of the tag's options only the bits
// of 0x05 are kept; Append still adds 0x08 for a condition.
std::vector<uint8_t> IdxImage(const CdxImageTag& Tag) {
  std::vector<uint8_t> out;
  Append(Tag, static_cast<uint8_t>(0x20 | (Tag.Options & 0x05)), out);
  return out;
}

namespace {

// Reads one tag's tree from the root down, gathering keys and faults in W. B is a reference, so
// the bytes must outlive the walker. CdxWalkTag fills the members by position, so their order
// matters there.
struct Walker {
  const std::string& B;
  int L;
  char Fill;
  CdxWalk W;
  std::set<uint32_t> Seen;
  int LeafDepth = -1;

  // The node's last (key, record).
  std::pair<std::string, int32_t> Visit(uint32_t At, int Depth) {
    // The bounds are tested before any byte is read. Seen keeps a link that leads back into the
    // tree from being followed again.
    if (At % 512 != 0 || At < 512 || At + 512 > B.size() || !Seen.insert(At).second || Depth > 40) {
      W.Faults.push_back("node at " + std::to_string(At) + " outside the file or reached twice");
      return {};
    }
    ++W.Nodes;
    W.Depth = std::max(W.Depth, Depth + 1);
    const int attr = static_cast<int>(ReadLe(B, At, 2));
    const int n = static_cast<int>(ReadLe(B, At + 2, 2));
    if (((attr & 1) != 0) != (Depth == 0)) W.Faults.push_back("root bit of node " + std::to_string(At));
    if (attr & 2) {
      if (LeafDepth >= 0 && LeafDepth != Depth) W.Faults.push_back("leaves at two depths");
      LeafDepth = Depth;
      const int rb = static_cast<unsigned char>(B[At + 20]), db = static_cast<unsigned char>(B[At + 21]);
      const int nb = static_cast<unsigned char>(B[At + 23]);
      const uint32_t rm = ReadLe(B, At + 14, 4);
      const int dm = static_cast<unsigned char>(B[At + 18]), tm = static_cast<unsigned char>(B[At + 19]);
      std::size_t p = 512;
      std::string previous;
      int sum = 0;
      for (int i = 0; i < n; ++i) {
        uint64_t v = 0;
        for (int k = nb - 1; k >= 0; --k)
          v = (v << 8) | static_cast<uint8_t>(B[At + 24 + static_cast<std::size_t>(i * nb + k)]);
        const auto record = static_cast<int32_t>(v & rm);
        const int dup = static_cast<int>((v >> rb) & static_cast<uint64_t>(dm));
        const int trail = static_cast<int>((v >> (rb + db)) & static_cast<uint64_t>(tm));
        const int s = L - dup - trail;
        // Tested before the key bytes are taken: the counts may not exceed L, nor the bytes reach
        // into the first 24 of the node.
        if (s < 0 || p < static_cast<std::size_t>(s) + 24) {
          W.Faults.push_back("leaf entry counts in node " + std::to_string(At));
          return {};
        }
        p -= static_cast<std::size_t>(s);
        sum += s;
        std::string key = previous.substr(0, static_cast<std::size_t>(dup)) + B.substr(At + p, static_cast<std::size_t>(s)) +
                          std::string(static_cast<std::size_t>(trail), Fill);
        // W.Keys runs on from leaf to leaf, so order is checked across nodes too. Equal keys pass
        // as long as the record rises. std::string compares bytes as unsigned, which binary keys
        // need.
        if (!W.Keys.empty() && W.Keys.back() >= std::make_pair(key, record))
          W.Faults.push_back("keys out of order in node " + std::to_string(At));
        W.Keys.emplace_back(key, record);
        previous = key;
      }
      const int free = static_cast<int>(ReadLe(B, At + 12, 2));
      if (free != 488 - n * nb - sum) W.Faults.push_back("free bytes of node " + std::to_string(At));
      // An empty leaf has no last key; W.Keys.back() would belong to an earlier leaf or not exist.
      if (n == 0) return {};
      return W.Keys.back();
    }
    std::pair<std::string, int32_t> last;
    for (int i = 0; i < n; ++i) {
      const std::size_t e = At + 12 + static_cast<std::size_t>(i * (L + 8));
      const std::string key = B.substr(e, static_cast<std::size_t>(L));
      const auto record = static_cast<int32_t>(ReadBe32(B, e + static_cast<std::size_t>(L)));
      const uint32_t child = ReadBe32(B, e + static_cast<std::size_t>(L) + 4);
      const auto below = Visit(child, Depth + 1);
      if (below != std::make_pair(key, record))
        W.Faults.push_back("interior entry " + std::to_string(i) + " of node " + std::to_string(At) + " is not its child's last");
      // The entry as stored goes up, not what the child held, so the parent is compared with what
      // this node says.
      last = {key, record};
    }
    return last;
  }
};

}  // namespace

CdxWalk CdxWalkTag(const std::string& Bytes, int64_t HeaderAt, bool Binary) {
  const auto h = static_cast<std::size_t>(HeaderAt);
  if (h + 1024 > Bytes.size()) {
    CdxWalk w;
    w.Faults.push_back("header outside the file");
    return w;
  }
  Walker walker{Bytes, static_cast<int>(ReadLe(Bytes, h + 12, 2)), Binary ? '\0' : ' ', {}, {}, -1};
  CdxWalk& w = walker.W;
  w.KeyLength = walker.L;
  w.Options = static_cast<uint8_t>(Bytes[h + 14]);
  w.Descending = ReadLe(Bytes, h + 502, 2) == 1;
  const auto e = ReadLe(Bytes, h + 510, 2);
  w.Expression = Bytes.substr(h + 512, e > 0 ? e - 1 : 0);
  // A stored length of 0 is raised to 1, so that the unsigned subtraction gives 0 instead of
  // wrapping round.
  w.Condition = Bytes.substr(h + 512 + e, std::max<uint32_t>(ReadLe(Bytes, h + 506, 2), 1) - 1);
  walker.Visit(ReadLe(Bytes, h, 4), 0);
  if (Bytes.size() % 512 != 0) w.Faults.push_back("file length not a multiple of 512");
  return w;
}

// The directory is read as a tag at offset 0 whose record numbers are header offsets. Only its
// keys are returned; its faults are to be had from CdxWalkTag.
std::vector<std::pair<std::string, int32_t>> CdxDirectory(const std::string& Bytes) {
  std::vector<std::pair<std::string, int32_t>> out;
  for (const auto& [key, record] : CdxWalkTag(Bytes, 0, false).Keys) {
    std::string name = key;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    out.emplace_back(name, record);
  }
  return out;
}

// Name is compared exactly, without padding. A missing tag comes back as a fault, not as an empty
// walk.
CdxWalk CdxWalkNamed(const std::string& Bytes, const std::string& Name, bool Binary) {
  for (const auto& [name, at] : CdxDirectory(Bytes))
    if (name == Name) return CdxWalkTag(Bytes, at, Binary);
  CdxWalk w;
  w.Faults.push_back("no tag " + Name);
  return w;
}

// Makes 8 bytes whose byte order is the numeric order. Negative values have all bits inverted, so
// larger magnitudes sort lower; the others get the top bit set and sort above them. 1.0 becomes BF
// F0 00 and on, -1.0 becomes 40 0F FF and on.
std::string CdxTestDouble(double Value) {
  uint64_t bits;
  // -0.0 also equals 0 and loses its sign here; otherwise the two zeros would give different keys.
  if (Value == 0) Value = 0;
  std::memcpy(&bits, &Value, 8);
  if (bits >> 63) bits = ~bits;
  else bits |= uint64_t{1} << 63;
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (56 - 8 * i));
  return out;
}
