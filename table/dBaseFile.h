// table/: the table object: DBF/DBT formats, records, fields, memos, pack,
// key expressions and index builds over the NDX engine.
// May use: expr/, files/, index/, input/, memo/, screen/, platform/, util/.
//
// The table object: one table (DBF, optional DBT or FPT) of any dialect it
// reads (table/Dialect.h) with up to 16
// attached NDX indexes. Derives from KeyInput so that the record form runs
// its field input through the table, whose key hook adds F9 and F10.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index/TagFile.h"
#include "input/KeyInput.h"
#include "memo/MemoEditor.h"
#include "files/BufferedFile.h"
#include "table/Dialect.h"
#include "table/FieldTypes.h"
#include "table/KeptIndex.h"
#include "table/TableLock.h"

class TableIndex;
struct PackFiles;
struct SwitchFile;
class MemoStore;
class BlockWriter;
class KeyEngine;
class StructuralIndex;

// Navigation codes given to RecordGet in place of a record number.
constexpr int32_t NextRecord = -1;
constexpr int32_t PrevRecord = -2;
constexpr int32_t TopRecord = -3;
constexpr int32_t BottomRecord = -4;

constexpr int MaxIndexes = 16;

// An index file to be written anew from the table: its name (without
// extension) and key expression.
struct IndexToBuild {
  std::string Name;
  std::string Expression;
};

// One 32-byte field descriptor as read; FieldOffset holds the offset within
// the record (1 for the first field) instead of the file's bytes 12-15.
#pragma pack(push, 1)
struct FieldDescriptor {
  char FieldName[11];
  char FieldType;
  uint32_t FieldOffset;
  uint8_t FieldLength;
  uint8_t FieldDecimals;
  uint8_t Reserved[14];
};
#pragma pack(pop)
static_assert(sizeof(FieldDescriptor) == 32);

class dBaseFile : public KeyInput {
 public:
  // Name is the table without extension. Extension is the one its data file
  // carries (".DBF" unless the user named or chose a file written otherwise);
  // the memo file's is ".dbt" beside a lower-case ".dbf", else ".DBT".
  explicit dBaseFile(const std::string& Name, const std::string& Extension = ".DBF");
  ~dBaseFile() override;
  dBaseFile(const dBaseFile&) = delete;
  dBaseFile& operator=(const dBaseFile&) = delete;

  // Slot 1: F9 (while the record form runs) toggles the deletion mark, F10
  // ends the input, and so does F2 while the form runs; other keys go to
  // KeyInput's hook.
  void KeyHook() override;
  // Slot 2: the key text of the current record for Expression, into Key
  // (whose room is reused, so that a scan of the table allocates nothing per
  // record). Field names and quoted texts joined by "+" are joined as they
  // stand, KeyType the type letter of the last field named; any other
  // expression is read in the expression language (expr/), KeyType the
  // letter of its value's type (ExprKeyText, table/KeyEngine.h).
  virtual void KeyEvaluate(const std::string& Expression, char& KeyType, std::string& Key);
  // The same key text as a value.
  std::string KeyEvaluate(const std::string& Expression, char& KeyType) {
    std::string key;
    KeyEvaluate(Expression, KeyType, key);
    return key;
  }
  // Slot 3: progress of long operations; the engine only calls it.
  virtual void ReportProgress(int32_t Code, int32_t Value, int32_t Total);

  // Open, close, indexes.
  void TableOpen();
  void TableClose();
  void IndexAttach(const std::string& Names);
  // Attaches the index files named, one file per name (blanks and commas are
  // part of a name), in slots 1, 2, ...
  void IndexAttachFiles(const std::vector<std::string>& Names);
  void IndexAttachFile(const std::string& Name) { IndexAttachFiles({Name}); }
  void IndexCloseAll();  // closes and releases every attached index; IndexActive := false
  void HeaderRead();
  void HeaderWrite();

