/*
 * Lays out MDX files in memory from lists of keys, and walks files on disk to check their
 * structure. The writer appends a header block for each tag, then its leaves, then the levels
 * above until one root is left; only then can the header name the root. The walker follows the
 * same byte positions down to the leaves, gathers keys in tree order and records broken rules as
 * faults, going on where it can. Both address blocks by 512-byte page number, so page p starts at
 * byte p * 512.
 */
#include "support/MdxImage.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

namespace {

constexpr int Block = 1024;

void Put32(std::vector<uint8_t>& B, std::size_t At, uint32_t V) {
  for (int i = 0; i < 4; ++i) B[At + i] = static_cast<uint8_t>(V >> (8 * i));
}
void Put16(std::vector<uint8_t>& B, std::size_t At, uint16_t V) {
  B[At] = static_cast<uint8_t>(V);
  B[At + 1] = static_cast<uint8_t>(V >> 8);
}
uint32_t Get32(const std::vector<uint8_t>& B, std::size_t At) {
  if (At + 4 > B.size()) return 0;
  return B[At] | (B[At + 1] << 8) | (B[At + 2] << 16) | (static_cast<uint32_t>(B[At + 3]) << 24);
}
uint16_t Get16(const std::vector<uint8_t>& B, std::size_t At) {
  return At + 2 > B.size() ? 0 : static_cast<uint16_t>(B[At] | (B[At + 1] << 8));
}

// A 4-byte number plus the key, rounded up to a multiple of 4: key lengths 10 and 12 both give 16,
// and 8 gives 12.
int ItemOf(int KeyLength) { return (KeyLength + 4 + 3) / 4 * 4; }

}  // namespace

// Nothing here sorts, so entries must come in order. The tag table has room for 47 tags before the
// first block at byte 2048.
std::vector<uint8_t> MdxImage(const std::vector<MdxImageTag>& Tags, const std::string& TableName) {
  std::vector<uint8_t> f(2048, 0);
  f[0] = 2;
  f[1] = 126;
  f[2] = 12;
  f[3] = 31;
  std::memcpy(f.data() + 4, TableName.data(), std::min<std::size_t>(TableName.size(), 15));
  Put16(f, 20, 2);
  Put16(f, 22, Block);
  f[24] = 1;
  f[25] = 48;
  f[26] = 32;
  Put16(f, 28, static_cast<uint16_t>(Tags.size()));
  auto page = [&] { return static_cast<uint32_t>(f.size() / 512); };
  // Growing f may move its bytes, so blocks are remembered by page number and offset, not by
  // pointer.
  auto newBlock = [&] {
    const uint32_t p = page();
    f.resize(f.size() + Block, 0);
    return p;
  };
  for (std::size_t t = 0; t < Tags.size(); ++t) {
    const MdxImageTag& tag = Tags[t];
    const int item = ItemOf(tag.KeyLength);
    // The 12 bytes are the 8 before the first item and the 4 after the last, kept for a branch's
    // final child. Items of 16 give 1012 / 16 = 63.
    const int room = (Block - 12) / item;
    const int most = tag.MaxKeys > 0 ? std::min(tag.MaxKeys, room) : room;
    const uint32_t header = newBlock();
    // Leaves, then each level above them, until one block is left.
    struct Child {
      uint32_t Page;
      std::string Greatest;
    };
    std::vector<Child> level;
    // A tag without entries still gets one empty leaf, because its header needs a root page to
    // name.
    for (std::size_t i = 0; i < tag.Entries.size() || level.empty(); i += static_cast<std::size_t>(most)) {
      const uint32_t p = newBlock();
      const std::size_t n = std::min<std::size_t>(most, tag.Entries.size() - std::min(i, tag.Entries.size()));
      const std::size_t at = static_cast<std::size_t>(p) * 512;
      Put32(f, at, static_cast<uint32_t>(n));
      for (std::size_t k = 0; k < n; ++k) {
        const auto& [key, record] = tag.Entries[i + k];
        Put32(f, at + 8 + k * item, static_cast<uint32_t>(record));
        std::memcpy(f.data() + at + 12 + k * item, key.data(), std::min<std::size_t>(key.size(), tag.KeyLength));
      }
      level.push_back({p, n > 0 ? tag.Entries[i + n - 1].first : std::string()});
      if (tag.Entries.empty()) break;
    }
    while (level.size() > 1) {
      std::vector<Child> up;
      // A block of most keys has most + 1 children. With most = 2, seven entries make four leaves;
      // these group as three and one, and a third level joins the two blocks.
      for (std::size_t i = 0; i < level.size(); i += static_cast<std::size_t>(most + 1)) {
        const std::size_t children = std::min<std::size_t>(most + 1, level.size() - i);
        const uint32_t p = newBlock();
        const std::size_t at = static_cast<std::size_t>(p) * 512;
        Put32(f, at, static_cast<uint32_t>(children - 1));
        for (std::size_t k = 0; k + 1 < children; ++k) {
          Put32(f, at + 8 + k * item, level[i + k].Page);
          std::memcpy(f.data() + at + 12 + k * item, level[i + k].Greatest.data(), level[i + k].Greatest.size());
        }
        // The last child has a page but no key here; its greatest key goes up a level instead. In
        // a leaf this word stays zero, which is how the walker tells leaves from branches.
        Put32(f, at + 8 + (children - 1) * item, level[i + children - 1].Page);
        up.push_back({p, level[i + children - 1].Greatest});
      }
      level = up;
    }
    const std::size_t h = static_cast<std::size_t>(header) * 512;
    Put32(f, h, level.front().Page);
    f[h + 8] = static_cast<uint8_t>((tag.Descending ? 0x08 : 0) | (tag.Unique ? 0x40 : 0));
    f[h + 9] = static_cast<uint8_t>(tag.Type);
    Put16(f, h + 12, static_cast<uint16_t>(tag.KeyLength));
    Put16(f, h + 14, static_cast<uint16_t>(most));
    Put16(f, h + 18, static_cast<uint16_t>(item));
    f[h + 23] = tag.Unique ? 0x40 : 0;
    std::memcpy(f.data() + h + 24, tag.Expression.data(), tag.Expression.size());
    // The tag table entry, hung into the tree of names.
    const std::size_t e = 512 + 32 * (t + 1);
    Put32(f, e, header);
    std::memcpy(f.data() + e + 4, tag.Name.data(), std::min<std::size_t>(tag.Name.size(), 10));
    f[e + 20] = static_cast<uint8_t>(tag.Type);
    // Goes down from entry 1 to a free link: byte 16 leads to lower names, byte 17 to the rest.
    // Names B, A, C leave 2 in byte 16 and 3 in byte 17 of entry 1. The first tag is the root and
    // skips this.
    for (std::size_t at = 1; t > 0;) {
      const std::size_t pe = 512 + 32 * at;
      const bool lower = std::memcmp(f.data() + e + 4, f.data() + pe + 4, 11) < 0;
      uint8_t& link = f[pe + (lower ? 16 : 17)];
      if (link == 0) {
        link = static_cast<uint8_t>(t + 1);
        f[e + 18] = static_cast<uint8_t>(at);
        break;
      }
      at = link;
    }
  }
  Put32(f, 32, page());
  return f;
}

