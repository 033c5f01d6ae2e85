// The comparator object and the quicksort of fixed-size items.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class CompareOrder {
 public:
  explicit CompareOrder(bool Ascending = true) { SetOrder(Ascending); }
  virtual ~CompareOrder() = default;
  void SetOrder(bool Ascending);
  // 0 for equal texts, GreaterResult when A > B, LessResult when A < B.
  virtual int16_t Compare(std::string_view A, std::string_view B);

  bool Ascending = true;
  int16_t GreaterResult = 1;
  int16_t LessResult = -1;
};

// Exchanges the first Size bytes of A and B.
void SwapBytes(void* A, void* B, uint16_t Size);

// Sorts Count items of ItemSize bytes in place; each item begins with a
// length-prefixed string (one length byte, then the bytes), which is what
// Compare sees. Unstable. Not re-entrant: Compare must not start a sort.
void SortByOrder(CompareOrder& Order, void* Items, uint16_t ItemSize, int32_t Count);

// The text held in an item: its length byte and the bytes after it.
std::string ItemText(const void* Item);
// The same, never reading past an item of ItemSize bytes (a length byte above
// ItemSize - 1 gives the ItemSize - 1 characters the item holds).
std::string ItemText(const void* Item, uint16_t ItemSize);
