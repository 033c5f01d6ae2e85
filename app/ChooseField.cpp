/*
 * Offers a table's field names in FieldSelectWindow and turns the chosen list position back into a
 * field number. The two lists grow in step, because leaving out memo fields makes position and
 * number differ.
 */
#include "app/ChooseField.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/AppWindows.h"
#include "screen/PickList.h"
#include "table/dBaseFile.h"
#include "util/Compare.h"
#include "util/Strings.h"

namespace {
constexpr uint16_t NameItemSize = 13;  // a string of up to 12 characters
using NameItem = std::array<uint8_t, NameItemSize>;
}  // namespace

int16_t ChooseField(dBaseFile& Table, bool IncludeMemo) {
  std::vector<NameItem> names;
  std::vector<int16_t> numbers;  // the field of each item
  // Every field is offered, however many the table has.
  for (int16_t i = 0; i < Table.FieldCount; ++i) {
    const auto n = static_cast<std::size_t>(i);
    if (!IncludeMemo && Table.FieldList[n].FieldType == 'M') continue;
    const std::string name = Capped(Table.FieldNames[n], NameItemSize - 1);
    numbers.push_back(static_cast<int16_t>(i + 1));
    NameItem& item = names.emplace_back();
    item.fill(0);
    // The length comes first, then the characters: "AGE" becomes 3, A, G, E and nine zeros.
    item[0] = static_cast<uint8_t>(name.size());
    std::memcpy(item.data() + 1, name.data(), name.size());
  }
  OpenWindow(FieldSelectWindow);
  const int32_t chosen = PickFromList(names.data(), NameItemSize, static_cast<int32_t>(names.size()), 1, true);
  CloseWindow(FieldSelectWindow);
  // Positions count from 1. With fields NAME, NOTES (a memo left out) and AGE, choosing the second
  // item gives numbers[1], which is 3.
  return chosen < 1 ? int16_t{0} : numbers[static_cast<std::size_t>(chosen - 1)];
}
