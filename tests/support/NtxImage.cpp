/*
 * Builds NTX files of 1024-byte pages from sorted keys, and walks files on disk to check their
 * trees. The builder makes a single root page when the keys fit, otherwise a root over a row of
 * leaves. Keys in the root are entries in their own right, not copies of leaf keys, so the walker
 * must visit child, key, child in turn to get the full order. It gathers keys, page counts and
 * faults in one result, then follows the free chain to account for the remaining pages.
 */
#include "support/NtxImage.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace {

void Put16(std::vector<uint8_t>& B, std::size_t At, uint32_t V) {
  B[At] = static_cast<uint8_t>(V);
  B[At + 1] = static_cast<uint8_t>(V >> 8);
}
void Put32(std::vector<uint8_t>& B, std::size_t At, uint32_t V) {
  Put16(B, At, V & 0xFFFF);
  Put16(B, At + 2, V >> 16);
}
uint32_t Get16(const std::vector<uint8_t>& B, std::size_t At) { return B[At] | (B[At + 1] << 8u); }
uint32_t Get32(const std::vector<uint8_t>& B, std::size_t At) { return Get16(B, At) | (Get16(B, At + 2) << 16u); }

struct Item {
  uint32_t Child = 0;
  int32_t Record = 0;
  std::string Key;
};

// One page at Offset of B: Items (the keys, with their left children) and
// the right child; slots used from the last one down.
void LayPage(std::vector<uint8_t>& B, std::size_t Offset, const NtxImageShape& S, int32_t MaxItem,
             const std::vector<Item>& Items, uint32_t RightChild) {
  const std::size_t entry = static_cast<std::size_t>(S.KeySize) + 8;
  // With KeySize 10 and MaxItem 50, the count and 51 offsets take 2 + 102 bytes, so slots of 18
  // bytes start at 104. Offset 0 names the slot at 1004 and later ones step down.
  const std::size_t first = 2 + 2 * static_cast<std::size_t>(MaxItem + 1);
  Put16(B, Offset, static_cast<uint32_t>(Items.size()));
  for (int32_t i = 0; i <= MaxItem; ++i) {
    const std::size_t slot = first + static_cast<std::size_t>(MaxItem - i) * entry;
    Put16(B, Offset + 2 + 2 * static_cast<std::size_t>(i), static_cast<uint32_t>(slot));
    if (i < static_cast<int32_t>(Items.size())) {
      const Item& it = Items[static_cast<std::size_t>(i)];
      Put32(B, Offset + slot, it.Child);
      Put32(B, Offset + slot + 4, static_cast<uint32_t>(it.Record));
      std::memcpy(&B[Offset + slot + 8], it.Key.data(), it.Key.size());
    } else if (i == static_cast<int32_t>(Items.size())) {
      // Only the child is written in the entry after the last key; its record stays zero, as the
      // walker expects in a branch.
      Put32(B, Offset + slot, RightChild);
    }
  }
}

}  // namespace

// Keys must be in order, KeySize bytes long, and few enough for two levels: at most 2600 when
// maxItem is 50.
std::vector<uint8_t> NtxImage(const NtxImageShape& S, const NtxKeys& Keys) {
  const int32_t maxItem = S.MaxItem > 0 ? S.MaxItem : (1020 / (S.KeySize + 10)) - 1;
  const auto n = static_cast<int32_t>(Keys.size());
  std::vector<uint8_t> b(1024, 0);
  Put16(b, 0, S.Signature);
  Put32(b, 4, 1024);
  Put16(b, 12, static_cast<uint32_t>(S.KeySize + 8));
  Put16(b, 14, static_cast<uint32_t>(S.KeySize));
  Put16(b, 16, static_cast<uint32_t>(S.Decimals));
  Put16(b, 18, static_cast<uint32_t>(maxItem));
  Put16(b, 20, static_cast<uint32_t>(maxItem / 2));
  std::memcpy(&b[22], S.Expression.data(), S.Expression.size());
  b[278] = S.Unique ? 1 : 0;
  b[279] = S.Descending ? 1 : 0;
  auto item = [&](int32_t I, uint32_t Child) { return Item{Child, Keys[static_cast<std::size_t>(I)].second, Keys[static_cast<std::size_t>(I)].first}; };
  if (n <= maxItem) {
    b.resize(2048, 0);
    std::vector<Item> items;
    for (int32_t i = 0; i < n; ++i) items.push_back(item(i, 0));
    LayPage(b, 1024, S, maxItem, items, 0);
    return b;
  }
  // Two levels: k leaves of nearly equal size between k - 1 keys of the root.
  const int32_t k = (n + 1 + maxItem) / (maxItem + 1);
  // Each leaf but the last is followed by one root key, so k is (n + 1) / (maxItem + 1) rounded
  // up. With 100 keys and maxItem 50, k is 2, leaving 99 keys for leaves of 50 and 49.
  const int32_t inLeaves = n - (k - 1);
  b.resize(static_cast<std::size_t>(2 + k) * 1024, 0);
  std::vector<Item> root;
  int32_t at = 0;
  for (int32_t leaf = 0; leaf < k; ++leaf) {
    const int32_t size = inLeaves / k + (leaf < inLeaves % k ? 1 : 0);
    std::vector<Item> items;
    for (int32_t i = 0; i < size; ++i) items.push_back(item(at++, 0));
    const auto offset = static_cast<uint32_t>(2 + leaf) * 1024;
    LayPage(b, offset, S, maxItem, items, 0);
    if (leaf + 1 < k) root.push_back(item(at++, offset));
  }
  // The last leaf has no root key after it, so it hangs as the right child.
  LayPage(b, 1024, S, maxItem, root, static_cast<uint32_t>(1 + k) * 1024);
  return b;
}

