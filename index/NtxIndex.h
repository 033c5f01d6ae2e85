// One open NTX index file (format in NtxFormat.h) with a position in it: the
// way from the root to the current entry, which may lie in a branch page, as
// every key is stored once. Keys are ordered by their bytes and then by the
// record number, so that equal keys stay in record order and a record's
// entry is found by its key.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "files/BufferedFile.h"
#include "index/NtxFormat.h"
#include "index/TableIndex.h"

struct NtxEntry {
  int32_t Child = 0;   // byte offset of the page of the keys before this one
  int32_t Record = 0;  // 0 in the last entry of a page, which holds only a child
  std::string Key;     // KeyLength bytes
  uint16_t Slot = 0;   // where in the page the entry's bytes lie
};

// A page as read: its entries in logical order (keys + 1 of them) and its
// free slots; Bytes is the page as last read or written, so that an entry
// not changed is written back as it was.
struct NtxPage {
  std::vector<NtxEntry> Entries;
  std::vector<uint16_t> Free;
  std::vector<uint8_t> Bytes;
  bool Dirty = false;
  int32_t Count() const { return static_cast<int32_t>(Entries.size()) - 1; }
  bool Leaf() const { return Entries.empty() || Entries[0].Child == 0; }
};

class NtxIndex : public TableIndex {
 public:
  // Opens FileName (with its extension); false, reported, when it cannot be
  // opened or its header cannot be used.
  bool Open(const std::string& FileName);
  // Creates FileName holding an empty tree for keys of KeySize bytes.
  bool Create(const std::string& FileName, const std::string& Expression, int16_t KeySize, int16_t Decimals);
  // The type letter of the expression's value (C, N, D, L): a numeric key
  // text given to Find is made into the stored form.
  void SetValueType(char Type) override { valueType_ = Type; }
  char ValueType() const { return valueType_; }
  int16_t Decimals() const { return decimals_; }
  int32_t MaxItem() const { return maxItem_; }
  int32_t HalfPage() const { return halfPage_; }
  int32_t Root() const;

  const std::string& FileName() const override { return fileName_; }
  const std::string& FilePath() const override { return file_.Path; }
  const char* Extension() const override { return ".NTX"; }
  bool Positioned() const override { return !path_.empty(); }
  void Close() override;
  int32_t Find(const std::string& KeyText) override;
  int32_t Skip(int32_t Code) override;
  bool GotoRecord(int32_t Record) override;
  bool GotoRecord(int32_t Record, const std::string& KeyText) override;
  void KeyUpdate(const std::string& KeyText, int32_t Record, int32_t Given) override;
  // The current entry taken out (a unique index's record giving way).
  bool RemoveCurrent() override;
  // Numbers as their NTX text; dates (YYYYMMDD) and texts as they are.
  void KeyOfValue(char Type, std::string& Key) const override;

  // The NTX text of a number given as text, for a key of Width characters
  // with Decimals places.
  static std::string NumberKey(const std::string& Text, int32_t Width, int32_t Decimals);

  // The whole tree in key order, as (key, record), for checks; false when
  // damage was met (reported).
  bool Walk(std::vector<std::pair<std::string, int32_t>>& Out);
  // The free chain against the file and the tree: empty when each page on
  // it lies in the file, comes once and is no page of the tree; else what
  // is wrong (damage reported when the tree cannot be walked).
  std::string FreeChainFault();
  // Pages written by a build are held until this many are, then written.
  void HoldPages(bool Hold) { hold_ = Hold; }
  // After a build in key order: the last page of each level, left short by
  // the build's splits, takes keys from the page before it until it holds
  // half_page.
  void SettleRightEdge();
  // Writes every page changed and the header; false when a write failed.
  bool Flush();

 private:
  struct Frame {
    int32_t Page = 0;
    int32_t Index = 0;  // the top frame: the current key; below: the child descended into
  };
  std::string fileName_;
  BufferedFile file_;
  std::vector<uint8_t> header_;
  bool headerDirty_ = false;
  int32_t maxItem_ = 0;
  int32_t halfPage_ = 0;
  int32_t entrySize_ = 0;
  int16_t decimals_ = 0;
  char valueType_ = 'C';
  int64_t fileBytes_ = 0;
  bool hold_ = false;
  std::vector<Frame> path_;  // root first; empty: no position
  int64_t run_ = 0;          // moves made one way (runForward_) since the position was set
  bool runForward_ = true;
  std::map<int32_t, NtxPage> pages_;
  // By page number, the pages the tree names, gathered once the free chain
  // is first drawn on (a chain into the tree is damage); empty until then.
  std::vector<bool> treePages_;
  std::map<int32_t, std::vector<uint8_t>> freed_;  // pages freed by the update under way, as they are to be written

  // Pages.
  NtxPage* Page(int32_t Offset);  // null, damage reported, when it cannot be used
  void Encode(NtxPage& P);
  int32_t NewPage();  // from the free chain or at the end of the file
  bool GatherTreePages();  // false, damage reported, when the tree cannot be walked
  bool ChainNext(int32_t Offset, int32_t& Next);  // the free page after the one at Offset
  void FreePage(int32_t Offset);
  void SetRoot(int32_t Offset);
  void Damage(const std::string& Detail);
  bool ReadHeader();
  void StartFresh();

  // Search and movement.
  std::string Prepared(const std::string& KeyText) const;
  static int Compare(const NtxEntry& E, const std::string& Key, int32_t Record);
  // Positions on the first entry not below (Key, Record); the record there,
  // or 0 with AtBoundary when every entry is below.
  int32_t Seek(const std::string& Key, int32_t Record);
  int32_t Current();
  int32_t Descend(int32_t Offset, bool Last);
  int32_t Next();
  int32_t Previous();
  // Next or Previous, counted: a run of moves one way since the position was
  // last set meets at most the keys the file's pages hold in a sound tree;
  // a longer one walks pages named more than once (damage, reported).
  int32_t Step(bool Forward);
  int32_t Up(bool Forward);

  // Updates.
  void Insert(const std::string& Key, int32_t Record);
  void Remove();  // the current entry
  void Split(std::size_t Level);
  void Rebalance(std::size_t Level);
  void BorrowFromLeft(NtxPage& Parent, std::size_t C, NtxPage& Left, NtxPage& P);
  void Write();
};
