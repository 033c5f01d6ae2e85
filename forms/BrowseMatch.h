// The test the grid's search, filter and value counts make of one column:
// the column's text in a record, where the record lies (a field's bytes in
// the file layer's buffer), compared without regard to the case of letters
// in the table's code page, as the Select command compares. A date column
// is compared as it shows (MM/DD/YY), a number without its leading blanks,
// a memo column by its memo's text.
#pragma once
#include <array>
#include <cstdint>
#include <string>

class dBaseFile;

enum class MatchRule : uint8_t { Contains, StartsWith, Equals };

class FieldMatch {
 public:
  // Field numbers are from 1; Text is in the table's code page.
  FieldMatch(dBaseFile& Table, int16_t Field, const std::string& Text, MatchRule Rule);

  // Whether the record whose bytes (deletion flag first) are Record passes.
  // A memo column reads its memo through the table's memo file.
  bool Test(const uint8_t* Record) { return plain_ ? Contains(Record + from_, length_) : TestValue(Record); }

  // Of Count records of Length bytes each at Records, the first from From on
  // that passes; Count when none does. A text column's test runs over the
  // stretch without a call per record.
  std::size_t NextPassing(const uint8_t* Records, std::size_t Count, std::size_t Length, std::size_t From);

  int16_t Field() const { return field_; }
  MatchRule Rule() const { return rule_; }
  const std::string& Text() const { return text_; }

 private:
  bool TestValue(const uint8_t* Record);
  // The column's text in Record as it is compared (before upper case).
  const std::string& Value(const uint8_t* Record);
  bool Compare(const char* At, std::size_t Size);
  // Single-byte pages: the key at Value[From..] without case; the key
  // anywhere in Value (Size bytes).
  bool SameAt(const uint8_t* Value, std::size_t From) const;
  bool Contains(const uint8_t* Value, std::size_t Size) const;

  dBaseFile& t_;
  int16_t field_;
  std::size_t from_, length_;
  char type_;
  std::string text_;  // as given
  std::string key_;   // upper case, without the blanks around it for Equals
  MatchRule rule_;
  bool utf8_;
  bool plain_ = false;  // Contains on a text column of a single-byte page: the field's bytes as they are
  bool binary_ = false; // a value kept in binary (I, Y, T, B, ...): compared as its value text
  std::array<uint8_t, 256> upper_{};  // single-byte pages: each byte's upper case
  std::string firsts_;                // the bytes whose upper case is the key's first
  std::string value_, upperValue_;    // reused for every record
};

// The text of the memo a memo field's bytes name: its blocks up to the
// first 1Ah or 00h, line ends as blanks; at most Most bytes.
std::string MemoTextOf(dBaseFile& Table, const std::string& FieldText, std::size_t Most);
