#include "forms/FieldTyped.h"

#include "forms/FieldText.h"
#include "forms/PassKey.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "table/FieldTypes.h"
#include "table/dBaseFile.h"
#include "util/Strings.h"

bool IsTypedField(const dBaseFile& Table, int16_t N) {
  // The letters of I, Y, T, B and V mean these types in Visual FoxPro only.
  const bool foxPro = Table.TableDialect && Table.TableDialect->VisualFoxPro;
  return FieldIsReadOnly(Table, N) || (foxPro && IsTypedEntryType(Table.FieldList[static_cast<std::size_t>(N - 1)].FieldType));
}

ShownValue TypedShownValue(dBaseFile& Table, int16_t N, const std::string& Value) {
  // A new record has no autoincrement value until it is stored (what the
  // buffer holds is the record copied from): it is shown blank.
  if (Table.RecordNumber < 0 && FieldIsAutoIncrement(Table, N)) return {std::string(static_cast<std::size_t>(TypedShownWidth(Table, N)), ' ')};
  if (FieldIsNull(Table, N)) return {NullText};
  // Numbers right-aligned, also those the program fills (autoincrement) or
  // only shows (dBase 7).
  if (FieldKeyType(Table, N) == 'N' && !FieldBytesAreText(Table, N)) return {ShownNumber(Value, TypedShownWidth(Table, N))};
  if (FieldIsReadOnly(Table, N)) return {BinaryShownText(Table, N)};
  switch (Table.FieldList[static_cast<std::size_t>(N - 1)].FieldType) {
    case 'T':
      return {TypedEntryText(Table, N, Value)};
    default:
      return {Value, true, Table.FieldList[static_cast<std::size_t>(N - 1)].FieldLength};
  }
}

int TypedShownWidth(const dBaseFile& Table, int16_t N) {
  const char type = Table.FieldList[static_cast<std::size_t>(N - 1)].FieldType;
  if (IsTypedEntryType(type)) return TypedEntryWidth(Table, N);
  if (type == 'O' || type == '+') return 20;
  if (FieldIsReadOnly(Table, N)) return 20;  // "general, 12345 bytes"
  return std::max<int>(1, Table.FieldList[static_cast<std::size_t>(N - 1)].FieldLength);
}

std::string TypedFieldEdit(dBaseFile& Table, int16_t N, const std::string& Value, int C, int Y) {
  if (Table.ReadOnly || FieldIsReadOnly(Table, N)) {
    // Shown as it is; one key moves on (ESC and F10 leave the form, F9 marks).
    PassKey(Table);
    return Value;
  }
  const int width = TypedEntryWidth(Table, N);
  std::string typed = TypedEntryText(Table, N, Value);
  for (;;) {
    typed = FieldTextEntry(Table, typed, C, Y, width);
    const bool passed = EscapePressed || !Table.FieldTyped || Table.NullAsked;
    std::string value;
    if (!passed && TypedEntryValue(Table, N, typed, value)) {
      MoveCursor(C, Y);
      WriteShownValue(TypedShownValue(Table, N, value));
      return value;
    }
    // Passed over, or a resize with a value that is none yet (the form is
    // then laid out again): the bytes stay, shown as before.
    if (passed || ResizeRead()) {
      MoveCursor(C, Y);
      WriteShownValue(TypedShownValue(Table, N, Value));
      return Value;
    }
    Beep(200, 600);
  }
}
