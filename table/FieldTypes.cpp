/*
 * Translates between the bytes of a record's fields and the texts the rest of the program works
 * with. FieldValueText decodes a field to its value text, TypedEntryText turns that into the form
 * shown for typing, TypedEntryValue checks what was typed and gives a value text again, and
 * FieldValuePut encodes it into the record. Key texts for indexes are built on the same value
 * text. The functions share the table's RecordBuffer, where the null and varying bits of Visual
 * FoxPro lie in the _NullFlags bytes, and the table's dialect decides what a type letter means.
 * Field numbers count from 1.
 */
#include "table/FieldTypes.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "table/MemoBlocks.h"
#include "table/MemoStore.h"
#include "table/TextCut.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"
#include "util/Dates.h"
#include "util/Numbers.h"
#include "util/Strings.h"

namespace {

constexpr int64_t MillisecondsPerDay = 86400000;
constexpr int CurrencyScale = 10000;
constexpr int IntegerWidth = 11;   // "-2147483648"
constexpr int CurrencyWidth = 21;  // "-922337203685477.5808"
// Room for a typed currency value in fixed point before its range is checked.
constexpr int CurrencyEntryRoom = 64;
constexpr int DateTimeWidth = 17;  // MM/DD/YY HH:MM:SS
// Room for the longest shortest-form double, such as -1.7976931348623157e+308 with its 24
// characters.
constexpr int DoubleWidth = 24;

const FieldDescriptor& Descriptor(const dBaseFile& T, int16_t N) { return T.FieldList[static_cast<std::size_t>(N - 1)]; }
// Null when the table has no extra data for the field, so callers test the pointer before they use
// it. N must be at least 1.
const FieldExtra* Extra(const dBaseFile& T, int16_t N) {
  return static_cast<std::size_t>(N) <= T.FieldExtras.size() ? &T.FieldExtras[static_cast<std::size_t>(N - 1)] : nullptr;
}
bool Vfp(const dBaseFile& T) { return T.TableDialect && T.TableDialect->VisualFoxPro; }
// The 48-byte descriptor is what marks dBase 7 here.
bool Dbase7(const dBaseFile& T) { return T.TableDialect && T.TableDialect->DescriptorSize == 48; }

const uint8_t* Bytes(const dBaseFile& T, int16_t N) { return T.RecordBuffer.data() + T.PlaceOf(N).From; }
uint8_t* Bytes(dBaseFile& T, int16_t N) { return T.RecordBuffer.data() + T.PlaceOf(N).From; }
std::size_t Size(const dBaseFile& T, int16_t N) { return T.PlaceOf(N).Length; }

// Bit B of _NullFlags in the record whose bytes start at Record.
bool BitIn(const dBaseFile& T, const uint8_t* Record, int16_t B) {
  // A negative number means the field has no such bit, and like one past the _NullFlags bytes it
  // reads as clear. Bit 10, for example, is bit 2 of the second byte.
  if (B < 0 || static_cast<std::size_t>(B / 8) >= T.NullFlagsPlace.Length) return false;
  return (Record[T.NullFlagsPlace.From + static_cast<std::size_t>(B / 8)] >> (B % 8)) & 1;
}
bool Bit(const dBaseFile& T, int16_t B) { return BitIn(T, T.RecordBuffer.data(), B); }
// Ignores a bit that does not exist and leaves the other bits of the byte alone, since they belong
// to other fields.
void SetBit(dBaseFile& T, int16_t B, bool On) {
  if (B < 0 || static_cast<std::size_t>(B / 8) >= T.NullFlagsPlace.Length) return;
  uint8_t& byte = T.RecordBuffer[T.NullFlagsPlace.From + static_cast<std::size_t>(B / 8)];
  const auto mask = static_cast<uint8_t>(1u << (B % 8));
  byte = On ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

uint64_t GetLE64(const uint8_t* P) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | P[i];
  return v;
}
void PutLE64(uint8_t* P, uint64_t V) {
  for (int i = 0; i < 8; ++i) P[i] = static_cast<uint8_t>(V >> (8 * i));
}
// High byte first, as dBase 7 stores its numbers; Count is at most 8.
uint64_t GetBE(const uint8_t* P, int Count) {
  uint64_t v = 0;
  for (int i = 0; i < Count; ++i) v = (v << 8) | P[i];
  return v;
}

// The shortest text that reads back as the same double; with the field's
// decimals where it has them and the value is not too large for them.
std::string DoubleText(double V, int Decimals) {
  if (!std::isfinite(V)) return std::isnan(V) ? "NaN" : (V < 0 ? "-Inf" : "Inf");
  if (Decimals > 0 && std::fabs(V) < 1e15) return TrimLeft(FixedNumber(V, 1, Decimals));
  char text[32];
  // The result code needs no check: the shortest form of a double takes at most 24 characters and
  // the buffer has 32.
  const auto r = std::to_chars(text, text + sizeof text, V);
  return std::string(text, r.ptr);
}

// An exact decimal text with up to Decimals digits after the point, as an
// integer in units of 10^-Decimals; false for anything else or out of range.
bool ScaledDecimal(const std::string& Text, int Decimals, int64_t& Out) {
  std::string t = TrimLeft(TrimRight(Text));
  bool negative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    t.erase(0, 1);
  }
  const std::size_t point = t.find('.');
  std::string whole = t.substr(0, point), fraction = point == std::string::npos ? "" : t.substr(point + 1);
  // "5." and ".5" pass, a lone point or an empty text does not. Surplus digits are refused, not
  // rounded; a caller that wants rounding does it first.
  if ((whole.empty() && fraction.empty()) || static_cast<int>(fraction.size()) > Decimals) return false;
  if ((whole + fraction).find_first_not_of("0123456789") != std::string::npos) return false;
  // Filling up to Decimals digits does the scaling: "12.5" with 4 decimals becomes the digits
  // 125000.
  fraction.append(static_cast<std::size_t>(Decimals) - fraction.size(), '0');
  const std::string digits = whole + fraction;
  unsigned __int128 v = 0;
  for (const char c : digits) {
    v = v * 10 + static_cast<unsigned>(c - '0');
    // Checked at each digit, so the 128-bit value cannot overflow however long the text is. One
    // more than INT64_MAX is let through here because it is the magnitude of INT64_MIN.
    if (v > static_cast<unsigned __int128>(INT64_MAX) + 1) return false;
  }
  if (!negative && v > static_cast<unsigned __int128>(INT64_MAX)) return false;
  // Negated in 128 bits, as the magnitude of INT64_MIN does not fit into an int64_t.
  Out = negative ? static_cast<int64_t>(-static_cast<__int128>(v)) : static_cast<int64_t>(v);
  return true;
}

