// The sort key of one column: bytes that order as the grid's sort and value
// counts order the column's values.
//  - numbers: a mark (0 blank, 1 a number, 2 a text that is none), the
//    number's eight bytes ordered as the value, then the text as stored
//    (so that values written differently stay apart);
//  - dates: the stored YYYYMMDD (blanks first);
//  - other columns: the stored text in upper case in the table's page;
//  - a value kept in binary (I, Y, T, B, ...): its value text, as a number
//    or a text as its key type says.
// Descending inverts every byte. The key is also given as 64-bit words
// that order as it does: the prefix (a number's mark and value as one
// integer, else the first eight bytes), then the rest eight bytes a word.
// An object per thread: it keeps the room of the last key.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class dBaseFile;

class ColumnKey {
 public:
  ColumnKey(const dBaseFile& Table, int16_t Field, bool Descending);
  std::size_t Length() const { return (number_ ? NumberBytes : 0) + std::max<std::size_t>(length_, 1); }
  // The key of the record whose bytes (the deletion flag first) are given:
  // Length() bytes, valid until the next call.
  const uint8_t* Of(const uint8_t* Record);

  // The key's first word: keys whose prefixes differ order as the prefixes.
  uint64_t Prefix(const uint8_t* Record);
  // Words 1 to Words() - 1 of the key, after the prefix (zeros past its end).
  uint64_t Word(const uint8_t* Record, int Index);
  // Words 0 (the prefix) to Count - 1 of the record's key into Out, the
  // key made once.
  void WordsOf(const uint8_t* Record, uint64_t* Out, int Count);
  int Words() const;
  // The key byte word Index (from 1) begins at.
  std::size_t WordAt(int Index) const { return RestFrom() + 8 * static_cast<std::size_t>(Index - 1); }
  // Whether key byte K is the field's byte RawAt(K) of the record as it is
  // stored, or its upper case (so that where every record holds the same
  // byte there, the keys agree there too); false for keys made otherwise.
  bool BytesMapped() const { return !binary_ && !(text_ && utf8_); }
  std::size_t RawAt(std::size_t K) const { return number_ ? K - NumberBytes : K; }
  // The bits of key byte K (past the prefix) that may differ between
  // records, given the bits every record's field byte RawAt(K) has set in
  // some record (Any) and in all of them (All): every byte those bits allow
  // taken as the key takes it (all eight bits where the key is not made of
  // the field's bytes; none past the key's end).
  uint8_t ByteVarying(std::size_t K, uint8_t Any, uint8_t All) const;
  // Whether key byte K is made of the field's byte K alone (text in a
  // single-byte page), and then that key byte for the field byte Raw.
  bool ByteWise() const { return Folded(); }
  uint8_t KeyByte(std::size_t K, uint8_t Raw) const {
    return K >= length_ ? 0 : static_cast<uint8_t>(upper_[Raw] ^ (descending_ ? 0xFF : 0));
  }
  // The field's bytes in a record: from, length.
  std::size_t From() const { return from_; }
  std::size_t FieldLength() const { return place_; }
  bool KeptAsText() const { return !binary_; }

 private:
  static constexpr std::size_t NumberBytes = 9;
  std::size_t RestFrom() const { return number_ ? NumberBytes : 8; }
  // Text kept as text in a single-byte page: each key byte is the field's
  // byte in upper case.
  bool Folded() const { return text_ && !utf8_ && !binary_ && length_ > 0; }
  // Key bytes At to At + 7 of such a key as a word.
  uint64_t FoldedWord(const uint8_t* Record, std::size_t At) const;
  // The prefix and word Index of a key made by Of.
  uint64_t PrefixOfKey(const uint8_t* Key) const;
  uint64_t WordOfKey(const uint8_t* Key, int Index) const;

  // Digits with an optional sign and point, at most 18 of them: the digits
  // as a whole number over a power of ten (both exact, the quotient rounded
  // once, so that larger texts never give smaller values).
  static bool PlainDecimal(const char* T, std::size_t N, double& Value);
  void Number(const char* At, uint8_t* Out) const;

  const dBaseFile& table_;
  int16_t field_;
  bool binary_;
  std::string valueText_;  // a binary-kept value's text, its room reused
  std::size_t from_ = 0, length_ = 0, place_ = 0;
  bool number_ = false, text_ = false, utf8_ = false, descending_ = false;
  std::array<uint8_t, 256> upper_{};
  std::vector<uint8_t> key_;
};
