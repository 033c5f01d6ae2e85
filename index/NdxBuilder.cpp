/*
 * Keys given in any order are collected by a sorter, then drained in order into a tree writer over
 * a fresh file, which finally takes the index file's place. All keys must be added before Finish,
 * which gives up the sorter once the tree is written, so a builder serves one build.
 */
#include "index/NdxBuilder.h"

#include <algorithm>
#include <cstring>

#include "files/PlatformFile.h"
#include "index/NdxKeySorter.h"
#include "index/NdxTree.h"
#include "index/NdxTreeWriter.h"
#include "screen/ErrorReport.h"
#include "util/Strings.h"


// Members are initialised in declaration order: target_ must stay declared before directory_ and
// sorter_, which are made from it.
NdxBuilder::NdxBuilder(NdxIndex& X, const std::string& FileName, int64_t Expected)
    : x_(X),
      fileName_(FileName),
      target_(TargetOf(FileName)),
      directory_(DirectoryOf(target_)),
      sorter_(std::make_unique<NdxKeySorter>(X.KeyLength, X.KeyType != 0, SideName(target_, NdxSortSuffix), Expected)),
      key_(static_cast<std::size_t>(X.KeyLength)) {}

NdxBuilder::~NdxBuilder() = default;

std::string NdxBuilder::TargetOf(const std::string& FileName) { return FollowLinks(ResolveExisting(FileName + ".NDX")); }

std::vector<std::string> NdxBuilder::WorkFilesOf(const std::string& FileName) {
  return IndexWorkFilesOf(TargetOf(FileName));
}

bool NdxBuilder::Add(const std::string& KeyText, int32_t Record) {
  NdxPrepare(x_, KeyText, true);
  return sorter_->Add(reinterpret_cast<const uint8_t*>(x_.SearchKey.data()), Record);
}

bool NdxBuilder::AddText(const uint8_t* Text, std::size_t Length, int32_t Record) {
  if (x_.KeyType != 0) return Add(std::string(reinterpret_cast<const char*>(Text), Length), Record);
  // With a key length of 5, "ABCDEFG" gives n = 5 and no blanks, "AB" gives n = 2 and three
  // blanks.
  const auto n = std::min<std::size_t>(Length, key_.size());
  std::memcpy(key_.data(), Text, n);
  std::memset(key_.data() + n, ' ', key_.size() - n);
  return sorter_->Add(key_.data(), Record);
}

bool NdxBuilder::AddKey(const uint8_t* Key, int32_t Record) { return sorter_->Add(Key, Record); }

bool NdxBuilder::Finish(std::string* Aside) {
  if (!sorter_->Finish()) return false;
  BufferedFile file;
  if (!FileCreateFresh(file, SideName(target_, NdxBuildSuffix), NdxPageSize)) return false;
  bool ok = true;
  {
    NdxTreeWriter tree(x_, file, sorter_->Count());
    ok = sorter_->Drain([&tree](NdxSortedPiece& P) { tree.Lay(P); }, [&tree](NdxSortedPiece& P) { return tree.Take(P); });
    ok = ok && !sorter_->Failed();
    // Finished even after a failed drain, but reported only when the sorter succeeded, so one
    // failure is not told twice.
    const bool written = tree.Finish();
    if (ok && !written) ReportError(101, "Ndx_Put");
    ok = ok && written;
  }
  sorter_.reset();  // the scratch file goes before the new index is put in place
  if (!IndexFileInPlace(file, ok, target_, Aside)) return false;
  if (Aside) return true;
  // The rename itself lasts through a power loss only once the directory is synced.
  TheFileEnv().SyncDirectory(directory_);
  const std::string expression = x_.KeyExpression;
  if (!Ndx_Open(x_, fileName_)) return false;
  x_.KeyExpression = expression;  // as given, not the 100 characters read back
  return true;
}
