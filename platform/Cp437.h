// Code page 437, the PC's character set, against Unicode. The screen's cells
// hold CP437 bytes; the terminal shows them as Unicode (or as ASCII stand-ins
// where the locale is not UTF-8) and typed Unicode characters come back as
// CP437 bytes.
#pragma once
#include <cstdint>
#include <string>

#include "util/Strings.h"

// The Unicode character the PC shows for byte B. Bytes 1-31 and 127 are the
// PC's glyphs (smileys, arrows, the house); byte 0 shows as a space.
char32_t Cp437ToUnicode(uint8_t B);

// The CP437 byte of a Unicode character, or -1 when CP437 has none. Only
// printable bytes are answered (32-126 and 128-255): the glyphs of the control
// bytes never come back, so a typed character can never act as a control key.
int UnicodeToCp437(char32_t C);

// A printable ASCII character that stands in for byte B on a terminal that
// cannot show Unicode: letters lose their accents, frames become + - | =.
char Cp437AsciiStandIn(uint8_t B);

// AppendUtf8 (util/Strings.h) appends the UTF-8 form of a character.
