// Key length and type of a new index from its expression.
#include "table/KeyExpression.h"
#include "index/NdxFormat.h"
#include "table/dBaseFile.h"
#include "util/Strings.h"

int16_t KeyShape(dBaseFile& Table, const std::string& Expression, char& KeyType) {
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
  // A numeric or date key is an 8-byte number whatever the field's width.
  const bool numeric = NdxNumericKeyType(KeyType);
  if (!numeric && length > NdxMaxKeyLength) return 0;
  return static_cast<int16_t>(length);
}
