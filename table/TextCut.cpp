/*
 * Measures text in whole characters: one function steps back from a cut that would split a UTF-8
 * character, the other walks forward to the first byte that belongs to none.
 */
#include "table/TextCut.h"

#include <algorithm>
#include <cstdint>

namespace {
constexpr std::size_t LongestChar = 4;  // bytes of the longest UTF-8 character
bool Continuation(char C) { return (static_cast<uint8_t>(C) & 0xC0) == 0x80; }
}  // namespace

std::size_t WholeCharsLength(const char* Text, std::size_t Size, std::size_t Room, const CodePage& Page) {
  if (Size <= Room) return Size;
  // A byte that continues no character begins one: the cut before it is whole.
  if (!Page.IsUtf8() || !Continuation(Text[Room])) return Room;
  // The lead byte lies at most three bytes back. For 61 C3 A9 and Room 2, the character at 1 needs
  // two bytes but has one before the cut, so the length is 1.
  for (std::size_t back = 1; back < LongestChar && back <= Room; ++back) {
    const std::size_t lead = Room - back;
    if (Continuation(Text[lead])) continue;
    const std::string piece(Text + lead, std::min(Size - lead, LongestChar));
    return Page.CharSize(piece, 0) > back ? lead : Room;
  }
  return Room;
}

std::size_t FirstBrokenChar(const char* Text, std::size_t Size, const CodePage& Page) {
  if (!Page.IsUtf8()) return Size;
  for (std::size_t at = 0; at < Size;) {
    if (static_cast<uint8_t>(Text[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::string piece(Text + at, std::min(Size - at, LongestChar));
    // ASCII was passed above, so a size of 1 here marks a byte that is no character.
    if (Page.CharSize(piece, 0) == 1) return at;
    at += Page.CharSize(piece, 0);
  }
  return Size;
}
