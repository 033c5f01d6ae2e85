/*
 * Turns stored field bytes into UTF-8 text for export, and UTF-8 text into stored field bytes for
 * import. ExportValue sorts a value into none, number, logical or text and leaves the result in an
 * OutValue. On import, ImportValueInto writes the common spellings straight into the record's
 * bytes and hands everything else to ImportValue, which builds the value in a string and words the
 * problem when it is refused. Both ways lean on the same date and logical checks, and the quick
 * paths must store the same bytes as the full one.
 */
#include "app/DataValues.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Cp437.h"
#include "table/FieldTypes.h"
#include "table/MemoBlocks.h"
#include "table/TextCut.h"
#include "util/Bytes.h"
#include "util/Dates.h"
#include "util/Numbers.h"
#include "util/Strings.h"

namespace {

// Compares with the ASCII digits directly, so a byte from 80h on, negative where char is signed,
// is simply no digit; std::isdigit is undefined for such a value.
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Takes off 20h only; a tab or line end stays and makes a number or date unreadable further on.
std::string_view TrimBlanks(std::string_view S) {
  while (!S.empty() && S.front() == ' ') S.remove_prefix(1);
  while (!S.empty() && S.back() == ' ') S.remove_suffix(1);
  return S;
}

std::string_view TrimRightBlanks(std::string_view S) {
  while (!S.empty() && S.back() == ' ') S.remove_suffix(1);
  return S;
}

bool SameWord(std::string_view A, const char* B) { return SameIgnoringCase(A, B); }

// The character of the UTF-8 sequence at Text[At] and its length; 0 when
// the bytes there are no UTF-8 (a stray, overlong or surrogate sequence).
std::size_t DecodeUtf8At(std::string_view Text, std::size_t At, char32_t& C) {
  const auto b = static_cast<unsigned char>(Text[At]);
  std::size_t n = 0;
  char32_t c = 0, least = 0;
  if (b < 0x80) return C = b, 1;
  // C0h and C1h could only begin overlong sequences and F5h upward would pass U+10FFFF, so they
  // are refused as lead bytes. E2 82 AC takes n = 3 and c = 2, then the loop makes it 82h and
  // 20ACh, the euro sign.
  if (b >= 0xC2 && b <= 0xDF) n = 2, c = b & 0x1F, least = 0x80;
  else if (b >= 0xE0 && b <= 0xEF) n = 3, c = b & 0x0F, least = 0x800;
  else if (b >= 0xF0 && b <= 0xF4) n = 4, c = b & 0x07, least = 0x10000;
  else return 0;
  // Has to come before the loop, which reads n - 1 bytes past At without looking at the size.
  if (At + n > Text.size()) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    const auto t = static_cast<unsigned char>(Text[At + i]);
    if ((t & 0xC0) != 0x80) return 0;
    c = (c << 6) | (t & 0x3F);
  }
  // The lead byte alone does not rule out every overlong form: E0 9F BF decodes to 7FFh, below the
  // 800h that three bytes must reach. C is set only after this check, so a refused sequence leaves
  // it alone.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  C = c;
  return n;
}

std::string CodePointName(char32_t C) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(C));
  return text;
}

// T must hold digits from From to From + Count; nothing is checked here. At four digits the value
// is at most 9999, which fits the result.
uint16_t DigitsValue(std::string_view T, std::size_t From, std::size_t Count) {
  int v = 0;
  for (std::size_t i = From; i < From + Count; ++i) v = v * 10 + (T[i] - '0');
  return static_cast<uint16_t>(v);
}

// YYYYMMDD of a real day.
bool StoredDateIsValid(std::string_view T) {
  // Looks at the characters but not at their number: callers pass eight, or DigitsValue would read
  // past the end. IsValidDate takes month, day and year in that order, hence the offsets 4, 6 and
  // 0.
  for (char c : T)
    if (!IsDigit(c)) return false;
  return IsValidDate(DigitsValue(T, 4, 2), DigitsValue(T, 6, 2), DigitsValue(T, 0, 4));
}

// Only lengthens: a text already longer than Length is left whole, so the fit must be checked
// elsewhere.
void Pad(std::string& Stored, int Length) {
  if (static_cast<int>(Stored.size()) < Length) Stored.append(static_cast<std::size_t>(Length) - Stored.size(), ' ');
}

