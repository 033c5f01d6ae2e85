/*
 * Holds page copies in numbered slots carved out of fixed chunks. slotOf_ leads from a page to its
 * slot and pageOf_ leads back, so both must change together. Store asks TakeSlot for a slot when
 * the page has none, and Flush walks slotOf_ to write what is dirty.
 */
#include "index/NdxPageCache.h"

#include <algorithm>
#include <cstring>

#include "files/BlockWriter.h"

const uint8_t* NdxPageCache::Find(int32_t Page) {
  if (Page < 0 || static_cast<std::size_t>(Page) >= slotOf_.size() || slotOf_[Page] == 0) return nullptr;
  const std::size_t slot = slotOf_[Page] - 1;
  used_[slot] = 1;
  return Frame(slot);
}

std::size_t NdxPageCache::TakeSlot() {
  if (deferred_ || pageOf_.size() < Limit) {
    // Slots 0, 1024, 2048 and so on each start a new chunk; the earlier chunks stay where they
    // are, so frames already handed out keep their addresses.
    if (pageOf_.size() % ChunkPages == 0) chunks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(ChunkPages * PageSize));
    pageOf_.push_back(-1);
    used_.push_back(0);
    dirty_.push_back(0);
    return pageOf_.size() - 1;
  }
  // The clock: the first slot not visited since the hand last passed, and
  // not waiting to be written.
  for (;;) {
    const std::size_t slot = hand_;
    hand_ = (hand_ + 1) % pageOf_.size();
    // A visited page loses its mark and gets one more round, so with nothing dirty the hand finds
    // a slot on its second pass at the latest.
    if (used_[slot] || dirty_[slot]) {
      used_[slot] = 0;
      continue;
    }
    if (pageOf_[slot] >= 0) slotOf_[static_cast<std::size_t>(pageOf_[slot])] = 0;
    return slot;
  }
}

void NdxPageCache::Store(int32_t Page, const uint8_t* Bytes, bool Dirty) {
  if (Page < 0) return;
  if (static_cast<std::size_t>(Page) >= slotOf_.size()) slotOf_.resize(static_cast<std::size_t>(Page) + 1, 0);
  std::size_t slot;
  if (slotOf_[Page] != 0) {
    slot = slotOf_[Page] - 1;
  } else {
    slot = TakeSlot();
    pageOf_[slot] = Page;
    slotOf_[Page] = static_cast<uint32_t>(slot + 1);
  }
  NdxCopyPage(Frame(slot), Bytes);
  used_[slot] = 1;
  // A page still waiting for the file stays dirty even when stored again as clean.
  dirty_[slot] = dirty_[slot] || Dirty;
}

void NdxPageCache::Forget(int32_t Page) {
  if (Page < 0 || static_cast<std::size_t>(Page) >= slotOf_.size() || slotOf_[Page] == 0) return;
  const std::size_t slot = slotOf_[Page] - 1;
  slotOf_[Page] = 0;
  pageOf_[slot] = -1;
  used_[slot] = dirty_[slot] = 0;
}

void NdxPageCache::Clear() {
  slotOf_ = {};
  pageOf_ = {};
  used_ = {};
  dirty_ = {};
  chunks_.clear();
  chunks_.shrink_to_fit();
  hand_ = 0;
  deferred_ = false;
}

bool NdxPageCache::Flush(BufferedFile& File) {
  bool ok = true;
  {
    BlockWriter out(File);
    for (std::size_t page = 0; page < slotOf_.size() && ok; ++page) {
      if (slotOf_[page] == 0) continue;
      const std::size_t slot = slotOf_[page] - 1;
      if (!dirty_[slot]) continue;
      ok = out.Put(static_cast<int64_t>(page) * PageSize, Frame(slot), PageSize);
      dirty_[slot] = 0;
    }
    // out.Flush() stands first so that it runs even after a failed Put.
    ok = out.Flush() && ok;
  }
  deferred_ = false;
  if (pageOf_.size() > Limit) Clear();  // a build's pages: the memory goes back
  return ok;
}
