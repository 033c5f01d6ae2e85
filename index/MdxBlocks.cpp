// MDX tag blocks: opened from the tag header, read into a cache of decoded
// blocks (every number read from the file checked before use), written back
// with the bytes of items not changed as they were, taken and freed through
// the file's store.
#include <algorithm>
#include <cstring>

#include "index/MdxKey.h"
#include "index/MdxTag.h"
#include "index/NdxIndex.h"
#include "screen/ErrorReport.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {
constexpr std::size_t KeptBlocks = 512;  // blocks held after an update
int32_t Le32(const uint8_t* P) { return static_cast<int32_t>(GetLE32(P)); }
}  // namespace

// Returns an empty string when the shape is usable, else the fault in words; Shape may then be
// partly filled and must not be used. The checks build on each other: KeyLength is at least 1, so
// ItemLength, which also holds a 4-byte number, is at least 5 before MdxMaxKeys gets it. With
// blocks of 1024 bytes a key may have up to 256 bytes, and a 10-byte key needs items of 14 or
// more.
std::string MdxReadShape(const uint8_t* Bytes, int32_t BlockBytes, MdxTagShape& Shape) {
  Shape.Type = static_cast<char>(Bytes[MdxTagTypeOffset]);
  Shape.KeyLength = static_cast<int16_t>(GetLE16(Bytes + MdxTagKeyLengthOffset));
  Shape.ItemLength = GetLE16(Bytes + MdxTagItemLengthOffset);
  Shape.Descending = (Bytes[MdxTagFormatOffset] & MdxDescendingFlag) != 0;
  Shape.Unique = (Bytes[MdxTagFormatOffset] & MdxUniqueFlag) != 0 || Bytes[MdxTagUniqueOffset] != 0;
  if (Shape.Type != 'C' && Shape.Type != 'N' && Shape.Type != 'D')
    return "key type " + std::to_string(static_cast<unsigned>(static_cast<uint8_t>(Shape.Type))) + ", not C, N or D";
  if (Shape.KeyLength < 1 || Shape.KeyLength > BlockBytes / 4 ||
      (Shape.Type == 'N' && Shape.KeyLength != MdxNumberKeyLength) ||
      (Shape.Type == 'D' && Shape.KeyLength != MdxDateKeyLength))
    return "key length " + std::to_string(Shape.KeyLength) + " for type " + std::string(1, Shape.Type);
  if (Shape.ItemLength < Shape.KeyLength + 4 || Shape.ItemLength > BlockBytes)
    return "item length " + std::to_string(Shape.ItemLength) + " for key length " + std::to_string(Shape.KeyLength);
  const int32_t room = MdxMaxKeys(BlockBytes, Shape.ItemLength);
  // A count of 0 says nothing: the block's room decides.
  const int32_t told = GetLE16(Bytes + MdxTagMaxKeysOffset);
  // The header may lower the limit but not raise it: with room for 50 keys, a told 40 gives 40 and
  // a told 60 gives 50.
  Shape.MaxKeys = told == 0 ? room : std::min(room, told);
  if (Shape.MaxKeys < 3) return std::to_string(told) + " keys per block";
  return {};
}

// Store must not be null. The header block is read into header_ first, since Root() takes its page
// from there. On a fault the store is let go again, after its name went into the report, and the
// tag is not entered in OpenTags.
bool MdxTag::Open(std::shared_ptr<MdxStore> Store, const std::string& Name, int32_t HeaderPage) {
  Close();
  store_ = std::move(Store);
  detached_ = false;
  name_ = Name;
  headerPage_ = HeaderPage;
  Damaged = false;
  AtBoundary = false;
  CurrentRecord = 0;
  header_.assign(static_cast<std::size_t>(store_->BlockBytes), 0);
  std::string fault;
  if (!store_->ReadBlock(HeaderPage, header_.data())) {
    fault = "header block at page " + std::to_string(HeaderPage) + " outside the file";
  } else {
    fault = MdxReadShape(header_.data(), store_->BlockBytes, shape_);
    if (fault.empty() && !store_->BlockInFile(Root()))
      fault = "root block at page " + std::to_string(Root()) + " outside the file";
  }
  if (!fault.empty()) {
    ReportError(NdxDamagedCode, Capped(store_->FileName + ": tag " + name_ + ": " + fault));
    store_.reset();
    return false;
  }
  KeyLength = shape_.KeyLength;
  KeyType = shape_.Type == 'C' ? 0 : shape_.Type;
  orderLength_ = MdxOrderLength(shape_.Type, shape_.KeyLength);
  const char* text = reinterpret_cast<const char*>(header_.data() + MdxTagExpressionOffset);
  KeyExpression = TrimLeft(TrimRight(std::string(text, strnlen(text, MdxTagExpressionRoom))));
  // The store holds a bare pointer to this tag, so the object must stay at its address while open.
  // Close takes the pointer out, which is why the destructor calls it.
  store_->OpenTags.push_back(this);
  return true;
}