// A number for a field of Length and Decimals, as a typed number is stored:
// digit for digit, rounded half away from zero on its decimal digits, never
// through a binary fraction.
bool NumberText(std::string_view Value, int Length, int Decimals, std::string& Stored) {
  const auto fitted = FittedNumber(std::string(Value), Length, Decimals);
  if (!fitted) return false;
  Stored = *fitted;
  return true;
}

}  // namespace

// Out is appended to, not replaced. The text is written out in full even when the result is false,
// which tells only that placeholders stand in for some characters.
bool AppendAsUtf8(std::string& Out, std::string_view Text, const CodePage& Page) {
  std::size_t ascii = 0;
  while (ascii < Text.size() && static_cast<unsigned char>(Text[ascii]) < 0x80) ++ascii;
  Out.append(Text.substr(0, ascii));
  Text.remove_prefix(ascii);
  if (Text.empty()) return true;
  if (Page.IsUtf8()) {
    // Text that is UTF-8 already comes back as it is; anything else had a
    // placeholder put in.
    const std::string converted = Page.ToUtf8(std::string(Text));
    Out += converted;
    return converted == Text;
  }
  bool whole = true;
  for (char c : Text) {
    if (static_cast<unsigned char>(c) < 0x80) {
      Out += c;
      continue;
    }
    // Each byte is looked up as a string of its own, which is right because the pages handled here
    // use one byte for a character; UTF-8 has returned above.
    const char32_t u = Page.CharAt(std::string(1, c), 0);
    whole = whole && u != CodePage::Placeholder;
    AppendUtf8(Out, u);
  }
  return whole;
}

namespace {
// Out's text: T itself when it is ASCII (the same in UTF-8), else converted.
void SetText(OutValue& Out, std::string_view T, const CodePage& Page) {
  // A value that is ASCII throughout leaves Out.Converted as an earlier value left it, so readers
  // must go by Out.Text.
  std::size_t ascii = 0;
  while (ascii < T.size() && static_cast<unsigned char>(T[ascii]) < 0x80) ++ascii;
  if (ascii == T.size()) {
    Out.Text = T;
    return;
  }
  Out.Converted.clear();
  Out.Placeholders = !AppendAsUtf8(Out.Converted, T, Page);
  Out.Text = Out.Converted;
}
}  // namespace

void ExportValue(char Type, std::string_view Stored, const CodePage& Page, OutValue& Out) {
  Out.Text = {};
  Out.Placeholders = false;
  Out.What = OutValue::Kind::Text;
  switch (Type) {
    case 'N':
    case 'F': {
      const std::string_view t = TrimBlanks(Stored);
      // Asterisks only: no number (GDAL writes a null so).
      if (t.empty() || t.find_first_not_of('*') == std::string_view::npos) {
        Out.What = OutValue::Kind::None;
        return;
      }
      int whole = 0, fraction = 0;
      // PlainDecimal comes first because it spares the string that DecimalNumber needs. Text that
      // neither accepts keeps Kind::Text, so damaged contents are exported as they stand instead
      // of being dropped.
      if (PlainDecimal(t, whole, fraction) || DecimalNumber(std::string(t))) Out.What = OutValue::Kind::Number;
      SetText(Out, t, Page);
      return;
    }
    case 'D': {
      const std::string_view t = TrimRightBlanks(Stored);
      // Zeros only: no date (GDAL writes a null so).
      if (t.empty() || t.find_first_not_of('0') == std::string_view::npos) {
        Out.What = OutValue::Kind::None;
        return;
      }
      // 20240229 becomes 2024-02-29. Eight digits that are no real day, such as 20230230, fall
      // through and go out unchanged.
      if (t.size() == 8 && StoredDateIsValid(t)) {
        Out.Converted.assign(t.substr(0, 4)).append("-").append(t.substr(4, 2)).append("-").append(t.substr(6, 2));
        Out.Text = Out.Converted;
        return;
      }
      SetText(Out, t, Page);
      return;
    }
    case 'L': {
      const std::string_view t = TrimBlanks(Stored);
      char letter = ' ';
      // LogicalValue refuses an empty text, so a blank field is let through first with letter
      // still ' '. A stored "?" also sets ' ', and both come out as no value. Truth is set only in
      // this branch and means nothing for other kinds.
      if (t.size() <= 1 && (t.empty() || LogicalValue(t, letter))) {
        Out.What = letter == ' ' ? OutValue::Kind::None : OutValue::Kind::Logical;
        Out.Truth = letter == 'T';
        return;
      }
      SetText(Out, t, Page);
      return;
    }
    // A memo keeps its trailing blanks, unlike the character types below.
    case 'M':
      SetText(Out, Stored, Page);
      return;
    default:
      SetText(Out, TrimRightBlanks(Stored), Page);
      return;
  }
}

