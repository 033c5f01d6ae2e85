// Writes a whole index file from its entries in ascending order: the tree is
// built bottom-up, each page written once, in large sequential transfers.
// The leaves come first, in key order (pages 1 to L), then each level of
// branches in turn, the root last. The leaf pages of a stretch of entries are
// laid out and written on a worker thread (Lay); the branches are built above
// them on the writer's thread (Take). Only a page per level and
// the pieces under way are held, so the memory needed does not grow with the
// index.
//
// Every level's entries are spread evenly over as few pages as hold them:
// leaves take up to KeysPerPage keys, branches up to KeysPerPage children, and
// no two pages of a level differ by more than one entry (so no page is left
// nearly empty at a level's end). Knowing the number of entries, the leaf and
// slot of each entry follow from its place in the order. A branch entry
// carries its child's greatest key (the last entry's key too, which no search
// needs) and record number 0.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "files/BlockWriter.h"
#include "index/NdxIndex.h"
#include "index/NdxKeySorter.h"

class NdxTreeWriter {
 public:
  // X gives the shape (KeyLength, KeysPerPage, EntrySize and the header
  // image); File is new and empty, with a record size of one page. Entries is
  // the number of entries the pieces will hold. An entry is as the sorter
  // hands it out: the key, then the record number (4 bytes, little-endian).
  NdxTreeWriter(NdxIndex& X, BufferedFile& File, int64_t Entries);
  NdxTreeWriter(const NdxTreeWriter&) = delete;
  NdxTreeWriter& operator=(const NdxTreeWriter&) = delete;

  // The leaf pages holding the entries of Piece, into Piece.Out (a leaf the
  // piece shares with its neighbours holds only the piece's entries); the
  // leaves wholly in the piece are written to the file (a transfer that
  // shares nothing: safe on any thread; a failure is left in Piece.Failure
  // for Take to report).
  void Lay(NdxSortedPiece& Piece) const;
  // The next piece in order, laid out: its complete leaves written, the
  // branches above them built; false when a transfer failed (reported).
  bool Take(const NdxSortedPiece& Piece);
  // Writes the header (root and page count set in X.Header too); false when
  // a transfer failed or fewer entries came than announced.
  bool Finish();

 private:
  struct Level {
    int64_t Items = 0;   // entries this level gets in all
    int64_t Pages = 0;   // pages they are spread over
    int64_t First = 0;   // the level's first page number
    int64_t Page = 0;    // the page being filled, from 0
    int32_t Filled = 0;  // entries in it so far
    std::vector<uint8_t> Image;
    std::unique_ptr<BlockWriter> Out;  // a branch level's pages, which lie together
  };
  // Entries of page P of level L: the level's entries spread evenly, the
  // first pages taking one more where they do not divide.
  static int64_t PageItems(const Level& L, int64_t P);
  static int64_t PageStart(const Level& L, int64_t P);
  int64_t LeafOf(int64_t Entry) const;
  void PutEntry(uint8_t* Page, int64_t Slot, int32_t Child, const uint8_t* Key, int32_t Record) const;
  bool PutBranch(std::size_t LevelNumber, int32_t Child, const uint8_t* Key);

  NdxIndex& x_;
  BufferedFile& file_;
  const int32_t keyLength_;
  const int32_t entrySize_;     // of an index entry
  const std::size_t sortedSize_;  // of an entry as the sorter gives it
  std::vector<Level> levels_;
  std::vector<uint8_t> pending_;  // a leaf whose entries come in several pieces
  int64_t pendingLeaf_ = -1;
  std::vector<int64_t> sharedPages_;  // such leaves once complete, and their pages
  std::vector<uint8_t> shared_;
  int64_t taken_ = 0;
  int64_t root_ = 1;
  int64_t pages_ = 0;
  bool failed_ = false;
};
