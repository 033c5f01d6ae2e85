// The field types beside dBase III's C, N, D, L and M, and what Visual FoxPro
// adds to every field (the null flag, binary text). Each type's rules sit
// here together: how its bytes read as a value text, how a value text is
// stored, what an entry must look like and how it shows.
//
// Value texts, as FieldGetN gives them and FieldPutN takes them:
//   I  integer: decimal digits with a sign ("-12")
//   Y  currency: a decimal number with four decimals ("12.3400")
//   T  date and time: YYYYMMDDHHMMSS, blank when both halves are 0
//   B  double (Visual FoxPro), O double (dBase 7): the shortest decimal text
//      that reads back as the same double (fixed with the field's decimals
//      when it has any)
//   V  varchar: the value without filler
//   M, G, W, P with binary block numbers: the block number as a memo field
//      of text holds it
//   a null field: ".NULL."
// Visual FoxPro bytes:
//   I 4 bytes int32 LE; Y 8 bytes int64 LE in 1/10,000; T int32 LE Julian
//   day, then int32 LE milliseconds since midnight; B IEEE double LE;
//   V the value, and when its "varying" bit in _NullFlags is set, the
//   value's length in the field's last byte.
// dBase 7 bytes (read only): I and + big-endian with the sign bit flipped;
//   O big-endian, a positive value with its sign bit flipped, a negative one
//   with every bit inverted.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class dBaseFile;

inline constexpr const char* NullText = ".NULL.";

// The extra knowledge of one field that its dialect gives.
struct FieldExtra {
  uint8_t Flags = 0;       // Visual FoxPro field flags (descriptor byte 18)
  int16_t NullBit = -1;    // its bit in _NullFlags, -1 when it may not be null
  int16_t VaryingBit = -1; // V and Q: the bit that says the last byte holds the length
  int16_t Slot = 0;        // its descriptor's place in the header, from 0
};

namespace FieldFlag {
constexpr uint8_t System = 0x01, Nullable = 0x02, Binary = 0x04, AutoIncrement = 0x0C;
}

// Whether field N's bytes are its value text as they stand (C, N, F, D, L
// and dBase III memo fields that are not null): scans may test them in place.
bool FieldIsStoredText(const dBaseFile& T, int16_t N);
// The value text of field N of the current record (see above).
std::string FieldValueText(const dBaseFile& T, int16_t N);
// The same of the record whose bytes (its deletion flag first) start at
// Record; reads only the table's layout, so --check's workers may call it.
std::string FieldValueTextIn(const dBaseFile& T, int16_t N, const uint8_t* Record);
// Stores a value text into field N: the bytes of its type, the null flag
// cleared. Texts of the plain types go in as FieldPutN writes them.
void FieldValuePut(dBaseFile& T, int16_t N, const std::string& Text);

// The bytes of a Visual FoxPro I, Y, T or B value text (as above) at Out,
// Size bytes; false, Out untouched, when it is no value of the type (an
// integer out of range, more than four decimals, no YYYYMMDDHHMMSS or
// blank, no number) or Size is not the type's.
bool BinaryValueBytes(char Type, std::size_t Size, const std::string& Text, uint8_t* Out);
// A V value's Size bytes at Out: the text (cut to Size); when it is shorter
// and the field has a varying bit (CanVary), 00h after it and its length in
// the last byte. Whether it is so (the varying bit's value).
bool VarcharBytes(const std::string& Text, std::size_t Size, bool CanVary, uint8_t* Out);

// The null flag of field N in the current record.
bool FieldMayBeNull(const dBaseFile& T, int16_t N);
// Some field of the table may be null (the null key, Ctrl-N, then acts).
bool AnyFieldMayBeNull(const dBaseFile& T);
bool FieldIsNull(const dBaseFile& T, int16_t N);
bool FieldIsNullIn(const dBaseFile& T, int16_t N, const uint8_t* Record);
void FieldSetNull(dBaseFile& T, int16_t N);

// A field of binary data (Q, G, W, P; C, V and M marked binary hold text),
// or one the program fills itself (autoincrement): shown, never edited.
bool FieldIsReadOnly(const dBaseFile& T, int16_t N);
// An autoincrement field: its value is given when the record is appended.
bool FieldIsAutoIncrement(const dBaseFile& T, int16_t N);
// Whether field N names a memo in the memo file (M, G, W, P; dBase 7's B too).
bool FieldIsMemo(const dBaseFile& T, int16_t N);
// A binary field (or the memo it names) as its kind and size, "general, 120 bytes".
std::string BinaryShownText(dBaseFile& T, int16_t N);

// The entry of the types I, Y, T, B, V: the text offered for a value text,
// the width of the entry, and the value text of a typed entry (false when
// the entry breaks the type's rules: integer range, four decimals, a date
// and time MM/DD/YY HH:MM:SS, a number, the field's length).
std::string TypedEntryText(const dBaseFile& T, int16_t N, const std::string& Value);
int TypedEntryWidth(const dBaseFile& T, int16_t N);
bool TypedEntryValue(const dBaseFile& T, int16_t N, const std::string& Typed, std::string& Value);
// Whether the type is one of those entries edit.
bool IsTypedEntryType(char Type);

// A new record's bytes for the types that are not text: 00h where a value
// of blanks means nothing (I, Y, T, B, binary memo pointers), the null flags cleared.
void BlankTypedFields(dBaseFile& T);
// An appended record's autoincrement fields take their next values, and the
// counters in the header's descriptors move on by their steps (written at
// once). False when the header could not be written.
bool AssignAutoIncrement(dBaseFile& T);

// Whether field N's type keeps its value as text in the record (C, N, F, D,
// L, dBase III memo pointers), null or not: a scan may test its bytes in place.
bool FieldBytesAreText(const dBaseFile& T, int16_t N);
// The value text of field N as a key expression takes it: padded with blanks
// to the same width in every record (the match list and character index
// keys have one length): numbers right-aligned as N fields hold them, other
// texts left-aligned.
std::string FieldKeyText(const dBaseFile& T, int16_t N);
// That width (a text field's length).
int FieldKeyWidth(const dBaseFile& T, int16_t N);
// The key type a field's value text gives: a text field's own letter, N for
// the number types kept in binary, C for the others.
char FieldKeyType(const dBaseFile& T, int16_t N);
