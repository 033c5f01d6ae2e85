// The pages (or nodes) a tree of one index file names, found by a walk from
// its root: what a free chain must not lead into.
#pragma once
#include <cstdint>
#include <vector>

// Reached[n] for each page of Size bytes at offset n * Size that the tree
// from Root names. Children(Offset, Out) reads the page at Offset as the
// engine reads every page (checked), appending its children's offsets to
// Out; false, the damage reported, when it cannot be used, and then so is
// the walk. A page named twice is read once.
template <class ChildrenOf>
bool TreeReach(int32_t Root, int32_t Size, int64_t FileBytes, std::vector<bool>& Reached, ChildrenOf&& Children) {
  std::vector<bool> seen(static_cast<std::size_t>(FileBytes / Size) + 1, false);
  std::vector<int32_t> next{Root};
  while (!next.empty()) {
    const int32_t at = next.back();
    next.pop_back();
    const auto page = static_cast<std::size_t>(at / Size);
    if (at > 0 && page < seen.size() && seen[page]) continue;
    if (!Children(at, next)) return false;
    seen[page] = true;
  }
  Reached = std::move(seen);
  return true;
}