MdxFileWalk MdxWalkFile(const std::string& Path) {
  MdxFileWalk w;
  std::ifstream in(Path, std::ios::binary);
  const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (f.size() < 2048) {
    w.Faults.push_back("shorter than the header");
    return w;
  }
  const int blockBytes = Get16(f, 22);
  if (Get16(f, 20) * 512 != blockBytes || blockBytes == 0) w.Faults.push_back("block size");
  w.Pages = static_cast<int32_t>(Get32(f, 32));
  if (static_cast<std::size_t>(w.Pages) * 512 > f.size()) w.Faults.push_back("the header counts more pages than the file holds");
  const int tags = Get16(f, 28);
  std::map<int32_t, std::string> used;
  // The first four pages are the file header and tag table, and a block must lie within both the
  // file and the header's page count.
  auto inFile = [&](uint32_t P) {
    return P >= 4 && static_cast<std::size_t>(P) * 512 + blockBytes <= f.size() && P + 2 <= static_cast<uint32_t>(w.Pages);
  };
  // Headers, tree blocks and free blocks share one map, so a block claimed by two owners shows up
  // whichever they are.
  auto use = [&](uint32_t P, const std::string& By) {
    if (used.count(static_cast<int32_t>(P))) w.Faults.push_back("page " + std::to_string(P) + " used by " + used[static_cast<int32_t>(P)] + " and " + By);
    used[static_cast<int32_t>(P)] = By;
  };
  for (int t = 1; t <= tags && t < 48; ++t) {
    const std::size_t e = 512 + 32 * static_cast<std::size_t>(t);
    const std::string name(reinterpret_cast<const char*>(f.data() + e + 4), strnlen(reinterpret_cast<const char*>(f.data() + e + 4), 11));
    w.Names.push_back(name);
    // Threads: a search tree over the names.
    for (const int side : {16, 17}) {
      const int other = f[e + side];
      if (other == 0) continue;
      if (other > tags) {
        w.Faults.push_back(name + ": thread to entry " + std::to_string(other));
        continue;
      }
      const int c = std::memcmp(f.data() + 512 + 32 * other + 4, f.data() + e + 4, 11);
      if ((side == 16) != (c < 0)) w.Faults.push_back(name + ": thread out of name order");
      if (f[512 + 32 * other + 18] != t) w.Faults.push_back(name + ": child's backward thread");
    }
    MdxTagWalk& tw = w.Tags[name];
    tw.Found = true;
    const uint32_t header = Get32(f, e);
    if (!inFile(header)) {
      tw.Faults.push_back("header page outside the file");
      continue;
    }
    use(header, name);
    tw.Pages.push_back(static_cast<int32_t>(header));
    const std::size_t h = static_cast<std::size_t>(header) * 512;
    tw.Type = static_cast<char>(f[h + 9]);
    tw.KeyLength = Get16(f, h + 12);
    tw.MaxKeys = Get16(f, h + 14);
    tw.ItemLength = Get16(f, h + 18);
    tw.Format = f[h + 8];
    tw.Expression = reinterpret_cast<const char*>(f.data() + h + 24);
    if (tw.ItemLength != ItemOf(tw.KeyLength)) tw.Faults.push_back("item length");
    if (f[e + 20] != f[h + 9]) tw.Faults.push_back("key type of the entry and the header differ");
    const int item = tw.ItemLength;
    int leafDepth = -1;
    // Returns the greatest key under P.
    std::function<std::string(uint32_t, int)> walk = [&](uint32_t P, int Depth) -> std::string {
      // The depth limit ends the recursion when a damaged file's pages lead back to one another.
      if (!inFile(P) || Depth > 30) {
        tw.Faults.push_back("page " + std::to_string(P) + " outside the file");
        return {};
      }
      use(P, name);
      tw.Pages.push_back(static_cast<int32_t>(P));
      const std::size_t at = static_cast<std::size_t>(P) * 512;
      const uint32_t n = Get32(f, at);
      if (n > static_cast<uint32_t>(tw.MaxKeys)) {
        tw.Faults.push_back("page " + std::to_string(P) + " holds " + std::to_string(n) + " keys");
        return {};
      }
      const uint32_t extra = Get32(f, at + 8 + n * item);
      auto keyAt = [&](uint32_t K) { return std::string(reinterpret_cast<const char*>(f.data() + at + 12 + K * item), tw.KeyLength); };
      if (extra == 0) {
        if (leafDepth < 0) leafDepth = Depth;
        if (leafDepth != Depth) tw.Faults.push_back("leaves at different depths");
        tw.Depth = std::max(tw.Depth, Depth + 1);
        for (uint32_t k = 0; k < n; ++k) tw.Keys.emplace_back(keyAt(k), static_cast<int32_t>(Get32(f, at + 8 + k * item)));
        return n > 0 ? keyAt(n - 1) : std::string();
      }
      std::string greatest;
      // n keys stand between n + 1 children. The last child has no key to compare with, so its
      // greatest key is returned for the level above to check.
      for (uint32_t k = 0; k <= n; ++k) {
        const uint32_t child = k < n ? Get32(f, at + 8 + k * item) : extra;
        greatest = walk(child, Depth + 1);
        if (k < n && greatest != keyAt(k))
          tw.Faults.push_back("page " + std::to_string(P) + " key " + std::to_string(k) + " is not its child's greatest");
      }
      return greatest;
    };
    walk(Get32(f, h), 0);
  }
  // Each free block's first four bytes name the next, and zero ends the chain. The count of steps
  // stops a chain that loops.
  for (uint32_t p = Get32(f, 36), n = 0; p != 0 && n < 100000; p = Get32(f, static_cast<std::size_t>(p) * 512), ++n) {
    if (!inFile(p)) {
      w.Faults.push_back("free chain leaves the file");
      break;
    }
    use(p, "the free chain");
    w.Free.push_back(static_cast<int32_t>(p));
  }
  return w;
}

