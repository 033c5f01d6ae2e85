// One open non-compact IDX index file (format in IdxFormat.h) with a
// position in it: the way from the root to the current leaf entry. Keys are
// ordered by their bytes and then by the record number, so that equal keys
// stay in record order and a record's entry is found by its key; as an
// interior entry holds only a key, the way among equal keys is found by the
// last record under each child.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "files/BufferedFile.h"
#include "index/IdxFormat.h"
#include "index/TableIndex.h"

struct IdxEntry {
  std::string Key;      // KeyLength bytes
  int32_t Number = 0;   // the record (leaf) or the child's offset (interior)
};

// A node as read; Bytes is the node as last read or written, so that bytes
// the entries do not cover are written back as they were.
struct IdxNode {
  uint16_t Attributes = 0;
  int32_t Left = IdxNone;
  int32_t Right = IdxNone;
  std::vector<IdxEntry> Entries;
  std::vector<uint8_t> Bytes;
  bool Dirty = false;
  bool Free = false;  // put on the free list by this update
  bool Leaf() const { return (Attributes & IdxLeafNode) != 0; }
  int32_t Count() const { return static_cast<int32_t>(Entries.size()); }
};

// Where an entry lies, for the check: the leaf node and the entry.
struct IdxEntryAt {
  std::string Key;
  int32_t Record = 0;
  int32_t Node = 0;
};

// The key expression, the FOR condition (empty: none) and the unique flag
// written into a header: the texts at 16 and 236, the options' 01h and 08h.
void IdxPutRules(uint8_t* Header, const std::string& Expression, const std::string& Condition, bool Unique);

class IdxIndex : public TableIndex {
 public:
  // Opens FileName (with its extension); false, reported, when it cannot be
  // opened or its header cannot be used (a compact one, sizes or root out
  // of bounds). Its unique flag and FOR clause are read into Unique and
  // Condition.
  bool Open(const std::string& FileName);
  // Creates FileName holding an empty tree for keys of KeySize bytes.
  bool Create(const std::string& FileName, const std::string& Expression, int16_t KeySize);
  // The type letter of the expression's value (C, N, F, D, L): numbers and
  // dates are keyed as 8-byte numbers (KeyType 1), the rest as text.
  void SetValueType(char Type) override;
  char ValueType() const { return valueType_; }
  int32_t MaxEntries() const { return maxEntries_; }
  int32_t Root() const;

  const std::string& FileName() const override { return fileName_; }
  const std::string& FilePath() const override { return file_.Path; }
  const char* Extension() const override { return ".IDX"; }
  bool Positioned() const override { return !path_.empty(); }
  void Close() override;
  // KeyText as KeyOfValue makes it; a shorter text is padded.
  int32_t Find(const std::string& KeyText) override;
  int32_t Skip(int32_t Code) override;
  bool GotoRecord(int32_t Record) override;
  bool GotoRecord(int32_t Record, const std::string& KeyText) override;
  void KeyUpdate(const std::string& KeyText, int32_t Record, int32_t Given) override;
  bool RemoveCurrent() override;
  bool CurrentEntryKey(std::string& Key) const override;
  // Numbers (N, F) and dates (YYYYMMDD) as their 8 ordered bytes, logical
  // values as T or F; texts as they are.
  void KeyOfValue(char Type, std::string& Key) const override;

  // The 8 key bytes of a number, and the number back from them.
  static std::string NumberKey(double Value);
  static double NumberOfKey(const std::string& Key);

  // The whole tree in key order, for checks; false when damage was met
  // (reported).
  bool Walk(std::vector<std::pair<std::string, int32_t>>& Out);
  // The nodes checked against the format without reports: one line for each
  // fault, naming the node; the leaf entries reached, in tree order, with
  // their nodes. Works on the file as it stands.
  void CheckNodes(std::vector<std::string>& Faults, std::vector<IdxEntryAt>& Entries);
  // Writes every node changed and the header; false when a write failed or
  // damage was met (then nothing is written).
  bool Flush();

 private:
  struct Frame {
    int32_t Node = 0;
    int32_t Index = 0;  // the entry: in a leaf the current one, above the child descended into
  };
  std::string fileName_;
  BufferedFile file_;
  std::vector<uint8_t> header_;
  bool headerDirty_ = false;
  int32_t maxEntries_ = 0;
  char valueType_ = 'C';
  int64_t fileBytes_ = 0;
  std::vector<Frame> path_;  // root first; empty: no position
  std::string currentKey_;   // the current entry's key
  std::map<int32_t, IdxNode> nodes_;
  // By node number, the nodes the tree names, gathered once the free list is
  // first drawn on (a list into the tree is damage); empty until then.
  std::vector<bool> treeNodes_;

  // Nodes (IdxNodes.cpp).
  IdxNode* Node(int32_t Offset);  // null, damage reported, when it cannot be used
  void Encode(IdxNode& N);
  int32_t NewNode(uint16_t Attributes);  // from the free list or at the end of the file
  bool GatherTreeNodes();  // false, damage reported, when the tree cannot be walked
  void FreeNode(int32_t Offset);
  void SetRoot(int32_t Offset);
  void Damage(const std::string& Detail);
  bool ReadHeader();
  void StartFresh();
  int32_t FreeHead() const;
  void SetEnd(int64_t Bytes);

  // Search and movement (IdxIndex.cpp).
  std::string Prepared(const std::string& KeyText) const;
  static int Compare(const std::string& A, int32_t RecordA, const std::string& B, int32_t RecordB);
  int32_t LastRecordUnder(int32_t Offset);
  // The way to the first entry not below (Key, Record): the leaf frame's
  // index is the leaf's count when every entry is below.
  bool Descend(const std::string& Key, int32_t Record);
  int32_t Seek(const std::string& Key, int32_t Record);
  int32_t Current();
  int32_t Edge(int32_t Offset, bool Last);
  int32_t Step(bool Forward);

  // Updates (IdxUpdate.cpp).
  void Insert(const std::string& Key, int32_t Record);
  void Remove();  // the current entry
  void RaiseKeys(std::size_t Level);
  void Split(std::size_t Level);
  void Shrink(std::size_t Level);
  void Unlink(IdxNode& N);
};
