// A compact tag's header and nodes: read through a cache of decoded nodes,
// written when an update is complete.
#include "index/CdxTag.h"

#include <algorithm>
#include <cstring>

#include "files/PlatformFile.h"
#include "index/IndexFiles.h"
#include "index/NdxIndex.h"
#include "screen/ErrorReport.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {
constexpr std::size_t KeptNodes = 1024;  // nodes kept once an update is written
constexpr std::size_t MaxDepth = 32;
}  // namespace

int32_t CdxTag::Root() const { return static_cast<int32_t>(GetLE32(header_.data() + CdxRootAt)); }

void CdxTag::Damage(const std::string& Detail) {
  if (!Damaged && !quiet_) ReportError(NdxDamagedCode, Capped(label_ + " damaged: " + Detail));
  Damaged = true;
  path_.clear();
  CurrentRecord = 0;
  AtBoundary = true;
}

void CdxTag::StartFresh() {
  path_.clear();
  nodes_.clear();
  CurrentRecord = 0;
  AtBoundary = false;
  Damaged = false;
  headerDirty_ = false;
}

bool CdxTag::Live() {
  if (store_ && store_->File.IsOpen() && store_->Generation == generation_) return true;
  path_.clear();
  nodes_.clear();
  CurrentRecord = 0;
  AtBoundary = true;
  return false;
}

CdxNode* CdxTag::Node(int32_t Offset) {
  if (Damaged || !Live()) return nullptr;
  if (Offset < CdxNodeSize || Offset % CdxNodeSize != 0 || Offset + int64_t{CdxNodeSize} > store_->Bytes) {
    Damage("node at " + std::to_string(Offset) + " referenced, outside the file's " + std::to_string(store_->Bytes) +
           " bytes");
    return nullptr;
  }
  if (path_.size() > MaxDepth) {
    Damage("the tree is deeper than " + std::to_string(MaxDepth) + " levels");
    return nullptr;
  }
  auto it = nodes_.find(Offset);
  if (it != nodes_.end()) {
    Touched(Offset);
    return &it->second;
  }
  uint8_t bytes[CdxNodeSize];
  if (FileRead(store_->File, Offset, bytes, CdxNodeSize) != CdxNodeSize) {
    Damage("node at " + std::to_string(Offset) + " cannot be read");
    return nullptr;
  }
  CdxNode n;
  if (const std::string fault = CdxDecodeNode(bytes, KeyLength, fill_, n); !fault.empty()) {
    Damage("node at " + std::to_string(Offset) + ": " + fault);
    return nullptr;
  }
  Touched(Offset);
  return &nodes_.emplace(Offset, std::move(n)).first->second;
}

void CdxTag::Touched(int32_t Offset) {
  if (touchedAll_) return;
  if (touched_.size() >= 4 * KeptNodes) {
    // Many reads since the last update: its commit looks at every node.
    touchedAll_ = true;
    touched_.clear();
    return;
  }
  touched_.push_back(Offset);
}

bool CdxTag::Open(std::shared_ptr<CdxStore> Store, int32_t HeaderAt, const std::string& Label, char ValueType) {
  store_ = std::move(Store);
  generation_ = store_->Generation;
  headerAt_ = HeaderAt;
  label_ = Label;
  const std::string ext = store_->FileName.size() > 4 ? UpperCase(store_->FileName.substr(store_->FileName.size() - 4)) : "";
  extension_ = ext == ".IDX" ? ".IDX" : ".CDX";
  StartFresh();
  header_.assign(CdxHeaderSize, 0);
  std::string fault;
  if (HeaderAt < 0 || HeaderAt % CdxNodeSize != 0 || HeaderAt + int64_t{CdxHeaderSize} > store_->Bytes ||
      FileRead(store_->File, HeaderAt, header_.data(), CdxHeaderSize) != CdxHeaderSize) {
    fault = "header at " + std::to_string(HeaderAt) + " outside the file";
  } else if (CdxReadHeader(header_.data(), extension_ == ".IDX" ? CdxIdxMaxKeyLength : CdxMaxKeyLength, info_, fault)) {
    const int32_t root = Root();
    if (root < CdxNodeSize || root % CdxNodeSize != 0 || root + int64_t{CdxNodeSize} > store_->Bytes)
      fault = "root node at " + std::to_string(root) + " outside the file";
  }
  if (!fault.empty()) {
    ReportError(NdxDamagedCode, Capped(label_ + ": " + fault));
    store_.reset();
    return false;
  }
  KeyLength = info_.KeyLength;
  KeyExpression = info_.Expression;
  if (ValueType != 0) SetValueType(ValueType);
  else GuessValueType();
  return true;
}

