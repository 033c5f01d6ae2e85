#include "forms/BrowseOrder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/PlatformFile.h"
#include "index/NdxKeySorter.h"
#include "platform/CodePage.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"

namespace {

constexpr int32_t ProgressStart = -1, ProgressRecord = 1, ProgressEnd = 0;
constexpr const char* SortSuffix = ".sort-runs";  // the sorter's scratch files beside the table

// The sort key of one column: bytes that order as the values do.
//  - numbers: a mark (0 blank, 1 a number, 2 a text that is none), the
//    number's eight bytes ordered as the value, then the text as stored
//    (so that values written differently stay apart);
//  - dates: the stored YYYYMMDD (blanks first);
//  - other columns: the stored text in upper case in the table's page;
//  - a value kept in binary (I, Y, T, B, ...): its value text, as a number
//    or a text as its key type says.
class ColumnKey {
 public:
  ColumnKey(const dBaseFile& Table, int16_t Field, bool Descending)
      : table_(Table), field_(Field), binary_(!FieldBytesAreText(Table, Field)), descending_(Descending) {
    const dBaseFile::FieldPlace place = Table.PlaceOf(Field);
    from_ = place.From;
    length_ = binary_ ? static_cast<std::size_t>(FieldKeyWidth(Table, Field)) : place.Length;
    const char type = binary_ ? FieldKeyType(Table, Field) : Table.FieldList[static_cast<std::size_t>(Field - 1)].FieldType;
    number_ = type == 'N' || type == 'F';
    text_ = !number_ && type != 'D';
    const CodePage& page = TextCodePage();
    utf8_ = page.IsUtf8();
    for (int b = 0; b < 256; ++b)
      upper_[static_cast<std::size_t>(b)] =
          utf8_ ? static_cast<uint8_t>(b) : static_cast<uint8_t>(page.UpperCase(std::string(1, static_cast<char>(b)))[0]);
    key_.resize(Length());
  }
  std::size_t Length() const { return (number_ ? NumberBytes : 0) + std::max<std::size_t>(length_, 1); }

  const uint8_t* Of(const uint8_t* Record) {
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
      std::string up = TextCodePage().UpperCase(std::string(reinterpret_cast<const char*>(at), length_));
      up.resize(length_, ' ');
      std::memcpy(out, up.data(), length_);
    } else if (text_) {
      for (std::size_t i = 0; i < length_; ++i) out[i] = upper_[at[i]];
    } else {
      std::memcpy(out, at, length_);
    }
    if (length_ == 0) out[0] = ' ';
    if (descending_)
      for (uint8_t& b : key_) b = static_cast<uint8_t>(~b);
    return key_.data();
  }

 private:
  static constexpr std::size_t NumberBytes = 9;

  // Digits with an optional sign and point, at most 18 of them: the digits
  // as a whole number over a power of ten (both exact, the quotient rounded
  // once, so that larger texts never give smaller values).
  static bool PlainDecimal(const char* T, std::size_t N, double& Value) {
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

  void Number(const char* At, uint8_t* Out) const {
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
      if (end == text || *end != '\0' || std::isnan(value)) {
        Out[0] = 2;  // not a number: after the numbers, by its text
        return;
      }
    }
    if (value == 0) value = 0;  // -0 orders as 0
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
    Out[0] = 1;
    for (int i = 0; i < 8; ++i) Out[1 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  }

  const dBaseFile& table_;
  int16_t field_;
  bool binary_;
  std::string valueText_;  // a binary-kept value's text, its room reused
  std::size_t from_ = 0, length_ = 0;
  bool number_ = false, text_ = false, utf8_ = false, descending_ = false;
  std::array<uint8_t, 256> upper_{};
  std::vector<uint8_t> key_;
};

bool IsMemo(const dBaseFile& Table, int16_t Field) { return FieldIsMemo(Table, Field); }

// Sorts the keys of the records Test passes; Take gets each sorted piece.
bool SortKeys(dBaseFile& Table, int16_t Field, bool Descending, const RecordTest& Test,
              const std::function<void(const uint8_t* Entries, std::size_t Count, std::size_t KeyLength)>& Take) {
  if (IsMemo(Table, Field)) return false;
  ColumnKey key(Table, Field, Descending);
  const auto length = static_cast<int16_t>(key.Length());
  bool ok = true;
  {
    BrowseProgress progress(Table);
    NdxKeySorter sorter(length, false, SideName(Table.FileName, SortSuffix), Table.RecordCount);
    Table.EachRecordInPlace([&](int32_t N, const uint8_t* Record) {
      progress.Record(N);
      if (Test && !Test(Record, N)) return true;
      ok = sorter.Add(key.Of(Record), N);
      return ok;
    });
    ok = ok && sorter.Finish();
    ok = ok && sorter.Drain([](NdxSortedPiece&) {},
                            [&](NdxSortedPiece& Piece) {
                              Take(Piece.Entries, Piece.Count, static_cast<std::size_t>(length));
                              return true;
                            });
  }
  return ok;
}

}  // namespace

