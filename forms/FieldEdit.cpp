// One field of the record form edited by the rules of its type. All typing
// goes through the table's LineInput, so F9 and F10 act in every field.
// An entry left as it was offered is accepted as it stands, whatever it holds:
// only a changed text is checked, turned into the type's normal form and
// (FieldTyped) stored.
#include <cstring>

#include "forms/FieldText.h"
#include "forms/FieldTyped.h"
#include "forms/PassKey.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/Windows.h"
#include "table/dBaseFile.h"
#include "util/Dates.h"
#include "util/Numbers.h"
#include "util/Strings.h"

namespace {

bool OneOf(const std::string& Text, const char* Letters) {
  return !Text.empty() && std::strchr(Letters, Text[0]) != nullptr;
}

// The entry shared by the C, D, L and N rules: the text is typed in the
// highlight colours and drawn again in the normal ones. A field wider than the
// room right of C scrolls inside that room.
std::string TextEntry(dBaseFile& Table, const std::string& Value, int C, int Y, int Width) {
  UseHighlightColours();
  Table.ViewWidth = static_cast<int16_t>(RoomFrom(C));
  const std::string typed = Table.LineInput(Value, C, Y, Width);
  Table.ViewWidth = 0;
  if (typed != Value) Table.RecordChanged = Table.FieldTyped = true;
  UseNormalColours();
  MoveCursor(C, Y);
  WriteValueInRow(typed, Width);
  return typed;
}

std::string EditDate(dBaseFile& Table, const std::string& Name, std::string Value, int C, int Y) {
  if (Value.size() == 8) {
    Value = DisplayDateText(DateToDayNumber(Value));
  } else {
    Value = DisplayDateText(-1);  // the empty mask
  }
  const std::string shown = Value;
  const int width = static_cast<int>(Value.size());
  for (;;) {
    Value = TextEntry(Table, Value, C, Y, width);
    if (EscapePressed) return Value;
    if (!Table.FieldTyped) return Table.FieldGet(Name);  // passed over: the stored text stays
    const int32_t day = DateToDayNumber(Value);
    if (day >= 0) return StoredDateText(day);
    if (Value == shown) return Table.FieldGet(Name);  // left as it was, a blank date too
    Beep(200, 600);
  }
}

std::string EditLogical(dBaseFile& Table, std::string Value, int C, int Y) {
  const int width = Table.FieldLength;
  const std::string stored = Value;
  for (;;) {
    if (Value.empty()) Value.assign(1, 'F');
    Value = TextEntry(Table, Value, C, Y, width);
    if (!Table.FieldTyped) return stored;  // a blank or "?" passed over stays
    if (OneOf(Value, "FNTYfnty")) break;
    Beep(200, 600);
  }
  return OneOf(Value, "TYty") ? "T" : "F";
}

std::string EditNumber(dBaseFile& Table, std::string Value, int C, int Y) {
  const int width = Table.FieldLength;
  const int decimals = Table.FieldDecimals;
  const std::string stored = Value;
  for (;;) {
    if (Value.empty()) Value = FixedNumber(0, width, decimals);
    Value = TextEntry(Table, Value, C, Y, width);
    if (!Table.FieldTyped) {  // passed over: its digits stay as written, not reformatted
      MoveCursor(C, Y);
      WriteInRow(ShownNumber(stored, width));
      return stored;
    }
    const auto number = DecimalNumber(Value);
    if (number) {
      Value = FixedNumber(*number, width, decimals);
      if (static_cast<int>(Value.size()) <= width) break;
    }
    Beep(200, 600);
    Value.clear();
  }
  MoveCursor(C, Y);
  WriteInRow(PaddedText(Value, width));
  return Value;
}

// After a memo the field loop goes on to the next field: the key is a plain
// blank, also when the editor was left with the extended Ctrl-End.
void MoveOnAfterMemo() {
  LastKey = 32;
  ExtendedKey = false;
}

// The memo question; Y opens the memo in the memo editor and stores it back
// unless the edit is abandoned; any other answer keeps it.
std::string EditMemo(dBaseFile& Table, const std::string& Value, int C, int Y) {
  UseHighlightColours();
  MoveCursor(C, Y);
  WriteInRow("  Edit ? ");
  std::string answer = "N";
  for (;;) {
    answer = Table.LineInput(answer, C + 9, Y, 1);
    if (OneOf(answer, "FNTYfnty")) break;
    Beep(200, 600);
  }
  UseNormalColours();
  MoveCursor(C, Y);
  WriteInRow("---memo---");
  if (!OneOf(answer, "TYty")) return Value;
  MoveOnAfterMemo();
  if (!Table.HasMemo) return Value;  // a memo field without a memo file: nothing to edit
  const std::string saved = Value;
  Table.MemoGet(Value);
  Table.MemoText.Edit();
  MoveOnAfterMemo();
  if (EscapePressed) {  // abandoned: the edited lines are dropped
    EscapePressed = false;
    Table.MemoGet(Value);
    return Value;
  }
  const std::string stored = Table.MemoPut();
  if (stored != saved) Table.RecordChanged = Table.FieldTyped = true;
  return stored;
}

// A field of a type the form does not edit is shown as it is; one key moves
// on from it (ESC and F10 leave the form, F9 marks, as anywhere else).
std::string PassOver(dBaseFile& Table, const std::string& Value) {
  PassKey(Table);
  return Value;
}

}  // namespace

std::string dBaseFile::FieldEdit(const std::string& Name, const std::string& Label, int16_t X, int16_t Y) {
  MoveCursor(X, Y);
  WriteInRow(Label);
  const int c = CursorColumn();
  FieldTyped = false;
  NullAsked = false;
  const std::string value = TrimRight(FieldGet(Name));
  // A read-only table's fields are passed over, but its memos may be read.
  const bool readOnly = ReadOnly && FieldType != 'M';
  if (FieldNumber > 0 && (readOnly || IsTypedField(*this, FieldNumber)))
    return TypedFieldEdit(*this, FieldNumber, value, c, Y);
  const bool wasNull = FieldNumber > 0 && FieldIsNull(*this, FieldNumber);
  const std::string result = [&] {
  switch (FieldType) {
    case 'C':
      return TextEntry(*this, value, c, Y, FieldLength);
    case 'D':
      return EditDate(*this, Name, value, c, Y);
    case 'L':
      return EditLogical(*this, value, c, Y);
    case 'N':
    case 'F':  // floating point (dBase IV, GIS tools): the same text as N
      return EditNumber(*this, value, c, Y);
    case 'M':
      return EditMemo(*this, value, c, Y);
    default:
      return PassOver(*this, value);
  }
  }();
  // A null field passed over shows .NULL. again.
  if (wasNull && !FieldTyped && !EscapePressed) {
    MoveCursor(c, Y);
    WriteShownValue(TypedShownValue(*this, FieldNumber, value));
  }
  return result;
}

std::string FieldTextEntry(dBaseFile& Table, const std::string& Value, int C, int Y, int Width) {
  return TextEntry(Table, Value, C, Y, Width);
}