// Works through Text one character at a time, with printable ASCII taken in runs. On false, Out
// may hold the part converted so far and must not be stored. LineEnds lets tabs and line ends
// through, as memos need; without it they are refused like other control characters, 7Fh included.
bool ToCodePage(std::string_view Text, const CodePage& Page, bool LineEnds, std::string& Out, std::string& Problem) {
  Out.clear();
  for (std::size_t at = 0; at < Text.size();) {
    const char c = Text[at];
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      // A run of printable ASCII, the same in every page.
      std::size_t end = at + 1;
      while (end < Text.size() && static_cast<unsigned char>(Text[end]) >= 0x20 &&
             static_cast<unsigned char>(Text[end]) < 0x7F)
        ++end;
      Out.append(Text.substr(at, end - at));
      at = end;
      continue;
    }
    if (b < 0x80) {
      if (LineEnds && (c == '\n' || c == '\r')) {
        Out += "\r\n";
        // CR, LF and CR LF each become one CR LF. The pair is taken as two bytes at once, or its
        // LF would be counted as a second line end.
        at += c == '\r' && at + 1 < Text.size() && Text[at + 1] == '\n' ? 2 : 1;
        continue;
      }
      if (LineEnds && c == '\t') {
        Out += c;
        ++at;
        continue;
      }
      Problem = (c == '\n' || c == '\r') ? "a line end in a field that holds one line"
                                         : "a control character (" + CodePointName(b) + ")";
      return false;
    }
    char32_t ch = 0;
    const std::size_t n = DecodeUtf8At(Text, at, ch);
    if (n == 0) {
      Problem = "bytes that are not UTF-8";
      return false;
    }
    if (Page.IsUtf8()) {
      Out.append(Text.substr(at, n));
    } else {
      // An empty result means the page has no such character. The value is then refused, so import
      // never puts a substitute into the table.
      const std::string bytes = Page.Encode(ch);
      if (bytes.empty()) {
        Problem = "\"" + std::string(Text.substr(at, n)) + "\" (" + CodePointName(ch) + ")" + NotInPage + Page.Name();
        return false;
      }
      Out += bytes;
    }
    at += n;
  }
  return true;
}

// "?" counts as a known value and gives a blank, the stored form of an undecided logical. An empty
// text returns false, so callers deal with it before or beside this call.
bool LogicalValue(std::string_view Value, char& Letter) {
  const std::string_view t = TrimBlanks(Value);
  if (t == "?") return Letter = ' ', true;
  if (t.size() == 1) {
    switch (t[0]) {
      case 'T': case 't': case 'Y': case 'y': return Letter = 'T', true;
      case 'F': case 'f': case 'N': case 'n': return Letter = 'F', true;
      default: return false;
    }
  }
  if (SameWord(t, "true") || SameWord(t, "yes") || SameWord(t, ".T.")) return Letter = 'T', true;
  if (SameWord(t, "false") || SameWord(t, "no") || SameWord(t, ".F.")) return Letter = 'F', true;
  return false;
}

bool DateValue(std::string_view Value, std::string& Stored) {
  const std::string_view t = TrimBlanks(Value);
  // A text of ten characters with dashes in these places is judged as ISO only: 2023-02-30 fails
  // here and no other reading is tried.
  if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
    // ISO 8601: YYYY-MM-DD, the stored form with the dashes taken out.
    std::string digits;
    digits.append(t.substr(0, 4)).append(t.substr(5, 2)).append(t.substr(8, 2));
    if (!StoredDateIsValid(digits)) return false;
    Stored = digits;
    return true;
  }
  // The slash test matters because 1/2/2024 also has eight characters and belongs to the typed
  // form below.
  if (t.size() == 8 && t.find('/') == std::string_view::npos) {
    // The stored form itself.
    if (!StoredDateIsValid(t)) return false;
    Stored.assign(t);
    return true;
  }
  if (t.find('/') == std::string_view::npos) return false;
  // The typed form MM/DD/YYYY, read as typed entry reads it into a blank
  // field: a two-digit year in the 100 years from the epoch (1930-2029).
  for (char c : t)
    if (!IsDigit(c) && c != '/') return false;
  const int32_t day = TypedDateToDayNumber(std::string(t), -1);
  if (day < 0) return false;
  Stored = StoredDateText(day);
  return true;
}

