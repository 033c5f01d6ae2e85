/*
 * Reads and writes the blocks of one index file and hands out and takes back their space.
 * Allocation changes only the header in memory and the list of freed blocks; the disk follows when
 * the write methods run. Begin takes a snapshot that Undo restores. BeforeBlocks has to run before
 * reused blocks are overwritten, and WriteFreed before the header that names the new chain.
 */
#include "index/MdxStore.h"

#include <algorithm>
#include <ctime>

#include "index/MdxTag.h"
#include "util/Bytes.h"

namespace {
MdxDate LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}
MdxDateSource dateSource_ = LocalDate;
}  // namespace

// A null source brings back the local clock.
void SetMdxDateSource(MdxDateSource Source) { dateSource_ = Source ? Source : LocalDate; }
MdxDate MdxToday() { return dateSource_(); }

int32_t MdxStore::Pages() const { return static_cast<int32_t>(GetLE32(Header.data() + MdxPagesOffset)); }
int32_t MdxStore::FreeHead() const { return static_cast<int32_t>(GetLE32(Header.data() + MdxFreeOffset)); }
int32_t MdxStore::TagsInUse() const { return GetLE16(Header.data() + MdxTagsInUseOffset); }

// Both the header's page count and the real file size must cover the block. With 2-page blocks,
// page 10 needs 12 pages and 6144 bytes. The 64-bit sums keep a damaged page number from
// overflowing.
bool MdxStore::BlockInFile(int32_t Page) const {
  return Page >= MdxHeaderPages && int64_t{Page} + BlockPages <= Pages() &&
         (int64_t{Page} * MdxPageSize + BlockBytes) <= FileBytes;
}

bool MdxStore::ReadBlock(int32_t Page, uint8_t* Out) {
  if (!BlockInFile(Page)) return false;
  const int64_t at = int64_t{Page} * MdxPageSize;
  // Read past the file layer's buffer: a block is read once into the tag's cache.
  return FileReadDetached(File, at, Out, static_cast<std::size_t>(BlockBytes)) == 0;
}

bool MdxStore::WriteBlock(int32_t Page, const uint8_t* Bytes) {
  const int64_t at = int64_t{Page} * MdxPageSize;
  if (FileWriteBytes(File, at, Bytes, static_cast<std::size_t>(BlockBytes)) != static_cast<std::size_t>(BlockBytes))
    return false;
  FileBytes = std::max(FileBytes, at + BlockBytes);
  return true;
}

void MdxStore::Begin() {
  saved_ = Header;
  savedBytes_ = FileBytes;
  freed_.clear();
}

// Restores memory only; blocks already written stay on the disk.
void MdxStore::Undo() {
  if (!saved_.empty()) Header = saved_;
  FileBytes = savedBytes_;
  freed_.clear();
  tookFree_ = false;
  headerChanged_ = false;
}

// Takes the head of the free chain, or extends the file when the chain is empty. Returns 0 with
// Fault set on failure, which cannot be mistaken for a block because page 0 is the header.
int32_t MdxStore::TakeBlock(std::string& Fault) {
  const int32_t head = FreeHead();
  headerChanged_ = true;
  if (head != 0) {
    // A block freed by this very update: its link is not on the disk yet.
    for (auto it = freed_.begin(); it != freed_.end(); ++it)
      if (it->first == head) {
        PutLE32(Header.data() + MdxFreeOffset, static_cast<uint32_t>(it->second));
        freed_.erase(it);
        return head;
      }
    uint8_t link[4] = {};
    if (!BlockInFile(head) || FileReadDetached(File, int64_t{head} * MdxPageSize, link, 4) != 0) {
      Fault = "the free chain leads to page " + std::to_string(head) + ", outside the file";
      return 0;
    }
    const auto next = static_cast<int32_t>(GetLE32(link));
    // A link back to itself would hand the block out twice.
    PutLE32(Header.data() + MdxFreeOffset, static_cast<uint32_t>(next == head ? 0 : next));
    // The header on disk still names this block as free, and writing the block destroys its link,
    // so BeforeBlocks must write the header first.
    tookFree_ = true;
    return head;
  }
  const int32_t page = Pages();
  if (int64_t{page} + BlockPages > INT32_MAX / 2) {
    Fault = "the file is full";
    return 0;
  }
  PutLE32(Header.data() + MdxPagesOffset, static_cast<uint32_t>(page + BlockPages));
  // Counts the block before it is written, so the size can run ahead of the disk until WriteBlock
  // reaches it.
  FileBytes = std::max(FileBytes, int64_t{page} * MdxPageSize + BlockBytes);
  return page;
}

// Pushes the page on the front of the chain. With head 8, giving 12 and then 16 records (12, 8)
// and (16, 12), and TakeBlock returns 16 first.
void MdxStore::GiveBlock(int32_t Page) {
  freed_.emplace_back(Page, FreeHead());
  PutLE32(Header.data() + MdxFreeOffset, static_cast<uint32_t>(Page));
  headerChanged_ = true;
}

bool MdxStore::BeforeBlocks() {
  if (!tookFree_) return true;
  tookFree_ = false;
  return WriteHeader();
}

bool MdxStore::WriteFreed() {
  // In page order, blocks side by side gathered into one write of up to
  // FreedRun blocks (the order of these writes does not matter: the header
  // naming the chain is written after them). A page freed twice is written
  // last as it was freed last.
  std::vector<std::pair<int32_t, int32_t>> freed = std::move(freed_);
  freed_.clear();
  std::stable_sort(freed.begin(), freed.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  constexpr std::size_t FreedRun = 1024;
  const auto block = static_cast<std::size_t>(BlockBytes);
  std::vector<uint8_t> run;
  for (std::size_t i = 0; i < freed.size();) {
    std::size_t j = i + 1;
    while (j < freed.size() && j - i < FreedRun && freed[j].first == freed[j - 1].first + BlockPages) ++j;
    // Everything after a block's link is written as zeros. Freed pages 8, 10 and 12 of 2-page
    // blocks become one write of 3072 bytes.
    run.assign((j - i) * block, 0);
    for (std::size_t k = i; k < j; ++k) PutLE32(run.data() + (k - i) * block, static_cast<uint32_t>(freed[k].second));
    const int64_t at = int64_t{freed[i].first} * MdxPageSize;
    if (FileWriteBytes(File, at, run.data(), run.size()) != run.size()) return false;
    FileBytes = std::max(FileBytes, at + static_cast<int64_t>(run.size()));
    i = j;
  }
  return true;
}

// Without Whole only the first 512 bytes go out, so changes to the tag table, which starts at 512,
// need Whole. The flags are cleared before the write, so after a failure only the result tells the
// caller.
bool MdxStore::WriteHeader(bool Whole) {
  const MdxDate today = MdxToday();
  Header[MdxChangedOffset] = static_cast<uint8_t>(std::clamp(today.Year - 1900, 0, 255));
  Header[MdxChangedOffset + 1] = static_cast<uint8_t>(today.Month);
  Header[MdxChangedOffset + 2] = static_cast<uint8_t>(today.Day);
  const std::size_t bytes = Whole ? MdxHeaderBytes : MdxPageSize;
  headerChanged_ = false;
  tookFree_ = false;
  return FileWriteBytes(File, 0, Header.data(), bytes) == bytes;
}

void MdxStore::CloseTags() {
  // Works on a copy, so the loop stays valid even if Detach changes OpenTags.
  const std::vector<MdxTag*> tags = OpenTags;
  for (MdxTag* t : tags) t->Detach();
}
