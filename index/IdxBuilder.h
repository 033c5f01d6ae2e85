// Builds a whole non-compact IDX file from keys given in any order: sorted
// by NdxKeySorter (IDX keys all compare as bytes), then written bottom-up
// with the entries spread evenly over the nodes of each level (the number of
// keys is known once they are sorted): the leaves first, each level after
// the one below it, the root last. The file is written beside the index
// file and renamed over it when complete (as NdxBuilder does).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index/IdxIndex.h"
#include "index/IndexBuilder.h"

class NdxKeySorter;

class IdxBuilder : public IndexBuilder {
 public:
  // FileName is the index file's name with its extension; X has its value
  // type (SetValueType) and the keys are KeySize bytes.
  IdxBuilder(IdxIndex& X, const std::string& FileName, const std::string& Expression, int16_t KeySize,
             int64_t Expected = 0);
  ~IdxBuilder() override;
  IdxBuilder(const IdxBuilder&) = delete;
  IdxBuilder& operator=(const IdxBuilder&) = delete;

  // Key bytes as KeyOfValue made them; AddText takes a field's text as it
  // stands (a number, a date or a logical value made into its key here).
  bool Add(const std::string& KeyText, int32_t Record) override;
  bool AddText(const uint8_t* Text, std::size_t Length, int32_t Record) override;
  bool AddKey(const uint8_t* Key, int32_t Record) override;
  bool Finish(std::string* Aside = nullptr) override;
  const std::string& Target() const override { return target_; }
  static std::string TargetOf(const std::string& FileName);
  static std::vector<std::string> WorkFilesOf(const std::string& FileName);

 private:
  IdxIndex& x_;
  std::string fileName_;
  std::string expression_;
  int16_t keySize_;
  std::string target_;
  std::unique_ptr<NdxKeySorter> sorter_;
  std::vector<uint8_t> key_;

  bool WriteTree(BufferedFile& File);
};
