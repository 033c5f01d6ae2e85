/*
 * Converts block numbers to right-aligned decimal text and back, with 0 doubling as the parser's
 * result for unusable text.
 */
#include "table/MemoBlocks.h"

#include "util/Strings.h"

int32_t MemoBlockNumber(const std::string& FieldText) {
  const std::string text = TrimLeft(TrimRight(FieldText));
  // Ten digits are enough for INT32_MAX and cannot overflow the 64-bit sum below.
  if (text.empty() || text.size() > 10) return 0;
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value > INT32_MAX ? 0 : static_cast<int32_t>(value);
}

std::string MemoBlockText(int32_t Block) {
  std::string text = std::to_string(Block);
  if (text.size() < 10) text.insert(0, 10 - text.size(), ' ');
  return text;
}

std::string MemoFieldText(int32_t Block, std::size_t Length) {
  const std::string digits = std::to_string(Block);
  // Cut digits would name another block, so none are returned.
  if (digits.size() > Length) return {};
  return std::string(Length - digits.size(), ' ') + digits;
}
