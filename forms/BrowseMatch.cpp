#include "forms/BrowseMatch.h"

#include <algorithm>
#include <cstring>

#include "platform/CodePage.h"
#include "table/DbfFormat.h"
#include "table/MemoBlocks.h"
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
  if (first == 0 || !Table.MemoFile.IsOpen()) return text;
  const bool utf8 = TextCodePage().IsUtf8();
  uint8_t block[Dbf::MemoBlockSize];
  for (int64_t b = first; text.size() < Most; ++b) {
    if (!FileReadHeld(Table.MemoFile, b, block, 1)) FileRead(Table.MemoFile, b, block, 1);
    const uint32_t held = Table.MemoFile.LastReadBytes;
    for (uint32_t i = 0; i < held; ++i) {
      uint8_t c = block[i];
      if (c == Dbf::EndMarker || c == 0) return text;
      // Line ends (a soft return is one only outside UTF-8, where it may be
      // part of a character) read as blanks, so that words on two lines are
      // found as they read.
      if (c == HardReturn || c == LineFeed || (c == SoftReturn && !utf8)) c = ' ';
      text += static_cast<char>(c);
    }
    if (held < Dbf::MemoBlockSize) break;
  }
  return text;
}

FieldMatch::FieldMatch(dBaseFile& Table, int16_t Field, const std::string& Text, MatchRule Rule)
    : t_(Table), field_(Field), text_(Text), rule_(Rule) {
  const dBaseFile::FieldPlace place = Table.PlaceOf(Field);
  from_ = place.From;
  length_ = place.Length;
  type_ = Table.FieldList[static_cast<std::size_t>(Field - 1)].FieldType;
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
}

const std::string& FieldMatch::Value(const uint8_t* Record) {
  const char* at = reinterpret_cast<const char*>(Record) + from_;
  value_.assign(at, length_);
  if (type_ == 'M') {
    value_ = MemoTextOf(t_, value_, MostMemoBytes);
  } else if (type_ == 'D') {
    // As the date shows; a blank or broken date as it is stored.
    const int32_t day = DateToDayNumber(value_);
    if (day >= 0) value_ = DisplayDateText(day);
  }
  return value_;
}

bool FieldMatch::Test(const uint8_t* Record) {
  if (type_ == 'M' || type_ == 'D') {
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
  const auto* key = reinterpret_cast<const uint8_t*>(key_.data());
  auto same = [&](std::size_t From) {
    for (std::size_t i = 0; i < k; ++i)
      if (upper_[value[From + i]] != key[i]) return false;
    return true;
  };
  switch (rule_) {
    case MatchRule::Equals:
      return Size == k && same(0);
    case MatchRule::StartsWith:
      return Size >= k && same(0);
    case MatchRule::Contains:
      if (k == 0) return true;
      for (std::size_t i = 0; i + k <= Size; ++i)
        if (upper_[value[i]] == key[0] && same(i)) return true;
      return false;
  }
  return false;
}
