// Field values of the record in RecordBuffer: by name or number, as raw text
// or as a number. Each access records the field it touched; a failed one
// clears that record and reports.
#include <cstring>

#include <algorithm>

#include "screen/ErrorReport.h"
#include "table/TextCut.h"
#include "table/dBaseFile.h"
#include "util/Numbers.h"
#include "util/Strings.h"

namespace {

constexpr int16_t FieldGetNameCode = 602;
constexpr int16_t FieldGetNumberCode = 603;
constexpr int16_t FieldPutNumberCode = 605;
constexpr int16_t NotNumericCode = 620;
constexpr int16_t NumberPutRangeCode = 627;
constexpr std::size_t FieldNameCapacity = 11;

}  // namespace

// Other programs keep the case the user gave a name (Name, iso_a2), so a name
// is found whatever its case; a field stored exactly as asked is taken before
// one that differs only in case, so that each of two such fields can be named.
int16_t dBaseFile::FieldNumberOf(const std::string& Name) const {
  const std::string wanted = TrimRight(Name);
  int16_t found = 0;
  for (int16_t i = 0; i < FieldCount; ++i) {
    const std::string& name = FieldNames[static_cast<std::size_t>(i)];
    if (name == wanted) return static_cast<int16_t>(i + 1);
    if (found == 0 && SameIgnoringCase(name, wanted)) found = static_cast<int16_t>(i + 1);
  }
  return found;
}

int16_t dBaseFile::SingleFieldOf(const std::string& Expression) const {
  const int16_t n = Expression.find('+') == std::string::npos ? FieldNumberOf(Expression) : 0;
  return n > 0 && FieldBytesAreText(*this, n) ? n : 0;
}

dBaseFile::FieldPlace dBaseFile::PlaceOf(int16_t N) const {
  const FieldDescriptor& d = FieldList[static_cast<std::size_t>(N - 1)];
  const std::size_t from = std::min<std::size_t>(d.FieldOffset, RecordBuffer.size());
  return {from, std::min<std::size_t>(d.FieldLength, RecordBuffer.size() - from)};
}

bool dBaseFile::FieldLocate(const std::string& Name, int16_t& Number) {
  Number = FieldNumberOf(Name);
  if (Number == 0) {
    Number = static_cast<int16_t>(FieldCount + 1);
    return false;
  }
  const FieldDescriptor& field = FieldList[static_cast<std::size_t>(Number - 1)];
  FieldType = field.FieldType;
  FieldDecimals = field.FieldDecimals;
  FieldLength = field.FieldLength;
  return true;
}

namespace {
// The current-field record of the table after a failed access.
void ClearCurrentField(dBaseFile& T) {
  T.FieldType = ' ';
  T.FieldDecimals = 0;
  T.FieldLength = 0;
  T.FieldName.clear();
  T.FieldNumber = 0;
}

void SetCurrentField(dBaseFile& T, int16_t N) {
  const FieldDescriptor& field = T.FieldList[static_cast<std::size_t>(N - 1)];
  T.FieldType = field.FieldType;
  T.FieldDecimals = field.FieldDecimals;
  T.FieldLength = field.FieldLength;
  T.FieldName = Capped(T.FieldNames[static_cast<std::size_t>(N - 1)], FieldNameCapacity);
  T.FieldNumber = N;
}
}  // namespace

std::string dBaseFile::FieldGet(const std::string& Name) {
  int16_t number = 0;
  if (FieldLocate(Name, number)) return FieldGetN(number);
  ReportError(FieldGetNameCode, Capped(Name));
  ClearCurrentField(*this);
  return {};
}

std::string dBaseFile::FieldGetN(int16_t N) {
  if (N < 1 || N > FieldCount) {
    ReportError(FieldGetNumberCode, std::to_string(N));
    ClearCurrentField(*this);
    return {};
  }
  SetCurrentField(*this, N);
  if (!FieldIsStoredText(*this, N)) return FieldValueText(*this, N);
  const FieldDescriptor& field = FieldList[static_cast<std::size_t>(N - 1)];
  return std::string(reinterpret_cast<const char*>(RecordBuffer.data()) + field.FieldOffset, field.FieldLength);
}

void dBaseFile::FieldPutN(int16_t N, const std::string& Text) {
  if (N < 1 || N > FieldCount) {
    ReportError(FieldPutNumberCode, std::to_string(N));
    ClearCurrentField(*this);
    return;
  }
  SetCurrentField(*this, N);
  if (TableDialect && TableDialect->VisualFoxPro) return FieldValuePut(*this, N, Text);
  const FieldDescriptor& field = FieldList[static_cast<std::size_t>(N - 1)];
  uint8_t* target = RecordBuffer.data() + field.FieldOffset;
  std::memset(target, ' ', field.FieldLength);
  std::memcpy(target, Text.data(), WholeCharsLength(Text, field.FieldLength));
}

double dBaseFile::NumberGetN(int16_t N) {
  const std::string stored = TrimRight(FieldGetN(N));
  if (stored.empty() || (FieldNumber == N && FieldIsNull(*this, N))) return 0;  // .NULL. counts as 0
  const auto value = DecimalNumber(stored);
  if (!value) {
    ReportError(NotNumericCode, Capped("Not a valid numeric field in NumberGetN - " + stored));
    return 0;
  }
  return *value;
}

void dBaseFile::NumberPutN(int16_t N, double Value) {
  if (N < 1 || N > FieldCount) {
    ReportError(NumberPutRangeCode, "Field number out of range");
    return;
  }
  const FieldDescriptor& field = FieldList[static_cast<std::size_t>(N - 1)];
  FieldPutN(N, FixedNumber(Value, field.FieldLength, field.FieldDecimals));
}