bool CdxStoreOpen(CdxStore& Store, const std::string& FileName) {
  Store.FileName = FileName;
  if (!IndexFileOpen(Store.File, FileName, CdxHeaderSize)) return false;
  Store.Bytes = FileByteSizeGet(Store.File);
  return true;
}

bool CdxTag::OpenFile(const std::string& FileName) {
  auto store = std::make_shared<CdxStore>();
  if (!CdxStoreOpen(*store, FileName)) return false;
  if (Open(store, 0, FileName)) {
    // The table keeps a unique IDX and one with a FOR clause (their rules
    // as the header gives them); a candidate one, which refuses writes, is
    // not kept.
    Condition = info_.Condition;
    Unique = info_.Unique;
    if (!info_.Candidate) return true;
    ReportError(NdxDamagedCode, Capped(FileName + ": a candidate IDX, which this program does not keep"));
    store_.reset();
  }
  FileClose(store->File);
  return false;
}

void CdxTag::Close() {
  // A standalone file is this tag's alone; a CDX's file closes with the CdxFile.
  if (store_ && store_.use_count() == 1 && store_->File.IsOpen()) FileClose(store_->File);
  store_.reset();
  nodes_.clear();
  path_.clear();
  CurrentRecord = 0;
}

void CdxTag::Begin() {
  bytesBefore_ = store_ ? store_->Bytes : 0;
  headerBefore_ = header_;
}

bool CdxTag::Commit() {
  // An update that met damage is not written half done.
  if (Damaged || !Live()) {
    nodes_.clear();
    touched_.clear();
    touchedAll_ = false;
    headerDirty_ = false;
    if (!headerBefore_.empty()) header_ = headerBefore_;
    if (store_) store_->Bytes = bytesBefore_;
    return false;
  }
  bool ok = true;
  // The changed nodes, in offset order, encoded all before any is written.
  // Only a node reached since the last commit can have changed: those are
  // looked at (every cached node after many reads).
  std::vector<std::pair<int32_t, CdxNode*>> changed;
  const auto gather = [&](int32_t Offset, CdxNode& Node) {
    if (!Node.Dirty) return true;
    if (!CdxEncodeNode(Node, KeyLength, fill_)) {
      Damage("node at " + std::to_string(Offset) + " cannot hold its keys");
      return false;
    }
    changed.emplace_back(Offset, &Node);
    return true;
  };
  if (touchedAll_) {
    for (auto& [offset, node] : nodes_)
      if (!gather(offset, node)) return Commit();
  } else {
    std::sort(touched_.begin(), touched_.end());
    touched_.erase(std::unique(touched_.begin(), touched_.end()), touched_.end());
    for (const int32_t offset : touched_)
      if (auto it = nodes_.find(offset); it != nodes_.end() && !gather(offset, it->second)) return Commit();
  }
  touched_.clear();
  touchedAll_ = false;
  for (auto& [offset, node] : changed) {
    ok = FileWrite(store_->File, offset, node->Bytes.data(), CdxNodeSize) == CdxNodeSize && ok;
    node->Dirty = false;
  }
  if (headerDirty_) {
    ok = FileWrite(store_->File, headerAt_, header_.data(), CdxHeaderSize) == CdxHeaderSize && ok;
    headerDirty_ = false;
  }
  if (nodes_.size() > KeptNodes) nodes_.clear();
  if (!ok) Damage("a node could not be written");
  return ok;
}

int32_t CdxTag::NewNode(uint16_t Attributes) {
  // At the end of the file, kept a multiple of the node size.
  const int64_t end = (store_->Bytes + CdxNodeSize - 1) / CdxNodeSize * CdxNodeSize;
  const auto offset = static_cast<int32_t>(end);
  store_->Bytes = end + CdxNodeSize;
  Touched(offset);
  CdxNode& n = nodes_[offset];
  n = CdxNode();
  n.Attributes = Attributes;
  n.Bytes.assign(CdxNodeSize, 0);
  n.Dirty = true;
  return offset;
}

void CdxTag::SetRoot(int32_t Offset) {
  PutLE32(header_.data() + CdxRootAt, static_cast<uint32_t>(Offset));
  headerDirty_ = true;
}