  // Records and navigation. RecordPut keeps every attached index up to date;
  // an append writes the record with the end marker, then the new count.
  void RecordGet(int32_t N);
  void RecordPut(int32_t N);
  void RecordAppend() { RecordPut(0); }
  // Record N's bytes (file order, the deletion flag first) where the file
  // layer's buffer holds them, read into it when not, and in Count the
  // number of records from N on that follow it there whole (at least 1): for
  // scans that test a field without copying each record out. The current
  // record stays unless record N had to be read whole into RecordBuffer (a
  // record the buffer cannot hold). Null when N is not a record of the
  // table; the bytes are valid until the table's next read.
  const uint8_t* RecordsInPlace(int32_t N, int32_t& Count);
  // Visit(N, Bytes) for each record N from From (the first) on, Bytes where
  // it lies in the file layer's buffer (RecordsInPlace), until Visit says
  // false. Visit may read a record (RecordGet): the bytes it was given stay
  // valid.
  template <class Visit>
  void EachRecordInPlace(Visit&& V, int32_t From = 1) {
    const auto size = static_cast<std::size_t>(RecordLength);
    EachStretchInPlace(
        [&](int32_t N, const uint8_t* Record, int32_t Count) {
          for (const int32_t end = N + Count; N < end; ++N, Record += size)
            if (!V(N, Record)) return false;
          return true;
        },
        From);
  }
  // The same walk a stretch at a time: Visit(N, Bytes, Count) for the Count
  // records from N on that lie one after the other at Bytes.
  template <class Visit>
  void EachStretchInPlace(Visit&& V, int32_t From = 1) {
    for (int32_t n = From > 1 ? From : 1; n <= RecordCount;) {
      int32_t held = 0;
      const uint8_t* record = RecordsInPlace(n, held);
      if (record == nullptr || !V(n, record, held)) return;
      n += held;
    }
  }
  // Writes field N of the record in hand into the record as the file holds
  // it (RecordNumber, a stored record), the file's other fields as they
  // are: a memo kept in the memo file is named by its record whether or not
  // the record's other changes are stored. Indexes follow the write.
  void FieldWriteThrough(int16_t N);
  void RecordBlank();
  void RecordDelete();
  void RecordUndelete();
  // F9's action: the mark of a stored record is written at once, that of a
  // new record not yet stored changes in memory only.
  void DeleteToggle();
  bool RecordNew(bool Clear);
  // The key of the current record for index X: KeyEvaluate of its expression,
  // a date turned into its day number for a numeric index.
  void IndexKey(TableIndex& X, std::string& Key);
  // The key text of type Type for index X, in the form its format keys on
  // (TableIndex::KeyOfValue).
  static void IndexKeyOf(const TableIndex& X, char Type, std::string& Key);
  std::string IndexKey(TableIndex& X) {
    std::string key;
    IndexKey(X, key);
    return key;
  }
  // Positions index X on record N's entry: by the key of the record as stored,
  // the walk through the index only as the fallback (index/IndexPosition.cpp).
  bool IndexGotoRecord(TableIndex& X, int32_t N);

  // Field values. Names are found without regard to the case of A-Z; a name
  // stored exactly as asked comes first, then the first in field order.
  int16_t FieldNumberOf(const std::string& Name) const;  // 0 when there is none
  // The field a key expression is when it is one field name and nothing
  // else (KeyEvaluate then gives that field's text as it stands); 0 when not.
  int16_t SingleFieldOf(const std::string& Expression) const;
  // Whether Expression is field names and quoted texts joined by "+" (blank
  // terms too), which KeyEvaluate joins as they stand.
  bool KeyIsFieldJoin(const std::string& Expression) const;
  // The table's expressions in the expression language, each parsed once
  // while the field list stays as it is.
  KeyEngine& Keys();
  // Where field N's bytes lie in a record: from its offset, its length, both
  // cut to the record.
  struct FieldPlace {
    std::size_t From, Length;
  };
  FieldPlace PlaceOf(int16_t N) const;
  bool FieldLocate(const std::string& Name, int16_t& Number);
  std::string FieldGet(const std::string& Name);
  std::string FieldGetN(int16_t N);
  void FieldPutN(int16_t N, const std::string& Text);
  double NumberGetN(int16_t N);
  void NumberPutN(int16_t N, double Value);

  // Memo fields.
  void MemoGet(const std::string& BlockText);
  // Whether the memo a memo field names holds any text: its first block
  // exists and does not begin with the end marker. Reads one block and
  // reports nothing (the grid asks this for every row it shows).
  bool MemoHoldsText(const std::string& BlockText);
  // Stores the memo text in MemoText and gives the field's text naming it.
  // MemoStored tells whether it was written; when not (refused, or the write
  // failed, a full disk), the record keeps the field's old text.
  std::string MemoPut();
  bool MemoStored = false;
  void SetMemoWidth(int16_t Width);

