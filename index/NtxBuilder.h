// Builds a whole NTX file from keys given in any order: sorted by
// NdxKeySorter (NTX keys are all text), then put into a new tree in key
// order with the pages held in memory, beside the index file, and renamed
// over it when complete (as NdxBuilder does).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index/IndexBuilder.h"
#include "index/NtxIndex.h"

class NdxKeySorter;

class NtxBuilder : public IndexBuilder {
 public:
  // FileName is the index file's name with its extension; the keys are
  // KeySize bytes, numbers with Decimals places.
  NtxBuilder(NtxIndex& X, const std::string& FileName, const std::string& Expression, int16_t KeySize,
             int16_t Decimals, int64_t Expected = 0);
  ~NtxBuilder() override;
  NtxBuilder(const NtxBuilder&) = delete;
  NtxBuilder& operator=(const NtxBuilder&) = delete;

  // Key texts as KeyOfValue made them; AddText takes a field's text as it
  // stands (a number made into its key text here).
  bool Add(const std::string& KeyText, int32_t Record) override;
  bool AddText(const uint8_t* Text, std::size_t Length, int32_t Record) override;
  bool AddKey(const uint8_t* Key, int32_t Record) override;
  bool Finish(std::string* Aside = nullptr) override;
  const std::string& Target() const override { return target_; }
  static std::string TargetOf(const std::string& FileName);
  static std::vector<std::string> WorkFilesOf(const std::string& FileName);

 private:
  NtxIndex& x_;
  std::string fileName_;
  std::string expression_;
  int16_t keySize_;
  int16_t decimals_;
  std::string target_;
  std::unique_ptr<NdxKeySorter> sorter_;
  std::vector<uint8_t> key_;
};