// The sign is written apart from the whole part, which would lose it at zero: -5 units give
// "-0.0005". The value is widened before it is negated so that INT64_MIN works too.
std::string CurrencyText(int64_t Units) {
  const bool negative = Units < 0;
  const unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-static_cast<__int128>(Units))
                                               : static_cast<unsigned __int128>(Units);
  const auto whole = static_cast<uint64_t>(magnitude / CurrencyScale);
  const auto part = static_cast<unsigned>(magnitude % CurrencyScale);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, "%04u", part);
  return (negative ? "-" : "") + std::to_string(whole) + "." + fraction;
}

std::string TwoDigits(int64_t V) {
  char t[4];
  std::snprintf(t, sizeof t, "%02d", static_cast<int>(V % 100));
  return t;
}

// T: the value text of a Julian day and milliseconds.
std::string DateTimeText(int32_t Day, int32_t Milliseconds) {
  if (Day == 0 && Milliseconds == 0) return {};
  // A value outside the valid range is shown raw behind a question mark, such as
  // "?2460000,86400000". ParseDateTime refuses such a text, so it cannot be stored as a date by
  // mistake.
  if (Day < FirstDayNumber || Day > LastDayNumber || Milliseconds < 0 || Milliseconds >= MillisecondsPerDay)
    return "?" + std::to_string(Day) + "," + std::to_string(Milliseconds);
  const int64_t seconds = (Milliseconds + 500) / 1000;  // writers keep whole seconds; a rounding stays inside the day
  // Rounding 86399900 milliseconds gives 86400 seconds, which would read as 24:00:00; the cap
  // makes it 23:59:59.
  const int64_t s = std::min<int64_t>(seconds, 86399);
  return StoredDateText(Day) + TwoDigits(s / 3600) + TwoDigits(s / 60 % 60) + TwoDigits(s % 60);
}

