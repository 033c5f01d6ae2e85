/*
 * Turns a column's value into bytes that compare in the sort's order, and those bytes into 64-bit
 * words for quicker compares. The constructor settles how the field's type makes its key, and Of
 * then builds the whole key in key_. Text in a single-byte page skips Of, its words being folded
 * straight from the record; both ways must give the same words, so a change to one needs the same
 * change in the other.
 */
#include "forms/ColumnKey.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/CodePage.h"
#include "table/dBaseFile.h"

namespace {

// The first byte goes highest, so that comparing two words as integers compares their bytes in
// order. Missing bytes count as zero: \"AB\" alone gives 0x4142000000000000.
uint64_t BigEndianWord(const uint8_t* At, std::size_t Have) {
  uint64_t w = 0;
  for (std::size_t i = 0; i < 8; ++i) w = w << 8 | (i < Have ? At[i] : 0);
  return w;
}

}  // namespace

ColumnKey::ColumnKey(const dBaseFile& Table, int16_t Field, bool Descending)
    : table_(Table), field_(Field), binary_(!FieldBytesAreText(Table, Field)), descending_(Descending) {
  const dBaseFile::FieldPlace place = Table.PlaceOf(Field);
  from_ = place.From;
  place_ = place.Length;
  // A value kept in binary is keyed by its text, whose width differs from the bytes it takes in
  // the record; place_ keeps the latter.
  length_ = binary_ ? static_cast<std::size_t>(FieldKeyWidth(Table, Field)) : place.Length;
  const char type = binary_ ? FieldKeyType(Table, Field) : Table.FieldList[static_cast<std::size_t>(Field - 1)].FieldType;
  number_ = type == 'N' || type == 'F';
  text_ = !number_ && type != 'D';
  const CodePage& page = TextCodePage();
  utf8_ = page.IsUtf8();
  // In UTF-8 a letter may take several bytes, so no table by byte can fold it; the bytes stay as
  // they are and Of folds the whole text.
  for (int b = 0; b < 256; ++b)
    upper_[static_cast<std::size_t>(b)] =
        utf8_ ? static_cast<uint8_t>(b) : static_cast<uint8_t>(page.UpperCase(std::string(1, static_cast<char>(b)))[0]);
  key_.resize(Length());
}

const uint8_t* ColumnKey::Of(const uint8_t* Record) {
  const uint8_t* at = Record + from_;
  if (binary_) {
    valueText_ = FieldValueTextIn(table_, field_, Record);
    valueText_.resize(length_, ' ');
    at = reinterpret_cast<const uint8_t*>(valueText_.data());
  }
  uint8_t* out = key_.data();
  if (number_) {
    Number(reinterpret_cast<const char*>(at), out);
    out += NumberBytes;
  }
  if (text_ && utf8_) {
    // Upper case may change the number of bytes in UTF-8, so the text is cut or padded back to the
    // key's fixed length.
    std::string up = TextCodePage().UpperCase(std::string(reinterpret_cast<const char*>(at), length_));
    up.resize(length_, ' ');
    std::memcpy(out, up.data(), length_);
  } else if (text_) {
    for (std::size_t i = 0; i < length_; ++i) out[i] = upper_[at[i]];
  } else {
    std::memcpy(out, at, length_);
  }
  if (length_ == 0) out[0] = ' ';
  // Keys of a column have one length, so inverting the bytes exactly reverses their order; blanks,
  // first when ascending, come last.
  if (descending_)
    for (uint8_t& b : key_) b = static_cast<uint8_t>(~b);
  return key_.data();
}

// A number field 10 wide has a key of 19 bytes: the prefix covers 9 and the other 10 take two
// words, so 3 in all. Text of 8 bytes or fewer needs the prefix alone.
int ColumnKey::Words() const {
  const std::size_t rest = Length() > RestFrom() ? Length() - RestFrom() : 0;
  return 1 + static_cast<int>((rest + 7) / 8);
}

uint64_t ColumnKey::FoldedWord(const uint8_t* Record, std::size_t At) const {
  if (At >= length_) return 0;
  const uint8_t* at = Record + from_ + At;
  const std::size_t n = std::min<std::size_t>(length_ - At, 8);
  uint64_t w = 0;
  for (std::size_t i = 0; i < 8; ++i) w = w << 8 | (i < n ? upper_[at[i]] : 0);
  // Only the field's own bytes are inverted: with 3 left the mask covers the top three, and the
  // padding stays zero as in WordOfKey.
  if (descending_) w ^= n == 8 ? ~uint64_t{0} : ~uint64_t{0} << (8 * (8 - n));
  return w;
}

uint64_t ColumnKey::Prefix(const uint8_t* Record) {
  // Text in a single-byte page: the bytes wanted alone, without the whole key.
  if (Folded()) return FoldedWord(Record, 0);
  return PrefixOfKey(Of(Record));
}

