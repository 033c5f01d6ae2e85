// The MDX file's header and tag table: opening, creating, the tags' list,
// opening and dropping a tag, and the binary tree the names are threaded in.
#include "index/MdxFile.h"

#include <algorithm>
#include <cstring>

#include "files/PlatformFile.h"
#include "index/MdxBuilder.h"
#include "index/MdxTag.h"
#include "index/NdxIndex.h"
#include "screen/ErrorReport.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {

// Entries are numbered from 1 while the offset is taken straight from the number, so tag 1 lies
// one entry length past MdxTagTableAt and slot 0 holds no tag.
uint8_t* EntryAt(std::vector<uint8_t>& Header, int32_t Entry) {
  return Header.data() + MdxTagTableAt + MdxEntryLength * Entry;
}

std::string NameAt(const uint8_t* Entry) {
  const char* text = reinterpret_cast<const char*>(Entry + MdxEntryNameOffset);
  return TrimRight(std::string(text, strnlen(text, MdxNameRoom)));
}

// A NUL-terminated text at Bytes, or empty when what stands there is no text.
std::string TextAt(const uint8_t* Bytes, int32_t Room) {
  const char* text = reinterpret_cast<const char*>(Bytes);
  const std::size_t n = strnlen(text, static_cast<std::size_t>(Room));
  // No NUL within the room means the bytes are not a text; the scan stops at Room either way, so
  // nothing past the field is read.
  if (n == static_cast<std::size_t>(Room)) return {};
  for (std::size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(text[i]) < 0x20) return {};
  return TrimLeft(TrimRight(std::string(text, n)));
}

}  // namespace

// The form a new tag's name is stored in: trimmed and upper case, so " city " gives "CITY". An
// empty result means the name cannot be used; the limit leaves one byte of the entry's name room
// for the NUL.
std::string MdxTagName(const std::string& Name) {
  const std::string name = UpperCase(TrimLeft(TrimRight(Name)));
  if (name.empty() || name.size() > MdxNameRoom - 1) return {};
  return name;
}

MdxFile::~MdxFile() { Close(); }

// The empty string is static because a reference is returned, and with no file open there is no
// path to refer to.
const std::string& MdxFile::FilePath() const {
  static const std::string none;
  return store_ ? store_->File.Path : none;
}

// The store is filled and checked as a local and becomes store_ only once it has passed, so a
// failed open leaves this object closed. fileName_ is set even then, for later error messages.
bool MdxFile::Open(const std::string& FileName) {
  Close();
  fileName_ = FileName;
  auto store = std::make_shared<MdxStore>();
  store->FileName = FileName;
  BufferedFile& f = store->File;
  if (!FileExists(f, FileName)) {
    ReportError(2, FileName);
    return false;
  }
  FileAssign(f, FileName, MdxPageSize);
  FileReset(f, 1);
  if (!f.IsOpen()) return false;
  store->Header.assign(MdxHeaderBytes, 0);
  store->FileBytes = FileByteSizeGet(f);
  std::string fault;
  const uint8_t* h = store->Header.data();
  // The size is tested first, so a header is read only from a file long enough to hold one.
  if (store->FileBytes < MdxHeaderBytes || FileReadDetached(f, 0, store->Header.data(), MdxHeaderBytes) != 0) {
    fault = "shorter than a header";
  } else {
    store->BlockPages = GetLE16(h + MdxBlockPagesOffset);
    store->BlockBytes = GetLE16(h + MdxBlockBytesOffset);
    // Slot 0 counts among the slots but holds no tag, so tags must stay below the slot count: 10
    // slots allow 9 tags. A slot count of 0 is taken as 1, which passes only with no tags. The
    // block size must agree in pages and in bytes, since buffers are sized by BlockBytes and page
    // ranges by BlockPages.
    const int32_t tags = store->TagsInUse();
    if (store->BlockPages < 1 || store->BlockPages > 32 || store->BlockBytes != store->BlockPages * MdxPageSize)
      fault = "block size " + std::to_string(store->BlockPages) + " pages, " + std::to_string(store->BlockBytes) + " bytes";
    else if (h[MdxEntryLengthOffset] != MdxEntryLength)
      fault = "tag table entries of " + std::to_string(h[MdxEntryLengthOffset]) + " bytes";
    else if (tags > MdxMaxTags || tags >= std::max<int32_t>(h[MdxSlotsOffset], 1))
      fault = std::to_string(tags) + " tags in " + std::to_string(h[MdxSlotsOffset]) + " slots";
    else if (store->Pages() < MdxHeaderPages)
      fault = "pages in the file " + std::to_string(store->Pages());
  }
  if (!fault.empty()) {
    ReportError(NdxDamagedCode, Capped(FileName + ": " + fault));
    FileClose(f);
    return false;
  }
  store_ = std::move(store);
  ReadTags();
  return true;
}

