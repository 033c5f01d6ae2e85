// The blocks of an MDX file checked against the format's rules, without the
// tag's cache or reports: every tag's tree (counts, order within and across
// blocks, interior keys against their children, pointers inside the file,
// leaves at one depth, no block reached twice) and the free chain.
#include <functional>
#include <set>

#include "index/MdxFile.h"
#include "index/MdxTag.h"
#include "util/Bytes.h"

namespace {
constexpr std::size_t MostFaults = 20;  // per tag: the first ones tell the story
}

bool MdxTag::BlockPages(std::vector<int32_t>& Pages) {
  if (!store_) return false;
  Pages.assign(1, headerPage_);
  std::vector<std::pair<int32_t, std::size_t>> stack = {{Root(), 0}};
  std::set<int32_t> seen;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(store_->BlockBytes));
  const int32_t item = shape_.ItemLength;
  const int32_t most = MdxMaxKeys(store_->BlockBytes, item);
  const auto le32 = [](const uint8_t* P) { return static_cast<int32_t>(GetLE32(P)); };
  // Leaves are all at one depth: once the first is met, the blocks at its
  // depth are taken as leaves without being read. Of an interior block only
  // its count and child pages are read.
  std::size_t leafDepth = MaxDepth + 1;
  while (!stack.empty()) {
    const auto [page, depth] = stack.back();
    stack.pop_back();
    if (depth > MaxDepth || page == headerPage_ || !seen.insert(page).second || !store_->BlockInFile(page)) return false;
    Pages.push_back(page);
    if (depth == leafDepth) continue;
    if (!store_->ReadBlock(page, bytes.data())) return false;
    const int32_t n = le32(bytes.data() + MdxBlockCountOffset);
    if (n < 0 || n > most) return false;
    const int32_t last = le32(bytes.data() + MdxItemsAt + n * item);
    if (last == 0) {
      // A leaf: the first fixes the depth; one above it is uneven.
      if (leafDepth <= MaxDepth && depth != leafDepth) return false;
      leafDepth = depth;
      continue;
    }
    if (depth + 1 > leafDepth) return false;
    for (int32_t i = 0; i <= n; ++i) {
      const int32_t child = i < n ? le32(bytes.data() + MdxItemsAt + i * item) : last;
      if (child <= 0) return false;
      stack.emplace_back(child, depth + 1);
    }
  }
  return true;
}

