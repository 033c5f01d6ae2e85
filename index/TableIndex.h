// index/: the index formats the table keeps, each behind one interface.
//
// One open index file with a position in it, whatever its format. The table
// holds its indexes through this interface: it computes each record's key
// text (KeyOfValue turns a value's text into the form the format keys on)
// and leaves pages, search and updates to the format.
#pragma once
#include <cstdint>
#include <string>

class TableIndex {
 public:
  virtual ~TableIndex() = default;

  // The key expression, as read from the file (trimmed).
  std::string KeyExpression;
  int32_t CurrentRecord = 0;  // record of the current entry; 0 when there is none
  // The last move ran past the last or before the first entry, or the index
  // has no key.
  bool AtBoundary = false;
  bool Damaged = false;  // damage was met and reported: the index is refused
  // The key's shape as stored: its length in bytes, and 0 for keys compared
  // as text, anything else for keys held as 8-byte numbers.
  int16_t KeyLength = 0;
  int16_t KeyType = 0;
  // Which records a single index file holds, as its header says (a tag's
  // are in its TagInfo): only those passing Condition (empty: every record),
  // and when Unique only the first record of each key. Descending: walked
  // from the greatest key. The table keeps them (table/KeptIndex.h); a
  // builder writes them into the new file's header.
  std::string Condition;
  bool Unique = false;
  bool Descending = false;

  // The name the index was opened or made under, with its extension.
  virtual const std::string& FileName() const = 0;
  // The path of the open file.
  virtual const std::string& FilePath() const = 0;
  // The extension the format's files carry (".NDX").
  virtual const char* Extension() const = 0;
  // A current entry is held (a later key replacement may start from it).
  virtual bool Positioned() const = 0;

  virtual void Close() = 0;
  // The record of the first entry whose key equals KeyText, else 0; the
  // position is left where the key belongs.
  virtual int32_t Find(const std::string& KeyText) = 0;
  // Moves by a navigation code (-1 next, -2 previous, -3 first, -4 last) and
  // returns the record reached; AtBoundary says whether the move failed.
  virtual int32_t Skip(int32_t Code) = 0;
  // Makes Record's entry current: by walking the index, or knowing the
  // record's key text by searching it first.
  virtual bool GotoRecord(int32_t Record) = 0;
  virtual bool GotoRecord(int32_t Record, const std::string& KeyText) = 0;
  // Inserts (Given < 0, or Given 0 with no repositioning wanted), or
  // replaces the current entry's key (Given = Record) with KeyText.
  virtual void KeyUpdate(const std::string& KeyText, int32_t Record, int32_t Given) = 0;
  // Removes the current entry (a record that no longer passes a tag's FOR
  // condition, a unique tag's record giving way); false, reported, when the
  // format cannot or nothing is current.
  virtual bool RemoveCurrent() { return false; }
  // The current entry's key as stored; false when nothing is current or the
  // format does not tell it.
  virtual bool CurrentEntryKey(std::string& Key) const {
    Key.clear();
    return false;
  }
  // The type letter of the values the keys are made from (C, N, D, L, I),
  // for a format whose file does not record it (a CDX tag): the table
  // knows it from the expression. Formats that record it ignore this.
  virtual void SetValueType(char Type) { (void)Type; }
  // The key text of a value of type letter Type as evaluated (the field's
  // text, a date as YYYYMMDD) made into the text this format keys on.
  virtual void KeyOfValue(char Type, std::string& Key) const = 0;
};
