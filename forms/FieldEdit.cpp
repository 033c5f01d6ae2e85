// One field of the record form edited by the rules of its type. All typing
// goes through the table's LineInput, so F9 and F10 act in every field.
// An entry left as it was offered is accepted as it stands, whatever it holds:
// only a changed text is checked, turned into the type's normal form and
// (FieldTyped) stored.
#include <cstring>

#include "files/PlatformFile.h"
#include "forms/FieldText.h"
#include "forms/FieldTyped.h"
#include "forms/PassKey.h"
#include "platform/Keyboard.h"
#include "screen/Console.h"
#include "screen/ErrorReport.h"
#include "screen/Windows.h"
#include "table/TableAgreement.h"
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
  Table.ResizeEnds = true;  // the form or the grid lays itself out again
  const std::string typed = Table.LineInput(Value, C, Y, Width);
  Table.ResizeEnds = false;
  Table.ViewWidth = 0;
  if (typed != Value) Table.RecordChanged = Table.FieldTyped = true;
  UseNormalColours();
  MoveCursor(C, Y);
  WriteValueInRow(typed, Width);
  return typed;
}

// A date typed with a two-digit year takes its century from the date the
// field held (the nearest year with those digits), or from the window of
// DateRules over no valid date; a date left as it was keeps its bytes. Six
// or eight digits alone are MMDDYY or MMDDYYYY. A refused date starts the
// entry again from the date held, in its shown form (the empty mask for none).
std::string EditDate(dBaseFile& Table, std::string Value, int C, int Y) {
  const int16_t field = Table.FieldNumber;
  const int32_t held = Value.size() == 8 ? DateToDayNumber(Value) : -1;
  Value = ShownDateText(held);  // the empty mask for a blank date or one that is no date
  const std::string shown = Value;
  const int width = static_cast<int>(Value.size());
  const bool changedBefore = Table.RecordChanged;
  for (;;) {
    Value = TextEntry(Table, Value, C, Y, width);
    if (EscapePressed) return Value;
    if (!Table.FieldTyped) return Table.FieldGetN(field);  // passed over: the stored text stays
    const int32_t day = EnteredDateToDayNumber(Value, held);
    if (day >= 0) return StoredDateText(day);
    if (Value == shown) return Table.FieldGetN(field);  // left as it was, a blank date too
    // A resize in the middle of a date that is none yet: the field keeps its
    // date and the form is laid out again (as after a refusal, without the beep).
    const bool resized = ResizeRead();
    if (!resized) Beep(200, 600);
    Value = shown;
    Table.FieldTyped = false;
    Table.RecordChanged = changedBefore;
    if (resized) return Table.FieldGetN(field);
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
    if (ResizeRead()) return stored;  // the form is laid out again; the field keeps its value
    Beep(200, 600);
  }
  return OneOf(Value, "TYty") ? "T" : "F";
}

