// MDX keys as stored and as compared.
//
// Numeric keys are 12-byte packed decimals:
//   byte 0   34h + e, where the value is 0.d1 d2 d3 ... x 10^e and d1 is the
//            first digit that is not zero (a value below 1 has e <= 0:
//            34h - e zeros stand between the point and d1)
//   byte 1   bit 7 the sign (1 = negative); the rest (digits x 4) + 1,
//            digits being d1 to the last digit that is not zero
//   2-11     up to 20 digits, two per byte, d1 first, unused nibbles 0
// 20.50 is 36h 0Dh 20h 50h 00h ...; -20.50 the same with 8Dh. Zero is
// written 34h 01h and ten zero bytes; any key whose digits are all zero
// reads as zero. Date keys are the Julian day number as a little-endian
// double (an empty date 0). Character keys are the text, blank-padded.
//
// Every key also has an order form: bytes that compare, as unsigned bytes,
// as the keys' values do (a character key is its own order form). Searches
// compare order forms; a build sorts them.
#pragma once
#include <cstdint>
#include <string>

// The bytes an order form of a key of type Type and stored length Length takes.
int16_t MdxOrderLength(char Type, int16_t Length);
// The order form of the stored key at Key into Out (MdxOrderLength bytes).
void MdxOrderForm(char Type, const uint8_t* Key, int16_t Length, uint8_t* Out);
// The stored key of an order form this program made (the inverse, for
// the keys a build sorted).
void MdxStoredForm(char Type, const uint8_t* Order, int16_t Length, uint8_t* Out);

// The packed decimal of a number's text: blanks around it, an optional
// sign, digits with an optional point and an optional exponent; text that is
// no number is zero. More than 20 digits are rounded to 20.
std::string MdxNumberKey(const std::string& Text);
// The value of a packed decimal as text ("-20.5", "0"), for reports and checks.
std::string MdxNumberText(const uint8_t* Key);
// The date key of a date's text YYYYMMDD.
std::string MdxDateKey(const std::string& Text);