// The reverse of DateTimeText: blank gives day 0 and 0 milliseconds, otherwise exactly 14 digits
// are needed. A time of 123005 becomes ((12 * 60 + 30) * 60 + 5) * 1000 = 45005000. On false the
// outputs may already have been changed.
bool ParseDateTime(const std::string& Value, int32_t& Day, int32_t& Milliseconds) {
  const std::string v = TrimRight(Value);
  Day = 0;
  Milliseconds = 0;
  if (v.empty()) return true;
  if (v.size() != 14 || v.find_first_not_of("0123456789") != std::string::npos) return false;
  Day = DateToDayNumber(v.substr(0, 8));
  const int h = std::stoi(v.substr(8, 2)), m = std::stoi(v.substr(10, 2)), s = std::stoi(v.substr(12, 2));
  if (Day < 0 || h > 23 || m > 59 || s > 59) return false;
  Milliseconds = ((h * 60 + m) * 60 + s) * 1000;
  return true;
}

// dBase 7's sortable numbers.
int32_t Dbase7Integer(const uint8_t* P) { return static_cast<int32_t>(static_cast<uint32_t>(GetBE(P, 4)) ^ 0x80000000u); }
double Dbase7Double(const uint8_t* P) {
  uint64_t bits = GetBE(P, 8);
  // A set top bit marks a positive number with only its sign bit inverted; a negative one has all
  // bits inverted. So BF F0 and six zero bytes are 1.0, and 40 0F followed by six FF bytes is
  // -1.0.
  bits = (bits & 0x8000000000000000ull) ? bits ^ 0x8000000000000000ull : ~bits;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Visual FoxPro can hold the block number in 4 bytes; a memo field of another size holds it as
// text and is handled as such.
bool IsBinaryMemoPointer(const dBaseFile& T, int16_t N) { return Vfp(T) && FieldIsMemo(T, N) && Size(T, N) == 4; }

}  // namespace

bool IsTypedEntryType(char Type) { return Type == 'I' || Type == 'Y' || Type == 'T' || Type == 'B' || Type == 'V'; }

bool FieldIsMemo(const dBaseFile& T, int16_t N) {
  const char type = Descriptor(T, N).FieldType;
  if (type == 'M') return true;
  // FoxPro's general and picture fields keep their data in the FPT too.
  if (T.TableDialect && T.TableDialect->Memo == MemoKind::Fpt && (type == 'G' || type == 'P')) return true;
  // Returns here because the letter B is a double in Visual FoxPro but a memo in dBase 7, tested
  // next.
  if (Vfp(T)) return type == 'W';
  if (Dbase7(T)) return type == 'B' || type == 'G';
  return false;
}

bool FieldMayBeNull(const dBaseFile& T, int16_t N) {
  const FieldExtra* e = Extra(T, N);
  return e && e->NullBit >= 0;
}

bool AnyFieldMayBeNull(const dBaseFile& T) {
  for (int16_t n = 1; n <= T.FieldCount; ++n)
    if (FieldMayBeNull(T, n)) return true;
  return false;
}

bool FieldIsNull(const dBaseFile& T, int16_t N) { return FieldIsNullIn(T, N, T.RecordBuffer.data()); }

bool FieldIsNullIn(const dBaseFile& T, int16_t N, const uint8_t* Record) {
  const FieldExtra* e = Extra(T, N);
  return e && e->NullBit >= 0 && BitIn(T, Record, e->NullBit);
}

// Sets the bit only; the field's bytes stay. It must come after FieldValuePut, which clears the
// bit again. A field without a null bit is left alone.
void FieldSetNull(dBaseFile& T, int16_t N) {
  const FieldExtra* e = Extra(T, N);
  if (e && e->NullBit >= 0) SetBit(T, e->NullBit, true);
}

// False for a null field even of a text type, because its value text is then NullText and not the
// bytes in the record.
bool FieldIsStoredText(const dBaseFile& T, int16_t N) {
  const FieldExtra* e = Extra(T, N);
  if (e && e->NullBit >= 0 && Bit(T, e->NullBit)) return false;
  return FieldBytesAreText(T, N);
}