// Whole and Fraction count digits, not values: "-12.50" gives 2 and 2. "5." and ".5" pass, while
// "." and "-" fail for want of a digit. Blanks and exponents fail at the final position test. Both
// counts are set even when the result is false.
bool PlainDecimal(std::string_view Value, int& Whole, int& Fraction) {
  std::size_t i = 0;
  if (i < Value.size() && (Value[i] == '-' || Value[i] == '+')) ++i;
  const std::size_t from = i;
  while (i < Value.size() && IsDigit(Value[i])) ++i;
  Whole = static_cast<int>(i - from);
  Fraction = 0;
  if (i < Value.size() && Value[i] == '.') {
    const std::size_t point = ++i;
    while (i < Value.size() && IsDigit(Value[i])) ++i;
    Fraction = static_cast<int>(i - point);
  }
  return i == Value.size() && Whole + Fraction > 0;
}

bool ImportIsNull(const InField& F, std::string_view Value, bool Null) {
  if (F.NullBit < 0) return false;
  if (Null) return true;
  // An empty I, Y or B would be stored as 00h bytes, which read back as a real zero, so it becomes
  // null where the field allows that. Other types turn null only when the caller says so.
  return (F.Type == 'I' || F.Type == 'Y' || F.Type == 'B') && TrimBlanks(Value).empty();
}

void SetNullFlagsBit(uint8_t* Flags, int Bit, bool On) {
  // A negative Bit marks a field without a flag, and Flags is not touched. Bit 10 is mask 04h in
  // byte 1.
  if (Bit < 0) return;
  const auto mask = static_cast<uint8_t>(1u << (Bit % 8));
  uint8_t& byte = Flags[Bit / 8];
  byte = On ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

void MemoPointerBytes(const InField& F, int32_t Block, char* Out) {
  const auto length = static_cast<std::size_t>(F.Length);
  if (F.Vfp && length == 4) {
    PutLE32(reinterpret_cast<uint8_t*>(Out), static_cast<uint32_t>(Block));
    return;
  }
  std::string text = MemoFieldText(Block, F.Length);
  // Brings the text to exactly the field's length, so the copy below neither reads past it nor
  // leaves old bytes in the record.
  text.resize(length, ' ');
  std::memcpy(Out, text.data(), length);
}

namespace {

// A Visual FoxPro date and time in the value text's form: YYYYMMDDHHMMSS
// as it is, YYYY-MM-DDTHH:MM:SS (or a blank for the T) without the marks.
std::string DateTimeDigits(std::string_view T) {
  // 2024-02-29T13:05:00 becomes 20240229130500. Only the marks are checked here; any other text,
  // or marks with bad digits between them, is left for BinaryValueBytes to judge.
  if (T.size() == 19 && T[4] == '-' && T[7] == '-' && (T[10] == 'T' || T[10] == ' ') && T[13] == ':' && T[16] == ':') {
    std::string digits;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) digits += T[i];
    return digits;
  }
  return std::string(T);
}

// I, Y, T, B of a Visual FoxPro table: the value text's bytes.
bool BinaryValue(const InField& F, std::string_view Trimmed, std::string& Stored, std::string& Problem) {
  // Sized beforehand because BinaryValueBytes writes into this buffer through a bare pointer and
  // takes its length from Stored.size().
  Stored.assign(static_cast<std::size_t>(F.Length), '\0');
  const std::string text = F.Type == 'T' ? DateTimeDigits(Trimmed) : std::string(Trimmed);
  if (BinaryValueBytes(F.Type, Stored.size(), text, reinterpret_cast<uint8_t*>(Stored.data()))) return true;
  const std::string quoted = "\"" + std::string(Trimmed) + "\"";
  switch (F.Type) {
    case 'I': Problem = quoted + " is not an integer of type I (-2147483648 to 2147483647)"; break;
    case 'Y': Problem = quoted + " is not a currency value (a number of at most four decimals)"; break;
    case 'T': Problem = quoted + " is not a date and time (YYYYMMDDHHMMSS or YYYY-MM-DDTHH:MM:SS)"; break;
    default: Problem = quoted + " is not a number"; break;
  }
  return false;
}

}  // namespace