BrowseProgress::BrowseProgress(dBaseFile& Table) : t_(Table), shown_(Table.RecordCount > ProgressFrom) {
  if (shown_) t_.ReportProgress(ProgressStart, Kind, t_.RecordCount);
}

BrowseProgress::~BrowseProgress() {
  if (shown_) t_.ReportProgress(ProgressEnd, 0, 0);
}

void BrowseProgress::Report(int32_t N) {
  reported_ = N;
  t_.ReportProgress(ProgressRecord, N, 0);
}

bool SortRecords(dBaseFile& Table, int16_t Field, bool Descending, RecordList& Order) {
  Order.clear();
  Order.reserve(static_cast<std::size_t>(Table.RecordCount));
  return SortKeys(Table, Field, Descending, {}, [&](const uint8_t* Entries, std::size_t Count, std::size_t KeyLength) {
    const std::size_t entry = KeyLength + 4;
    for (std::size_t i = 0; i < Count; ++i) Order.push_back(static_cast<int32_t>(GetLE32(Entries + i * entry + KeyLength)));
  });
}

bool CountValues(dBaseFile& Table, int16_t Field, const RecordTest& Test, ValueCounts& Values) {
  Values.First.clear();
  Values.Count.clear();
  Values.ByCount.clear();
  // Room for one value per record: mapped, only what is used is taken.
  Values.First.reserve(static_cast<std::size_t>(Table.RecordCount));
  Values.Count.reserve(static_cast<std::size_t>(Table.RecordCount));
  std::vector<uint8_t> last;
  const bool ok = SortKeys(Table, Field, false, Test, [&](const uint8_t* Entries, std::size_t Count, std::size_t KeyLength) {
    const std::size_t entry = KeyLength + 4;
    for (std::size_t i = 0; i < Count; ++i) {
      const uint8_t* e = Entries + i * entry;
      if (!Values.Count.empty() && std::memcmp(last.data(), e, KeyLength) == 0) {
        ++Values.Count.back();
        continue;
      }
      last.assign(e, e + KeyLength);
      Values.First.push_back(static_cast<int32_t>(GetLE32(e + KeyLength)));
      Values.Count.push_back(1);
    }
  });
  if (!ok) return false;
  // Largest count first by a counting sort, stable: equal counts stay in
  // value order.
  const std::size_t n = Values.Count.size();
  uint32_t most = 0;
  for (uint32_t c : Values.Count) most = std::max(most, c);
  LargeVector<uint32_t> start(static_cast<std::size_t>(most) + 2, 0);
  for (uint32_t c : Values.Count) ++start[most - c + 1];
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  Values.ByCount.resize(n);
  for (std::size_t i = 0; i < n; ++i) Values.ByCount[start[most - Values.Count[i]]++] = static_cast<uint32_t>(i);
  return true;
}