int FieldKeyWidth(const dBaseFile& T, int16_t N) {
  if (FieldBytesAreText(T, N)) return Descriptor(T, N).FieldLength;
  const char type = Descriptor(T, N).FieldType;
  // At least as wide as NullText, so that a null field's key fits. The lines below replace this
  // for types whose text is longer than their bytes, such as a 4-byte integer with up to 11
  // characters.
  int width = std::max<int>(static_cast<int>(Size(T, N)), static_cast<int>(std::strlen(NullText)));
  if (Vfp(T) && IsTypedEntryType(type) && type != 'V') width = TypedEntryWidth(T, N);
  if (Dbase7(T) && (type == 'I' || type == '+' || type == 'O')) width = 20;
  if (IsBinaryMemoPointer(T, N)) width = 10;
  return width;
}

std::string FieldKeyText(const dBaseFile& T, int16_t N) {
  std::string text = FieldValueText(T, N);
  const auto width = static_cast<std::size_t>(FieldKeyWidth(T, N));
  // Numbers right-aligned, as an N field holds them (a numeric index reads
  // them so); other texts left-aligned.
  if (text.size() < width) text.insert(FieldKeyType(T, N) == 'N' ? 0 : text.size(), width - text.size(), ' ');
  return text;
}

// A date and time counts as text: its year-first digits sort in order of time as they stand.
char FieldKeyType(const dBaseFile& T, int16_t N) {
  if (FieldBytesAreText(T, N)) return Descriptor(T, N).FieldType;
  switch (Descriptor(T, N).FieldType) {
    case 'I': case 'Y': case 'B': case 'O': case '+': return 'N';
    default: return 'C';
  }
}

// The binary flag (04h) of a C, V or M field says only that its text is
// not translated between code pages: the field holds text all the same,
// shown, searched, typed and exported as the bytes stand.
bool FieldBytesAreText(const dBaseFile& T, int16_t N) {
  switch (Descriptor(T, N).FieldType) {
    case 'C': case 'N': case 'F': case 'D': case 'L': return true;
    case 'M': return !IsBinaryMemoPointer(T, N);
    default: return false;
  }
}

bool FieldIsAutoIncrement(const dBaseFile& T, int16_t N) {
  const FieldExtra* e = Extra(T, N);
  // Compared with the whole mask, so a field that has only part of its bits does not count.
  return e && (e->Flags & FieldFlag::AutoIncrement) == FieldFlag::AutoIncrement;
}

bool FieldIsReadOnly(const dBaseFile& T, int16_t N) {
  const char type = Descriptor(T, N).FieldType;
  if (FieldIsAutoIncrement(T, N)) return true;
  // For dBase 7 the writable types are listed, as FieldValuePut has no encoding for its binary
  // ones and would store them as text.
  if (Dbase7(T)) return type != 'C' && type != 'N' && type != 'F' && type != 'D' && type != 'L' && type != 'M';
  if (type == 'Q' || type == 'P') return true;
  return FieldIsMemo(T, N) && type != 'M';
}

std::string FieldValueText(const dBaseFile& T, int16_t N) { return FieldValueTextIn(T, N, T.RecordBuffer.data()); }

std::string FieldValueTextIn(const dBaseFile& T, int16_t N, const uint8_t* Record) {
  const uint8_t* p = Record + T.PlaceOf(N).From;
  const std::size_t size = Size(T, N);
  const std::string raw(reinterpret_cast<const char*>(p), size);
  // Tested before any decoding, since the bytes of a null field are not its value.
  if (FieldIsNullIn(T, N, Record)) return NullText;
  const FieldDescriptor& d = Descriptor(T, N);
  if (Dbase7(T)) {
    // A field whose size does not match its type is not decoded here or below; its raw bytes are
    // returned, so no read goes past the field.
    if ((d.FieldType == 'I' || d.FieldType == '+') && size == 4) return std::to_string(Dbase7Integer(p));
    if (d.FieldType == 'O' && size == 8) return DoubleText(Dbase7Double(p), d.FieldDecimals);
    return raw;
  }
  if (IsBinaryMemoPointer(T, N)) {
    const int32_t block = static_cast<int32_t>(GetLE32(p));
    // Block 0 means no memo, and a negative number is treated the same; both give an empty text.
    return block > 0 ? MemoBlockText(block) : std::string();
  }
  if (!Vfp(T)) return raw;
  switch (d.FieldType) {
    case 'I':
      return size == 4 ? std::to_string(static_cast<int32_t>(GetLE32(p))) : raw;
    case 'Y':
      return size == 8 ? CurrencyText(static_cast<int64_t>(GetLE64(p))) : raw;
    case 'T':
      return size == 8 ? DateTimeText(static_cast<int32_t>(GetLE32(p)), static_cast<int32_t>(GetLE32(p + 4))) : raw;
    case 'B': {
      if (size != 8) return raw;
      double v;
      const uint64_t bits = GetLE64(p);
      std::memcpy(&v, &bits, sizeof v);
      return DoubleText(v, d.FieldDecimals);
    }
    case 'V':
    case 'Q': {
      const FieldExtra* e = Extra(T, N);
      if (e && e->VaryingBit >= 0 && BitIn(T, Record, e->VaryingBit) && size > 0)
        return raw.substr(0, std::min<std::size_t>(p[size - 1], size - 1));
      return raw;
    }
    default:
      return raw;
  }
}

