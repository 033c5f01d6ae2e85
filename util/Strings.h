// util/: texts, comparison and sorting, dates, numbers, little-endian bytes.
// May use: nothing of the program's own (the standard library only).
//
// Text operations shared by the whole program. Texts are std::string holding
// CP437 bytes; a text variable with a capacity is cut with Capped() where the
// value is stored.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The capacities the program uses most.
constexpr std::size_t TextCapacity = 255;

// Value cut to at most Capacity bytes.
std::string Capped(std::string Value, std::size_t Capacity = TextCapacity);

// -1, 0 or 1: byte-by-byte unsigned order; a prefix is smaller.
int CompareText(std::string_view A, std::string_view B);

std::string UpperCase(std::string S);   // a-z to A-Z only
// Equal texts when a-z count as A-Z (field and file names).
bool SameIgnoringCase(std::string_view A, std::string_view B);
// UpperCase of the first Prefix.size() bytes of S equals Prefix (false when S
// is shorter); compares in place, without a copy.
inline bool StartsWithUpperCase(const std::string& S, const std::string& Prefix) {
  if (S.size() < Prefix.size()) return false;
  for (std::size_t i = 0; i < Prefix.size(); ++i) {
    char c = S[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != Prefix[i]) return false;
  }
  return true;
}
std::string TrimLeft(const std::string& S);   // leading spaces (20h) only
std::string TrimRight(const std::string& S);  // trailing spaces (20h) only
// Count characters from the 1-based Start; Start below 1 counts as 1.
std::string SubText(const std::string& S, int16_t Start, int16_t Count);
// Bytes up to the first NUL within the first MaxLength bytes.
std::string CharsToText(const char* Source, uint16_t MaxLength);
// Dest := Size NULs, then the first min(len, Size) bytes of S.
void TextToChars(const std::string& S, char* Dest, uint16_t Size);

// Appends the UTF-8 form of C to Out.
void AppendUtf8(std::string& Out, char32_t C);
