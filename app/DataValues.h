// Field values as the data verbs (--export, --import) write and read them:
// a field's stored text to a value of the outside world and back. Outside,
// text is UTF-8; inside, it is the table's code page.
//
//   type  written out                         read in (checked as typed entry is)
//   C     text without its trailing blanks    at most the field's width in the code page
//   N, F  the number as stored, trimmed       a decimal number that fits the width
//   D     YYYY-MM-DD, nothing for no date     YYYY-MM-DD, MM/DD/YYYY or YYYYMMDD
//   L     true / false, nothing for ? or " "  T F Y N (any case), true false yes no, ? 
//   M     the memo's text, lines ended by LF  any text; LF or CR LF end a line
//   other the stored text                     nothing but an empty value (not text)
// A number of asterisks only and a date of zeros only (GDAL's nulls) go out as
// no value, as blanks do. An empty value read in leaves the field blank. A stored text that is no
// value of its type (a date that is none, a "*" logical) goes out as it is.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/CodePage.h"

// What one stored value is, going out.
struct OutValue {
  enum class Kind { Text, Number, Logical, None };
  Kind What = Kind::None;
  bool Truth = false;     // Logical
  std::string_view Text;  // Text and Number: UTF-8, in Converted or in the stored bytes
  std::string Converted;  // room for a text that is not the stored bytes themselves
  bool Placeholders = false;  // bytes that are no character of the page went out as U+FFFD
};

// The stored bytes of a field of Type (a memo field's text already read)
// as a value; Page converts text to UTF-8. Out.Text may point into Stored:
// it is valid while Stored is.
void ExportValue(char Type, std::string_view Stored, const CodePage& Page, OutValue& Out);
// Text in the page as UTF-8 (appended to Out); false when bytes that are no
// character of the page (no UTF-8 in a UTF-8 table) went out as U+FFFD.
bool AppendAsUtf8(std::string& Out, std::string_view Text, const CodePage& Page);

// A field to be filled, as the import sees it.
struct InField {
  char Type = 'C';
  int Length = 0;
  int Decimals = 0;
  // A Visual FoxPro table's field: I, Y, T, B and V kept in their bytes, a
  // memo field's block number in 4 binary bytes; its bits in _NullFlags
  // (-1: none): null, and for V the one saying the last byte holds the length.
  bool Vfp = false;
  int NullBit = -1;
  int VaryingBit = -1;
};

// Value (UTF-8) as field F stores it, into Stored (Length bytes, blank
// padded; a memo's text in the code page with CR LF line ends, for
// MemoAppend). False with Problem when it is no value of the field. For a
// Visual FoxPro V field Varying (when given) tells whether the value is
// shorter than the field, its length in the last byte.
//   Visual FoxPro (read as --export writes them; empty: 00h bytes)
//   I     an integer, -2147483648 to 2147483647
//   Y     a decimal number of at most four decimals
//   T     YYYYMMDDHHMMSS, or YYYY-MM-DDTHH:MM:SS (a blank for the T)
//   B     a decimal number (an exponent allowed)
//   V     text of at most the field's width in the code page
bool ImportValue(const InField& F, std::string_view Value, const CodePage& Page, std::string& Stored,
                 std::string& Problem, bool* Varying = nullptr);

// Whether Value leaves F null: JSON's null (Null), or an empty value of a
// type whose empty text is no value (I, Y, B: --export writes a null so),
// in a field that may be null.
bool ImportIsNull(const InField& F, std::string_view Value, bool Null);
// Bit Bit of the _NullFlags bytes at Flags set or cleared.
void SetNullFlagsBit(uint8_t* Flags, int Bit, bool On);
// A memo field's bytes for a memo at Block (0: none), F.Length of them at Out.
void MemoPointerBytes(const InField& F, int32_t Block, char* Out);

// The same as ImportValue for a field that is not M, written straight into
// Out (F.Length bytes); the usual values (ASCII text, plain numbers, ISO
// dates, logicals) without a text in between. Stored is room for the rest.
bool ImportValueInto(const InField& F, std::string_view Value, const CodePage& Page, char* Out, std::string& Stored,
                     std::string& Problem);

// Text (UTF-8) in the page; false with Problem naming the first character
// the page lacks (or bytes that are no UTF-8). Line ends (LF, CR LF) become
// CR LF when LineEnds, else any control character is refused.
bool ToCodePage(std::string_view Text, const CodePage& Page, bool LineEnds, std::string& Out, std::string& Problem);
// How ToCodePage words a character the page lacks ("\"ø\" (U+00F8) is not in
// CP437"), and whether a problem's text is one of those.
constexpr const char* NotInPage = " is not in ";
inline bool IsCodePageProblem(const std::string& Text) { return Text.find(std::string(")") + NotInPage) != std::string::npos; }

// The typed-entry forms, also for the structure chosen from data.
bool LogicalValue(std::string_view Value, char& Letter);  // T or F, " " for ?
bool DateValue(std::string_view Value, std::string& Stored);  // YYYYMMDD
// A plain decimal number (sign, digits, point, digits): its digits before
// and after the point; false for any other text.
bool PlainDecimal(std::string_view Value, int& Whole, int& Fraction);
