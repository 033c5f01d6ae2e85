// One field of the record form drawn after its label, by type.
#include "forms/FieldText.h"
#include "screen/Console.h"
#include "table/dBaseFile.h"
#include "util/Dates.h"
#include "util/Strings.h"

void dBaseFile::FieldShow(const std::string& Name, const std::string& Label, int16_t X, int16_t Y) {
  MoveCursor(X, Y);
  WriteInRow(Label);
  const std::string value = TrimRight(FieldGet(Name));
  std::string shown;
  switch (FieldType) {
    case 'C':
    case 'L':
      WriteValueInRow(value, FieldLength);
      return;
    case 'D':
      shown = DisplayDateText(DateToDayNumber(value));  // a blank date gives the empty mask
      break;
    case 'N':
    case 'F':
      shown = ShownNumber(value, FieldLength);
      break;
    case 'M':
      shown = "---memo---";
      break;
    default:  // a type the form does not edit: its text as stored, as for C
      WriteValueInRow(value, FieldLength);
      return;
  }
  // A value wider than the room right of the label shows its first columns;
  // the field scrolls sideways when it is edited.
  WriteInRow(shown);
}
