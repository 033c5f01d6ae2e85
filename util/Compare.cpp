#include "util/Compare.h"

#include <algorithm>

#include "util/Strings.h"

void CompareOrder::SetOrder(bool ascending) {
  Ascending = ascending;
  GreaterResult = ascending ? 1 : -1;
  LessResult = ascending ? -1 : 1;
}

int16_t CompareOrder::Compare(std::string_view A, std::string_view B) {
  const int c = CompareText(A, B);
  if (c == 0) return 0;
  return c > 0 ? GreaterResult : LessResult;
}

void SwapBytes(void* A, void* B, uint16_t Size) {
  auto* a = static_cast<uint8_t*>(A);
  auto* b = static_cast<uint8_t*>(B);
  for (uint16_t i = 0; i < Size; ++i) std::swap(a[i], b[i]);
}

std::string ItemText(const void* Item) {
  const auto* p = static_cast<const uint8_t*>(Item);
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

std::string ItemText(const void* Item, uint16_t ItemSize) {
  if (ItemSize == 0) return {};
  const auto* p = static_cast<const uint8_t*>(Item);
  const std::size_t length = std::min<std::size_t>(p[0], ItemSize - 1u);
  return std::string(reinterpret_cast<const char*>(p + 1), length);
}

namespace {

struct SortState {
  CompareOrder& order;
  uint8_t* items;
  uint16_t size;
  uint8_t* At(int32_t i) const { return items + static_cast<std::size_t>(i) * size; }
  // The item's text in place: the sort compares without copying.
  std::string_view Text(int32_t i) const {
    const uint8_t* p = At(i);
    return {reinterpret_cast<const char*>(p + 1), std::min<std::size_t>(p[0], size - 1u)};
  }
};

// Hoare partition around a copy of the middle item. The smaller side is
// sorted by recursion and the larger one by the loop, so the depth stays
// logarithmic however unbalanced the partitions are; the result is the same
// as recursing into both sides in turn.
void SortRange(SortState& s, int32_t L, int32_t R) {
  while (L < R) {
    const std::string pivot(s.Text(L + (R - L) / 2));  // a copy: the items move
    int32_t i = L, j = R;
    do {
      while (s.order.Compare(s.Text(i), pivot) < 0) ++i;
      while (s.order.Compare(pivot, s.Text(j)) < 0) --j;
      if (i <= j) {
        SwapBytes(s.At(i), s.At(j), s.size);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - L < R - i) {
      if (L < j) SortRange(s, L, j);
      L = i;
    } else {
      if (i < R) SortRange(s, i, R);
      R = j;
    }
  }
}

}  // namespace

void SortByOrder(CompareOrder& Order, void* Items, uint16_t ItemSize, int32_t Count) {
  if (Count <= 1 || ItemSize == 0) return;
  SortState s{Order, static_cast<uint8_t*>(Items), ItemSize};
  SortRange(s, 0, Count - 1);
}