  // Copies the live records and their memos into new files in the table's
  // directory, builds each index of Indexes anew from them, and puts all of
  // them in place as one (table/TableSwitch.h). A memo field that names a
  // block outside the memo file is blanked in the packed record (there is
  // no memo to lose), one that holds no block number is kept as it is:
  // each is told in PackNotes, not reported as a failure. False when the
  // table stays as it was (a failure has been reported, or a stop was asked
  // for); the indexes are then not built either.
  bool TablePack(const std::vector<IndexToBuild>& Indexes = {});
  // What the last pack met in the memo fields and did with it, one line
  // each ("record 8 field NOTES: ..."), by the records' numbers before it.
  std::vector<std::string> PackNotes;
  // Puts the new files of a pack (or of another rewrite of the whole table,
  // NewMemo not open when the memo file stays) in place of the old ones,
  // with each index of Indexes built anew from the new records and
  // switched with them as one, and opens them; the table then holds the new
  // DBF's lock. After a failure (reported, every rename undone) the old
  // files are opened again and the new ones removed; false then.
  bool PackSwitch(const PackFiles& Files, BufferedFile& NewData, BufferedFile& NewMemo, TableLock& NewLock,
                  const std::vector<IndexToBuild>& Indexes);
  void IndexOn(const std::string& IndexName, const std::string& Expression);
  // The index of Expression built from the open table into a new file beside
  // IndexName's, left there complete and synced for a switch: File tells the
  // index file and its new version. False after a failure (reported, the
  // new file removed) or when a stop was asked for; nothing is attached.
  bool IndexBuildAside(const std::string& IndexName, const std::string& Expression, SwitchFile& File);
  // The files IndexBuildAside of IndexName will make: the index file and its
  // new version into Files, the work files its build may leave into Work
  // (for SwitchPrepare).
  static void IndexAsideFiles(const std::string& IndexName, std::vector<SwitchFile>& Files,
                              std::vector<std::string>& Work);
  // The table object read from other files (a pack's or a structure
  // change's new files, or its own again): header and field list read anew
  // from Data (and the memo file Memo), the table open on them; the lock
  // held stays.
  void ReadFilesAs(const std::string& Data, const std::string& Memo);

  // The record form (forms/): the whole form, and one field drawn or edited
  // at column X, row Y of the current window after its Label. The form and
  // the grid address a field by its number (FieldShowN, FieldEditN): tables
  // from other programs may hold two fields of the same name. The forms by
  // name find the field as FieldGet does.
  bool RecordEdit();
  void FieldShow(const std::string& Name, const std::string& Label, int16_t X, int16_t Y);
  void FieldShowN(int16_t N, const std::string& Label, int16_t X, int16_t Y);
  std::string FieldEdit(const std::string& Name, const std::string& Label, int16_t X, int16_t Y);
  std::string FieldEditN(int16_t N, const std::string& Label, int16_t X, int16_t Y);

  // Name + ".DBF", as the file is named on the disk (not cut: paths here are
  // longer than DOS's).
  std::string FileName;
  bool Refused = false;  // the header was refused; the table cannot be used
  // The header and the files disagree (table/TableAgreement.h): the table is
  // shown as its files hold it and nothing is written to it.
  bool ReadOnly = false;
  std::vector<std::string> Disagreements;
  // True, after saying why, when the table may not be written.
  bool WriteRefused();
  BufferedFile DataFile;
  BufferedFile MemoFile;
  uint8_t HeaderImage[32] = {};
  uint8_t FileState = 0;  // 0 closed, 1 open, 2 open and changed
  bool HasMemo = false;
  int32_t RecordCount = 0;
  int32_t HeaderLength = 0;  // both up to the format's 16-bit limit of 65535
  int32_t RecordLength = 0;
  int16_t FieldCount = 0;
  std::vector<FieldDescriptor> FieldList;  // FieldList[0] is field 1
  std::vector<std::string> FieldNames;    // FieldNames[0] is field 1
  int32_t RecordNumber = 0;  // 0 none yet, -1 a new record not yet written
  std::vector<uint8_t> RecordBuffer;  // byte 0 is the deletion flag
  bool Deleted = false;
  bool AtEnd = false;
  std::array<std::unique_ptr<TableIndex>, MaxIndexes> IndexList;  // [0] is slot 1, the master
  bool IndexActive = false;
  // The attached index files that hold only some records (a FOR condition,
  // a unique key, as their headers say), each naming its slot's index: every
  // write keeps them by those rules (table/KeptIndex.h), not by UpdateIndexes.
  std::vector<KeptIndex> KeptFiles;
  // The entry of KeptFiles for index X; null when X holds every record.
  KeptIndex* KeptOf(const TableIndex& X);
  // The structural index (table/StructuralIndex.h), kept current on every
  // write beside the attached indexes; null when the header flags none or
  // it cannot be kept (StructuralProblem says why).
  std::unique_ptr<StructuralIndex> Structural;
  std::string StructuralProblem;
  // The tags the structural file listed at its last opening: what a pack or
  // a structure change builds anew.
  std::vector<TagInfo> StructuralTags;
  // The tag of Structural that orders navigation in place of slot 1 (with
  // IndexActive), -1 for none.
  int OrderTag = -1;
  // The index that orders navigation: the chosen tag, else slot 1; null in
  // record order (IndexActive false).
  TableIndex* Master() const;
  // Navigation by tag Name of the structural index (no index file
  // attached); false when there is no such tag.
  bool OrderByTag(const std::string& Name);
  // The name of the tag that orders navigation; empty for none.
  std::string OrderTagName() const;
  char FieldType = ' ';
  int16_t FieldDecimals = 0;
  int16_t FieldLength = 0;
  std::string FieldName;
  int16_t FieldNumber = 0;
  bool RecordChanged = false;
  bool FieldTyped = false;  // the last FieldEdit changed the field's text: it is to be stored
  int32_t MemoBlock = 0;
  int16_t MemoBlockCount = 0;
  MemoEditor MemoText;
  bool DeleteKeyActive = false;
  // Held from construction until TableClose (taken again by TableOpen).
  TableLock Lock;
  // Another program holds the writer's lock: the table was opened to be read
  // beside it (ReadBesideWriter), read-only, and what that writer is in the
  // middle of writing is not taken for damage.
  bool BesideWriter = false;

