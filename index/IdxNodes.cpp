// IDX nodes: read through a cache of decoded nodes, written back when an
// update is complete (an update that met damage writes nothing), the free
// list, and the header.
#include <algorithm>
#include <cstring>

#include "files/PlatformFile.h"
#include "index/IdxIndex.h"
#include "index/IndexFiles.h"
#include "index/TreeReach.h"
#include "index/NdxIndex.h"
#include "screen/ErrorReport.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {

// Nodes kept after an update: every node of a few ways down.
constexpr std::size_t KeptNodes = 256;

int32_t Le32(const uint8_t* P) { return static_cast<int32_t>(GetLE32(P)); }
// Every byte is widened to unsigned before its shift, since a first byte of 80h or more shifted by
// 24 as an int would reach the sign bit. Bytes 00 00 04 00 give 1024, and four FFh bytes give -1.
int32_t Be32(const uint8_t* P) {
  return static_cast<int32_t>(uint32_t{P[0]} << 24 | uint32_t{P[1]} << 16 | uint32_t{P[2]} << 8 | P[3]);
}
void PutBe32(uint8_t* P, int32_t Value) {
  const auto v = static_cast<uint32_t>(Value);
  P[0] = static_cast<uint8_t>(v >> 24);
  P[1] = static_cast<uint8_t>(v >> 16);
  P[2] = static_cast<uint8_t>(v >> 8);
  P[3] = static_cast<uint8_t>(v);
}

}  // namespace

// Decoded from the header bytes at each call, so a root set by SetRoot counts at once. header_
// must have been filled by ReadHeader or Create before.
int32_t IdxIndex::Root() const { return Le32(header_.data() + IdxRootOffset); }
int32_t IdxIndex::FreeHead() const { return Le32(header_.data() + IdxFreeOffset); }

// Changes the header field alone; fileBytes_, which the bounds checks use, is the caller's to keep
// in step, as NewNode does.
void IdxIndex::SetEnd(int64_t Bytes) {
  PutLE32(header_.data() + IdxEndOffset, static_cast<uint32_t>(Bytes));
  headerDirty_ = true;
}

// Only the first damage is reported. The flag stays until StartFresh; meanwhile Node returns null
// and Flush writes nothing. As path_ is emptied here, a caller holding a reference to one of its
// frames must return without using it again.
void IdxIndex::Damage(const std::string& Detail) {
  if (!Damaged) ReportError(NdxDamagedCode, Capped(fileName_ + " damaged: " + Detail));
  Damaged = true;
  path_.clear();
  CurrentRecord = 0;
  AtBoundary = true;
}

// Changed nodes still in the cache are dropped unwritten, so a file in use has to be closed first.
// The header bytes and fileBytes_ are left for Open or Create to fill.
void IdxIndex::StartFresh() {
  path_.clear();
  nodes_.clear();
  treeNodes_.clear();
  CurrentRecord = 0;
  AtBoundary = false;
  Damaged = false;
  headerDirty_ = false;
}

// The pointer leads into the map, so it outlasts the reading of other nodes, but not the erasing
// of this node or a clearing of the cache by Trim or Flush.
IdxNode* IdxIndex::Node(int32_t Offset) {
  if (Damaged) return nullptr;
  auto it = nodes_.find(Offset);
  if (it != nodes_.end()) {
    if (!it->second.Free) return &it->second;
    Damage("node at " + std::to_string(Offset) + " is referenced and free");
    return nullptr;
  }
  // The first 512 bytes are the header, so 512 is the lowest node. In a file of 1536 bytes 512 and
  // 1024 pass and 1536 fails. The sum is made in 64 bits, as an offset near the int32_t limit
  // would overflow.
  if (Offset < IdxNodeSize || Offset % IdxNodeSize != 0 || Offset + int64_t{IdxNodeSize} > fileBytes_) {
    Damage("node at " + std::to_string(Offset) + " referenced, outside the file's " + std::to_string(fileBytes_) +
           " bytes");
    return nullptr;
  }
  IdxNode n;
  n.Bytes.assign(IdxNodeSize, 0);
  if (FileRead(file_, Offset, n.Bytes.data(), IdxNodeSize) != IdxNodeSize) {
    Damage("node at " + std::to_string(Offset) + " cannot be read");
    return nullptr;
  }
  const uint8_t* b = n.Bytes.data();
  n.Attributes = GetLE16(b);
  const int32_t count = GetLE16(b + 2);
  n.Left = Le32(b + 4);
  n.Right = Le32(b + 8);
  // This has to come before the entries are decoded: it keeps the loop below inside the 512 bytes.
  // For L = 10 the limit is 500 / 14 = 35 entries, which end at byte 12 + 490 = 502.
  if (count > maxEntries_) {
    Damage("node at " + std::to_string(Offset) + " holds " + std::to_string(count) + " entries, more than " +
           std::to_string(maxEntries_));
    return nullptr;
  }
  const auto length = static_cast<std::size_t>(KeyLength);
  n.Entries.resize(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* e = b + IdxNodeHeader + static_cast<std::size_t>(i) * (length + 4);
    // Taken by length, not up to a NUL, because the 8 bytes of a number key may contain zeros.
    n.Entries[static_cast<std::size_t>(i)].Key.assign(reinterpret_cast<const char*>(e), length);
    n.Entries[static_cast<std::size_t>(i)].Number = Be32(e + length);
  }
  return &nodes_.emplace(Offset, std::move(n)).first->second;
}