// Byte 0 is 34h plus the digits before the point, byte 1 holds the sign and the digit count * 4 +
// 1, and the digits follow two to a byte. "-20.50" trims to 205 and gives 36h 8Dh 20h 50h; "0.05"
// drops two zeros, so before falls from 1 to -1 and the key starts 33h 05h 50h. The ten bytes left
// hold at most 20 digits.
std::string MdxTestNumber(const std::string& Text) {
  std::string key(12, '\0');
  std::string t = Text;
  const bool negative = !t.empty() && t[0] == '-';
  if (negative) t.erase(0, 1);
  const std::size_t point = t.find('.');
  std::string whole = t.substr(0, point), fraction = point == std::string::npos ? "" : t.substr(point + 1);
  std::string digits = whole + fraction;
  int before = static_cast<int>(whole.size());
  while (!digits.empty() && digits[0] == '0') {
    digits.erase(0, 1);
    --before;
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  // No digits remain for zero, and the sign is dropped, so "-0.00" and "0" give the same key.
  if (digits.empty()) {
    key[0] = 0x34;
    key[1] = 0x01;
    return key;
  }
  key[0] = static_cast<char>(0x34 + before);
  key[1] = static_cast<char>((negative ? 0x80 : 0) | (digits.size() * 4 + 1));
  for (std::size_t i = 0; i < digits.size(); ++i)
    key[2 + i / 2] = static_cast<char>(key[2 + i / 2] | ((digits[i] - '0') << (i % 2 ? 0 : 4)));
  return key;
}

// Shifting the bits out low byte first gives the same stored order whatever the machine's own byte
// order.
std::string MdxTestDate(double Day) {
  std::string key(8, '\0');
  uint64_t bits;
  std::memcpy(&bits, &Day, 8);
  for (int i = 0; i < 8; ++i) key[static_cast<std::size_t>(i)] = static_cast<char>(bits >> (8 * i));
  return key;
}