// A typed number is stored digit for digit (FittedNumber). A refused one
// (no number, or too wide) starts the entry again from the value the field
// held, which, left as it is, keeps its bytes.
std::string EditNumber(dBaseFile& Table, std::string Value, int C, int Y) {
  const int width = Table.FieldLength;
  const int decimals = Table.FieldDecimals;
  const std::string stored = Value;
  const bool changedBefore = Table.RecordChanged;
  for (;;) {
    if (Value.empty()) Value = FittedNumber("0", width, decimals).value_or("0");
    Value = TextEntry(Table, Value, C, Y, width);
    if (!Table.FieldTyped) {  // passed over: its digits stay as written, not reformatted
      MoveCursor(C, Y);
      WriteInRow(ShownNumber(stored, width));
      return stored;
    }
    if (const auto fitted = FittedNumber(Value, width, decimals)) {
      Value = *fitted;
      break;
    }
    const bool resized = ResizeRead();  // the form is laid out again; the field keeps its value
    if (!resized) Beep(200, 600);
    Value = stored;
    Table.FieldTyped = false;
    Table.RecordChanged = changedBefore;
    if (resized) {
      MoveCursor(C, Y);
      WriteInRow(ShownNumber(stored, width));
      return stored;
    }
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

// The memo's text as the user wrote it, to tell whether it was changed:
// its lines with their hard returns; where the editor wrapped a line (a soft
// return) the text runs on, so that wrapping alone is no change.
std::string MemoLines(const MemoEditor& Memo) {
  std::string text;
  for (const LineNode* line = Memo.FirstLine; line; line = line->Next) {
    text += line->Text;
    if (line->LineEnd != SoftReturn) text += static_cast<char>(line->LineEnd);
  }
  return text;
}

// The memo question; Y opens the memo in the memo editor and stores it back
// unless the edit is abandoned; any other answer keeps it.
std::string EditMemo(dBaseFile& Table, const std::string& Value, int C, int Y) {
  const int16_t field = Table.FieldNumber;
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
  if (MemoFileMissing(Table)) {
    // The table opened read-only for it; an empty editor would show a memo
    // that is not there.
    ReportError(DosError::FileNotFound, Capped(BaseNameOf(Table.MemoFile.Name) + " " + MemoFileAbsence(Table) + ": its memos cannot be shown"));
    return Value;
  }
  const std::string saved = Value;
  Table.MemoGet(Value);
  const std::string before = MemoLines(Table.MemoText);
  Table.MemoText.Edit();
  MoveOnAfterMemo();
  // A memo left as it was read is not written again: written, it would take
  // the editor's line breaks (soft returns where it wrapped a long line) and
  // its blocks' padding, bytes the user did not change. So a memo may also be
  // read in a read-only table; only a changed one is refused there.
  if (!EscapePressed && MemoLines(Table.MemoText) == before) return Value;
  if (EscapePressed) {  // abandoned: the edited lines are dropped
    EscapePressed = false;
    Table.MemoGet(Value);
    return Value;
  }
  const std::string stored = Table.MemoPut();
  // Not stored (the error is shown): the field keeps naming the memo it
  // named, also where it named none.
  if (!Table.MemoStored) return saved;
  if (stored != saved) {
    Table.RecordChanged = Table.FieldTyped = true;
    // The memo moved to new blocks: the stored record names them at once,
    // so that the memo stays kept even when the record's other changes are
    // dropped (the save question answered N).
    Table.FieldPutN(field, stored);
    Table.FieldWriteThrough(field);
  }
  return stored;
}

// A field of a type the form does not edit is shown as it is; one key moves
// on from it (ESC and F10 leave the form, F9 marks, as anywhere else).
std::string PassOver(dBaseFile& Table, const std::string& Value) {
  PassKey(Table);
  return Value;
}

// The field the table's current-field record names, whose text (trailing
// blanks removed) is Value, edited by its type after Label.
std::string EditByType(dBaseFile& Table, const std::string& Value, int16_t Y) {
  const int c = CursorColumn();
  const int16_t field = Table.FieldNumber;
  Table.NullAsked = false;
  // A read-only table's fields are passed over, but its memos may be read.
  const bool readOnly = Table.ReadOnly && Table.FieldType != 'M';
  if (field > 0 && (readOnly || IsTypedField(Table, field))) return TypedFieldEdit(Table, field, Value, c, Y);
  const bool wasNull = field > 0 && FieldIsNull(Table, field);
  const std::string result = [&] {
    switch (Table.FieldType) {
      case 'C':
        return TextEntry(Table, Value, c, Y, Table.FieldLength);
      case 'D':
        return EditDate(Table, Value, c, Y);
      case 'L':
        return EditLogical(Table, Value, c, Y);
      case 'N':
      case 'F':  // floating point (dBase IV, GIS tools): the same text as N
        return EditNumber(Table, Value, c, Y);
      case 'M':
        return EditMemo(Table, Value, c, Y);
      default:
        return PassOver(Table, Value);
    }
  }();
  // A null field passed over shows .NULL. again.
  if (wasNull && !Table.FieldTyped && !EscapePressed) {
    MoveCursor(c, Y);
    WriteShownValue(TypedShownValue(Table, field, Value));
  }
  return result;
}

}  // namespace

std::string dBaseFile::FieldEditN(int16_t N, const std::string& Label, int16_t X, int16_t Y) {
  MoveCursor(X, Y);
  WriteInRow(Label);
  FieldTyped = false;
  return EditByType(*this, TrimRight(FieldGetN(N)), Y);
}

std::string dBaseFile::FieldEdit(const std::string& Name, const std::string& Label, int16_t X, int16_t Y) {
  MoveCursor(X, Y);
  WriteInRow(Label);
  FieldTyped = false;
  return EditByType(*this, TrimRight(FieldGet(Name)), Y);
}

std::string FieldTextEntry(dBaseFile& Table, const std::string& Value, int C, int Y, int Width) {
  return TextEntry(Table, Value, C, Y, Width);
}