void FieldValuePut(dBaseFile& T, int16_t N, const std::string& Text) {
  const FieldExtra* e = Extra(T, N);
  uint8_t* p = Bytes(T, N);
  const std::size_t size = Size(T, N);
  const char type = Descriptor(T, N).FieldType;
  // Any stored value ends the null state; otherwise the field would go on reading as null.
  if (e && e->NullBit >= 0) SetBit(T, e->NullBit, false);
  auto text = [&] {
    std::memset(p, ' ', size);
    std::memcpy(p, Text.data(), WholeCharsLength(Text, size));
  };
  if (IsBinaryMemoPointer(T, N)) return PutLE32(p, static_cast<uint32_t>(MemoBlockNumber(Text)));
  if (!Vfp(T)) return text();
  switch (type) {
    case 'I':
    case 'Y':
    case 'T':
    case 'B':
      // A text that cannot be encoded leaves the field's bytes as they were, so values should have
      // passed TypedEntryValue or a like check.
      BinaryValueBytes(type, size, Text, p);
      return;
    case 'V': {
      const bool varying = VarcharBytes(Text, size, e && e->VaryingBit >= 0, p);
      // Written in both cases: after a full-length value a bit left set would make its last
      // character read as a length.
      if (e && e->VaryingBit >= 0) SetBit(T, e->VaryingBit, varying);
      return;
    }
    default:
      return text();
  }
}

// Encodes the value text of the Visual FoxPro binary types. Out is written only after the text and
// the size have been accepted. An empty text is refused for a number but is a valid empty date and
// time, stored as eight zero bytes.
bool BinaryValueBytes(char Type, std::size_t Size, const std::string& Text, uint8_t* Out) {
  switch (Type) {
    case 'I': {
      int64_t v = 0;
      if (Size != 4 || !ScaledDecimal(Text, 0, v) || v < INT32_MIN || v > INT32_MAX) return false;
      PutLE32(Out, static_cast<uint32_t>(static_cast<int32_t>(v)));
      return true;
    }
    case 'Y': {
      int64_t v = 0;
      // The value is kept in ten-thousandths: "12.5" is 125000, stored as 48 E8 01 00 and four
      // zero bytes.
      if (Size != 8 || !ScaledDecimal(Text, 4, v)) return false;
      PutLE64(Out, static_cast<uint64_t>(v));
      return true;
    }
    case 'T': {
      int32_t day = 0, ms = 0;
      if (Size != 8 || !ParseDateTime(Text, day, ms)) return false;
      PutLE32(Out, static_cast<uint32_t>(day));
      PutLE32(Out + 4, static_cast<uint32_t>(ms));
      return true;
    }
    case 'B': {
      const auto v = DecimalNumber(TrimRight(Text));
      if (Size != 8 || !v) return false;
      uint64_t bits;
      std::memcpy(&bits, &*v, sizeof bits);
      PutLE64(Out, bits);
      return true;
    }
    default:
      return false;
  }
}

bool VarcharBytes(const std::string& Text, std::size_t Size, bool CanVary, uint8_t* Out) {
  // A value shorter than the field: its length in the last byte, the
  // varying bit set; a full one: no length byte.
  const std::size_t n = WholeCharsLength(Text, Size);
  std::memset(Out, ' ', Size);
  std::memcpy(Out, Text.data(), n);
  const bool varying = CanVary && n < Size;
  if (varying) {
    // "abc" in a field of 10 becomes the three letters, six zero bytes and the length 3. As n is
    // below Size, the length byte cannot fall on the text.
    std::memset(Out + n, 0, Size - n);
    Out[Size - 1] = static_cast<uint8_t>(n);
  }
  return varying;
}