bool MdxFile::Create(const std::string& FileName, const std::string& TableName) {
  Close();
  fileName_ = FileName;
  auto store = std::make_shared<MdxStore>();
  store->FileName = FileName;
  FileAssign(store->File, FileName, MdxPageSize);
  FileRewrite(store->File, 1);
  if (!store->File.IsOpen()) return false;
  std::vector<uint8_t>& h = store->Header;
  h.assign(MdxHeaderBytes, 0);
  const MdxDate today = MdxToday();
  h[MdxVersionOffset] = MdxVersion;
  // The year is kept in one byte counted from 1900: 2024 is stored as 124, and years past 2155
  // stay at 255.
  h[MdxCreatedOffset] = static_cast<uint8_t>(std::clamp(today.Year - 1900, 0, 255));
  h[MdxCreatedOffset + 1] = static_cast<uint8_t>(today.Month);
  h[MdxCreatedOffset + 2] = static_cast<uint8_t>(today.Day);
  const std::string name = UpperCase(TableName).substr(0, MdxTableNameRoom - 1);
  std::memcpy(h.data() + MdxTableNameOffset, name.data(), name.size());
  PutLE16(h.data() + MdxBlockPagesOffset, MdxDefaultBlockPages);
  PutLE16(h.data() + MdxBlockBytesOffset, MdxDefaultBlockPages * MdxPageSize);
  h[MdxProductionOffset] = 1;
  h[MdxSlotsOffset] = MdxSlots;
  h[MdxEntryLengthOffset] = MdxEntryLength;
  PutLE32(h.data() + MdxPagesOffset, MdxHeaderPages);
  store->FileBytes = MdxHeaderBytes;
  // The new file counts only once its header is written and synced; otherwise it is closed and
  // removed, so that no half-made file stays behind.
  if (!store->WriteHeader(true) || !FileSync(store->File)) {
    FileClose(store->File);
    TheFileEnv().Remove(store->File.Path);
    return false;
  }
  store_ = std::move(store);
  tags_.clear();
  return true;
}

// Does nothing when no file is open, so Open, Create and the destructor can call it freely. Tags
// are closed while the file is still open.
void MdxFile::Close() {
  if (!store_) return;
  store_->CloseTags();
  if (store_->File.IsOpen()) FileClose(store_->File);
  store_.reset();
  tags_.clear();
}

// Entry e of the table must land at tags_[e - 1], which EntryOf, DropTag and MdxBuilder::Finish
// count on. So an entry with an unreadable header block is still pushed, with the reason in
// Unusable, and not skipped.
void MdxFile::ReadTags() {
  tags_.clear();
  if (!store_) return;
  std::vector<uint8_t> block(static_cast<std::size_t>(store_->BlockBytes));
  for (int32_t e = 1; e <= store_->TagsInUse(); ++e) {
    const uint8_t* entry = EntryAt(store_->Header, e);
    TagInfo info;
    info.Name = NameAt(entry);
    // The type in the table entry stands only when the header block cannot be read; otherwise the
    // block's own shape replaces it below.
    info.KeyType = static_cast<char>(entry[MdxEntryTypeOffset]);
    const int32_t page = HeaderPageOf(e);
    if (!store_->ReadBlock(page, block.data())) {
      info.Unusable = "its header block at page " + std::to_string(page) + " lies outside the file";
      tags_.push_back(std::move(info));
      continue;
    }
    MdxTagShape shape;
    info.Unusable = MdxReadShape(block.data(), store_->BlockBytes, shape);
    info.KeyType = shape.Type;
    info.KeyLength = shape.KeyLength;
    info.Descending = shape.Descending;
    info.Unique = shape.Unique;
    info.Expression = TextAt(block.data() + MdxTagExpressionOffset, MdxTagExpressionRoom);
    info.Condition = TextAt(block.data() + MdxTagConditionOffset, MdxTagConditionRoom);
    tags_.push_back(std::move(info));
  }
}

