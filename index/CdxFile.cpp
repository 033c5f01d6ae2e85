/*
 * Finds, adds and drops the tags of a compound index through its directory tree. Open and Create
 * set up the store and call ReadDirectory, which fills tags_ and headers_ so that one position in
 * both describes one tag. Lookups normalise the name with NameKey and scan those lists, and
 * PlaceTag and DropTag finish by reading them again. Both also raise the store's Generation before
 * touching the directory, since tags opened earlier may no longer be used.
 */
#include "index/CdxFile.h"

#include <cstring>

#include "files/PlatformFile.h"
#include "index/CdxBuilder.h"
#include "index/CdxTreeWriter.h"
#include "index/NdxIndex.h"
#include "screen/ErrorReport.h"
#include "util/Bytes.h"
#include "util/Strings.h"

std::string CdxFile::NameKey(const std::string& Name) {
  // The cut at 10 makes longer names match by their first 10 characters: " name " gives NAME and
  // six blanks.
  std::string key = UpperCase(TrimLeft(TrimRight(Name))).substr(0, CdxTagNameLength);
  key.resize(CdxTagNameLength, ' ');
  return key;
}

bool CdxFile::ReadDirectory() {
  tags_.clear();
  // The entries are rebuilt without guessed types, so Tags() has to guess again after each
  // reading.
  typed_ = false;
  headers_.clear();
  if (!directory_.Open(store_, 0, store_->FileName + " directory")) return false;
  // Type C makes the fill a blank, as the padded names need, and leaves the keys as plain text.
  directory_.SetValueType('C');
  std::vector<std::pair<std::string, int32_t>> entries;
  if (!directory_.Walk(entries)) return false;
  for (const auto& [key, offset] : entries) {
    TagInfo info;
    info.Name = TrimRight(key);
    const std::string label = store_->FileName + " tag " + info.Name;
    CdxTag tag;
    // No key read here: Tags() guesses the value types when asked.
    if (tag.Open(store_, offset, label, 'C')) {
      info = tag.Info();
      // Assigning the tag's Info replaced the whole entry, so the name from the directory key is
      // set again.
      info.Name = TrimRight(key);
      tag.Close();
    } else {
      // The tag stays listed, so lookups can report why it fails. CheckPages recognises this case
      // by the opening words "its header"; change both together.
      info.Unusable = "its header at " + std::to_string(offset) + " cannot be used";
    }
    tags_.push_back(info);
    headers_.push_back(offset);
  }
  return true;
}

bool CdxFile::Open(const std::string& FileName) {
  store_ = std::make_shared<CdxStore>();
  if (!CdxStoreOpen(*store_, FileName)) return false;
  if (ReadDirectory()) return true;
  FileClose(store_->File);
  return false;
}

bool CdxFile::Create(const std::string& FileName) {
  store_ = std::make_shared<CdxStore>();
  store_->FileName = FileName;
  FileAssign(store_->File, FileName, CdxHeaderSize);
  FileRewrite(store_->File, 1);
  if (!store_->File.IsOpen()) return false;
  TagInfo directory;
  directory.KeyLength = CdxTagNameLength;
  // The empty tree goes in behind the space for the header, because the header needs the root's
  // offset, which Finish returns.
  CdxTreeWriter tree(store_->File, CdxHeaderSize, CdxTagNameLength, ' ');
  const int32_t root = tree.Finish();
  const std::vector<uint8_t> header = CdxMakeHeader(directory, CdxDirectoryOptions, root);
  bool ok = root != 0 && FileWriteBytes(store_->File, 0, header.data(), header.size()) == header.size();
  // Later code relies on this size: CheckSubtree bounds node offsets by it and PlaceTag appends
  // after it.
  store_->Bytes = tree.End();
  ok = ok && FileSync(store_->File) && ReadDirectory();
  if (!ok) FileClose(store_->File);
  return ok;
}

int32_t CdxFile::HeaderOf(const std::string& Name) const {
  const std::string key = TrimRight(NameKey(Name));
  for (std::size_t i = 0; i < tags_.size(); ++i)
    if (tags_[i].Name == key) return headers_[i];
  // 0 is free to mean none because the directory's own header sits at offset 0.
  return 0;
}

const std::vector<TagInfo>& CdxFile::Tags() const {
  if (typed_) return tags_;
  typed_ = true;
  for (std::size_t i = 0; i < tags_.size(); ++i) {
    TagInfo& info = tags_[i];
    // Numbers and dates have keys of 8 or 4 bytes, so tags of other lengths keep type C without a
    // key being read.
    if (!info.Unusable.empty() || (info.KeyLength != 8 && info.KeyLength != 4)) continue;
    CdxTag tag;
    // Opened without a type, the tag guesses from its keys; only the guess is copied into the
    // listed entry.
    if (tag.Open(store_, headers_[i], store_->FileName + " tag " + info.Name)) info.KeyType = tag.Info().KeyType;
    tag.Close();
  }
  return tags_;
}

std::unique_ptr<TableIndex> CdxFile::OpenTag(const std::string& Name) {
  // The value type the directory's guess gave (its KeyType: C, N or D),
  // else guessed by the tag as it opens.
  const std::string key = TrimRight(NameKey(Name));
  for (const TagInfo& info : tags_)
    if (info.Name == key) return OpenWithType(Name, typed_ ? info.KeyType : 0);
  return OpenWithType(Name, 0);
}