MdxTag::~MdxTag() { Close(); }

void MdxTag::Detach() {
  Close();
  detached_ = true;
}

// The report for a detached tag comes once: Damaged is set with it, and later calls return false
// quietly. A tag that was never opened has no store and gives false without a report.
bool MdxTag::Updatable() {
  if (detached_ && !Damaged) {
    ReportError(NdxDamagedCode, Capped(name_ + ": the tag was closed with its file and must be opened again"));
    Damaged = true;
  }
  return !Damaged && store_;
}

// Does nothing during an update, because changed blocks exist only in the cache until Write.
// Otherwise, from 513 blocks on, just those on the current path stay. They are moved as map nodes,
// so pointers to them remain valid while pointers to the others do not.
void MdxTag::Trim() {
  if (updating_ || blocks_.size() <= KeptBlocks) return;
  std::map<int32_t, MdxBlock> kept;
  for (const Frame& f : path_)
    if (auto it = blocks_.find(f.Page); it != blocks_.end()) kept.insert(blocks_.extract(it));
  blocks_.swap(kept);
}

// Writes nothing: changes still in the cache are lost. May be called again on a closed tag. The
// entry in OpenTags goes before the store is released, since the list belongs to the store.
void MdxTag::Close() {
  if (store_) {
    auto& open = store_->OpenTags;
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    store_.reset();
  }
  blocks_.clear();
  path_.clear();
  CurrentRecord = 0;
}

const std::string& MdxTag::FileName() const {
  static const std::string none;
  return store_ ? store_->FileName : none;
}

const std::string& MdxTag::FilePath() const {
  static const std::string none;
  return store_ ? store_->File.Path : none;
}

int32_t MdxTag::Root() const { return Le32(header_.data() + MdxTagRootOffset); }

// Only the first fault is reported. An update under way is taken back, with the header as Begin
// saved it. The cache is emptied, so every block pointer a caller holds is dead afterwards;
// callers must test for null or Damaged before going on.
void MdxTag::Damage(const std::string& Detail) {
  if (!Damaged)
    ReportError(NdxDamagedCode, Capped(FileName() + " damaged: tag " + name_ + ": " + Detail));
  Damaged = true;
  path_.clear();
  CurrentRecord = 0;
  AtBoundary = true;
  // Nothing of an update under way is written.
  if (updating_ && store_) {
    store_->Undo();
    header_ = savedHeader_;
    headerDirty_ = false;
  }
  updating_ = false;
  blocks_.clear();
}

bool MdxTag::Decode(int32_t Page, MdxBlock& B, std::string& Fault) const {
  const int32_t bytes = store_->BlockBytes;
  B.Bytes.assign(static_cast<std::size_t>(bytes), 0);
  if (!store_->ReadBlock(Page, B.Bytes.data())) {
    Fault = "block at page " + std::to_string(Page) + " outside the file or unreadable";
    return false;
  }
  // The limit is what the block has room for, not the MaxKeys of the header, so a block fuller
  // than the header tells can still be read.
  const int32_t n = Le32(B.Bytes.data() + MdxBlockCountOffset);
  if (n < 0 || n > MdxMaxKeys(bytes, shape_.ItemLength)) {
    Fault = "block at page " + std::to_string(Page) + " holds " + std::to_string(n) + " keys";
    return false;
  }
  const int32_t item = shape_.ItemLength;
  // The number after the last item tells the kind of block: zero is a leaf, anything else the page
  // of the last child. With 3 items of 20 bytes it lies 60 bytes past MdxItemsAt.
  B.Last = Le32(B.Bytes.data() + MdxItemsAt + n * item);
  B.Interior = B.Last != 0;
  B.Items.resize(static_cast<std::size_t>(n));
  // The count as it is in the file; Write compares it with the present count to choose the order
  // of writing.
  B.Written = n;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* at = B.Bytes.data() + MdxItemsAt + i * item;
    MdxItem& it = B.Items[static_cast<std::size_t>(i)];
    it.Number = Le32(at);
    if (it.Number <= 0) {
      Fault = "block at page " + std::to_string(Page) + " item " + std::to_string(i) + " names " +
              (B.Interior ? "page " : "record ") + std::to_string(it.Number);
      return false;
    }
    it.Raw.assign(reinterpret_cast<const char*>(at), static_cast<std::size_t>(item));
    it.Order.resize(static_cast<std::size_t>(orderLength_));
    MdxOrderForm(shape_.Type, at + 4, shape_.KeyLength, reinterpret_cast<uint8_t*>(it.Order.data()));
  }
  return true;
}

