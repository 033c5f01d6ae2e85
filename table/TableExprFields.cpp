// The table's fields as the expression language reads them.
#include "table/TableExprFields.h"

#include "platform/Platform.h"
#include "platform/CodePage.h"
#include "table/TableCodePage.h"
#include "table/dBaseFile.h"
#include "util/Dates.h"

namespace {

ExprType TypeOf(const dBaseFile& T, int16_t N, char Letter) {
  switch (Letter) {
    case 'N': case 'F': case 'I': case 'Y': case 'B': case 'O': case '+': return ExprType::Number;
    case 'D': case 'T': case '@': return ExprType::Date;
    case 'L': return ExprType::Logical;
    default: return FieldKeyType(T, N) == 'N' ? ExprType::Number : ExprType::Text;
  }
}

}  // namespace

TableExprFields::TableExprFields(const dBaseFile& Table) : table_(Table) {
  for (int b = 0; b < 256; ++b) upper_[b] = lower_[b] = static_cast<uint8_t>(b);
  for (int b = 'a'; b <= 'z'; ++b) {
    upper_[b] = static_cast<uint8_t>(b - 'a' + 'A');
    lower_[b - 'a' + 'A'] = static_cast<uint8_t>(b);
  }
  // The later dialects: the letters beyond ASCII of the table's code page
  // too (a single-byte page; in UTF-8 a letter's case may change its length).
  // A dBase III table: version 03h or 83h with no language driver byte
  // (FoxPro and dBase IV write one into their 03h tables).
  const bool dBase3 = Table.TableDialect == nullptr ||
                      ((Table.TableDialect->Version == 0x03 || Table.TableDialect->Version == 0x83) &&
                       Table.HeaderImage[29] == 0);
  // The page in use when one was chosen for the table (the program chooses
  // it when it opens a table on the terminal, --codepage included); else
  // the one the table's .cpg file or language driver byte names, so that a
  // command without a terminal makes the same keys.
  CodePage page = TextCodePage();
  if (!dBase3 && page.IsCp437()) {
    std::string name = Table.FileName;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && name.find('/', dot) == std::string::npos) name.erase(dot);
    std::string cpgName;
    const auto cpg = ReadCodePageFile(name, cpgName);
    page = ChooseCodePage("", cpg, cpgName, Table.HeaderImage[29]).Page;
  }
  if (!dBase3 && !page.IsUtf8()) {
    for (int b = 128; b < 256; ++b) {
      const std::string up = page.UpperCase(std::string(1, static_cast<char>(b)));
      if (up.size() == 1 && static_cast<uint8_t>(up[0]) != b) {
        upper_[b] = static_cast<uint8_t>(up[0]);
        lower_[static_cast<uint8_t>(up[0])] = static_cast<uint8_t>(b);
      }
    }
  }
}

int TableExprFields::Count() const { return table_.FieldCount; }

ExprField TableExprFields::Field(int N) const {
  const auto n = static_cast<int16_t>(N);
  const FieldDescriptor& d = table_.FieldList[static_cast<std::size_t>(N - 1)];
  ExprField f;
  f.Name = table_.FieldNames[static_cast<std::size_t>(N - 1)];
  f.Memo = FieldIsMemo(table_, n);
  f.Type = TypeOf(table_, n, d.FieldType);
  const dBaseFile::FieldPlace place = table_.PlaceOf(n);
  f.Offset = static_cast<uint32_t>(place.From);
  f.Decimals = d.FieldDecimals;
  f.InPlace = FieldBytesAreText(table_, n) && !FieldMayBeNull(table_, n);
  f.Length = static_cast<uint16_t>(f.InPlace ? place.Length : FieldKeyWidth(table_, n));
  return f;
}

void TableExprFields::ValueText(int N, const uint8_t* Record, std::string& Out) const {
  const auto n = static_cast<int16_t>(N);
  if (FieldIsNullIn(table_, n, Record)) {
    Out.clear();
    return;
  }
  Out = FieldValueTextIn(table_, n, Record);
}

int32_t TableExprFields::Today() const {
  const CalendarDate today = PlatformToday();
  return DaysFromDate(static_cast<uint16_t>(today.Month), static_cast<uint16_t>(today.Day),
                      static_cast<uint16_t>(today.Year));
}