void IdxIndex::Encode(IdxNode& N) {
  uint8_t* b = N.Bytes.data();
  // A free node keeps the link to the next free one in its first 4 bytes, where the attributes and
  // the count would go.
  if (N.Free) return;  // laid out by FreeNode
  PutLE16(b, N.Attributes);
  PutLE16(b + 2, static_cast<uint16_t>(N.Count()));
  PutLE32(b + 4, static_cast<uint32_t>(N.Left));
  PutLE32(b + 8, static_cast<uint32_t>(N.Right));
  const auto length = static_cast<std::size_t>(KeyLength);
  uint8_t* e = b + IdxNodeHeader;
  for (const IdxEntry& entry : N.Entries) {
    std::memcpy(e, entry.Key.data(), std::min(entry.Key.size(), length));
    PutBe32(e + length, entry.Number);
    e += length + 4;
  }
  // Everything behind the last entry becomes zero, so removed entries leave no trace: with L = 10
  // and 3 entries, bytes 54 to 511.
  std::fill(e, b + IdxNodeSize, uint8_t{0});
}

// Takes the head of the free list if it can be used, else extends the file. The node exists only
// in the cache until Flush, without entries or neighbours, which the caller fills in. 0 means
// damage was met; it is never a node's offset.
int32_t IdxIndex::NewNode(uint16_t Attributes) {
  int32_t offset = FreeHead();
  auto held = nodes_.find(offset);
  if (held != nodes_.end() && held->second.Free) {
    // Freed by this update: taken back at once.
    PutLE32(header_.data() + IdxFreeOffset, GetLE32(held->second.Bytes.data()));
    nodes_.erase(held);
  } else if (offset >= IdxNodeSize && offset % IdxNodeSize == 0 && offset + int64_t{IdxNodeSize} <= fileBytes_ &&
             held == nodes_.end()) {
    // A node on the free list that the tree names (not read by this update)
    // would be written over while the tree still leads to it.
    if (!GatherTreeNodes()) return 0;
    if (treeNodes_[static_cast<std::size_t>(offset / IdxNodeSize)]) {
      Damage("free node at " + std::to_string(offset) + " is a node of the tree");
      return 0;
    }
    // The link is read now because Flush will write the new node over it; it becomes the new head
    // of the list.
    uint8_t next[4] = {};
    if (FileRead(file_, offset, next, 4) != 4) {
      Damage("free node at " + std::to_string(offset) + " cannot be read");
      return 0;
    }
    PutLE32(header_.data() + IdxFreeOffset, GetLE32(next));
  } else {
    // A list leading outside the file (or into a node in use) is dropped.
    if (offset != IdxNone) PutLE32(header_.data() + IdxFreeOffset, static_cast<uint32_t>(IdxNone));
    // Rounded up to a whole node: a file of 1500 bytes gives 1536, and one of 1536 stays at 1536.
    // fileBytes_ then grows before anything is written, so that a second new node lands behind
    // this one.
    offset = static_cast<int32_t>((fileBytes_ + IdxNodeSize - 1) / IdxNodeSize * IdxNodeSize);
    fileBytes_ = offset + int64_t{IdxNodeSize};
    SetEnd(fileBytes_);
  }
  headerDirty_ = true;
  IdxNode n;
  n.Attributes = Attributes;
  n.Bytes.assign(IdxNodeSize, 0);
  n.Dirty = true;
  nodes_[offset] = std::move(n);
  // Once gathered, the map must follow each node added, or a later check would miss it. While it
  // is empty there is nothing to keep up, as gathering will find this node through the tree.
  if (!treeNodes_.empty()) {
    const auto node = static_cast<std::size_t>(offset / IdxNodeSize);
    if (node >= treeNodes_.size()) treeNodes_.resize(node + 1, false);
    treeNodes_[node] = true;
  }
  return offset;
}

