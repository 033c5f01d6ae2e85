/*
 * Keys are cut or padded to one fixed width and handed to the sorter, and no tree exists until
 * Finish. Finish drains the sorter in key order into a second index under a work name, closes it,
 * has its file put in place of the target and then opens x_ on the result. Until that last step x_
 * only supplies the value type and the two flags.
 */
#include "index/NtxBuilder.h"

#include <algorithm>
#include <cstring>

#include "files/PlatformFile.h"
#include "index/NdxBuilder.h"
#include "index/NdxKeySorter.h"
#include "util/Bytes.h"
#include "util/Strings.h"

NtxBuilder::NtxBuilder(NtxIndex& X, const std::string& FileName, const std::string& Expression, int16_t KeySize,
                       int16_t Decimals, int64_t Expected)
    : x_(X),
      fileName_(FileName),
      expression_(Expression),
      keySize_(KeySize),
      decimals_(Decimals),
      target_(TargetOf(FileName)),
      sorter_(std::make_unique<NdxKeySorter>(KeySize, false, SideName(target_, NdxSortSuffix), Expected)),
      key_(static_cast<std::size_t>(KeySize)) {}

// Defined here because the header only declares NdxKeySorter, and the unique_ptr needs the full
// type to delete it.
NtxBuilder::~NtxBuilder() = default;

std::string NtxBuilder::TargetOf(const std::string& FileName) { return FollowLinks(ResolveExisting(FileName)); }

std::vector<std::string> NtxBuilder::WorkFilesOf(const std::string& FileName) {
  return IndexWorkFilesOf(TargetOf(FileName));
}

bool NtxBuilder::Add(const std::string& KeyText, int32_t Record) {
  // Longer text loses its tail and shorter text gets blanks: with a key size of 5, "AB" is stored
  // as "AB" and three blanks.
  const auto n = std::min<std::size_t>(KeyText.size(), key_.size());
  std::memcpy(key_.data(), KeyText.data(), n);
  std::memset(key_.data() + n, ' ', key_.size() - n);
  return sorter_->Add(key_.data(), Record);
}

// With key size 6 and 2 decimals, a numeric field's "3" becomes the key "003.00".
bool NtxBuilder::AddText(const uint8_t* Text, std::size_t Length, int32_t Record) {
  // A field's number: its key text.
  if (x_.ValueType() == 'N' || x_.ValueType() == 'F')
    return Add(NtxIndex::NumberKey(std::string(reinterpret_cast<const char*>(Text), Length), keySize_, decimals_), Record);
  return Add(std::string(reinterpret_cast<const char*>(Text), Length), Record);
}

// Key must already hold the full key size in bytes, since nothing is padded here.
bool NtxBuilder::AddKey(const uint8_t* Key, int32_t Record) { return sorter_->Add(Key, Record); }

bool NtxBuilder::Finish(std::string* Aside) {
  if (!sorter_->Finish()) return false;
  const std::string work = SideName(target_, NdxBuildSuffix);
  NtxIndex tree;
  tree.Unique = x_.Unique;
  tree.Descending = x_.Descending;
  bool ok = tree.Create(work, expression_, keySize_, decimals_);
  if (ok) {
    tree.HoldPages(true);
    const auto size = static_cast<std::size_t>(keySize_);
    // The first callback is empty because insertion changes one shared tree, so all the work is
    // left to the second.
    ok = sorter_->Drain([](NdxSortedPiece&) {},
                        [&](NdxSortedPiece& P) {
                          const std::size_t entry = sorter_->EntrySize();
                          for (std::size_t i = 0; i < P.Count && !tree.Damaged; ++i) {
                            const uint8_t* e = P.Entries + i * entry;
                            tree.KeyUpdate(std::string(reinterpret_cast<const char*>(e), size),
                                           static_cast<int32_t>(GetLE32(e + size)), -1);
                          }
                          return !tree.Damaged;
                        });
    if (ok && !sorter_->Failed()) tree.SettleRightEdge();
    ok = ok && !sorter_->Failed() && !tree.Damaged && tree.Flush();
  }
  // The sorter is gone from here on, so no key may be added and Finish may not run again.
  sorter_.reset();
  BufferedFile file;
  // The tree's file is handed over to be made durable and put in place.
  tree.Close();
  FileAssign(file, work, NtxPageSize);
  FileReset(file, 1);
  ok = ok && file.IsOpen();
  if (!IndexFileInPlace(file, ok, target_, Aside)) return false;
  // With Aside given, x_ is not opened on the new file.
  if (Aside) return true;
  TheFileEnv().SyncDirectory(DirectoryOf(target_));
  if (!x_.Open(fileName_)) return false;
  x_.KeyExpression = TrimLeft(TrimRight(expression_));
  return true;
}
