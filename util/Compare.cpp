#include "util/Compare.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "util/Strings.h"

void CompareOrder::SetOrder(bool ascending) {
  Ascending = ascending;
  GreaterResult = ascending ? 1 : -1;
  LessResult = ascending ? -1 : 1;
}

int16_t CompareOrder::Compare(const std::string& A, const std::string& B) {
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

namespace {

struct SortState {
  CompareOrder& order;
  uint8_t* items;
  uint16_t size;
  uint8_t* At(int32_t i) const { return items + static_cast<std::size_t>(i) * size; }
};

// Hoare partition around the middle item, recursing into both sides.
void SortRange(SortState& s, int32_t L, int32_t R) {
  std::vector<uint8_t> pivot(s.At((L + R) / 2), s.At((L + R) / 2) + s.size);
  const std::string p = ItemText(pivot.data());
  int32_t i = L, j = R;
  do {
    while (s.order.Compare(ItemText(s.At(i)), p) < 0) ++i;
    while (s.order.Compare(p, ItemText(s.At(j))) < 0) --j;
    if (i <= j) {
      SwapBytes(s.At(i), s.At(j), s.size);
      ++i;
      --j;
    }
  } while (i <= j);
  pivot.clear();
  if (L < j) SortRange(s, L, j);
  if (i < R) SortRange(s, i, R);
}

}  // namespace

void SortByOrder(CompareOrder& Order, void* Items, uint16_t ItemSize, int32_t Count) {
  if (Count <= 1 || ItemSize == 0) return;
  if (Count > 32767) Count = 32767;
  SortState s{Order, static_cast<uint8_t*>(Items), ItemSize};
  SortRange(s, 0, Count - 1);
}