std::unique_ptr<TableIndex> CdxFile::OpenTagOfType(const std::string& Name, char ValueType) {
  return OpenWithType(Name, ValueType);
}

std::unique_ptr<TableIndex> CdxFile::OpenWithType(const std::string& Name, char ValueType) {
  const std::string key = TrimRight(NameKey(Name));
  for (std::size_t i = 0; i < tags_.size(); ++i) {
    if (tags_[i].Name != key) continue;
    if (!tags_[i].Unusable.empty()) {
      ReportError(NdxDamagedCode, Capped(store_->FileName + " tag " + key + ": " + tags_[i].Unusable));
      return nullptr;
    }
    auto tag = std::make_unique<CdxTag>();
    if (!tag->Open(store_, headers_[i], store_->FileName + " tag " + key, ValueType)) return nullptr;
    return tag;
  }
  ReportError(NdxDamagedCode, Capped(store_->FileName + ": no tag " + key));
  return nullptr;
}

std::unique_ptr<IndexBuilder> CdxFile::BuildTag(const TagInfo& Info, int64_t Expected) {
  const std::string name = TrimLeft(TrimRight(Info.Name));
  // A longer name would be cut by NameKey and could collide: CUSTOMER_ID1 and CUSTOMER_ID2 both
  // become CUSTOMER_I.
  if (name.empty() || name.size() > CdxTagNameLength || Info.KeyLength < 1 || Info.KeyLength > CdxMaxKeyLength) {
    ReportError(NdxDamagedCode, Capped(store_->FileName + ": a tag named \"" + name + "\" of " +
                                       std::to_string(Info.KeyLength) + "-byte keys cannot be made"));
    return nullptr;
  }
  return std::make_unique<CdxBuilder>(*this, Info, Expected);
}

bool CdxFile::PlaceTag(CdxBuilder& Build, const TagInfo& Info) {
  if (!store_->File.IsOpen()) return false;
  // Rounds up to a node boundary: 3000 bytes give 3072, and 3072 stays 3072.
  const int64_t start = (store_->Bytes + CdxNodeSize - 1) / CdxNodeSize * CdxNodeSize;
  int64_t end = 0;
  // The tree is written first, leaving room for the header at start, since the header must name
  // the root.
  const int32_t root = Build.WriteTree(store_->File, start + CdxHeaderSize, end);
  if (root == 0) return false;
  const std::vector<uint8_t> header = CdxMakeHeader(Info, CdxTagOptions, root);
  if (FileWriteBytes(store_->File, start, header.data(), header.size()) != header.size()) return false;
  // The failures above leave Bytes as it was, so a later build starts at the same place again.
  store_->Bytes = end;
  if (!FileSync(store_->File)) return false;
  // Only now does the directory name the new pages; tags opened before close.
  ++store_->Generation;
  const std::string key = NameKey(Info.Name);
  if (!directory_.Open(store_, 0, store_->FileName + " directory")) return false;
  directory_.SetValueType('C');
  // A tag of that name is pointed at the new header in one write.
  const int32_t old = HeaderOf(Info.Name);
  // tags_ still describes the directory before this change, so old is the replaced tag's header
  // and, with the key, finds its entry. Only a name not found there gets a new entry.
  if (old != 0 && directory_.GotoRecord(old, key)) {
    if (!directory_.RenumberCurrent(static_cast<int32_t>(start))) return false;
  } else {
    directory_.KeyUpdate(key, static_cast<int32_t>(start), -1);
  }
  const bool ok = !directory_.Damaged && FileSync(store_->File);
  // ReadDirectory stands first so that the lists are refreshed even when the change or the sync
  // failed.
  return ReadDirectory() && ok;
}

bool CdxFile::DropTag(const std::string& Name) {
  const int32_t at = HeaderOf(Name);
  if (at == 0 || !store_->File.IsOpen()) return false;
  // Raised before the removal is tried, so open tags are cut off even if it then fails.
  ++store_->Generation;
  if (!directory_.Open(store_, 0, store_->FileName + " directory")) return false;
  directory_.SetValueType('C');
  bool ok = directory_.GotoRecord(at, NameKey(Name)) && directory_.RemoveCurrent();
  ok = ok && FileSync(store_->File);
  return ReadDirectory() && ok;
}

void CdxFile::CheckPages(std::vector<std::string>& Faults) {
  if (!store_->File.IsOpen()) return;
  directory_.CheckNodes(store_->FileName + " directory", Faults);
  for (std::size_t i = 0; i < tags_.size(); ++i) {
    const std::string label = store_->FileName + " tag " + tags_[i].Name;
    CdxTag tag;
    // A tag unusable only for its collation has a readable header, so its nodes are still checked.
    if (tags_[i].Unusable.rfind("its header", 0) == 0 || !tag.Open(store_, headers_[i], label)) {
      Faults.push_back(label + ": the header at " + std::to_string(headers_[i]) + " cannot be used");
      continue;
    }
    tag.CheckNodes(label, Faults);
    tag.Close();
  }
}

void CdxFile::Close() {
  // The directory is closed while the file is still open. A second Close only clears the lists.
  if (store_->File.IsOpen()) {
    directory_.Close();
    ++store_->Generation;
    FileClose(store_->File);
  }
  tags_.clear();
  headers_.clear();
}