// The order of the tests decides the outcome: memos first, then binary types, then empty values,
// then the type itself. On success Stored holds the field's bytes at full length, except for a
// memo, where it is the converted text of whatever length.
bool ImportValue(const InField& F, std::string_view Value, const CodePage& Page, std::string& Stored,
                 std::string& Problem, bool* Varying) {
  Stored.clear();
  if (Varying) *Varying = false;
  // Returns before any trimming, so blanks at either end of a memo survive.
  if (F.Type == 'M') return ToCodePage(Value, Page, true, Stored, Problem);
  const std::string_view trimmed = TrimBlanks(Value);
  // Outside Visual FoxPro tables these letters are not written as binary; a value for them ends in
  // the refusal of the default case.
  const bool binary = F.Vfp && (F.Type == 'I' || F.Type == 'Y' || F.Type == 'T' || F.Type == 'B');
  if (binary && trimmed.empty()) {  // no value: 00h bytes, as a new record holds
    Stored.assign(static_cast<std::size_t>(F.Length), '\0');
    return true;
  }
  if (binary) return BinaryValue(F, trimmed, Stored, Problem);
  // C is left out because it takes the common path below, where an empty text is padded to the
  // same blanks.
  if (trimmed.empty() && F.Type != 'C') {  // no value: the field stays blank
    Pad(Stored, F.Length);
    return true;
  }
  const std::string type(1, F.Type);
  switch (F.Type) {
    case 'N':
    case 'F':
      if (NumberText(trimmed, F.Length, F.Decimals, Stored)) return true;
      // DecimalNumber is asked only after the fit has failed, to tell a number too large for the
      // field from a text that is no number.
      Problem = DecimalNumber(std::string(trimmed))
                    ? "\"" + std::string(trimmed) + "\" does not fit " + type + "(" + std::to_string(F.Length) + "," +
                          std::to_string(F.Decimals) + ")"
                    : "\"" + std::string(trimmed) + "\" is not a number";
      return false;
    case 'D':
      if (DateValue(trimmed, Stored)) return true;
      Problem = "\"" + std::string(trimmed) + "\" is not a date (YYYY-MM-DD or MM/DD/YYYY)";
      return false;
    case 'L': {
      char letter = ' ';
      if (!LogicalValue(trimmed, letter)) {
        Problem = "\"" + std::string(trimmed) + "\" is not a logical (T, F, Y, N, true or false)";
        return false;
      }
      Stored.assign(1, letter);
      Pad(Stored, F.Length);
      return true;
    }
    case 'C':
      break;
    case 'V':
      if (F.Vfp) break;
      [[fallthrough]];
    default:
      // Other programs' types (binary numbers, dates and times, pictures)
      // are not text: text written there would be wrong data.
      Problem = "a field of type " + type + " is not filled from text";
      return false;
  }
  // Only trailing blanks go; leading ones are part of the text.
  if (!ToCodePage(TrimRightBlanks(Value), Page, false, Stored, Problem)) return false;
  // Measured after conversion, since Length counts bytes. Four two-byte characters in UTF-8 make 8
  // bytes and do not fit a C(5), which is why the message adds the byte count.
  if (static_cast<int>(Stored.size()) > F.Length) {
    const std::size_t chars = Page.CharCount(Stored);
    Problem = "too long: " + std::to_string(chars) + (chars == 1 ? " character" : " characters") + " for " + type + "(" +
              std::to_string(F.Length) + ")";
    if (Page.IsUtf8()) Problem += " (" + std::to_string(Stored.size()) + " bytes in UTF-8)";
    return false;
  }
  if (F.Type == 'V') {
    std::string bytes(static_cast<std::size_t>(F.Length), ' ');
    // The bytes are built in a second buffer because Stored is still the source. The caller's
    // Varying receives the result that belongs with the field's VaryingBit.
    const bool varying = VarcharBytes(Stored, bytes.size(), F.VaryingBit >= 0, reinterpret_cast<uint8_t*>(bytes.data()));
    if (Varying) *Varying = varying;
    Stored = std::move(bytes);
    return true;
  }
  Pad(Stored, F.Length);
  return true;
}

