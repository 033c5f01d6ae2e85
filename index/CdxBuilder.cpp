/*
 * Collects keys with their records in a sorter, then writes them in key order as a compact index
 * tree. The constructor fixes the destination: with file_ set, Finish hands the builder to that
 * CdxFile; otherwise it builds a work file, puts it in place of the target and opens it in x_.
 * Keys arrive through the Add methods, and WriteTree drains them into a CdxTreeWriter. A builder
 * serves one build: Finish releases the sorter, so no key may be added after it.
 */
#include "index/CdxBuilder.h"

#include <algorithm>
#include <cstring>

#include "files/PlatformFile.h"
#include "index/CdxFile.h"
#include "index/CdxTreeWriter.h"
#include "index/NdxBuilder.h"
#include "index/NdxKeySorter.h"
#include "util/Bytes.h"

namespace {
// Padding must match the fill byte WriteTree gives the tree writer, so both take it from here.
uint8_t FillOf(const CdxTag& Shape) { return Shape.KeyType != 0 ? 0 : ' '; }
}  // namespace

CdxBuilder::CdxBuilder(CdxTag& X, const std::string& FileName, const TagInfo& Info, int64_t Expected)
    : x_(&X), fileName_(FileName), info_(Info), target_(TargetOf(FileName)), key_(static_cast<std::size_t>(Info.KeyLength)) {
  info_.Descending = false;  // an IDX is ascending
  shape_.KeyLength = Info.KeyLength;
  shape_.SetValueType(Info.KeyType);
  sorter_ = std::make_unique<NdxKeySorter>(Info.KeyLength, false, SideName(target_, NdxSortSuffix), Expected);
}

// x_ stays null here, so Finish must return from its file_ branch before reaching OpenFile.
CdxBuilder::CdxBuilder(CdxFile& File, const TagInfo& Info, int64_t Expected)
    : file_(&File), fileName_(File.FileName()), info_(Info), target_(File.FilePath()),
      key_(static_cast<std::size_t>(Info.KeyLength)) {
  shape_.KeyLength = Info.KeyLength;
  shape_.SetValueType(Info.KeyType);
  sorter_ = std::make_unique<NdxKeySorter>(Info.KeyLength, false, SideName(target_, NdxSortSuffix), Expected);
}

// Defined here because the header only forward-declares NdxKeySorter, and unique_ptr needs the
// complete type to delete it.
CdxBuilder::~CdxBuilder() = default;

std::string CdxBuilder::TargetOf(const std::string& FileName) { return FollowLinks(ResolveExisting(FileName)); }

std::vector<std::string> CdxBuilder::WorkFilesOf(const std::string& FileName) {
  return IndexWorkFilesOf(TargetOf(FileName));
}

bool CdxBuilder::Add(const std::string& KeyText, int32_t Record) {
  // Every key fills key_ exactly: with length 5 and a blank fill, "AB" gains three blanks and
  // "ABCDEFG" is cut to "ABCDE".
  const auto n = std::min<std::size_t>(KeyText.size(), key_.size());
  std::memcpy(key_.data(), KeyText.data(), n);
  std::memset(key_.data() + n, FillOf(shape_), key_.size() - n);
  return sorter_->Add(key_.data(), Record);
}

bool CdxBuilder::AddText(const uint8_t* Text, std::size_t Length, int32_t Record) {
  if (shape_.KeyType == 0 && shape_.ValueType() != 'L') {
    // A text as it stands, blank-padded or cut: no key made of it.
    const auto n = std::min(Length, key_.size());
    std::memcpy(key_.data(), Text, n);
    std::memset(key_.data() + n, ' ', key_.size() - n);
    return sorter_->Add(key_.data(), Record);
  }
  std::string key(reinterpret_cast<const char*>(Text), Length);
  shape_.KeyOfValue(shape_.ValueType(), key);
  return Add(key, Record);
}

bool CdxBuilder::AddKey(const uint8_t* Key, int32_t Record) { return sorter_->Add(Key, Record); }

int32_t CdxBuilder::WriteTree(BufferedFile& File, int64_t Start, int64_t& End) {
  CdxTreeWriter tree(File, Start, info_.KeyLength, FillOf(shape_));
  const auto size = static_cast<std::size_t>(info_.KeyLength);
  std::vector<uint8_t> previous;
  bool ok = sorter_->Drain([](NdxSortedPiece&) {},
                           [&](NdxSortedPiece& P) {
                             const std::size_t entry = sorter_->EntrySize();
                             for (std::size_t i = 0; i < P.Count; ++i) {
                               const uint8_t* e = P.Entries + i * entry;
                               // A unique tag keeps the first record of each key.
                               if (info_.Unique) {
                                 // Sorting puts equal keys side by side, so comparing with the
                                 // last key kept is enough. Only the key bytes count: OSLO/3,
                                 // OSLO/7, ROME/1 leaves records 3 and 1.
                                 if (!previous.empty() && std::memcmp(previous.data(), e, size) == 0) continue;
                                 previous.assign(e, e + size);
                               }
                               // An entry is the key followed by its record number in
                               // little-endian order, so a 10-byte key has its record at offset
                               // 10.
                               if (!tree.Add(e, static_cast<int32_t>(GetLE32(e + size)))) return false;
                             }
                             return true;
                           });
  ok = ok && !sorter_->Failed();
  const int32_t root = ok ? tree.Finish() : 0;
  End = tree.End();
  return root;
}

bool CdxBuilder::Finish(std::string* Aside) {
  if (!sorter_->Finish()) return false;
  if (file_) {
    const bool built = file_->PlaceTag(*this, info_);
    // Released only after PlaceTag returns, since WriteTree drains it.
    sorter_.reset();
    return built;
  }
  const std::string work = SideName(target_, NdxBuildSuffix);
  BufferedFile file;
  bool ok = FileCreateFresh(file, work, 1, CdxHeaderSize);
  int64_t end = 0;
  const int32_t root = ok ? WriteTree(file, CdxHeaderSize, end) : 0;
  sorter_.reset();
  // The header occupies offset 0, so a root of 0 can only mean failure.
  ok = ok && root != 0;
  if (ok) {
    // The header needs the root's offset, known only once the tree is written.
    const std::vector<uint8_t> header = CdxMakeHeader(info_, CdxIdxOptions, root);
    ok = FileWriteBytes(file, 0, header.data(), header.size()) == header.size();
  }
  if (!IndexFileInPlace(file, ok, target_, Aside)) return false;
  if (Aside) return true;
  TheFileEnv().SyncDirectory(DirectoryOf(target_));
  if (!x_->OpenFile(fileName_)) return false;
  x_->SetValueType(info_.KeyType);
  return true;
}
