// Text cut to a field's width: every cut (a narrower field, a typed or
// imported value, a value put into a field) ends on a whole character of
// the table's code page, so that a UTF-8 table never holds the first bytes
// of a character without the rest. In a single-byte page it is a plain cut.
#pragma once
#include <cstddef>
#include <string>

#include "platform/CodePage.h"

// How many of Text's Size bytes fit Room bytes, ending on a whole character
// of Page (a byte that is no character stands alone, as the page reads it).
std::size_t WholeCharsLength(const char* Text, std::size_t Size, std::size_t Room,
                             const CodePage& Page = TextCodePage());
inline std::size_t WholeCharsLength(const std::string& Text, std::size_t Room, const CodePage& Page = TextCodePage()) {
  return WholeCharsLength(Text.data(), Text.size(), Room, Page);
}

// The offset of the first byte of Text that is no character of Page (only a
// UTF-8 page has such bytes); Size when every byte belongs to a character.
std::size_t FirstBrokenChar(const char* Text, std::size_t Size, const CodePage& Page);