namespace {

// Count bytes of C at To, and Count bytes of From at To: short runs (field
// values) moved without a call into the library, sixteen bytes a step.
void FillShort(char* To, char C, std::size_t Count) {
#if defined(__SSE2__)
  if (Count >= 16) {
    const __m128i c = _mm_set1_epi8(C);
    for (std::size_t i = 0; i + 16 <= Count; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(To + i), c);
    // The last sixteen bytes are stored again from the end to cover a remainder: for 20 bytes the
    // loop fills 0 to 15 and this fills 4 to 19. It stays inside the run only because Count is at
    // least 16.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(To + Count - 16), c);
    return;
  }
#endif
  // The multiplication repeats the byte in all eight places: a blank, 20h, gives
  // 2020202020202020h.
  const uint64_t eight = 0x0101010101010101ULL * static_cast<unsigned char>(C);
  // Two stores that may overlap cover every count from 8 to 15: for 11 bytes they fill 0 to 7 and
  // 3 to 10. The branch for 4 to 7 does the same with four bytes.
  if (Count >= 8) {
    std::memcpy(To, &eight, 8);
    std::memcpy(To + Count - 8, &eight, 8);
  } else if (Count >= 4) {
    std::memcpy(To, &eight, 4);
    std::memcpy(To + Count - 4, &eight, 4);
  } else {
    for (std::size_t i = 0; i < Count; ++i) To[i] = C;
  }
}

// Uses the overlapping steps of FillShort. To and From must be separate buffers, since the
// sixteen-byte path reads its tail after it has begun to write.
void CopyShort(char* To, const char* From, std::size_t Count) {
#if defined(__SSE2__)
  if (Count >= 16) {
    for (std::size_t i = 0; i + 16 <= Count; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(To + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(From + i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(To + Count - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(From + Count - 16)));
    return;
  }
#endif
  uint64_t a = 0, b = 0;
  if (Count >= 8) {
    std::memcpy(&a, From, 8);
    std::memcpy(&b, From + Count - 8, 8);
    std::memcpy(To, &a, 8);
    std::memcpy(To + Count - 8, &b, 8);
  } else if (Count >= 4) {
    uint32_t c = 0, d = 0;
    std::memcpy(&c, From, 4);
    std::memcpy(&d, From + Count - 4, 4);
    std::memcpy(To, &c, 4);
    std::memcpy(To + Count - 4, &d, 4);
  } else {
    for (std::size_t i = 0; i < Count; ++i) To[i] = From[i];
  }
}

// A plain decimal number as FittedNumber stores it, when it is written as
// the field stores it already: an optional "-", digits without a leading
// zero (or one zero), and when the field has decimals, a point and at most
// that many. False for every other text (FittedNumber decides those).
bool StoredFormNumber(std::string_view V, const InField& F, char* Out) {
  const char* v = V.data();
  const std::size_t n = V.size();
  // Reads the first character unasked, so V must not be empty; ImportValueInto handles an empty
  // value before it calls this.
  const std::size_t whole = v[0] == '-' ? 1 : 0;
  std::size_t i = whole;
  while (i < n && IsDigit(v[i])) ++i;
  const std::size_t wholeDigits = i - whole;
  // Turns away "007", "+5" and ".5", whose stored form differs from their spelling.
  if (wholeDigits == 0 || (wholeDigits > 1 && v[whole] == '0')) return false;
  std::size_t fraction = i, fractionDigits = 0;
  if (i < n) {
    if (v[i] != '.' || F.Decimals == 0) return false;
    fraction = ++i;
    while (i < n && IsDigit(v[i])) ++i;
    fractionDigits = i - fraction;
    if (i != n || fractionDigits > static_cast<std::size_t>(F.Decimals)) return false;
  }
  if (whole == 1) {  // "-0": stored without its sign
    bool nonzero = false;
    for (std::size_t k = 1; k < n; ++k) nonzero = nonzero || (v[k] != '0' && v[k] != '.');
    if (!nonzero) return false;
  }
  const auto decimals = static_cast<std::size_t>(std::max(F.Decimals, 0));
  const std::size_t size = whole + wholeDigits + (decimals > 0 ? 1 + decimals : 0);
  const auto length = static_cast<std::size_t>(F.Length);
  // Every refusal comes before the first write, so Out is unchanged on false. "-3.5" in an N(8,2)
  // has size 1 + 1 + 3 = 5 and is written as three blanks, "-3", the point, "5" and one added
  // zero.
  if (size > length) return false;
  char* o = Out + (length - size);
  FillShort(Out, ' ', length - size);
  CopyShort(o, v, whole + wholeDigits);
  o += whole + wholeDigits;
  if (decimals > 0) {
    *o++ = '.';
    CopyShort(o, v + fraction, fractionDigits);
    FillShort(o + fractionDigits, '0', decimals - fractionDigits);
  }
  return true;
}

// Every byte of T printable ASCII (20h to 7Eh), the same in every page;
// sixteen bytes a step where the processor compares them at once.
bool PrintableAscii(std::string_view T) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi8(0x1F), above = _mm_set1_epi8(0x7F);
  for (; i + 16 <= T.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(T.data() + i));
    // Signed: the bytes from 80h on are below 1Fh.
    const __m128i in = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
    if (_mm_movemask_epi8(in) != 0xFFFF) return false;
  }
#endif
  bool printable = true;
  // One comparison checks both ends: after the subtraction 20h to 7Eh become 0 to 5Eh, while lower
  // bytes wrap round to high values and 7Fh upward land at 5Fh or more.
  for (; i < T.size(); ++i) printable = printable && static_cast<unsigned char>(T[i] - 0x20) < 0x5F;
  return printable;
}

// Out needs room for eight bytes and is written only once the day is known to be real.
bool IsoDate(std::string_view V, char* Out) {
  if (V.size() != 10 || V[4] != '-' || V[7] != '-') return false;
  constexpr std::size_t digits[] = {0, 1, 2, 3, 5, 6, 8, 9};
  for (std::size_t i : digits)
    if (!IsDigit(V[i])) return false;
  if (!IsValidDate(DigitsValue(V, 5, 2), DigitsValue(V, 8, 2), DigitsValue(V, 0, 4))) return false;
  std::copy(V.data(), V.data() + 4, Out);
  std::copy(V.data() + 5, V.data() + 7, Out + 4);
  std::copy(V.data() + 8, V.data() + 10, Out + 6);
  return true;
}

}  // namespace

