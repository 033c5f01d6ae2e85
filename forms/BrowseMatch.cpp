#include "forms/BrowseMatch.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/CodePage.h"
#include "table/DbfFormat.h"
#include "table/MemoBlocks.h"
#include "table/MemoStore.h"
#include "table/dBaseFile.h"
#include "util/Dates.h"

namespace {

constexpr std::size_t MostMemoBytes = std::size_t{1} << 20;  // of a memo's text, searched or filtered
constexpr uint8_t LineFeed = 0x0A;  // HardReturn and SoftReturn come with the memo store

void TrimBlanks(const char*& At, std::size_t& Size) {
  while (Size > 0 && *At == ' ') ++At, --Size;
  while (Size > 0 && At[Size - 1] == ' ') --Size;
}

}  // namespace

std::string MemoTextOf(dBaseFile& Table, const std::string& FieldText, std::size_t Most) {
  std::string text;
  const int32_t first = MemoBlockNumber(FieldText);
  if (first == 0 || !Table.MemoFile.IsOpen() || !Table.Memos) return text;
  const bool utf8 = TextCodePage().IsUtf8();
  // The memo as the table's memo store reads it (a dBase III memo ends at
  // its first 1Ah or 00h).
  MemoStore::Memo memo;
  if (!Table.Memos->Read(Table.MemoFile, first, memo)) return text;
  for (std::size_t i = 0; i < memo.Bytes.size() && text.size() < Most; ++i) {
    uint8_t c = static_cast<uint8_t>(memo.Bytes[i]);
    // Line ends (a soft return is one only outside UTF-8, where it may be
    // part of a character) read as blanks, so that words on two lines are
    // found as they read.
    if (c == HardReturn || c == LineFeed || (c == SoftReturn && !utf8)) c = ' ';
    text += static_cast<char>(c);
  }
  return text;
}

FieldMatch::FieldMatch(dBaseFile& Table, int16_t Field, const std::string& Text, MatchRule Rule)
    : t_(Table), field_(Field), text_(Text), rule_(Rule) {
  const dBaseFile::FieldPlace place = Table.PlaceOf(Field);
  from_ = place.From;
  length_ = place.Length;
  type_ = Table.FieldList[static_cast<std::size_t>(Field - 1)].FieldType;
  binary_ = !FieldBytesAreText(Table, Field);
  const CodePage& page = TextCodePage();
  utf8_ = page.IsUtf8();
  if (!utf8_)
    for (int b = 0; b < 256; ++b) upper_[static_cast<std::size_t>(b)] = static_cast<uint8_t>(page.UpperCase(std::string(1, static_cast<char>(b)))[0]);
  key_ = page.UpperCase(Text);
  if (Rule == MatchRule::Equals) {
    const char* at = key_.data();
    std::size_t size = key_.size();
    TrimBlanks(at, size);
    key_ = std::string(at, size);
  }
  if (!utf8_ && !key_.empty())
    for (int b = 0; b < 256; ++b)
      if (upper_[static_cast<std::size_t>(b)] == static_cast<uint8_t>(key_[0])) firsts_ += static_cast<char>(b);
  plain_ = Rule == MatchRule::Contains && !utf8_ && !binary_ && type_ != 'M' && type_ != 'D' && type_ != 'N' &&
           type_ != 'F';
}

bool FieldMatch::SameAt(const uint8_t* Value, std::size_t From) const {
  const auto* key = reinterpret_cast<const uint8_t*>(key_.data());
  for (std::size_t i = 0; i < key_.size(); ++i)
    if (upper_[Value[From + i]] != key[i]) return false;
  return true;
}

// The places where the key may start are found sixteen bytes at a time (the
// bytes that are its first letter in either case); only those are compared.
bool FieldMatch::Contains(const uint8_t* Value, std::size_t Size) const {
  const std::size_t k = key_.size();
  if (k == 0) return true;
  if (Size < k) return false;
  const std::size_t last = Size - k;  // the last place the key may start
#if defined(__SSE2__)
  constexpr std::size_t Lanes = 16, MostFirsts = 4;
  if (Size >= Lanes && firsts_.size() <= MostFirsts) {
    __m128i firsts[MostFirsts];
    for (std::size_t j = 0; j < firsts_.size(); ++j) firsts[j] = _mm_set1_epi8(firsts_[j]);
    // The places From + i (i a bit of the mask) tested, at least Least and at most last.
    auto places = [&](std::size_t From, std::size_t Least) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Value + From));
      __m128i hit = _mm_cmpeq_epi8(chunk, firsts[0]);
      for (std::size_t j = 1; j < firsts_.size(); ++j) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(chunk, firsts[j]));
      auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
      mask &= ~((1u << (Least - From)) - 1);
      if (last - From < Lanes - 1) mask &= (1u << (last - From + 1)) - 1;
      for (; mask != 0; mask &= mask - 1)
        if (SameAt(Value, From + static_cast<std::size_t>(__builtin_ctz(mask)))) return true;
      return false;
    };
    constexpr std::size_t MaskBits = 64;
    if (Size <= MaskBits) {
      // One mask over the whole field: its sixteen-byte pieces and the last
      // sixteen bytes, which may overlap the piece before.
      auto hits = [&](std::size_t From) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Value + From));
        __m128i hit = _mm_cmpeq_epi8(chunk, firsts[0]);
        for (std::size_t j = 1; j < firsts_.size(); ++j) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(chunk, firsts[j]));
        return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << From;
      };
      uint64_t mask = 0;
      std::size_t at = 0;
      for (; at + Lanes <= Size; at += Lanes) mask |= hits(at);
      if (at < Size) mask |= hits(Size - Lanes);
      if (last < MaskBits - 1) mask &= (uint64_t{2} << last) - 1;
      for (; mask != 0; mask &= mask - 1)
        if (SameAt(Value, static_cast<std::size_t>(__builtin_ctzll(mask)))) return true;
      return false;
    }
    std::size_t at = 0;
    for (; at + Lanes <= Size && at <= last; at += Lanes)
      if (places(at, at)) return true;
    // The rest: the last sixteen bytes, the places before At already tested.
    return at <= last && places(Size - Lanes, at);
  }
