/*
 * Copies an open table into plain values that stay when the table changes. ReadTable makes each
 * record current in turn, and MemoLines flattens the memo just loaded, so the table's current
 * record and memo text are replaced on the way.
 */
#include "TableReading.h"

#include <algorithm>

#include "table/dBaseFile.h"

std::string MemoLines(const dBaseFile& Table) {
  std::string all;
  for (const LineNode* line = Table.MemoText.FirstLine; line; line = line->Next) {
    all += line->Text;
    all += static_cast<char>(line->LineEnd);
    if (line->LoneFeed) all += '\n';
  }
  if (Table.MemoText.TrailingReturn) all += '\r';
  return all;
}

std::vector<RecordReading> ReadTable(dBaseFile& Table, int32_t Limit) {
  std::vector<RecordReading> records;
  const int32_t count = std::min(Table.RecordCount, Limit);
  for (int32_t i = 1; i <= count; ++i) {
    Table.RecordGet(i);
    RecordReading r;
    r.Deleted = Table.Deleted;
    for (int16_t f = 1; f <= Table.FieldCount; ++f) {
      const std::string text = Table.FieldGetN(f);
      const char type = Table.FieldList[static_cast<std::size_t>(f - 1)].FieldType;
      // Tested before the memo case, so a null memo field adds its text to Fields and loads no
      // memo.
      if (FieldIsNull(Table, f)) {
        r.Fields.push_back(text);
        continue;
      }
      if (FieldIsMemo(Table, f)) {
        if (Table.HasMemo) {
          Table.MemoGet(text);
          r.Memos.push_back(MemoLines(Table));
        }
        // The block number stays out, so readings with the memos in other blocks still match.
        continue;
      }
      if (type == 'N' || type == 'F') (void)Table.NumberGetN(f);
      r.Fields.push_back(text);
    }
    records.push_back(std::move(r));
  }
  return records;
}