// Walks the whole tree, hence only once; NewNode and FreeNode keep the result current. Reading
// through Node lets it see changes not yet written.
bool IdxIndex::GatherTreeNodes() {
  if (!treeNodes_.empty()) return true;
  return TreeReach(Root(), IdxNodeSize, fileBytes_, treeNodes_, [this](int32_t At, std::vector<int32_t>& Next) {
    // Read as every node is, and let go again unless it was held.
    const bool held = nodes_.count(At) != 0;
    const IdxNode* n = Node(At);
    if (!n) return false;
    if (!n->Leaf())
      for (const IdxEntry& e : n->Entries) Next.push_back(e.Number);
    // Nodes held before may be changed or in use through a caller's pointer, so only those read
    // for this walk go.
    if (!held) nodes_.erase(At);
    return true;
  });
}

// Puts the node at the front of the free list. With the head at 2048, freeing 1024 stores 2048 in
// the node and 1024 in the header. Nothing in the tree may refer to the node afterwards, or Node
// reports damage.
void IdxIndex::FreeNode(int32_t Offset) {
  if (static_cast<std::size_t>(Offset / IdxNodeSize) < treeNodes_.size())
    treeNodes_[static_cast<std::size_t>(Offset / IdxNodeSize)] = false;
  IdxNode& n = nodes_[Offset];
  n.Entries.clear();
  n.Bytes.assign(IdxNodeSize, 0);
  // Must precede the change of the head below, which overwrites the link copied here. Both places
  // are little-endian, so the bytes go over as they are.
  std::memcpy(n.Bytes.data(), header_.data() + IdxFreeOffset, 4);
  n.Free = true;
  n.Dirty = true;
  PutLE32(header_.data() + IdxFreeOffset, static_cast<uint32_t>(Offset));
  headerDirty_ = true;
}

// The root bit in the nodes' attributes is not touched here.
void IdxIndex::SetRoot(int32_t Offset) {
  PutLE32(header_.data() + IdxRootOffset, static_cast<uint32_t>(Offset));
  headerDirty_ = true;
}

bool IdxIndex::Flush() {
  if (Damaged) {
    nodes_.clear();
    headerDirty_ = false;
    return false;
  }
  bool ok = true;
  // The map runs in rising offsets, so nodes added at the end are written in file order.
  for (auto& [offset, node] : nodes_) {
    if (!node.Dirty) continue;
    Encode(node);
    // The write stands before "&& ok" so that it is still tried after an earlier one failed.
    ok = FileWrite(file_, offset, node.Bytes.data(), IdxNodeSize) == IdxNodeSize && ok;
    node.Dirty = false;
  }
  // Written after the nodes, since its root and free-list head may name nodes that are new in this
  // update.
  if (headerDirty_) {
    ok = FileWrite(file_, 0, header_.data(), IdxNodeSize) == IdxNodeSize && ok;
    headerDirty_ = false;
  }
  // Free nodes are not kept: they are read again only as free.
  std::erase_if(nodes_, [](const auto& N) { return N.second.Free; });
  // Nothing is lost, as no node is waiting to be written, and path_ holds offsets rather than
  // pointers.
  if (nodes_.size() > KeptNodes) nodes_.clear();
  if (!ok) Damage("a node could not be written");
  return ok;
}

void IdxPutRules(uint8_t* Header, const std::string& Expression, const std::string& Condition, bool Unique) {
  std::memcpy(Header + IdxExpressionOffset, Expression.data(), std::min<std::size_t>(Expression.size(), IdxExpressionRoom - 1));
  // Cleared in full first, so a shorter condition leaves no tail of a longer one, and one cut to
  // 219 bytes still ends in a NUL.
  std::memset(Header + IdxForOffset, 0, IdxExpressionRoom);
  std::memcpy(Header + IdxForOffset, Condition.data(), std::min<std::size_t>(Condition.size(), IdxExpressionRoom - 1));
  // Only the two rule bits are replaced: options 09h with Unique set and no condition become 01h.
  Header[IdxOptionsOffset] = static_cast<uint8_t>((Header[IdxOptionsOffset] & ~(IdxUnique | IdxHasFor)) |
                                                  (Unique ? IdxUnique : 0) | (Condition.empty() ? 0 : IdxHasFor));
}

