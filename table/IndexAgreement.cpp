#include "table/IndexAgreement.h"

#include <functional>

#include "files/PlatformFile.h"
#include "index/CdxTag.h"
#include "index/IdxIndex.h"
#include "index/NdxFormat.h"
#include "index/NtxIndex.h"
#include "index/TableIndex.h"
#include "screen/ErrorReport.h"
#include "table/KeyEngine.h"
#include "table/KeyExpression.h"
#include "table/TableAgreement.h"
#include "table/dBaseFile.h"
#include "util/Strings.h"

std::string IndexShapeFault(dBaseFile& T, const std::string& Expression, int16_t KeyLength, int16_t KeyType) {
  char letter = ' ';
  const int16_t length = KeyShape(T, Expression, letter);
  if (length == 0) return {};
  const bool numeric = NdxNumericKeyType(letter);
  if ((KeyType != 0) == numeric && (numeric || KeyLength == length)) return {};
  // A numeric index of another program on a join of numbers (AGE+SALARY)
  // keeps their sum, which the expression is in the language: no fault.
  if (KeyType != 0) {
    const ParsedExpression* e = T.Keys().Find(Expression);
    if (e && (e->Type() == ExprType::Number || e->Type() == ExprType::Date)) return {};
  }
  return "key length " + std::to_string(KeyLength) + " and type " + std::to_string(KeyType) +
         ", the expression gives " + std::to_string(numeric ? 8 : length) + " and " + (numeric ? "1" : "0");
}

void dBaseFile::IndexStale(TableIndex& X, const std::string& Why) {
  const std::string file = BaseNameOf(X.FileName());
  for (const std::string& held : StaleIndexes)
    if (held.compare(0, file.size() + 1, file + ":") == 0) return;  // said once
  StaleIndexes.push_back(file + ": " + Why);
  ReadOnly = true;
  const std::string tail = ". The table is read-only; rovana --repair with the index builds it anew.";
  std::string text = BaseNameOf(FileName) + ": the index " + StaleIndexes.back();
  while (!text.empty() && !FitsErrorWindow(DisagreementCode, text + tail)) text.pop_back();
  ReportError(DisagreementCode, text + tail);
}

void dBaseFile::IndexUnkept(TableIndex& X, const std::string& Why) {
  const std::string file = BaseNameOf(X.FileName());
  StaleIndexes.push_back(file + UnkeptMark + Why);
  ReadOnly = true;
  ReportError(DisagreementCode, Capped(BaseNameOf(FileName) + " is read-only: its index " + StaleIndexes.back()));
}

int32_t dBaseFile::IndexRecordIn(TableIndex& X, int32_t Record, int32_t Code) {
  // A step onwards from a record past the table: the next one that is in it.
  const int32_t onwards = Code == TopRecord ? NextRecord : Code == BottomRecord ? PrevRecord : Code;
  while (!X.AtBoundary && !X.Damaged && (Record < 1 || Record > RecordCount)) {
    IndexStale(X, "names record " + std::to_string(Record) + ", past the table's " + std::to_string(RecordCount));
    Record = X.Skip(onwards);
  }
  return Record;
}

std::string NtxShapeFault(dBaseFile& T, NtxIndex& X) {
  char letter = ' ';
  int16_t decimals = 0;
  std::string why;
  const int16_t length = NtxKeyShape(T, X.KeyExpression, letter, decimals, why);
  X.SetValueType(letter);
  if (length == 0) return why;
  if (length == X.KeyLength && (!NdxNumericKeyType(letter) || letter == 'D' || decimals == X.Decimals())) return {};
  return "key size " + std::to_string(X.KeyLength) + " with " + std::to_string(X.Decimals()) +
         " decimals, the expression gives " + std::to_string(length) + " with " + std::to_string(decimals);
}

namespace {

// A FoxPro index's key of KeyLength bytes against what Expression gives
// (Length, type letter Letter, or Why it gives nothing); Tell learns the
// value's type letter.
std::string FoxShapeFault(dBaseFile& T, const std::string& Expression, int16_t KeyLength, int16_t Length, char Letter,
                          const std::string& Why, const std::function<void(char)>& Tell) {
  Tell(Letter);
  if (Length == 0) return Why;
  if (Length == KeyLength) return {};
  // Numeric fields joined by "+" are a text here; another program's 8-byte
  // key on them holds their sum, which the expression is in the language.
  if (KeyLength == 8 && T.KeyIsFieldJoin(Expression))
    if (const ParsedExpression* e = T.Keys().Find(Expression)) {
      if (e->Type() == ExprType::Number || e->Type() == ExprType::Date) {
        Tell(e->Type() == ExprType::Number ? 'N' : 'D');
        return {};
      }
    }
  return "key length " + std::to_string(KeyLength) + ", the expression gives " + std::to_string(Length);
}

}  // namespace

std::string IdxShapeFault(dBaseFile& T, IdxIndex& X) {
  char letter = ' ';
  std::string why;
  const int16_t length = IdxKeyShape(T, X.KeyExpression, letter, why);
  return FoxShapeFault(T, X.KeyExpression, X.KeyLength, length, letter, why, [&](char L) { X.SetValueType(L); });
}

std::string CdxShapeFault(dBaseFile& T, CdxTag& X) {
  char letter = ' ';
  std::string why;
  const int16_t length = CdxKeyShape(T, X.KeyExpression, letter, why);
  // A tag whose expression has no shape keeps the type it was opened with.
  return FoxShapeFault(T, X.KeyExpression, X.KeyLength, length, letter, why, [&](char L) {
    if (length > 0 || L != ' ') X.SetValueType(L);
  });
}
