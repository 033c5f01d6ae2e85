// A FoxPro compound index (.CDX): a directory at offset 0, itself a compact
// index whose keys are the tag names (upper case, blank-padded to 10) and
// whose "records" are the offsets of the tags' headers, and the tags (see
// CdxTag.h). A tag built anew is written after the end of the file, the
// file synced, and only then is the directory pointed at it; a tag replaced
// or dropped leaves its pages behind unreferenced, as FoxPro does.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "index/CdxTag.h"
#include "index/TagFile.h"

class CdxBuilder;

class CdxFile : public TagFile {
 public:
  // FileName (with its extension) opened; false, reported, when it cannot
  // be or its directory cannot be used.
  bool Open(const std::string& FileName);
  // A new file FileName holding no tag; false, reported, when it cannot be made.
  bool Create(const std::string& FileName);

  const std::string& FileName() const override { return store_->FileName; }
  const std::string& FilePath() const override { return store_->File.Path; }
  // The value types of the tags of 8- or 4-byte keys are guessed from
  // their keys (CdxTag::SetValueType) when first asked for here.
  const std::vector<TagInfo>& Tags() const override;
  const std::vector<TagInfo>& TagsUntyped() const override { return tags_; }
  std::unique_ptr<TableIndex> OpenTag(const std::string& Name) override;
  std::unique_ptr<TableIndex> OpenTagOfType(const std::string& Name, char ValueType) override;
  // Null, reported, for a name empty or longer than 10 or a key length
  // outside 1 to 240.
  std::unique_ptr<IndexBuilder> BuildTag(const TagInfo& Info, int64_t Expected) override;
  bool DropTag(const std::string& Name) override;
  void CheckPages(std::vector<std::string>& Faults) override;
  void Close() override;

  // The offset of tag Name's header, 0 when there is none.
  int32_t HeaderOf(const std::string& Name) const;
  // Writes a build's tree and header after the end of the file and points
  // the directory at it (CdxBuilder::Finish).
  bool PlaceTag(CdxBuilder& Build, const TagInfo& Info);

 private:
  std::shared_ptr<CdxStore> store_ = std::make_shared<CdxStore>();
  CdxTag directory_;
  mutable std::vector<TagInfo> tags_;
  mutable bool typed_ = false;  // tags_ hold the guessed value types
  std::vector<int32_t> headers_;  // of each tag

  std::unique_ptr<TableIndex> OpenWithType(const std::string& Name, char ValueType);

  bool ReadDirectory();
  static std::string NameKey(const std::string& Name);  // upper case, blank-padded to 10
};
