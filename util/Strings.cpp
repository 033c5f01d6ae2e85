/*
 * Byte-wise text helpers that use no locale: letter case covers a to z alone, and trimming covers
 * spaces alone. Fixed-size character fields are read and written by CharsToText and TextToChars,
 * which belong together.
 */
#include "util/Strings.h"

#include <cstring>

std::string Capped(std::string Value, std::size_t Capacity) {
  if (Value.size() > Capacity) Value.resize(Capacity);
  return Value;
}

int CompareText(std::string_view A, std::string_view B) {
  // memcmp compares as unsigned bytes, which is the text order.
  const std::size_t n = A.size() < B.size() ? A.size() : B.size();
  // An empty view may hold a null pointer, which memcmp must not be given even for zero bytes.
  const int c = n == 0 ? 0 : std::memcmp(A.data(), B.data(), n);
  if (c != 0) return c < 0 ? -1 : 1;
  if (A.size() == B.size()) return 0;
  return A.size() < B.size() ? -1 : 1;
}

std::string UpperCase(std::string S) {
  for (char& c : S)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return S;
}

bool SameIgnoringCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

std::string TrimLeft(const std::string& S) {
  std::size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  return S.substr(i);
}

std::string TrimRight(const std::string& S) {
  std::size_t n = S.size();
  while (n > 0 && S[n - 1] == ' ') --n;
  return S.substr(0, n);
}

std::string SubText(const std::string& S, int16_t Start, int16_t Count) {
  if (Start < 1) Start = 1;
  if (Count < 0) Count = 0;
  const auto from = static_cast<std::size_t>(Start - 1);
  // substr throws when it starts beyond the end, but cuts a Count that is too long by itself:
  // ABCDE from 4 for 10 gives DE.
  if (from >= S.size()) return std::string();
  return S.substr(from, static_cast<std::size_t>(Count));
}

std::string CharsToText(const char* Source, uint16_t MaxLength) {
  // Without a NUL all MaxLength bytes are the text, so a completely filled field reads back whole.
  const void* nul = std::memchr(Source, 0, MaxLength);
  const std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - Source) : MaxLength;
  return std::string(Source, n);
}

void TextToChars(const std::string& S, char* Dest, uint16_t Size) {
  // Clears what a longer earlier text left behind. A text of Size bytes or more leaves no NUL at
  // the end, so Dest is not always a C string.
  std::memset(Dest, 0, Size);
  std::memcpy(Dest, S.data(), S.size() < Size ? S.size() : Size);
}

// The lead byte tells the length, and each following byte carries six bits: U+00E9 becomes C3 A9.
// C is not checked; the caller must rule out surrogates and values above 10FFFF.
void AppendUtf8(std::string& Out, char32_t C) {
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    Out += static_cast<char>(0xC0 | (C >> 6));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += static_cast<char>(0xE0 | (C >> 12));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (C >> 18));
    Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}