// The text shown for a field whose content is not readable as such: its kind and size for memos,
// varbinaries and timestamps, the value text for the others.
std::string BinaryShownText(dBaseFile& T, int16_t N) {
  if (FieldIsNull(T, N)) return NullText;
  const char type = Descriptor(T, N).FieldType;
  const char* kind = type == 'G' ? "general" : type == 'W' ? "blob" : type == 'P' ? "picture"
                     : type == 'Q' ? "varbinary" : type == '@' ? "timestamp" : "binary";
  if (FieldIsMemo(T, N)) {
    const int32_t block = MemoBlockNumber(FieldValueText(T, N));
    MemoStore::Memo memo;
    // A memo that cannot be read, or whose file is not open, is shown as empty as well.
    if (block == 0 || !T.Memos || !T.MemoFile.IsOpen() || !T.Memos->Read(T.MemoFile, block, memo))
      return std::string(kind) + ", empty";
    return std::string(kind) + ", " + std::to_string(memo.Bytes.size()) + " bytes";
  }
  if (FieldIsAutoIncrement(T, N)) return FieldValueText(T, N);
  if (type != 'Q' && type != '@') return FieldValueText(T, N);
  return std::string(kind) + ", " + std::to_string(FieldValueText(T, N).size()) + " bytes";
}

std::string TypedEntryText(const dBaseFile& T, int16_t N, const std::string& Value) {
  // Both tests are needed: a field that is not null may hold the same characters as ordinary text.
  if (Value == NullText && FieldIsNull(T, N)) return Value;
  if (Descriptor(T, N).FieldType != 'T') return Value;
  const std::string v = TrimRight(Value);
  // An empty or unreadable date and time gives the blank mask, 17 characters wide like a filled
  // one. 20240131123005 is shown as 01/31/24 12:30:05.
  if (v.size() != 14) return "  /  /     :  :  ";
  return DisplayDateText(DateToDayNumber(v.substr(0, 8))) + " " + v.substr(8, 2) + ":" + v.substr(10, 2) + ":" +
         v.substr(12, 2);
}

int TypedEntryWidth(const dBaseFile& T, int16_t N) {
  switch (Descriptor(T, N).FieldType) {
    case 'I': return IntegerWidth;
    case 'Y': return CurrencyWidth;
    case 'T': return DateTimeWidth;
    case 'B': return DoubleWidth;
    default: return std::max<int>(1, Descriptor(T, N).FieldLength);
  }
}

