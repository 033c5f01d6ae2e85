// One field of the record form drawn after its label, by type.
#include "forms/FieldShow.h"

#include "forms/FieldText.h"
#include "forms/FieldTyped.h"
#include "screen/Console.h"
#include "table/dBaseFile.h"
#include "util/Dates.h"
#include "util/Strings.h"

namespace {

// Value: the field's text just read, which set the table's current field.
ShownValue ShownByType(dBaseFile& Table, const std::string& Value) {
  const std::string value = TrimRight(Value);
  if (Table.FieldNumber > 0 && (IsTypedField(Table, Table.FieldNumber) || FieldIsNull(Table, Table.FieldNumber)))
    return TypedShownValue(Table, Table.FieldNumber, value);
  switch (Table.FieldType) {
    case 'C':
    case 'L':
      return {value, true, Table.FieldLength};
    case 'D':
      return {ShownDateText(DateToDayNumber(value))};  // a blank date gives the empty mask
    case 'N':
    case 'F':
      return {ShownNumber(value, Table.FieldLength)};
    case 'M':
      return {"---memo---"};
    default:  // a type the form does not edit: its text as stored, as for C
      return {value, true, Table.FieldLength};
  }
}

}  // namespace

ShownValue FieldShownValue(dBaseFile& Table, const std::string& Name) {
  return ShownByType(Table, Table.FieldGet(Name));
}

ShownValue FieldShownValueN(dBaseFile& Table, int16_t N) { return ShownByType(Table, Table.FieldGetN(N)); }

void WriteShownValue(const ShownValue& Value) {
  if (Value.TableText) {
    WriteValueInRow(Value.Text, Value.Width);
  } else {
    WriteInRow(Value.Text);
  }
}

// A value wider than the room right of the label shows its first columns;
// the field scrolls sideways when it is edited.
void dBaseFile::FieldShow(const std::string& Name, const std::string& Label, int16_t X, int16_t Y) {
  MoveCursor(X, Y);
  WriteInRow(Label);
  WriteShownValue(FieldShownValue(*this, Name));
}

void dBaseFile::FieldShowN(int16_t N, const std::string& Label, int16_t X, int16_t Y) {
  MoveCursor(X, Y);
  WriteInRow(Label);
  WriteShownValue(FieldShownValueN(*this, N));
}