void MdxTag::CheckBlocks(std::vector<std::string>& Faults, std::map<int32_t, std::string>& Seen) {
  if (!store_) return;
  std::size_t found = 0;
  const auto fault = [&](int32_t Page, const std::string& What) {
    if (found++ < MostFaults) Faults.push_back("tag " + name_ + ": page " + std::to_string(Page) + ": " + What);
  };
  // Every page a block covers is taken: blocks that share a page would be
  // written over each other.
  const auto sharing = [&](int32_t Page) -> const std::string* {
    for (int32_t p = Page; p < Page + store_->BlockPages; ++p)
      if (auto it = Seen.find(p); it != Seen.end()) return &it->second;
    return nullptr;
  };
  const auto take = [&](int32_t Page) {
    for (int32_t p = Page; p < Page + store_->BlockPages; ++p) Seen[p] = name_;
  };
  if (const std::string* other = sharing(headerPage_))
    fault(headerPage_, "the tag's header shares a page with a block of tag " + *other);
  take(headerPage_);
  int32_t leafDepth = -1;
  bool havePrevious = false;
  MdxItem previous;
  // Visits the block at Page below block From; Greatest takes the order
  // form of the greatest key under it (Any: there is one).
  std::function<void(int32_t, int32_t, int32_t, std::string&, bool&)> visit =
      [&](int32_t Page, int32_t From, int32_t Depth, std::string& Greatest, bool& Any) {
        Any = false;
        if (found >= MostFaults) return;
        if (Depth > static_cast<int32_t>(MaxDepth)) return fault(Page, "the tree is deeper than " + std::to_string(MaxDepth) + " levels");
        if (!store_->BlockInFile(Page))
          return fault(From, "points to page " + std::to_string(Page) + ", outside the file");
        if (auto it = Seen.find(Page); it != Seen.end())
          return fault(Page, "reached again (it is used by tag " + it->second + ")");
        if (const std::string* other = sharing(Page))
          return fault(Page, "shares a page with a block of tag " + *other);
        take(Page);
        MdxBlock b;
        std::string why;
        if (!Decode(Page, b, why)) return fault(Page, why);
        if (b.Count() > shape_.MaxKeys)
          fault(Page, "holds " + std::to_string(b.Count()) + " keys, more than " + std::to_string(shape_.MaxKeys));
        if (!b.Interior) {
          if (leafDepth < 0) leafDepth = Depth;
          else if (leafDepth != Depth)
            fault(Page, "a leaf at depth " + std::to_string(Depth) + ", others at " + std::to_string(leafDepth));
          for (int32_t i = 0; i < b.Count(); ++i) {
            const MdxItem& it = b.Items[static_cast<std::size_t>(i)];
            if (havePrevious && Compare(previous, it.Order, it.Number) >= 0)
              fault(Page, "entry " + std::to_string(i) + " (record " + std::to_string(it.Number) + ") is out of order");
            previous = it;
            havePrevious = true;
          }
          if (b.Count() > 0) {
            Greatest = b.Items.back().Order;
            Any = true;
          }
          return;
        }
        for (int32_t i = 0; i <= b.Count(); ++i) {
          std::string greatest;
          bool any = false;
          visit(b.Child(i), Page, Depth + 1, greatest, any);
          if (i < b.Count()) {
            const MdxItem& it = b.Items[static_cast<std::size_t>(i)];
            if (any && CompareKey(it.Order, greatest) != 0)
              fault(Page, "key " + std::to_string(i) + " is not the greatest key under page " + std::to_string(it.Number));
          }
          if (any) {
            Greatest = greatest;
            Any = true;
          }
        }
      };
  std::string greatest;
  bool any = false;
  visit(Root(), headerPage_, 0, greatest, any);
}

void MdxFile::CheckPages(std::vector<std::string>& Faults) {
  if (!store_) return;
  std::map<int32_t, std::string> seen;
  for (int32_t e = 1; e <= static_cast<int32_t>(tags_.size()); ++e) {
    const TagInfo& info = tags_[static_cast<std::size_t>(e - 1)];
    const int32_t page = HeaderPageOf(e);
    if (!info.Unusable.empty()) {
      Faults.push_back("tag " + info.Name + ": page " + std::to_string(page) + ": " + info.Unusable);
      continue;
    }
    MdxTag tag;
    std::vector<uint8_t> block(static_cast<std::size_t>(store_->BlockBytes));
    MdxTagShape shape;
    if (!store_->ReadBlock(page, block.data()) || !MdxReadShape(block.data(), store_->BlockBytes, shape).empty() ||
        !store_->BlockInFile(static_cast<int32_t>(GetLE32(block.data() + MdxTagRootOffset)))) {
      Faults.push_back("tag " + info.Name + ": page " + std::to_string(page) + ": its header or root block cannot be used");
      continue;
    }
    if (tag.Open(store_, info.Name, page)) tag.CheckBlocks(Faults, seen);
  }
  // The free chain: inside the file, no block of a tag, no loop.
  std::map<int32_t, bool> chain;
  int32_t from = 0;
  for (int32_t page = store_->FreeHead(); page != 0;) {
    if (!store_->BlockInFile(page)) {
      Faults.push_back("free chain: page " + std::to_string(from) + ": points to page " + std::to_string(page) + ", outside the file");
      break;
    }
    if (chain.count(page)) {
      Faults.push_back("free chain: page " + std::to_string(page) + ": reached twice");
      break;
    }
    const auto used = [&]() -> const std::string* {
      for (int32_t p = page; p < page + store_->BlockPages; ++p)
        if (auto it = seen.find(p); it != seen.end()) return &it->second;
      return nullptr;
    }();
    if (used) {
      Faults.push_back("free chain: page " + std::to_string(page) + ": used by tag " + *used);
      break;
    }
    chain[page] = true;
    uint8_t link[4] = {};
    FileReadDetached(store_->File, int64_t{page} * MdxPageSize, link, 4);
    from = page;
    page = static_cast<int32_t>(GetLE32(link));
  }
}