uint64_t ColumnKey::PrefixOfKey(const uint8_t* Key) const {
  if (!number_) return BigEndianWord(Key, std::min<std::size_t>(Length(), 8));
  // The mark and the value's eight bytes as one integer: a blank is 0, a
  // text that is no number all ones, a number its bits (never either).
  uint8_t mark = Key[0];
  if (descending_) mark = static_cast<uint8_t>(~mark);
  // Dropping the mark loses nothing: only a NaN's bits could come out as 0 or all ones, and Number
  // refuses NaN. Descending is undone here, since the mark decides the case, and applied again to
  // the whole word below.
  uint64_t w = mark == 0 ? 0 : mark == 2 ? ~uint64_t{0} : BigEndianWord(Key + 1, 8) ^ (descending_ ? ~uint64_t{0} : 0);
  if (descending_) w = ~w;
  return w;
}

uint64_t ColumnKey::Word(const uint8_t* Record, int Index) {
  if (Folded()) return FoldedWord(Record, WordAt(Index));
  if (WordAt(Index) >= Length()) return 0;
  return WordOfKey(Of(Record), Index);
}

uint64_t ColumnKey::WordOfKey(const uint8_t* Key, int Index) const {
  const std::size_t at = WordAt(Index);
  if (at >= Length()) return 0;
  return BigEndianWord(Key + at, Length() - at);
}

void ColumnKey::WordsOf(const uint8_t* Record, uint64_t* Out, int Count) {
  if (Count <= 0) return;
  if (Folded()) {
    Out[0] = FoldedWord(Record, 0);
    for (int i = 1; i < Count; ++i) Out[i] = FoldedWord(Record, WordAt(i));
    return;
  }
  const uint8_t* key = Of(Record);
  Out[0] = PrefixOfKey(key);
  for (int i = 1; i < Count; ++i) Out[i] = WordOfKey(key, i);
}

uint8_t ColumnKey::ByteVarying(std::size_t K, uint8_t Any, uint8_t All) const {
  if (K >= Length()) return 0;
  if (!BytesMapped()) return 0xFF;
  const auto varying = static_cast<uint8_t>(Any ^ All);
  if (varying == 0 || !Folded()) return varying;  // inverted or not, the same bits differ
  // Upper case can move bits that were alike: every byte the varying bits
  // allow, in upper case (a superset of the bytes the records hold).
  uint8_t any = 0, all = 0xFF;
  // Where records hold both 'A' (0x41) and 'a' (0x61), bit 0x20 varies; the two bytes it allows
  // both fold to 0x41, so no bit of the key varies.
  for (int v = 0; v < 256; ++v)
    if ((static_cast<uint8_t>(v) & ~varying) == (All & ~varying)) {
      any |= upper_[static_cast<std::size_t>(v)];
      all &= upper_[static_cast<std::size_t>(v)];
    }
  return static_cast<uint8_t>(any ^ all);
}

// \"-12.50\" gathers digits 1250 with 2 decimals, and 1250 / 100 is negated to -12.5. N must be at
// least 1. An exponent, an inner blank or a second point gives false, and Number then tries
// strtod.
bool ColumnKey::PlainDecimal(const char* T, std::size_t N, double& Value) {
  static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                      1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  std::size_t i = 0;
  const bool negative = T[0] == '-';
  if (T[0] == '-' || T[0] == '+') i = 1;
  uint64_t digits = 0;
  int count = 0, decimals = -1;
  for (; i < N; ++i) {
    const char c = T[i];
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      // Leading zeros count too. The limit keeps digits within 64 bits and decimals within Powers.
      if (++count > 18) return false;
      if (decimals >= 0) ++decimals;
    } else if (c == '.' && decimals < 0) {
      decimals = 0;
    } else {
      return false;
    }
  }
  if (count == 0) return false;
  Value = static_cast<double>(digits) / Powers[std::max(decimals, 0)];
  if (negative) Value = -Value;
  return true;
}

void ColumnKey::Number(const char* At, uint8_t* Out) const {
  std::memset(Out, 0, NumberBytes);
  std::size_t first = 0, last = length_;
  while (first < last && At[first] == ' ') ++first;
  while (last > first && At[last - 1] == ' ') --last;
  if (first == last) return;  // blank: first of all
  double value = 0;
  if (!PlainDecimal(At + first, last - first, value)) {
    char text[256];
    std::memcpy(text, At + first, last - first);
    text[last - first] = '\0';
    char* end = nullptr;
    value = std::strtod(text, &end);
    // The whole text must be used up: \"12x\" converts to 12 but stops at the x, so it is marked
    // as no number.
    if (end == text || *end != '\0' || std::isnan(value)) {
      Out[0] = 2;  // not a number: after the numbers, by its text
      return;
    }
  }
  if (value == 0) value = 0;  // -0 orders as 0
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // A double's bits order by size but not by sign. Setting the top bit lifts the positives above
  // the negatives, and inverting the negatives puts the larger size first: 1 becomes
  // 0xBFF0000000000000, -1 0x400FFFFFFFFFFFFF and -2 0x3FFFFFFFFFFFFFFF.
  bits = (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
  Out[0] = 1;
  for (int i = 0; i < 8; ++i) Out[1 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
}
