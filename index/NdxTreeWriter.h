// Writes a whole index file from its entries in ascending order: the tree is
// built bottom-up, each page written once, as soon as it is complete, at the
// end of the file, in large sequential transfers. Only one page per level is
// held, so the memory needed does not grow with the index.
//
// Every level's entries are spread evenly over as few pages as hold them:
// leaves take up to KeysPerPage keys, branches up to KeysPerPage children, and
// no two pages of a level differ by more than one entry (so no page is left
// nearly empty at a level's end). A branch entry carries its child's greatest
// key (the last entry's key too, which no search needs) and record number 0.
// Pages are numbered in the order they are written: each parent follows its
// children, the root is the last page.
#pragma once
#include <cstdint>
#include <vector>

#include "files/BlockWriter.h"
#include "index/NdxIndex.h"

class NdxTreeWriter {
 public:
  // X gives the shape (KeyLength, KeysPerPage, EntrySize and the header
  // image); File is new and empty, with a record size of one page. Entries is
  // the number of entries Add will be given.
  NdxTreeWriter(NdxIndex& X, BufferedFile& File, int64_t Entries);
  NdxTreeWriter(const NdxTreeWriter&) = delete;
  NdxTreeWriter& operator=(const NdxTreeWriter&) = delete;

  // The next entry in key order; false when a transfer failed (reported).
  bool Add(const uint8_t* Key, int32_t Record);
  // Writes the header (root and page count set in X.Header too); false when
  // a transfer failed or fewer entries came than announced.
  bool Finish();

 private:
  struct Level {
    int64_t Items = 0;   // entries this level gets in all
    int64_t Pages = 0;   // pages they are spread over
    int64_t Page = 0;    // the page being filled, from 0
    int32_t Filled = 0;  // entries in it so far
    std::vector<uint8_t> Image;
  };
  int32_t Target(const Level& L) const;
  bool Put(std::size_t LevelNumber, int32_t Child, const uint8_t* Key, int32_t Record);

  NdxIndex& x_;
  BlockWriter out_;
  std::vector<Level> levels_;
  int32_t nextPage_ = 1;
  int32_t root_ = 1;
  int64_t added_ = 0;
  bool failed_ = false;
};
