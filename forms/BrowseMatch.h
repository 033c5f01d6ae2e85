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
  bool Test(const uint8_t* Record);

  int16_t Field() const { return field_; }
  MatchRule Rule() const { return rule_; }
  const std::string& Text() const { return text_; }

 private:
  // The column's text in Record as it is compared (before upper case).
  const std::string& Value(const uint8_t* Record);
  bool Compare(const char* At, std::size_t Size);

  dBaseFile& t_;
  int16_t field_;
  std::size_t from_, length_;
  char type_;
  std::string text_;  // as given
  std::string key_;   // upper case, without the blanks around it for Equals
  MatchRule rule_;
  bool utf8_;
  std::array<uint8_t, 256> upper_{};  // single-byte pages: each byte's upper case
  std::string value_, upperValue_;    // reused for every record
};

// The text of the memo a memo field's bytes name: its blocks up to the
// first 1Ah or 00h, line ends as blanks; at most Most bytes.
std::string MemoTextOf(dBaseFile& Table, const std::string& FieldText, std::size_t Most);
