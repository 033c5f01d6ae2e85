// One tag of a compact index (format in CdxFormat.h): its 1024-byte header
// at a given offset of an open file (a CDX shares that file among its tags;
// a standalone IDX has the header at offset 0), with a position in it. Every
// key is in a leaf; interior entries name their child's last entry. Keys
// compare as bytes, then by record number.
//
// A descending tag holds its keys as an ascending one would and is walked
// from the other end: "first" is the greatest (key, record), "next" the one
// below it.
//
// Updates change decoded nodes in memory and write them when the update is
// complete; one that meets damage writes nothing. New nodes go at the end of
// the file; nodes no longer used are left as garbage (the free list is kept
// as found).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/BufferedFile.h"
#include "index/CdxNode.h"
#include "index/TableIndex.h"
#include "index/TagFile.h"

// The open file the tags of one CDX (or the one tag of an IDX) share.
struct CdxStore {
  BufferedFile File;
  std::string FileName;  // as opened, with its extension
  int64_t Bytes = 0;     // the file's length, nodes appended included
  // Changed when the file's tags are rebuilt or dropped or the file is
  // closed: a tag opened before is closed then.
  uint64_t Generation = 0;
};

// FileName opened for Store; false, reported, when it cannot be.
bool CdxStoreOpen(CdxStore& Store, const std::string& FileName);
// The header's fields as TagInfo, or why it cannot be used.
bool CdxReadHeader(const uint8_t* Header, int32_t MaxKeyLength, TagInfo& Info, std::string& Fault);
// The header of a new tag of Info with Options (unique, candidate and FOR
// bits added from Info), its root at Root.
std::vector<uint8_t> CdxMakeHeader(const TagInfo& Info, uint8_t Options, int32_t Root);
// The ordered big-endian form of a double (-0 as +0), and back.
std::string CdxDoubleKey(double Value);
double CdxKeyDouble(const std::string& Key);

class CdxTag : public TableIndex {
 public:
  // The tag whose header lies at HeaderAt of Store; Label names it in
  // reports ("PEOPLE.CDX tag NAME"). False, reported, when the header
  // cannot be used. ValueType, when given (the type the table knows, or an
  // earlier guess), is taken as it is: no key is read to guess it.
  bool Open(std::shared_ptr<CdxStore> Store, int32_t HeaderAt, const std::string& Label, char ValueType = 0);
  // A standalone compact IDX file, its unique flag and FOR clause in Unique
  // and Condition; a candidate one is refused (reported).
  bool OpenFile(const std::string& FileName);

  // The type letter of the value the key is made of (C, N, D, L): it fixes
  // the fill byte and what KeyOfValue does. The header does not say it: it
  // is guessed from the first key when the tag is opened (an empty tag is
  // taken for a character one), and the table, which knows the expression's
  // type, is to tell it before keeping the tag (CdxShapeFault does).
  // Positions are given up.
  void SetValueType(char Type) override;
  char ValueType() const { return valueType_; }
  const TagInfo& Info() const { return info_; }
  int32_t HeaderAt() const { return headerAt_; }
  int32_t Root() const;

  const std::string& FileName() const override { return store_->FileName; }
  const std::string& FilePath() const override { return store_->File.Path; }
  const char* Extension() const override { return extension_.c_str(); }
  bool Positioned() const override { return !path_.empty(); }
  void Close() override;
  int32_t Find(const std::string& KeyText) override;
  int32_t Skip(int32_t Code) override;
  bool GotoRecord(int32_t Record) override;
  bool GotoRecord(int32_t Record, const std::string& KeyText) override;
  void KeyUpdate(const std::string& KeyText, int32_t Record, int32_t Given) override;
  bool RemoveCurrent() override;
  bool CurrentEntryKey(std::string& Key) const override;
  // Numbers as ordered doubles (a 4-byte key: an integer), dates as the
  // ordered double of their day number, logicals as T or F.
  void KeyOfValue(char Type, std::string& Key) const override;

  // The current entry's record replaced, its key kept (a CDX directory
  // pointing a tag's name at the tag's new header), in one write; false
  // when nothing is current or the entry would leave its place.
  bool RenumberCurrent(int32_t Record);
  // Every entry in the tag's order, as (key, record); false when damage
  // was met (reported).
  bool Walk(std::vector<std::pair<std::string, int32_t>>& Out);
  // The nodes checked against the format's rules, one line per fault, each
  // starting with Label and the node's offset; nothing is reported.
  void CheckNodes(const std::string& Label, std::vector<std::string>& Faults);

 private:
  struct Frame {
    int32_t Offset = 0;
    int32_t Index = 0;  // the entry in this node; in a leaf the current one
  };
  std::shared_ptr<CdxStore> store_;
  uint64_t generation_ = 0;
  int32_t headerAt_ = 0;
  std::string label_;
  std::string extension_ = ".CDX";
  std::vector<uint8_t> header_;
  bool headerDirty_ = false;
  TagInfo info_;
  char valueType_ = 'C';
  uint8_t fill_ = ' ';
  std::vector<Frame> path_;  // root first; empty: no position
  std::map<int32_t, CdxNode> nodes_;
  std::vector<int32_t> touched_;  // nodes reached since the last commit
  bool touchedAll_ = false;       // too many to list: every node is looked at
  bool quiet_ = false;  // damage met while the key type is guessed is not reported
  int64_t bytesBefore_ = 0;  // the file's length and the header before the update under way
  std::vector<uint8_t> headerBefore_;

  bool Live();  // the file is open and its tags not rebuilt since
  CdxNode* Node(int32_t Offset);  // null, damage reported, when it cannot be used
  void Touched(int32_t Offset);
  void Damage(const std::string& Detail);
  void StartFresh();
  void GuessValueType();
  std::string Prepared(const std::string& KeyText) const;
  static int Compare(const CdxEntry& E, const std::string& Key, int32_t Record);

  // Movement in ascending order of the tree (the tag's order reverses it
  // when descending).
  int32_t Seek(const std::string& Key, int32_t Record);  // first not below; 0, AtBoundary when none
  int32_t SeekLast(const std::string& Key);              // last entry of Key or below; 0 when none
  int32_t Current();
  int32_t Edge(int32_t Offset, bool Last);
  int32_t Forward();
  int32_t Backward();
  int32_t Step(bool Ahead);  // in the tag's order
  int32_t Ends(bool Last);
  int64_t MostEntries() const;

  // Updates.
  void Begin();
  bool Commit();  // writes every changed node and the header; false (nothing written) after damage
  int32_t NewNode(uint16_t Attributes);
  void Insert(const std::string& Key, int32_t Record);
  void Remove();  // the current entry
  // The current entry's key replaced where it stands; false when the new
  // key belongs elsewhere.
  bool ReplaceInPlace(const std::string& Key, int32_t Record);
  void Settle(std::size_t Level);  // fits, splits or merges the node at path level
  void Split(std::size_t Level);
  void Merge(std::size_t Level);
  void DropNode(std::size_t Level);
  void LastChanged(std::size_t Level);  // the node's last entry changed: its parents follow
  void SetRoot(int32_t Offset);
  void CheckSubtree(int32_t Offset, std::size_t Depth, struct CdxCheckState& S, CdxEntry& Last);
};
