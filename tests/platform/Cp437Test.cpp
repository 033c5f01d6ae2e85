/*
 * Checks the conversions between CP437 bytes, Unicode characters, plain ASCII substitutes and
 * UTF-8. The two full loops run over all 256 byte values, so a wrong table entry shows up with its
 * number, and the single checks pin characters the loops cannot judge.
 */
#include <gtest/gtest.h>

#include "platform/Cp437.h"

TEST(Cp437, FrameCharacters) {
  EXPECT_EQ(Cp437ToUnicode(179), U'\u2502');  // │
  EXPECT_EQ(Cp437ToUnicode(184), U'\u2555');  // ╕
  EXPECT_EQ(Cp437ToUnicode(190), U'\u255B');  // ╛
  EXPECT_EQ(Cp437ToUnicode(205), U'\u2550');  // ═
  EXPECT_EQ(Cp437ToUnicode(212), U'\u2558');  // ╘
  EXPECT_EQ(Cp437ToUnicode(213), U'\u2552');  // ╒
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
}

TEST(Cp437, EveryPrintableByteComesBackAndNoControlByteDoes) {
  for (int b = 0; b < 256; ++b) {
    // Control bytes fail the way back by design: a typed symbol must not turn into a control key.
    const int back = UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b)));
    if (b < 32 || b == 127) {
      EXPECT_EQ(back, b == 0 ? ' ' : -1) << b;  // byte 0 shows as a space
    } else {
      EXPECT_EQ(back, b) << b;
    }
  }
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);  // €
  // This mapping is one-way, since byte 0xE1 itself converts to ß.
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 0xE1);  // β typed for the sharp s
}

TEST(Cp437, AsciiStandInsArePrintableAndKeepTheShapes) {
  for (int b = 0; b < 256; ++b) {
    const char c = Cp437AsciiStandIn(static_cast<uint8_t>(b));
    EXPECT_TRUE(c >= 32 && c < 127) << b;
    if (b >= 32 && b < 127) {
      EXPECT_EQ(c, b);
    }
  }
  EXPECT_EQ(Cp437AsciiStandIn(179), '|');
  EXPECT_EQ(Cp437AsciiStandIn(205), '=');
  for (int corner : {184, 190, 212, 213, 218, 191, 192, 217}) EXPECT_EQ(Cp437AsciiStandIn(corner), '+') << corner;
  EXPECT_EQ(Cp437AsciiStandIn(0x82), 'e');  // é
  EXPECT_EQ(Cp437AsciiStandIn(0x9A), 'U');  // Ü
}

// One character each of one, two, three and four bytes, added to the same string to show that
// earlier text is kept.
TEST(Cp437, Utf8Encoding) {
  std::string s;
  AppendUtf8(s, U'A');
  AppendUtf8(s, U'\u00E9');
  AppendUtf8(s, U'\u2550');
  AppendUtf8(s, U'\U0001F600');
  EXPECT_EQ(s, "A\xc3\xa9\xe2\x95\x90\xf0\x9f\x98\x80");
}