bool IdxIndex::ReadHeader() {
  header_.assign(IdxNodeSize, 0);
  fileBytes_ = FileByteSizeGet(file_);
  std::string fault;
  if (fileBytes_ < 2 * IdxNodeSize || FileRead(file_, 0, header_.data(), IdxNodeSize) != IdxNodeSize) {
    fault = "shorter than a header and a node";
  } else {
    // A stored length of 8000h or more turns negative here and is refused by the test for less
    // than 1.
    KeyLength = static_cast<int16_t>(GetLE16(header_.data() + IdxKeyLengthOffset));
    KeyType = 0;
    const uint8_t options = header_[IdxOptionsOffset];
    const int32_t root = Root();
    if ((options & IdxCompact) != 0)
      fault = "a compact IDX, not read here";
    else if (KeyLength < 1 || KeyLength > IdxMaxKeyLength)
      fault = "key length " + std::to_string(KeyLength);
    else if (root < IdxNodeSize || root % IdxNodeSize != 0 || root + int64_t{IdxNodeSize} > fileBytes_)
      fault = "root node at " + std::to_string(root) + " outside the file";
  }
  if (!fault.empty()) {
    // Reported directly and not through Damage: the file is refused, and Open closes it.
    ReportError(NdxDamagedCode, Capped(fileName_ + ": " + fault));
    return false;
  }
  maxEntries_ = IdxMaxEntries(KeyLength);
  const char* text = reinterpret_cast<const char*>(header_.data() + IdxExpressionOffset);
  // strnlen stops at the field's 220 bytes when the text fills it without a NUL.
  KeyExpression = TrimLeft(TrimRight(std::string(text, strnlen(text, IdxExpressionRoom))));
  Unique = (header_[IdxOptionsOffset] & IdxUnique) != 0;
  const char* condition = reinterpret_cast<const char*>(header_.data() + IdxForOffset);
  Condition = (header_[IdxOptionsOffset] & IdxHasFor) != 0
                  ? TrimLeft(TrimRight(std::string(condition, strnlen(condition, IdxExpressionRoom))))
                  : std::string();
  return true;
}

bool IdxIndex::Open(const std::string& FileName) {
  fileName_ = FileName;
  StartFresh();
  if (!IndexFileOpen(file_, fileName_, IdxNodeSize)) return false;
  if (ReadHeader()) return true;
  FileClose(file_);
  return false;
}

// Condition and Unique are taken from the object, so they must be set before the call. A KeySize
// outside 1 to 100 would make a file that ReadHeader refuses.
bool IdxIndex::Create(const std::string& FileName, const std::string& Expression, int16_t KeySize) {
  fileName_ = FileName;
  StartFresh();
  FileAssign(file_, fileName_, IdxNodeSize);
  FileRewrite(file_, 1);
  if (!file_.IsOpen()) return false;
  header_.assign(IdxNodeSize, 0);
  KeyLength = KeySize;
  maxEntries_ = IdxMaxEntries(KeySize);
  uint8_t* h = header_.data();
  PutLE32(h + IdxFreeOffset, static_cast<uint32_t>(IdxNone));
  PutLE16(h + IdxKeyLengthOffset, static_cast<uint16_t>(KeySize));
  h[IdxSignatureOffset] = IdxSignature;
  IdxPutRules(h, Expression, Condition, Unique);
  KeyExpression = TrimLeft(TrimRight(Expression));
  // Counting just the header makes NewNode, with its empty free list, place the root at 512 and
  // set the end to 1024.
  fileBytes_ = IdxNodeSize;
  SetRoot(NewNode(IdxRootNode | IdxLeafNode));
  return Flush();
}

// The changes have to be flushed while the file is still open. On a closed file only the cache and
// the position are cleared.
void IdxIndex::Close() {
  if (file_.IsOpen()) {
    Flush();
    FileClose(file_);
  }
  nodes_.clear();
  path_.clear();
  CurrentRecord = 0;
}