// Gives the cached block or decodes it on first use; null means Damage was called. The pointer
// stays good while other blocks are added, but not past FreeBlock of that page, Trim, Damage or
// Write. The depth test stops a descent through child pointers that form a loop.
MdxBlock* MdxTag::Block(int32_t Page) {
  if (Damaged || !store_) return nullptr;
  if (path_.size() > MaxDepth) {
    Damage("the tree is deeper than " + std::to_string(MaxDepth) + " levels");
    return nullptr;
  }
  auto it = blocks_.find(Page);
  if (it != blocks_.end()) return &it->second;
  MdxBlock b;
  std::string fault;
  if (Page == headerPage_) {
    Damage("block at page " + std::to_string(Page) + " is the tag's header");
    return nullptr;
  }
  if (!Decode(Page, b, fault)) {
    Damage(fault);
    return nullptr;
  }
  return &blocks_.emplace(Page, std::move(b)).first->second;
}

// The items plus the 4 bytes after them must fit in the block, as the rest of it is then zeroed. A
// leaf gets 0 in the last number, which is how Decode knows it again.
void MdxTag::Encode(MdxBlock& B) const {
  const int32_t item = shape_.ItemLength;
  uint8_t* b = B.Bytes.data();
  PutLE32(b + MdxBlockCountOffset, static_cast<uint32_t>(B.Count()));
  uint8_t* at = b + MdxItemsAt;
  for (MdxItem& it : B.Items) {
    PutLE32(reinterpret_cast<uint8_t*>(it.Raw.data()), static_cast<uint32_t>(it.Number));
    std::memcpy(at, it.Raw.data(), static_cast<std::size_t>(item));
    at += item;
  }
  PutLE32(at, static_cast<uint32_t>(B.Interior ? B.Last : 0));
  at += 4;
  std::memset(at, 0, static_cast<std::size_t>(b + B.Bytes.size() - at));
}

MdxItem MdxTag::MakeItem(int32_t Number, const std::string& Key) const {
  MdxItem it;
  it.Number = Number;
  it.Raw.assign(static_cast<std::size_t>(shape_.ItemLength), '\0');
  PutLE32(reinterpret_cast<uint8_t*>(it.Raw.data()), static_cast<uint32_t>(Number));
  std::memcpy(it.Raw.data() + 4, Key.data(), std::min<std::size_t>(Key.size(), static_cast<std::size_t>(shape_.KeyLength)));
  it.Order = OrderOf(Key);
  return it;
}

// Key must hold at least KeyLength bytes, as Prepared gives it: MdxOrderForm is told that length
// whatever the size of Key.
std::string MdxTag::OrderOf(const std::string& Key) const {
  std::string order(static_cast<std::size_t>(orderLength_), '\0');
  MdxOrderForm(shape_.Type, reinterpret_cast<const uint8_t*>(Key.data()), shape_.KeyLength,
               reinterpret_cast<uint8_t*>(order.data()));
  return order;
}

// Cuts or pads to the key length: with length 5, "ABCDEFG" gives "ABCDE" and "AB" gets three
// spaces. Types N and D are padded with zero bytes.
std::string MdxTag::Prepared(const std::string& KeyText) const {
  std::string key = KeyText.substr(0, static_cast<std::size_t>(shape_.KeyLength));
  key.resize(static_cast<std::size_t>(shape_.KeyLength), shape_.Type == 'C' ? ' ' : '\0');
  return key;
}

void MdxTag::KeyOfValue(char Type, std::string& Key) const {
  (void)Type;  // the tag's own type decides the form
  if (shape_.Type == 'N') Key = MdxNumberKey(Key);
  else if (shape_.Type == 'D') Key = MdxDateKey(Key);
  else Key = Prepared(Key);
}

