// One open MDX file as its tags share it: the file, its header (the first
// 2048 bytes: file header and tag table), the blocks at the end of the file
// and on the chain of freed ones (MdxFormat.h), and the tags opened on it.
//
// Blocks are taken from the free chain first, then at the end of the file.
// Writes go in an order that a stop at any moment leaves the file usable:
// the header, when a block was taken off the free chain, before anything is
// written into that block (a stop then loses the block, never hands it out
// twice); the blocks; freed blocks' chain links; the header last.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "files/BufferedFile.h"
#include "index/MdxFormat.h"

class MdxTag;

// The date the file's header is stamped with (created, last changed). The
// index layer does not reach the platform: the table installs the
// platform's clock; until then the system's local date is taken.
struct MdxDate {
  int Year = 1900, Month = 1, Day = 1;
};
using MdxDateSource = MdxDate (*)();
void SetMdxDateSource(MdxDateSource Source);
MdxDate MdxToday();

class MdxStore {
 public:
  std::string FileName;  // as opened, for reports
  BufferedFile File;
  std::vector<uint8_t> Header;  // MdxHeaderBytes
  int32_t BlockPages = MdxDefaultBlockPages;
  int32_t BlockBytes = MdxDefaultBlockPages * MdxPageSize;
  int64_t FileBytes = 0;
  std::vector<MdxTag*> OpenTags;  // not owned; each removes itself when it goes

  int32_t Pages() const;     // header bytes 32-35
  int32_t FreeHead() const;  // header bytes 36-39
  int32_t TagsInUse() const;
  // A block of the file's size could stand at Page (past the header, inside
  // the pages the header counts and the file's bytes).
  bool BlockInFile(int32_t Page) const;
  bool ReadBlock(int32_t Page, uint8_t* Out);
  bool WriteBlock(int32_t Page, const uint8_t* Bytes);

  // An update's changes to the header are kept apart until it is written:
  // Begin saves the header, Undo restores it (an update that met damage).
  void Begin();
  void Undo();
  // A block off the free chain or at the end of the file; 0 when the chain
  // cannot be read (Fault tells why).
  int32_t TakeBlock(std::string& Fault);
  // Page goes on the free chain (its link written by WriteFreed).
  void GiveBlock(int32_t Page);
  // Before the blocks of an update are written: the header, when a block was
  // taken off the free chain since the last header write.
  bool BeforeBlocks();
  // The links of the blocks given since Begin.
  bool WriteFreed();
  // The first page (and with Whole the tag table), the change date stamped.
  bool WriteHeader(bool Whole = false);
  bool HeaderChanged() const { return headerChanged_; }
  void MarkHeader() { headerChanged_ = true; }

  // Every tag opened on the file is closed (a build, a drop, the file's close).
  void CloseTags();

 private:
  std::vector<uint8_t> saved_;
  int64_t savedBytes_ = 0;
  bool tookFree_ = false;
  bool headerChanged_ = false;
  std::vector<std::pair<int32_t, int32_t>> freed_;  // (page, next on the chain)
};
