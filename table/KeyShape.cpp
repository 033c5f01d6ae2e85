// Key length and type of a new index from its expression.
#include <algorithm>
#include <vector>

#include "table/KeyExpression.h"
#include "index/IdxFormat.h"
#include "index/NdxFormat.h"
#include "table/DbfFormat.h"
#include "table/KeyEngine.h"
#include "table/dBaseFile.h"
#include "util/Strings.h"

namespace {

// Field names joined by "+": the summed widths, the first field's letter
// for one field and 'C' for several; 0 when a term is no field name.
int32_t JoinShape(dBaseFile& Table, const std::string& Expression, char& KeyType) {
  int32_t length = 0;
  KeyType = ' ';
  std::string rest = TrimRight(Expression);
  bool first = true;
  while (!rest.empty()) {
    const std::size_t plus = rest.find('+');
    int16_t number = 0;
    // Only field names: a literal has no width to give the key.
    if (!Table.FieldLocate(rest.substr(0, plus), number)) return 0;
    // The field's key text: its bytes, or the value text of a type kept in binary.
    KeyType = first ? FieldKeyType(Table, number) : 'C';
    length += FieldKeyWidth(Table, number);
    first = false;
    rest.erase(0, plus == std::string::npos ? rest.size() : plus + 1);
    rest = TrimLeft(rest);
  }
  return length;
}

// The width of a text whose width depends on the record: what the first
// record gives, or a blank record when the table has none.
int32_t WidthFromFirstRecord(dBaseFile& Table, ParsedExpression& E) {
  int32_t held = 0;
  const uint8_t* record = Table.RecordCount > 0 ? Table.RecordsInPlace(1, held) : nullptr;
  std::vector<uint8_t> blank;
  if (record == nullptr) {
    blank.assign(static_cast<std::size_t>(std::max(Table.RecordLength, 1)), ' ');
    blank[0] = Dbf::LiveFlag;
    record = blank.data();
  }
  return static_cast<int32_t>(E.Evaluate(record, 1).Text.size());
}

}  // namespace

int16_t KeyShape(dBaseFile& Table, const std::string& Expression, char& KeyType) {
  std::string why;
  return KeyShape(Table, Expression, KeyType, why);
}

int16_t KeyShape(dBaseFile& Table, const std::string& Expression, char& KeyType, std::string& Why) {
  return KeyShape(Table, Expression, KeyType, Why, NdxMaxKeyLength);
}

int16_t KeyShape(dBaseFile& Table, const std::string& Expression, char& KeyType, std::string& Why,
                 int32_t MaxLength) {
  Why.clear();
  int32_t length = JoinShape(Table, Expression, KeyType);
  if (length == 0 && !TrimRight(Expression).empty()) {
    // Any other expression: its value's type, and a text's width.
    ParsedExpression* e = Table.Keys().Find(Expression, &Why);
    if (e == nullptr) return 0;
    switch (e->Type()) {
      case ExprType::Number: KeyType = 'N'; length = 8; break;
      case ExprType::Date: KeyType = 'D'; length = 8; break;
      case ExprType::Logical: KeyType = 'L'; length = 1; break;
      case ExprType::Text:
        KeyType = 'C';
        length = e->WidthIsFixed() ? e->Width() : WidthFromFirstRecord(Table, *e);
        break;
    }
  }
  // A numeric or date key is an 8-byte number whatever the field's width.
  const bool numeric = NdxNumericKeyType(KeyType);
  if (!numeric && (length > MaxLength || length <= 0)) return 0;
  return static_cast<int16_t>(length);
}

bool KeyExpressionFits(dBaseFile& Table, const std::string& Expression, std::string& Why) {
  Why.clear();
  if (Table.KeyIsFieldJoin(Expression)) return true;
  return Table.Keys().Find(Expression, &Why) != nullptr;
}

int16_t NtxKeyShape(dBaseFile& Table, const std::string& Expression, char& KeyType, int16_t& Decimals,
                    std::string& Why) {
  Decimals = 0;
  int16_t length = KeyShape(Table, Expression, KeyType, Why);
  if (length == 0) return 0;
  if (KeyType == 'D') return 8;  // YYYYMMDD
  if (KeyType != 'N' && KeyType != 'F') return length;
  // A number's key is its text at the width and decimals of its field.
  const int16_t field = Table.SingleFieldOf(Expression);
  if (field < 1) {
    Why = "a numeric NTX key is made on one numeric field: " + Expression;
    return 0;
  }
  const FieldDescriptor& f = Table.FieldList[static_cast<std::size_t>(field - 1)];
  Decimals = f.FieldDecimals;
  return f.FieldLength;
}

int16_t IdxKeyShape(dBaseFile& Table, const std::string& Expression, char& KeyType, std::string& Why) {
  const int16_t length = KeyShape(Table, Expression, KeyType, Why);
  if (length == 0) return 0;
  if (NdxNumericKeyType(KeyType)) return 8;
  if (KeyType == 'L') return 1;
  if (length > IdxMaxKeyLength) {
    Why = "an IDX key is at most " + std::to_string(IdxMaxKeyLength) + " bytes: " + Expression + " gives " +
          std::to_string(length);
    return 0;
  }
  return length;
}

int16_t CdxKeyShape(dBaseFile& Table, const std::string& Expression, char& KeyType, std::string& Why) {
  const int16_t length = IdxKeyShape(Table, Expression, KeyType, Why);
  if (length != 8) return length;
  const std::string name = TrimLeft(TrimRight(Expression));
  const int16_t field = name.find('+') == std::string::npos ? Table.FieldNumberOf(name) : 0;
  if (field > 0 && Table.FieldList[static_cast<std::size_t>(field - 1)].FieldType == 'I') return 4;
  return 8;
}
