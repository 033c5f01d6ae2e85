// Builds one tag of an MDX file from keys given in any order: their order
// forms (MdxKey.h; inverted for a descending tag) sorted by NdxKeySorter,
// then the tree written bottom-up from them in full blocks, the last two
// blocks of each level evened out. The blocks go to free blocks of the file
// or after its end; the file is synced, and only then does the tag table
// name the new tag (a tag of the same name gives way, its blocks freed
// last), so that a stop before leaves every tag as it was.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index/IndexBuilder.h"
#include "index/MdxTag.h"
#include "index/TagFile.h"

class MdxFile;
class NdxKeySorter;

class MdxBuilder : public IndexBuilder {
 public:
  MdxBuilder(MdxFile& File, const TagInfo& Info, int64_t Expected);
  ~MdxBuilder() override;
  MdxBuilder(const MdxBuilder&) = delete;
  MdxBuilder& operator=(const MdxBuilder&) = delete;

  // Keys as the tag's KeyOfValue makes them.
  bool Add(const std::string& KeyText, int32_t Record) override;
  // A field's text as it stands (a number's or a date's made into its key).
  bool AddText(const uint8_t* Text, std::size_t Length, int32_t Record) override;
  bool AddKey(const uint8_t* Key, int32_t Record) override;
  // The tag is built in the file itself; Aside is not used (it is cleared).
  bool Finish(std::string* Aside = nullptr) override;
  const std::string& Target() const override { return target_; }
  const MdxTagShape& Shape() const { return shape_; }

 private:
  struct Level;
  MdxFile& file_;
  TagInfo info_;
  MdxTagShape shape_;
  int16_t orderLength_;
  std::string target_;
  std::unique_ptr<NdxKeySorter> sorter_;
  std::vector<uint8_t> key_, order_;
  bool AddStored(const uint8_t* Key, int32_t Record);
};