namespace {

struct Walker {
  const std::vector<uint8_t>& b;
  uint32_t keySize, entry, maxItem, half;
  NtxWalk out;
  int leafDepth = -1;
  std::set<uint32_t> seen;

  void Page(uint32_t Offset, int Depth, bool Root) {
    // These checks come before any read of the page. The set of seen offsets stops loops and
    // catches a page reached by two parents.
    if (Offset == 0 || Offset % 1024 != 0 || Offset + 1024 > b.size() || !seen.insert(Offset).second || Depth > 40) {
      out.Faults.push_back("page at " + std::to_string(Offset) + " cannot be walked");
      return;
    }
    ++out.Pages;
    const uint32_t n = Get16(b, Offset);
    if (n > maxItem) {
      out.Faults.push_back("page at " + std::to_string(Offset) + " holds " + std::to_string(n));
      return;
    }
    if (!Root && n < half) out.Faults.push_back("page at " + std::to_string(Offset) + " holds " + std::to_string(n) + " keys, under half");
    std::set<uint32_t> slots;
    for (uint32_t i = 0; i <= maxItem; ++i)
      if (!slots.insert(Get16(b, Offset + 2 + 2 * i)).second) out.Faults.push_back("slot named twice at " + std::to_string(Offset));
    // The first entry's child decides whether the page is a leaf; the loop below holds the other
    // entries to that.
    const bool leaf = Get32(b, Offset + Get16(b, Offset + 2)) == 0;
    if (leaf) {
      if (leafDepth < 0) leafDepth = Depth;
      if (leafDepth != Depth) out.Faults.push_back("leaves at depths " + std::to_string(leafDepth) + " and " + std::to_string(Depth));
    }
    // Child i is walked before key i is taken, which yields the keys in order. Entry n has only a
    // child.
    for (uint32_t i = 0; i <= n; ++i) {
      const uint32_t e = Offset + Get16(b, Offset + 2 + 2 * i);
      const uint32_t child = Get32(b, e);
      if ((child == 0) != leaf) out.Faults.push_back("page at " + std::to_string(Offset) + " mixes leaf and branch entries");
      if (!leaf) Page(child, Depth + 1, false);
      if (i == n) {
        if (!leaf && Get32(b, e + 4) != 0) out.Faults.push_back("the last entry of a branch has a record");
        break;
      }
      std::string key(reinterpret_cast<const char*>(&b[e + 8]), keySize);
      const auto record = static_cast<int32_t>(Get32(b, e + 4));
      // Equal keys are allowed only with rising record numbers, since the pair is compared.
      if (!out.Keys.empty() && out.Keys.back() >= std::make_pair(key, record)) out.Faults.push_back("keys out of order at " + key);
      out.Keys.emplace_back(std::move(key), record);
    }
  }
};

}  // namespace

NtxWalk NtxWalkFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 2048) {
    NtxWalk w;
    w.Faults.push_back("shorter than two pages");
    return w;
  }
  Walker w{b, Get16(b, 14), Get16(b, 12), Get16(b, 18), Get16(b, 20), {}, -1, {}};
  w.Page(Get32(b, 4), 0, true);
  // Stopping once the count passes the file's pages ends a looping chain.
  for (uint32_t free = Get32(b, 8); free != 0 && w.out.FreePages <= static_cast<int32_t>(b.size() / 1024);
       free = Get32(b, free)) {
    if (free % 1024 != 0 || free + 1024 > b.size()) {
      w.out.Faults.push_back("free chain leads outside the file");
      break;
    }
    ++w.out.FreePages;
  }
  // The 1 is the header page. The 100-key example has four pages: header, root and two leaves.
  if (static_cast<std::size_t>(w.out.Pages + w.out.FreePages + 1) != b.size() / 1024)
    w.out.Faults.push_back(std::to_string(b.size() / 1024 - 1 - w.out.Pages - w.out.FreePages) + " pages neither in the tree nor free");
  return w.out;
}
