// One tag of an open MDX file (format in MdxFormat.h) with a position in
// it: the way from the root block to the current entry, always in a leaf
// (interior keys are copies, each the greatest key under its child).
// Entries are ordered by key (the reverse for a descending tag), equal keys
// by record number. Keys are compared by their order forms (MdxKey.h).
//
// An update is made in the blocks held in memory and written when it is
// complete (MdxStore.h gives the order); one that meets damage writes
// nothing and leaves the tag Damaged, reported once.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "index/MdxStore.h"
#include "index/TableIndex.h"

struct MdxItem {
  int32_t Number = 0;  // record (leaf) or child page (interior)
  std::string Raw;     // the item's bytes as stored (number, key, padding)
  std::string Order;   // the key's order form
};

struct MdxBlock {
  std::vector<MdxItem> Items;
  int32_t Last = 0;  // interior: the child after the last item
  bool Interior = false;
  std::vector<uint8_t> Bytes;  // as read or last written
  bool Dirty = false;
  int32_t Written = -1;  // items when last read or written; -1 a new block
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  int32_t Child(int32_t I) const { return I < Count() ? Items[static_cast<std::size_t>(I)].Number : Last; }
};

// The shape of a tag as its header gives it.
struct MdxTagShape {
  char Type = 'C';
  int16_t KeyLength = 0;
  int32_t ItemLength = 0;
  int32_t MaxKeys = 0;
  bool Descending = false;
  bool Unique = false;
};

// The shape of the tag header block Bytes in a file of blocks of
// BlockBytes; empty when it can be used, else why not.
std::string MdxReadShape(const uint8_t* Bytes, int32_t BlockBytes, MdxTagShape& Shape);

class MdxTag : public TableIndex {
 public:
  // Tag Name whose header block is at HeaderPage; false, reported, when
  // its header cannot be used.
  bool Open(std::shared_ptr<MdxStore> Store, const std::string& Name, int32_t HeaderPage);
  ~MdxTag() override;

  const std::string& Name() const { return name_; }
  const MdxTagShape& Shape() const { return shape_; }
  int32_t Root() const;
  int32_t HeaderPage() const { return headerPage_; }

  const std::string& FileName() const override;
  const std::string& FilePath() const override;
  const char* Extension() const override { return ".MDX"; }
  bool Positioned() const override { return !path_.empty(); }
  void Close() override;
  int32_t Find(const std::string& KeyText) override;
  int32_t Skip(int32_t Code) override;
  bool GotoRecord(int32_t Record) override;
  bool GotoRecord(int32_t Record, const std::string& KeyText) override;
  void KeyUpdate(const std::string& KeyText, int32_t Record, int32_t Given) override;
  bool RemoveCurrent() override;
  bool CurrentEntryKey(std::string& Key) const override;
  // C: the text blank-padded or cut to the key length; N: the packed
  // decimal of the number's text; D: the day number of YYYYMMDD.
  void KeyOfValue(char Type, std::string& Key) const override;

  // Every entry in order as (stored key, record); false when damage was met.
  bool Walk(std::vector<std::pair<std::string, int32_t>>& Out);
  // The pages of the tag's blocks (header, tree), for freeing them; false,
  // with nothing told, when the tree cannot be walked whole.
  bool BlockPages(std::vector<int32_t>& Pages);
  // The file was closed under the tag (a build, a drop, the file's close):
  // it is open no more, and an update through it is refused and reported.
  void Detach();
  // Faults of the tree's blocks (counts, order, separators, pointers), each
  // naming the tag and the page; Seen gathers the pages reached.
  void CheckBlocks(std::vector<std::string>& Faults, std::map<int32_t, std::string>& Seen);

 private:
  struct Frame {
    int32_t Page = 0;
    int32_t Index = 0;  // leaf: the current item; interior: the child descended into
  };
  std::shared_ptr<MdxStore> store_;
  std::string name_;
  int32_t headerPage_ = 0;
  std::vector<uint8_t> header_;  // the tag header block
  bool headerDirty_ = false;
  MdxTagShape shape_;
  int16_t orderLength_ = 0;
  std::vector<Frame> path_;  // root first; empty: no position
  std::map<int32_t, MdxBlock> blocks_;
  bool updating_ = false;          // an update is under way (Begin)
  bool detached_ = false;          // closed under the tag (Detach)
  std::vector<uint8_t> savedHeader_;  // the tag header as it was before it
  static constexpr std::size_t MaxDepth = 32;

  // Blocks (MdxBlocks.cpp).
  MdxBlock* Block(int32_t Page);  // null, damage reported, when it cannot be used
  bool Decode(int32_t Page, MdxBlock& B, std::string& Fault) const;
  void Encode(MdxBlock& B) const;
  MdxItem MakeItem(int32_t Number, const std::string& Key) const;
  std::string KeyOf(const MdxItem& I) const { return I.Raw.substr(4, static_cast<std::size_t>(shape_.KeyLength)); }
  int32_t NewBlock(bool Interior);  // 0 on damage
  void FreeBlock(int32_t Page);
  void SetRoot(int32_t Page);
  void Damage(const std::string& Detail);
  // Between operations: blocks held beyond the cache's bound are let go,
  // those of the position kept.
  void Trim();
  // An update may go ahead (reported once when the tag was detached).
  bool Updatable();
  void Begin();  // an update starts: what it changes can be undone
  void Write();  // the update complete: blocks, links and headers written
  std::string Prepared(const std::string& KeyText) const;
  std::string OrderOf(const std::string& Key) const;

  // Search and movement (MdxSearch.cpp).
  int CompareKey(const std::string& A, const std::string& B) const;
  int Compare(const MdxItem& I, const std::string& Order, int32_t Record) const;
  int32_t Seek(const std::string& Order, int32_t Record);
  int32_t LastRecordUnder(int32_t Page, std::size_t Depth);
  int32_t Current();
  int32_t Descend(int32_t Page, bool Last);
  int32_t Next();
  int32_t Previous();
  const MdxItem* CurrentItem();

  // Updates (MdxUpdate.cpp).
  void Insert(const std::string& Key, const std::string& Order, int32_t Record);
  void Remove();
  void Split(std::size_t Level);
  void Rebalance(std::size_t Level);
  void FixSeparators(std::size_t Level);
};
