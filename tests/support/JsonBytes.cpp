/*
 * Maps each byte to the code point of the same value, held as UTF-8 inside the JSON string, and
 * maps such strings back to bytes.
 */
#include "support/JsonBytes.h"

JsonValue ByteString(const std::string& S) {
  std::string utf8;
  for (const char c : S) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      utf8 += c;
    } else {
      // E9h becomes C3h A9h: its top two bits (3) go into the lead byte, its low six (29h) into
      // the second.
      utf8 += static_cast<char>(0xC0 | (b >> 6));
      utf8 += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return utf8;
}

std::string Bytes(const JsonValue& V) {
  if (!V.is_string()) return {};
  const std::string& utf8 = V.get_ref<const std::string&>();
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // Two-byte forms of U+0080..U+00FF are the only non-ASCII the helper sends.
    if ((b == 0xC2 || b == 0xC3) && i + 1 < utf8.size()) {
      // The reverse: C3h A9h gives C0h | 29h = E9h.
      out += static_cast<char>(((b & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
      ++i;
    } else {
      out += utf8[i];
    }
  }
  return out;
}

std::string JsonQuote(const std::string& S) { return ByteString(S).dump(-1, ' ', true); }

std::string ShowJson(const JsonValue& V) { return V.dump(-1, ' ', true); }