// Must come before the first change to the header. A second call within one update does nothing,
// so savedHeader_ keeps the state from before the update.
void MdxTag::Begin() {
  if (updating_ || !store_) return;
  updating_ = true;
  store_->Begin();
  savedHeader_ = header_;
}

int32_t MdxTag::NewBlock(bool Interior) {
  std::string fault;
  const int32_t page = store_->TakeBlock(fault);
  if (page == 0) {
    Damage(fault);
    return 0;
  }
  // A free chain into the tag's own header or a block the update holds
  // would hand out a block still in use.
  if (page == headerPage_ || blocks_.count(page) != 0) {
    Damage("the free chain leads to page " + std::to_string(page) + ", a block of the tag in use");
    return 0;
  }
  MdxBlock b;
  b.Bytes.assign(static_cast<std::size_t>(store_->BlockBytes), 0);
  b.Interior = Interior;
  b.Dirty = true;
  blocks_[page] = std::move(b);
  // The header's page count follows each block taken or freed: with 2 pages to a block, 10 becomes
  // 12 here and 10 again in FreeBlock.
  PutLE32(header_.data() + MdxTagPagesOffset, GetLE32(header_.data() + MdxTagPagesOffset) + store_->BlockPages);
  headerDirty_ = true;
  return page;
}

// The block leaves the cache, so changes to it are never written and pointers to it are dead. A
// page count too small to subtract from becomes 0 and does not wrap round.
void MdxTag::FreeBlock(int32_t Page) {
  blocks_.erase(Page);
  store_->GiveBlock(Page);
  const uint32_t pages = GetLE32(header_.data() + MdxTagPagesOffset);
  PutLE32(header_.data() + MdxTagPagesOffset, pages >= static_cast<uint32_t>(store_->BlockPages) ? pages - store_->BlockPages : 0);
  headerDirty_ = true;
}

void MdxTag::SetRoot(int32_t Page) {
  PutLE32(header_.data() + MdxTagRootOffset, static_cast<uint32_t>(Page));
  headerDirty_ = true;
}

void MdxTag::Write() {
  if (Damaged || !store_) return;
  // Blocks that gain items go before those that lose them, the tag header
  // (a new root) between, and of those that lose, the upper ones first (a
  // parent names the blocks that took its children's items before those
  // children give them up): a stop between two writes leaves every entry in
  // the tree (some perhaps twice, which the check finds), never one lost.
  // After a write that failed nothing more is written: the file is left
  // as a stop there would leave it.
  bool ok = store_->BeforeBlocks();
  // Clearing Dirty and updating Written here keeps a later pass from writing the same block twice.
  const auto put = [&](int32_t Page, MdxBlock& B) {
    if (!ok) return;
    Encode(B);
    ok = store_->WriteBlock(Page, B.Bytes.data()) && ok;
    B.Dirty = false;
    B.Written = B.Count();
  };
  const auto writeWhere = [&](const auto& Pick) {
    for (auto& [page, b] : blocks_)
      if (b.Dirty && Pick(b)) put(page, b);
  };
  // For example, a block read with 20 items is split into 10 and 10. The new block goes first,
  // then the parent, which gained an item, and the old block, now 10 against a Written of 20,
  // waits for the passes after the header.
  writeWhere([](const MdxBlock& B) { return B.Written < 0; });
  writeWhere([](const MdxBlock& B) { return B.Count() > B.Written; });
  writeWhere([](const MdxBlock& B) { return B.Count() == B.Written; });
  if (headerDirty_ && ok) ok = store_->WriteBlock(headerPage_, header_.data());
  headerDirty_ = false;
  // The path runs from the root down, which gives the upper-first order among blocks that lost
  // items; the pass after it takes those off the path.
  for (const Frame& f : path_)
    if (auto it = blocks_.find(f.Page); it != blocks_.end() && it->second.Dirty) put(f.Page, it->second);
  writeWhere([](const MdxBlock&) { return true; });
  // Freed blocks come after the tree blocks, when those that named them have been rewritten.
  ok = ok && store_->WriteFreed();
  if (store_->HeaderChanged() && ok) ok = store_->WriteHeader();
  // Cleared before the Damage call below, so that a failed write does not run Undo: some blocks
  // may already be in the file.
  updating_ = false;
  if (blocks_.size() > KeptBlocks) blocks_.clear();
  if (!ok) Damage("a block could not be written");
}
