// Builds a compact tag from keys given in any order: sorted by NdxKeySorter
// (the keys compare as bytes), then written by CdxTreeWriter. A standalone
// IDX is written whole beside its file and renamed over it when complete
// (as NdxBuilder does); a CDX tag is written after the end of its file,
// which is synced before the directory is pointed at it (CdxFile::BuildTag).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index/CdxTag.h"
#include "index/IndexBuilder.h"

class CdxFile;
class NdxKeySorter;

class CdxBuilder : public IndexBuilder {
 public:
  // A standalone IDX file FileName of tag Info (its key length, value type
  // letter Info.KeyType), opened in X when built.
  CdxBuilder(CdxTag& X, const std::string& FileName, const TagInfo& Info, int64_t Expected = 0);
  // Tag Info of File.
  CdxBuilder(CdxFile& File, const TagInfo& Info, int64_t Expected = 0);
  ~CdxBuilder() override;
  CdxBuilder(const CdxBuilder&) = delete;
  CdxBuilder& operator=(const CdxBuilder&) = delete;

  // Key bytes as the tag's KeyOfValue makes them; AddText takes a field's
  // text as it stands (a number or date made into its key here).
  bool Add(const std::string& KeyText, int32_t Record) override;
  bool AddText(const uint8_t* Text, std::size_t Length, int32_t Record) override;
  bool AddKey(const uint8_t* Key, int32_t Record) override;
  // A CDX tag is always written into its file (Aside does not apply).
  bool Finish(std::string* Aside = nullptr) override;
  const std::string& Target() const override { return target_; }
  static std::string TargetOf(const std::string& FileName);
  static std::vector<std::string> WorkFilesOf(const std::string& FileName);

  // The sorted keys written as a tree from Start of File (after the header
  // at Start - 1024, written last); the root's offset, 0 on a failure.
  int32_t WriteTree(BufferedFile& File, int64_t Start, int64_t& End);

 private:
  CdxTag* x_ = nullptr;
  CdxFile* file_ = nullptr;
  std::string fileName_;
  TagInfo info_;
  std::string target_;
  CdxTag shape_;  // makes the keys of the values given to AddText
  std::unique_ptr<NdxKeySorter> sorter_;
  std::vector<uint8_t> key_;
};