// Gives the entry's number from 1, or 0 for no such tag. The search runs through tags_ in table
// order and does not follow the name tree, so it depends on ReadTags having run after the last
// change to the table.
int32_t MdxFile::EntryOf(const std::string& Name) const {
  const std::string name = UpperCase(TrimLeft(TrimRight(Name)));
  for (std::size_t i = 0; i < tags_.size(); ++i)
    if (UpperCase(tags_[i].Name) == name) return static_cast<int32_t>(i) + 1;
  return 0;
}

// Reads the header in memory, so it sees a change by SetEntry at once. The caller makes sure that
// a file is open and the entry exists.
int32_t MdxFile::HeaderPageOf(int32_t Entry) const {
  return static_cast<int32_t>(GetLE32(EntryAt(store_->Header, Entry) + MdxEntryHeaderOffset));
}

std::unique_ptr<TableIndex> MdxFile::OpenTag(const std::string& Name) {
  const int32_t e = store_ ? EntryOf(Name) : 0;
  if (e == 0) {
    ReportError(NdxDamagedCode, Capped(fileName_ + ": no tag " + Name));
    return nullptr;
  }
  auto tag = std::make_unique<MdxTag>();
  if (!tag->Open(store_, tags_[static_cast<std::size_t>(e - 1)].Name, HeaderPageOf(e))) return nullptr;
  return tag;
}

// The length limits matter beyond this method: MdxBuilder::Finish copies the expression and the
// condition into the header block without measuring them. A full table refuses only new names, as
// a rebuilt tag reuses its entry. Types N, F and D skip the key length test because the builder
// sets their lengths itself. The builder keeps a reference to this object, which must outlive it.
std::unique_ptr<IndexBuilder> MdxFile::BuildTag(const TagInfo& Info, int64_t Expected) {
  if (!store_) return nullptr;
  const std::string name = MdxTagName(Info.Name);
  std::string fault;
  if (name.empty()) fault = "a tag name of 1 to 10 characters is needed, not \"" + Info.Name + "\"";
  else if (EntryOf(name) == 0 && store_->TagsInUse() >= std::min<int32_t>(MdxMaxTags, store_->Header[MdxSlotsOffset] - 1))
    fault = "every tag slot is in use";
  else if (Info.Expression.empty() || Info.Expression.size() >= MdxTagExpressionRoom)
    fault = "a key expression of 1 to " + std::to_string(MdxTagExpressionRoom - 1) + " characters is needed";
  else if (Info.Condition.size() >= MdxTagConditionRoom)
    fault = "a FOR condition of at most " + std::to_string(MdxTagConditionRoom - 1) + " characters is needed";
  else if (Info.KeyType != 'N' && Info.KeyType != 'F' && Info.KeyType != 'D' &&
           (Info.KeyLength < 1 || Info.KeyLength > MdxMaxKeyLength))
    fault = "a key of 1 to " + std::to_string(MdxMaxKeyLength) + " characters is needed";
  if (!fault.empty()) {
    ReportError(601, Capped(fileName_ + ": " + fault));
    return nullptr;
  }
  TagInfo info = Info;
  info.Name = name;
  return std::make_unique<MdxBuilder>(*this, info, Expected);
}