// Each quick path either fills all Length bytes of Out or leaves them untouched before its break,
// so ImportValue can start afresh. Stored and Problem are scratch for that slower way; after a
// quick success they still hold what an earlier value left there.
bool ImportValueInto(const InField& F, std::string_view Value, const CodePage& Page, char* Out, std::string& Stored,
                     std::string& Problem) {
  const auto length = static_cast<std::size_t>(F.Length);
  switch (F.Type) {
    case 'C': {
      const std::string_view t = TrimRightBlanks(Value);
      // In printable ASCII a byte is a character in every page, so the byte length settles the fit
      // without a conversion.
      if (t.size() > length || !PrintableAscii(t)) break;
      CopyShort(Out, t.data(), t.size());
      FillShort(Out + t.size(), ' ', length - t.size());
      return true;
    }
    case 'N':
    case 'F':
      if (Value.empty()) {
        FillShort(Out, ' ', length);
        return true;
      }
      if (StoredFormNumber(Value, F, Out)) return true;
      break;
    case 'D':
      if (length == 8 && IsoDate(Value, Out)) return true;
      break;
    case 'L':
      // These exact lower-case words are the JSON spellings; "TRUE" or "yes" takes the slower way
      // to the same letter.
      if (length == 1 && Value.size() == 4 && std::memcmp(Value.data(), "true", 4) == 0) return *Out = 'T', true;
      if (length == 1 && Value.size() == 5 && std::memcmp(Value.data(), "false", 5) == 0) return *Out = 'F', true;
      if (length == 1 && Value.size() <= 1) {
        char letter = ' ';
        // A lone blank is refused by LogicalValue and goes on to ImportValue, which stores it as
        // an empty field.
        if (Value.empty() || LogicalValue(Value, letter)) return *Out = letter, true;
      }
      break;
    default:
      break;
  }
  if (!ImportValue(F, Value, Page, Stored, Problem)) return false;
  const std::size_t kept = WholeCharsLength(Stored, length, Page);
  CopyBytes(Out, Stored.data(), kept);
  // Blanks whatever follows the copied bytes, so nothing of the buffer's earlier contents stays in
  // the field.
  std::fill(Out + kept, Out + length, ' ');
  return true;
}
