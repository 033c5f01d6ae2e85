// Builds a whole index file from keys given in any order, in bounded memory
// and with cost that grows as n log n: the keys are sorted (NdxKeySorter.h),
// then the tree is written bottom-up from them (NdxTreeWriter.h).
//
// The new file is written under a temporary name beside the index file (the
// file a symbolic link leads to, so that a link stays a link), made durable,
// and only then renamed over it: whatever stops the build leaves the old index
// file as it was, or the complete new one. The temporary files are named after
// the index (a stale one of a killed build is removed first).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index/IndexBuilder.h"
#include "index/NdxIndex.h"

class NdxKeySorter;

inline constexpr const char* NdxBuildSuffix = ".build-new";    // the new index file
inline constexpr const char* NdxSortSuffix = ".build-runs";    // sorted runs

class NdxBuilder : public IndexBuilder {
 public:
  // X has its shape (NdxShape); the file is FileName + ".NDX". Expected is
  // the number of keys that will be added, when known (see NdxKeySorter).
  NdxBuilder(NdxIndex& X, const std::string& FileName, int64_t Expected = 0);
  ~NdxBuilder();
  NdxBuilder(const NdxBuilder&) = delete;
  NdxBuilder& operator=(const NdxBuilder&) = delete;

  // The key text of Record (prepared as Ndx_KeyUpdate prepares it, with its
  // 501 report); false once a scratch transfer failed (reported).
  bool Add(const std::string& KeyText, int32_t Record) override;
  // The same for key text given as Length bytes at Text (a character key
  // is cut or filled with blanks in place, with no text made).
  bool AddText(const uint8_t* Text, std::size_t Length, int32_t Record) override;
  // A character key already KeyLength bytes long, as stored.
  bool AddKey(const uint8_t* Key, int32_t Record) override;
  // Writes the file, puts it in place and opens it in X; false, with the old
  // file untouched and X closed, when any step failed. With Aside, the new
  // file is left complete and synced under its new name (told in *Aside),
  // for a switch of several files at once (table/TableSwitch.h); X stays
  // closed and the old file in place.
  bool Finish(std::string* Aside = nullptr) override;
  // The index file the build replaces (links followed).
  const std::string& Target() const override { return target_; }
  // The same for a build of FileName, and every work file such a build may
  // leave when it is killed, its new file first.
  static std::string TargetOf(const std::string& FileName);
  static std::vector<std::string> WorkFilesOf(const std::string& FileName);

 private:
  NdxIndex& x_;
  std::string fileName_;
  std::string target_;     // the index file's path
  std::string directory_;  // its directory, with the final "/"
  std::unique_ptr<NdxKeySorter> sorter_;
  std::vector<uint8_t> key_;  // a character key as it is prepared
};