#endif
  for (std::size_t i = 0; i <= last; ++i)
    if (upper_[Value[i]] == static_cast<uint8_t>(key_[0]) && SameAt(Value, i)) return true;
  return false;
}

const std::string& FieldMatch::Value(const uint8_t* Record) {
  const char* at = reinterpret_cast<const char*>(Record) + from_;
  if (binary_) {
    // A value kept in binary as its value text; a binary memo pointer as
    // the text of its block number, whose memo is read below.
    value_ = FieldValueTextIn(t_, field_, Record);
  } else {
    value_.assign(at, length_);
  }
  if (type_ == 'M') {
    value_ = MemoTextOf(t_, value_, MostMemoBytes);
  } else if (type_ == 'D') {
    // As the date shows; a blank or broken date as it is stored.
    const int32_t day = DateToDayNumber(value_);
    if (day >= 0) value_ = ShownDateText(day);
  }
  return value_;
}

bool FieldMatch::TestValue(const uint8_t* Record) {
  if (type_ == 'M' || type_ == 'D' || binary_) {
    const std::string& v = Value(Record);
    return Compare(v.data(), v.size());
  }
  const char* at = reinterpret_cast<const char*>(Record) + from_;
  std::size_t size = length_;
  if (type_ == 'N' || type_ == 'F')
    while (size > 0 && *at == ' ') ++at, --size;  // numbers stand right-aligned
  return Compare(at, size);
}

bool FieldMatch::Compare(const char* At, std::size_t Size) {
  if (rule_ == MatchRule::Equals) TrimBlanks(At, Size);
  const std::size_t k = key_.size();
  if (utf8_) {
    // An upper case may take other bytes than its letter: the value is put
    // in upper case whole.
    upperValue_ = TextCodePage().UpperCase(std::string(At, Size));
    switch (rule_) {
      case MatchRule::Contains:
        return upperValue_.find(key_) != std::string::npos;
      case MatchRule::StartsWith:
        return upperValue_.compare(0, k, key_) == 0;
      case MatchRule::Equals:
        return upperValue_ == key_;
    }
    return false;
  }
  const auto* value = reinterpret_cast<const uint8_t*>(At);
  switch (rule_) {
    case MatchRule::Equals:
      return Size == k && SameAt(value, 0);
    case MatchRule::StartsWith:
      return Size >= k && SameAt(value, 0);
    case MatchRule::Contains:
      return Contains(value, Size);
  }
  return false;
}

std::size_t FieldMatch::NextPassing(const uint8_t* Records, std::size_t Count, std::size_t Length, std::size_t From) {
#if defined(__SSE2__)
  constexpr std::size_t Lanes = 16, MaskBits = 64, MostFirsts = 2;
  const std::size_t k = key_.size();
  if (plain_ && k > 0 && length_ >= Lanes && length_ <= MaskBits && length_ >= k && firsts_.size() <= MostFirsts) {
    // The field's places where the key's first letter stands, as one mask
    // per record (as Contains makes it), each record in turn.
    const __m128i a = _mm_set1_epi8(firsts_[0]);
    const __m128i b = _mm_set1_epi8(firsts_.size() > 1 ? firsts_[1] : firsts_[0]);
    const std::size_t last = length_ - k;
    const uint64_t keep = last < MaskBits - 1 ? (uint64_t{2} << last) - 1 : ~uint64_t{0};
    for (std::size_t i = From; i < Count; ++i) {
      const uint8_t* field = Records + i * Length + from_;
      auto hits = [&](std::size_t At) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + At));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(chunk, a), _mm_cmpeq_epi8(chunk, b));
        return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << At;
      };
      uint64_t mask = 0;
      std::size_t at = 0;
      for (; at + Lanes <= length_; at += Lanes) mask |= hits(at);
      if (at < length_) mask |= hits(length_ - Lanes);
      for (mask &= keep; mask != 0; mask &= mask - 1)
        if (SameAt(field, static_cast<std::size_t>(__builtin_ctzll(mask)))) return i;
    }
    return Count;
  }
#endif
  for (std::size_t i = From; i < Count; ++i)
    if (Test(Records + i * Length)) return i;
  return Count;
}