// Turns typed text into the value text FieldValuePut takes. On false Value is untouched. A blank
// entry means 0 for the number types and an empty value for a date and time.
bool TypedEntryValue(const dBaseFile& T, int16_t N, const std::string& Typed, std::string& Value) {
  const FieldDescriptor& d = Descriptor(T, N);
  const std::string typed = TrimLeft(TrimRight(Typed));
  switch (d.FieldType) {
    case 'I': {
      int64_t v = 0;
      // Parsed in 64 bits first, so that 2147483648 is recognised as out of range and not wrapped
      // to a negative number.
      if (!ScaledDecimal(typed.empty() ? "0" : typed, 0, v) || v < INT32_MIN || v > INT32_MAX) return false;
      Value = std::to_string(v);
      return true;
    }
    case 'Y': {
      // More decimals than four are rounded half away from zero, as a
      // number typed into an N field is; the digits as typed, no double.
      const auto fitted = FittedNumber(typed.empty() ? "0" : typed, CurrencyEntryRoom, 4);
      int64_t v = 0;
      if (!fitted || !ScaledDecimal(*fitted, 4, v)) return false;
      Value = CurrencyText(v);
      return true;
    }
    case 'B': {
      const auto v = DecimalNumber(typed.empty() ? "0" : typed);
      if (!v) return false;
      Value = DoubleText(*v, d.FieldDecimals);
      return true;
    }
    case 'T': {
      // MM/DD/YY HH:MM:SS (or MM/DD/YYYY); the time may be left out. A year
      // of two digits follows the rule of a typed date: the year nearest
      // the one the field held, over no value the epoch's window.
      if (typed.find_first_not_of(" /:") == std::string::npos) {
        Value.clear();
        return true;
      }
      const std::size_t gap = typed.find(' ');
      std::string date = typed.substr(0, gap);
      const std::string time = gap == std::string::npos ? "" : TrimLeft(typed.substr(gap));
      // The size is tested first, which makes the accesses to characters 2 and 5 valid. Both parts
      // of day and month need two digits: 1/31/24 is refused.
      if ((date.size() != 8 && date.size() != 10) || date[2] != '/' || date[5] != '/') return false;
      // The old value is read from the record, so this has to run before the new one is put there.
      // Without a valid old value the day passed on is -1.
      const std::string held = FieldValueText(T, N);
      const int32_t heldDay = held.size() == 14 && held != NullText ? DateToDayNumber(held.substr(0, 8)) : -1;
      const int32_t day = TypedDateToDayNumber(date, heldDay);
      if (day < 0) return false;
      int h = 0, m = 0, s = 0;
      if (!time.empty()) {
        // A time that is given must be complete: 12:30 is refused, 12:30:00 is taken.
        if (time.size() != 8 || time[2] != ':' || time[5] != ':') return false;
        const std::string digits = time.substr(0, 2) + time.substr(3, 2) + time.substr(6, 2);
        if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
        h = std::stoi(digits.substr(0, 2));
        m = std::stoi(digits.substr(2, 2));
        s = std::stoi(digits.substr(4, 2));
        if (h > 23 || m > 59 || s > 59) return false;
      }
      Value = StoredDateText(day) + TwoDigits(h) + TwoDigits(m) + TwoDigits(s);
      return true;
    }
    case 'V':
      // The length is that of the text as typed, trailing blanks included; only afterwards are
      // they dropped. Leading blanks are part of the value and stay.
      if (Typed.size() > d.FieldLength) return false;
      Value = TrimRight(Typed);
      return true;
    default:
      return false;
  }
}

// Zeroes the binary fields of a new record. Blanks would not do there: four of them read as the
// integer 538976288.
void BlankTypedFields(dBaseFile& T) {
  if (!Vfp(T)) return;
  for (int16_t n = 1; n <= T.FieldCount; ++n) {
    const char type = Descriptor(T, n).FieldType;
    if (type == 'I' || type == 'Y' || type == 'T' || type == 'B' || IsBinaryMemoPointer(T, n))
      std::memset(Bytes(T, n), 0, Size(T, n));
  }
  // Clears the null and varying bits of all fields together, so a V field then reads at its full
  // length.
  if (T.NullFlagsPlace.Length > 0)
    std::memset(T.RecordBuffer.data() + T.NullFlagsPlace.From, 0, T.NullFlagsPlace.Length);
}

// Gives the record its automatic numbers and moves each counter on in memory and in the file. With
// 7 as the next value and a step of 2, the record gets 7 and the descriptor 9. It needs an entry
// in FieldExtras for each field.
bool AssignAutoIncrement(dBaseFile& T) {
  if (!Vfp(T)) return true;
  for (int16_t n = 1; n <= T.FieldCount; ++n) {
    const FieldExtra& e = T.FieldExtras[static_cast<std::size_t>(n - 1)];
    if ((e.Flags & FieldFlag::AutoIncrement) != FieldFlag::AutoIncrement || Size(T, n) != 4) continue;
    FieldDescriptor& d = T.FieldList[static_cast<std::size_t>(n - 1)];
    // Descriptor bytes 19-22: the next value; 23: the step.
    const auto next = static_cast<int32_t>(GetLE32(d.Reserved + 1));
    const uint8_t step = d.Reserved[5];
    if (FieldIsNull(T, n)) SetBit(T, e.NullBit, false);
    PutLE32(Bytes(T, n), static_cast<uint32_t>(next));
    PutLE32(d.Reserved + 1, static_cast<uint32_t>(next + step));
    // Slot gives the descriptor's place in the file, not n. With a header of 32 bytes and 32-byte
    // descriptors, slot 2 has its counter at 32 + 64 + 19 = 115.
    const int64_t at = T.TableDialect->HeaderSize + static_cast<int64_t>(e.Slot) * T.TableDialect->DescriptorSize + 19;
    // On a failed write the fields before this one have their numbers already, and this counter
    // has moved on in memory.
    if (FileWrite(T.DataFile, at, d.Reserved + 1, 4) != 4) return false;
  }
  return true;
}
