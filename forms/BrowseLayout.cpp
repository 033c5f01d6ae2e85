/*
 * Works out the grid's column positions from widths, names and types copied once from the table.
 * Only first_ changes afterwards: Show moves it, and X reckons each position from it. CellValue
 * alone goes back to the table, for its current record.
 */
#include "forms/BrowseLayout.h"

#include <algorithm>

#include "forms/FieldTyped.h"
#include "table/dBaseFile.h"
#include "util/Dates.h"
#include "util/Strings.h"

namespace {

constexpr int QuestionRoom = 10;  // "  Edit ? " and its answer, over a memo column
constexpr int MemoWidth = 4;     // "memo" or "MEMO"

int ShownWidth(const dBaseFile& Table, int16_t N) {
  const FieldDescriptor& Field = Table.FieldList[static_cast<std::size_t>(N - 1)];
  // Asked first, since a typed field's shown width need not follow from its FieldType.
  if (IsTypedField(Table, N)) return TypedShownWidth(Table, N);
  switch (Field.FieldType) {
    case 'D':
      return ShownDateWidth();  // MM/DD/YY or MM/DD/YYYY
    case 'M':
      return MemoWidth;
    default:
      return std::max(1, static_cast<int>(Field.FieldLength));
  }
}

}  // namespace

BrowseLayout::BrowseLayout(const dBaseFile& Table, int Columns) : columns_(Columns) {
  for (int i = 0; i < Table.FieldCount; ++i) {
    const FieldDescriptor& field = Table.FieldList[static_cast<std::size_t>(i)];
    widths_.push_back(ShownWidth(Table, static_cast<int16_t>(i + 1)));
    names_.push_back(Table.FieldNames[static_cast<std::size_t>(i)]);
    types_.push_back(field.FieldType);
  }
}

// With widths 8 and 10 and nothing scrolled out, the columns start at 3, 12 and 23. Zero also
// stands for a column beyond the right edge.
int BrowseLayout::X(int C) const {
  if (C < first_) return 0;
  int x = FirstX;
  for (int c = first_; c < C; ++c) x += Width(c) + 1;
  return x <= columns_ ? x : 0;
}

int BrowseLayout::Room(int C) const {
  return types_[static_cast<std::size_t>(C)] == 'M' ? std::max(Width(C), QuestionRoom) : Width(C);
}

void BrowseLayout::Show(int C) {
  if (C < first_) first_ = C;
  // Drops columns on the left one by one until C fits with its Room; it ends at the latest when C
  // itself is first.
  while (first_ < C) {
    const int x = X(C);
    if (x > 0 && x + Room(C) - 1 <= columns_) break;
    ++first_;
  }
}

const std::string& BrowseLayout::Name(int C) const { return names_[static_cast<std::size_t>(C)]; }

ShownValue BrowseLayout::CellValue(dBaseFile& Table, int C) const {
  const auto field = static_cast<int16_t>(C + 1);
  if (types_[static_cast<std::size_t>(C)] == 'M') return {Table.MemoHoldsText(Table.FieldGetN(field)) ? "MEMO" : "memo"};
  return FieldShownValueN(Table, field);
}