  // The dialect, decided when the header is read (table/TableDialect.cpp).
  const Dialect* TableDialect = nullptr;
  std::unique_ptr<MemoStore> Memos;      // the memo file's layout; null without one
  std::vector<FieldExtra> FieldExtras;   // [0] is field 1
  FieldPlace NullFlagsPlace{0, 0};       // Visual FoxPro's hidden _NullFlags field in a record
  int16_t DescriptorCount = 0;           // descriptors in the header, hidden ones included
  int32_t HiddenFieldBytes = 0;          // bytes of the hidden fields in a record
  // The table is shown but never written because its dialect or its
  // structural index says so (ReadOnly above): why, for the message of a
  // write; empty when they do not.
  std::string ReadOnlyReason;
  std::string OpenNotice;  // what the open has to say about it (ReportOpenNotice)
  // Attached indexes found not to agree with the table, each as "NAME.NDX:
  // what disagrees" (table/IndexAgreement.h); while any is held the table is
  // read-only. Cleared when the indexes are closed.
  std::vector<std::string> StaleIndexes;
  // Index X disagrees with the table (Why): said once, the table read-only.
  void IndexStale(TableIndex& X, const std::string& Why);
  // Index X holds only some records by a rule this program cannot compute
  // (Why): said once, the table read-only; building it anew does not mend it.
  void IndexUnkept(TableIndex& X, const std::string& Why);
  // Record, which a movement Code through X landed on, when it is a record
  // of the table; otherwise X is stale and the movement goes on (a step in
  // the same direction) to the first entry that names one of the records.
  int32_t IndexRecordIn(TableIndex& X, int32_t Record, int32_t Code);
  // The null key was pressed in the field being edited (FieldStore.cpp).
  bool NullAsked = false;

 private:
  // One term of a key expression as KeyEvaluate found it.
  struct KeyTerm {
    int16_t Field = 0;    // field number, or 0
    bool Literal = false; // a quoted text: Text is its value
    std::string Text;     // the literal's value, or the term as written (for the report)
  };
  // The expression last evaluated, split into its terms: the terms are
  // looked up once, not for every record.
  std::string keyExpression_;
  std::vector<KeyTerm> keyTerms_;
  bool keyParsed_ = false;
  bool keyFieldJoin_ = false;  // the expression last parsed is a join of fields and texts
  void ParseKey(const std::string& Expression);
  std::unique_ptr<KeyEngine> keyEngine_;
  // The key of a numeric index on fields joined by "+" (made by another
  // program): the sum of the numbers, as "+" reads between them. False when
  // Expression, last evaluated, is no such join.
  bool NumericJoinKey(const std::string& Expression, char& KeyType, std::string& Key);

  // Whole, when given, is the report's whole text.
  void Refuse(const std::string& Reason, const std::string& Whole = "");
  bool TooManyRecords();  // refused (and said) when the file holds more records than the numbers reach
  // Takes the table's lock; false, after its report, when another program
  // has the table.
  bool LockTable(const PackFiles& Files);
  bool AttachIndex(const std::string& Name, std::size_t& Used);
  bool AppendRecord();
  void UpdateIndexes(int32_t N, int32_t Given);
  bool MemoCopy(BlockWriter& Target, int32_t& NextBlock, int64_t OldBytes);
  bool IndexBuild(const std::string& IndexName, const std::string& Expression, SwitchFile* Aside);
};