bool MdxFile::DropTag(const std::string& Name) {
  const int32_t e = store_ ? EntryOf(Name) : 0;
  if (e == 0) return false;
  store_->CloseTags();
  // The pages are gathered while the entry still names the tag's header page; after the table
  // closes up, that number belongs to another tag or to none.
  std::vector<int32_t> pages;
  bool whole = false;
  {
    // A tag that cannot be walked whole keeps its blocks.
    MdxTag tag;
    const TagInfo& info = tags_[static_cast<std::size_t>(e - 1)];
    if (info.Unusable.empty() && tag.Open(store_, info.Name, HeaderPageOf(e))) whole = tag.BlockPages(pages);
  }
  store_->Begin();
  std::vector<uint8_t>& h = store_->Header;
  const int32_t n = store_->TagsInUse();
  // With 5 tags and entry 2 dropped, entries 3 to 5 move down to 2 to 4 and slot 5 is cleared. The
  // ranges overlap, hence memmove.
  std::memmove(EntryAt(h, e), EntryAt(h, e + 1), static_cast<std::size_t>(MdxEntryLength * (n - e)));
  std::memset(EntryAt(h, n), 0, MdxEntryLength);
  PutLE16(h.data() + MdxTagsInUseOffset, static_cast<uint16_t>(n - 1));
  // The tree links are entry numbers, and the move has just changed them.
  Relink();
  // The table without the tag is written before its blocks join the free chain. If this write
  // fails they are not freed, so the table in the file never names a tag whose blocks are up for
  // reuse.
  bool ok = store_->WriteHeader(true);
  if (ok && whole) {
    for (const int32_t p : pages) store_->GiveBlock(p);
    ok = store_->WriteFreed() && store_->WriteHeader();
  }
  ReadTags();
  return ok;
}

// Changes the header in memory only; the caller writes it. Entry is either one in use or the next
// after the last, which adds a tag.
void MdxFile::SetEntry(int32_t Entry, const std::string& Name, char Type, bool PlainField, int32_t HeaderPage) {
  std::vector<uint8_t>& h = store_->Header;
  uint8_t* entry = EntryAt(h, Entry);
  // Settled before the count is raised, because the same test afterwards would be false and Relink
  // would be missed.
  const bool added = Entry > store_->TagsInUse();
  if (added) {
    std::memset(entry, 0, MdxEntryLength);
    PutLE16(h.data() + MdxTagsInUseOffset, static_cast<uint16_t>(Entry));
  }
  PutLE32(entry + MdxEntryHeaderOffset, static_cast<uint32_t>(HeaderPage));
  // The whole room is cleared first, since Relink compares all of its bytes and leftovers of a
  // longer name would change the order.
  std::memset(entry + MdxEntryNameOffset, 0, MdxNameRoom);
  std::memcpy(entry + MdxEntryNameOffset, Name.data(), std::min<std::size_t>(Name.size(), MdxNameRoom - 1));
  entry[MdxEntryFormatOffset] = PlainField ? MdxPlainFieldFlag : 0;
  entry[MdxEntryTypeOffset] = static_cast<uint8_t>(Type);
  if (added) Relink();
}

// Rebuilds the tree from nothing in table order, without balancing it. Names M, C, P, D in entries
// 1 to 4 put 2 to the left of 1, 3 to the right of 1, and 4 to the right of 2. A link of 0 means
// none, which is free to use because entries start at 1.
void MdxFile::Relink() {
  std::vector<uint8_t>& h = store_->Header;
  const int32_t n = store_->TagsInUse();
  for (int32_t e = 1; e <= n; ++e) {
    uint8_t* entry = EntryAt(h, e);
    entry[MdxEntryLeftOffset] = entry[MdxEntryRightOffset] = entry[MdxEntryParentOffset] = 0;
  }
  // Each entry hung below the first as a search tree over the names' bytes.
  for (int32_t e = 2; e <= n; ++e) {
    uint8_t* entry = EntryAt(h, e);
    for (int32_t at = 1;;) {
      uint8_t* parent = EntryAt(h, at);
      const bool lower = std::memcmp(entry + MdxEntryNameOffset, parent + MdxEntryNameOffset, MdxNameRoom) < 0;
      // A reference to the parent's link byte, so that setting it below changes the header itself.
      // Equal names go right.
      uint8_t& link = parent[lower ? MdxEntryLeftOffset : MdxEntryRightOffset];
      if (link == 0) {
        link = static_cast<uint8_t>(e);
        entry[MdxEntryParentOffset] = static_cast<uint8_t>(at);
        break;
      }
      at = link;
    }
  }
}
