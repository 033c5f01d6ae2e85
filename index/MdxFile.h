// An open MDX file (format in MdxFormat.h) as a file of tags: its tag table
// read into TagInfo, tags opened as MdxTag, built (MdxBuilder), dropped and
// checked. A new file is the production index of a table: no tags, blocks
// of 2 pages.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index/MdxStore.h"
#include "index/TagFile.h"

class MdxFile : public TagFile {
 public:
  ~MdxFile() override;
  // FileName (with its extension); false, reported, when it cannot be
  // opened or its header cannot be used.
  bool Open(const std::string& FileName);
  // A new production index of the table named TableName (no extension).
  bool Create(const std::string& FileName, const std::string& TableName);

  const std::string& FileName() const override { return fileName_; }
  const std::string& FilePath() const override;
  const std::vector<TagInfo>& Tags() const override { return tags_; }
  std::unique_ptr<TableIndex> OpenTag(const std::string& Name) override;
  // Null, reported, when the tag cannot be made (a name of more than 10
  // characters or none, a key too long, every slot in use).
  std::unique_ptr<IndexBuilder> BuildTag(const TagInfo& Info, int64_t Expected) override;
  // The tag leaves the table; its blocks go on the free chain.
  bool DropTag(const std::string& Name) override;
  void CheckPages(std::vector<std::string>& Faults) override;
  void Close() override;

  // For the builder.
  std::shared_ptr<MdxStore> Store() const { return store_; }
  // The tag table entry (1 ..) of Name, 0 when there is none.
  int32_t EntryOf(const std::string& Name) const;
  int32_t HeaderPageOf(int32_t Entry) const;
  // Entry (an existing one, or the next) names tag Name of key type Type
  // with its header block at HeaderPage; the name threads are made again.
  void SetEntry(int32_t Entry, const std::string& Name, char Type, bool PlainField, int32_t HeaderPage);
  // The tags as the table lists them now.
  void ReadTags();

 private:
  std::shared_ptr<MdxStore> store_;
  std::string fileName_;
  std::vector<TagInfo> tags_;
  void Relink();
};

// The name of a tag as a file holds it, upper case; empty when Name cannot be one.
std::string MdxTagName(const std::string& Name);
