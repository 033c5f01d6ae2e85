// Evaluation: each node computes its value from its operands' values, texts
// into the room Parse gave it (or as a view of an operand's text or of the
// record's bytes), so that nothing is allocated per record.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "expr/ExprNode.h"
#include "expr/ParsedExpression.h"
#include "util/Dates.h"

namespace {

// What stays the same through one evaluation: Evaluate builds it once per record and Eval hands it
// down the tree by reference. Field offsets count from Record, whose first byte is the deletion
// mark. Fields is asked for the text of fields that cannot be read in place and for the case
// tables.
struct Context {
  const uint8_t* Record;
  int32_t Number;
  const ExprFields* Fields;
};

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// A number as a numeric field holds it: leading blanks, a sign, digits with
// an optional fraction (and exponent, as F fields may hold); 0 when blank.
double NumberOf(const char* P, std::size_t N) {
  // Reads digits as one integer and divides once at the end: "  -12.50" gives whole 1250 and
  // fraction 2, so 1250 / 100 = 12.5, then the sign.
  std::size_t i = 0;
  while (i < N && P[i] == ' ') ++i;
  bool negative = false;
  if (i < N && (P[i] == '-' || P[i] == '+')) negative = P[i++] == '-';
  int64_t whole = 0;
  int digits = 0, fraction = 0;
  bool dot = false;
  const std::size_t from = i;
  for (; i < N; ++i) {
    const char c = P[i];
    if (IsDigit(c)) {
      if (digits >= 15) break;  // beyond exact integers: the general reading
      whole = whole * 10 + (c - '0');
      // Zeros ahead of the first significant digit do not use up the 15, but zeros after the point
      // do. So fraction cannot exceed digits, and thus 15, the last index of tens.
      if (whole != 0 || dot) ++digits;
      if (dot) ++fraction;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      break;
    }
  }
  // A blank ends the number, so trailing blanks stay on the fast path; another byte that stopped
  // the loop leads to strtod.
  if (i < N && P[i] != ' ') {
    // An exponent or more digits than a double holds exactly: strtod.
    char text[64];
    // The field's bytes have no terminator, so they are copied and closed with a zero, at most 63
    // of them. The copy starts after the sign, which is applied to the result.
    const std::size_t n = std::min<std::size_t>(N - from, sizeof text - 1);
    std::memcpy(text, P + from, n);
    text[n] = 0;
    const double v = std::strtod(text, nullptr);
    return negative ? -v : v;
  }
  static const double tens[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  // Whole is below 10^15 and the powers in tens are exact doubles, so this single division is the
  // one rounding; multiplying by 0.1 per digit would add up errors.
  const double v = static_cast<double>(whole) / tens[fraction];
  return negative ? -v : v;
}

// YYYYMMDD: its day number, the blank day when it is no valid date.
int32_t DayOf(const char* P, std::size_t N) {
  // The digits are checked before any arithmetic, so blanks or other bytes in the field give the
  // blank day rather than a nonsense date.
  if (N < 8) return ExprBlankDay;
  int v[8];
  for (int k = 0; k < 8; ++k) {
    if (!IsDigit(P[k])) return ExprBlankDay;
    v[k] = P[k] - '0';
  }
  const auto year = static_cast<uint16_t>(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3]);
  const auto month = static_cast<uint16_t>(v[4] * 10 + v[5]);
  const auto day = static_cast<uint16_t>(v[6] * 10 + v[7]);
  if (!IsValidDate(month, day, year)) return ExprBlankDay;
  return DaysFromDate(month, day, year);
}

// Any other byte, a blank or "?" among them, counts as false.
bool LogicalOf(char C) { return C == 'T' || C == 't' || C == 'Y' || C == 'y'; }

// Finds the field's bytes, then converts them by the node's type. An in-place text stays a view
// into the record, so it is good only while the record buffer is unchanged.
void ReadField(ExprNode& N, const Context& C) {
  const ExprField& f = N.Field;
  const char* p;
  std::size_t n;
  if (f.InPlace) {
    p = reinterpret_cast<const char*>(C.Record) + f.Offset;
    n = f.Length;
  } else {
    // Scratch belongs to the node and is refilled for each record; p and n are taken after the
    // call because filling it may move its storage.
    C.Fields->ValueText(N.FieldNumber, C.Record, N.Scratch);
    p = N.Scratch.data();
    n = N.Scratch.size();
  }
  switch (N.Type) {
    case ExprType::Text:
      if (f.InPlace) {
        N.Value.Text = std::string_view(p, n);
      } else {  // as wide in every record: filled with blanks or cut
        // The width comes from the room and not from this record's value: with a room of 5, "AB"
        // becomes "AB" and three blanks, and "ABCDEFG" becomes "ABCDE".
        const std::size_t width = N.Room.size();
        const std::size_t k = std::min(n, width);
        std::memcpy(N.Room.data(), p, k);
        std::memset(N.Room.data() + k, ' ', width - k);
        N.Value.Text = N.Room;
      }
      break;
    case ExprType::Number: N.Value.Number = NumberOf(p, n); break;
    case ExprType::Date: N.Value.Day = DayOf(p, n); break;
    case ExprType::Logical: N.Value.Logical = n > 0 && LogicalOf(p[0]); break;
  }
}

// Halves away from zero, as dBase rounds; the small nudge keeps a decimal
// half (1.005) that the binary double holds just below it a half.
double RoundTo(double V, int Decimals) {
  // For 1.005 to 2 decimals, scaled is just under 100.5; the nudge of about 1e-13 lifts it over,
  // round gives 101 and the result is 1.01. The nudge takes the sign of the value, so negatives
  // mirror this. Negative Decimals round left of the point: 1234 with -2 gives 1200.
  const double scale = std::pow(10.0, Decimals);
  const double scaled = V * scale;
  const double r = std::round(scaled + std::copysign(std::fabs(scaled) * 1e-15, scaled));
  return r / scale;
}

// STR and STRZERO: Value in Width characters with Decimals decimals,
// rounded; fewer decimals when only they do not fit, stars when the whole
// part does not.
std::size_t Format(char* Out, int Width, int Decimals, double Value, bool Zeros) {
  // Writes exactly Width bytes to Out without a terminator, and nothing when Width is not
  // positive; the caller must see that Out has that many.
  if (Width <= 0) return 0;
  Decimals = std::clamp(Decimals, 0, 15);
  char text[400];
  int length = 0;
  // Each try rounds the original value anew, so no rounding builds on another. 123.456 in width 5
  // with 2 decimals gives "123.46", too long, then "123.5", which fits.
  for (int d = Decimals; d >= 0; --d) {
    double r = RoundTo(Value, d);
    if (r == 0) r = 0;  // no "-0"
    // A length beyond Width leads to the stars below. The limit of 1e300 also keeps the longest
    // output, some 300 digits with point and decimals, within text.
    if (!std::isfinite(r) || std::fabs(r) >= 1e300) {
      length = Width + 1;
      break;
    }
    length = std::snprintf(text, sizeof text, "%.*f", d, r);
    if (length <= Width) break;
  }
  if (length > Width) {
    std::memset(Out, '*', static_cast<std::size_t>(Width));
    return static_cast<std::size_t>(Width);
  }
  const int fill = Width - length;
  // The minus goes ahead of the zeros: -5 in width 4 becomes "-005", not "00-5".
  if (Zeros && text[0] == '-') {
    Out[0] = '-';
    std::memset(Out + 1, '0', static_cast<std::size_t>(fill));
    std::memcpy(Out + 1 + fill, text + 1, static_cast<std::size_t>(length - 1));
  } else {
    std::memset(Out, Zeros ? '0' : ' ', static_cast<std::size_t>(fill));
    std::memcpy(Out + fill, text, static_cast<std::size_t>(length));
  }
  return static_cast<std::size_t>(Width);
}

// -1, 0, 1 between texts A and B, the shorter as if filled with blanks.
int CompareFilled(std::string_view A, std::string_view B) {
  const std::size_t n = std::max(A.size(), B.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Bytes are compared unsigned, so those from 0x80 up come after ASCII whether or not char is
    // signed.
    const auto a = static_cast<uint8_t>(i < A.size() ? A[i] : ' ');
    const auto b = static_cast<uint8_t>(i < B.size() ? B[i] : ' ');
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

std::string_view TrimmedRight(std::string_view T) {
  while (!T.empty() && T.back() == ' ') T.remove_suffix(1);
  return T;
}
std::string_view TrimmedLeft(std::string_view T) {
  while (!T.empty() && T.front() == ' ') T.remove_prefix(1);
  return T;
}

// Texts compared as dBase does with SET EXACT OFF: when the right side is
// shorter, only as many bytes of the left side as it has; "==" exactly,
// trailing blanks aside.
int CompareTexts(std::string_view L, std::string_view R, ExprRelation Rel) {
  if (Rel == ExprRelation::Exact) return CompareFilled(TrimmedRight(L), TrimmedRight(R));
  // Only the left side is cut, so the sides are not interchangeable: "OSLO" = "OSL" holds, but
  // "OSL" = "OSLO" does not, as the missing byte counts as a blank. An empty right side equals
  // every text.
  if (R.size() < L.size()) L = L.substr(0, R.size());
  return CompareFilled(L, R);
}

template <class T>
int Order(T A, T B) {
  return A < B ? -1 : A > B ? 1 : 0;
}

// Exact needs no case of its own here: CompareTexts has already applied its stricter rule when it
// made the order.
bool Holds(int Order, ExprRelation Rel) {
  switch (Rel) {
    case ExprRelation::Equal: case ExprRelation::Exact: return Order == 0;
    case ExprRelation::NotEqual: return Order != 0;
    case ExprRelation::Less: return Order < 0;
    case ExprRelation::Greater: return Order > 0;
    case ExprRelation::LessOrEqual: return Order <= 0;
    case ExprRelation::GreaterOrEqual: return Order >= 0;
  }
  return false;
}

// Both values must already be computed and be of Type, since only that member is read. Rel matters
// for texts alone; false orders before true.
int CompareValues(const ExprValue& A, const ExprValue& B, ExprType Type, ExprRelation Rel) {
  switch (Type) {
    case ExprType::Text: return CompareTexts(A.Text, B.Text, Rel);
    case ExprType::Number: return Order(A.Number, B.Number);
    case ExprType::Date: return Order(A.Day, B.Day);
    case ExprType::Logical: return Order(A.Logical, B.Logical);
  }
  return 0;
}

const char* const DayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

// A number as a count or position: cut toward zero, within an int; not a
// number (0/0) is 0.
int WholeOf(double V) { return std::isnan(V) ? 0 : static_cast<int>(std::clamp(V, -2.0e9, 2.0e9)); }

void Eval(ExprNode& N, const Context& C);

// The letters of ASCII in N bytes from From to To changed in case, eight
// bytes at a time: From is a letter (of the case to change) when its seven
// low bits lie between First and Last and its high bit is clear; bit 5 then
// changes the case.
void AsciiCase(const char* From, char* To, std::size_t N, uint8_t First, uint8_t Last) {
  constexpr uint64_t ones = 0x0101010101010101ULL;
  // Adding this sets a byte's high bit when its low seven bits are at least First; beyondLast does
  // so when they are above Last. The sums stay below 0x100, so no byte carries into its neighbour.
  const uint64_t atLeastFirst = ones * static_cast<uint8_t>(0x80 - First);
  const uint64_t beyondLast = ones * static_cast<uint8_t>(0x80 - Last - 1);
  const auto word = [&](std::size_t At) {
    uint64_t x;
    std::memcpy(&x, From + At, 8);
    const uint64_t low = x & (ones * 0x7F);
    // The two sums differ in the high bit just for letters in the range. For "g" (0x67) going to
    // upper case they are 0x86 and 0x6C, leaving 0x80; shifted by 2 that is 0x20, and 0x67 becomes
    // 0x47, "G". ~x leaves out bytes above 0x7F.
    const uint64_t letters = ((low + atLeastFirst) ^ (low + beyondLast)) & ~x & (ones * 0x80);
    x ^= letters >> 2;
    std::memcpy(To + At, &x, 8);
  };
  std::size_t i = 0;
  for (; i + 8 <= N; i += 8) word(i);
  // With N = 11 the loop does bytes 0 to 7 and this does 3 to 10. Below eight bytes there is no
  // full word to read, so the loop by single bytes takes over.
  if (i < N && N >= 8) {
    word(N - 8);  // the last eight again: each byte is read from From, so twice is once
    return;
  }
  for (; i < N; ++i) {
    const auto c = static_cast<uint8_t>(From[i]);
    To[i] = static_cast<char>(c >= First && c <= Last ? c ^ 0x20 : c);
  }
}

// The text made in N's room: its first Length bytes.
void Made(ExprNode& N, std::size_t Length) {
  N.Value.Text = std::string_view(N.Room.data(), std::min(Length, N.Room.size()));
}

// Bytes appended to N's room at At, cut to the room.
std::size_t Put(ExprNode& N, std::size_t At, std::string_view T) {
  // The inner min keeps the subtraction from wrapping when At lies beyond the room. The returned
  // end lets calls be chained, and once the room is full further calls add nothing.
  const std::size_t k = std::min(T.size(), N.Room.size() - std::min(At, N.Room.size()));
  if (k > 0) std::memcpy(N.Room.data() + At, T.data(), k);
  return At + k;
}
std::size_t Fill(ExprNode& N, std::size_t At, char Byte, std::size_t Count) {
  const std::size_t k = std::min(Count, N.Room.size() - std::min(At, N.Room.size()));
  if (k > 0) std::memset(N.Room.data() + At, Byte, k);
  return At + k;
}

// Computes N's value after those of the operands it needs, and leaves it in the node. Text results
// are views into a room, an operand's text or the record, so they hold until the next evaluation
// or change of the record.
void Eval(ExprNode& N, const Context& C) {
  ExprValue& v = N.Value;
  // Each call evaluates the operand again, so a case calls it once per operand and keeps the
  // result. An operand not asked for is not evaluated and keeps the value of an earlier record.
  const auto arg = [&](int K) -> const ExprValue& {
    Eval(*N.Arg[K], C);
    return N.Arg[K]->Value;
  };
  switch (N.Op) {
    case ExprOp::Constant: return;
    case ExprOp::Field: return ReadField(N, C);
    case ExprOp::Negate: v.Number = -arg(0).Number; return;
    case ExprOp::Power: { const double a = arg(0).Number; v.Number = std::pow(a, arg(1).Number); return; }
    case ExprOp::Multiply: { const double a = arg(0).Number; v.Number = a * arg(1).Number; return; }
    // A zero divisor is not caught: the result is an infinity or not a number, which Format turns
    // into stars and date arithmetic into the blank day.
    case ExprOp::Divide: { const double a = arg(0).Number; v.Number = a / arg(1).Number; return; }
    case ExprOp::Remainder: { const double a = arg(0).Number; v.Number = std::fmod(a, arg(1).Number); return; }
    case ExprOp::Add: { const double a = arg(0).Number; v.Number = a + arg(1).Number; return; }
    case ExprOp::Subtract: { const double a = arg(0).Number; v.Number = a - arg(1).Number; return; }
    case ExprOp::DatePlus: case ExprOp::DateMinus: {
      const int32_t day = arg(0).Day;
      const double n = std::trunc(arg(1).Number);
      if (day == ExprBlankDay) {
        v.Day = ExprBlankDay;
        return;
      }
      // Computed as a double, so a huge count cannot overflow the day number; the range is checked
      // before the cast back. Fractions of a day were dropped above.
      const double r = N.Op == ExprOp::DatePlus ? day + n : day - n;
      v.Day = r >= FirstDayNumber && r <= LastDayNumber ? static_cast<int32_t>(r) : ExprBlankDay;  // not a number too
      return;
    }
    case ExprOp::DateDifference: {
      const int32_t a = arg(0).Day, b = arg(1).Day;
      v.Number = a == ExprBlankDay || b == ExprBlankDay ? 0 : static_cast<double>(a) - b;
      return;
    }
    case ExprOp::Join: {
      const std::size_t at = Put(N, 0, arg(0).Text);
      return Made(N, Put(N, at, arg(1).Text));
    }
    // "AB  " joined with "CD" gives "ABCD  ": the blanks cut from the left text are put back at
    // the end, so the total length is that of a plain join.
    case ExprOp::JoinMovingBlanks: {
      const std::string_view a = arg(0).Text;
      const std::string_view kept = TrimmedRight(a);
      std::size_t at = Put(N, 0, kept);
      at = Put(N, at, arg(1).Text);
      return Made(N, Fill(N, at, ' ', a.size() - kept.size()));
    }
    case ExprOp::Compare: {
      arg(0);
      arg(1);
      v.Logical = Holds(CompareValues(N.Arg[0]->Value, N.Arg[1]->Value, N.OperandType, N.Relation), N.Relation);
      return;
    }
    // The search is by exact bytes. An empty left text is found at once and gives true, while At
    // answers 0 for it.
    case ExprOp::Contains: {
      const std::string_view a = arg(0).Text;
      v.Logical = arg(1).Text.find(a) != std::string_view::npos;
      return;
    }
    case ExprOp::Not: v.Logical = !arg(0).Logical; return;
    // The right operand is evaluated only when the left does not decide the result, here and in
    // Or, so putting the cheap test first saves time per record.
    case ExprOp::And: v.Logical = arg(0).Logical && arg(1).Logical; return;
    case ExprOp::Or: v.Logical = arg(0).Logical || arg(1).Logical; return;
    case ExprOp::Upper: case ExprOp::Lower: {
      const std::string_view a = arg(0).Text;
      const bool upper = N.Op == ExprOp::Upper;
      const std::size_t n = std::min(a.size(), N.Room.size());
      // The word-wise change knows ASCII letters only; otherwise each byte goes through a table of
      // the fields, which must cover all 256 values.
      if (N.AsciiCase) {
        AsciiCase(a.data(), N.Room.data(), n, upper ? 'a' : 'A', upper ? 'z' : 'Z');
        return Made(N, n);
      }
      const uint8_t* map = upper ? C.Fields->UpperCase() : C.Fields->LowerCase();
      for (std::size_t i = 0; i < n; ++i) N.Room[i] = static_cast<char>(map[static_cast<uint8_t>(a[i])]);
      return Made(N, n);
    }
    case ExprOp::TrimRight: v.Text = TrimmedRight(arg(0).Text); return;
    case ExprOp::TrimLeft: v.Text = TrimmedLeft(arg(0).Text); return;
    case ExprOp::TrimBoth: v.Text = TrimmedLeft(TrimmedRight(arg(0).Text)); return;
    case ExprOp::Substr: {
      const std::string_view a = arg(0).Text;
      // Positions count from 1, and a start below 1 is taken as 1. SUBSTR of "ABCDE" from 2 for 3
      // gives "BCD"; a start past the end or a negative count gives an empty text. The result is a
      // view, so no room is needed.
      const int start = std::max(WholeOf(arg(1).Number), 1);
      std::string_view r = static_cast<std::size_t>(start) > a.size() ? std::string_view() : a.substr(static_cast<std::size_t>(start - 1));
      if (N.Args == 3) r = r.substr(0, static_cast<std::size_t>(std::max(WholeOf(arg(2).Number), 0)));
      v.Text = r;
      return;
    }
    case ExprOp::Left: case ExprOp::Right: {
      const std::string_view a = arg(0).Text;
      const std::size_t n = std::min(static_cast<std::size_t>(std::max(WholeOf(arg(1).Number), 0)), a.size());
      v.Text = N.Op == ExprOp::Left ? a.substr(0, n) : a.substr(a.size() - n);
      return;
    }
    case ExprOp::Str: case ExprOp::StrZero: {
      const double n = arg(0).Number;
      // The width is held to the room because Format does not check it. Without a width argument
      // 10 is used, so the room must then have at least 10 bytes.
      const int width = N.Args > 1 ? std::clamp(WholeOf(arg(1).Number), 0, static_cast<int>(N.Room.size())) : 10;
      const int decimals = N.Args > 2 ? WholeOf(arg(2).Number) : 0;
      return Made(N, Format(N.Room.data(), width, decimals, n, N.Op == ExprOp::StrZero));
    }
    case ExprOp::Val: {
      const std::string_view a = arg(0).Text;
      // The number at the start: as far as it reads as one.
      std::size_t i = 0;
      while (i < a.size() && a[i] == ' ') ++i;
      // Finding the end first keeps letters away from NumberOf, whose strtod path would read an
      // exponent: "1E5" gives 1 here, not 100000. No number at the start gives 0.
      std::size_t end = i;
      if (end < a.size() && (a[end] == '-' || a[end] == '+')) ++end;
      bool dot = false;
      while (end < a.size() && (IsDigit(a[end]) || (a[end] == '.' && !dot))) dot |= a[end++] == '.';
      v.Number = NumberOf(a.data() + i, end - i);
      return;
    }
    case ExprOp::Dtos: {
      const int32_t day = arg(0).Day;
      if (day == ExprBlankDay) return Made(N, Fill(N, 0, ' ', 8));
      uint16_t m, d, y;
      DateFromDays(day, m, d, y);
      char text[16];
      std::snprintf(text, sizeof text, "%04u%02u%02u", static_cast<unsigned>(y % 10000), static_cast<unsigned>(m),
                    static_cast<unsigned>(d));
      return Made(N, Put(N, 0, std::string_view(text, 8)));
    }
    case ExprOp::Dtoc: {
      const int32_t day = arg(0).Day;
      // The size of the room alone decides between a four-digit and a two-digit year, so it must
      // be 10 for the former.
      const bool century = N.Room.size() == 10;
      if (day == ExprBlankDay) return Made(N, Put(N, 0, century ? "  /  /    " : "  /  /  "));
      uint16_t m, d, y;
      DateFromDays(day, m, d, y);
      char text[16];
      std::snprintf(text, sizeof text, century ? "%02u/%02u/%04u" : "%02u/%02u/%02u", static_cast<unsigned>(m),
                    static_cast<unsigned>(d), static_cast<unsigned>(century ? y % 10000 : y % 100));
      return Made(N, Put(N, 0, text));
    }
    case ExprOp::Ctod: v.Day = ExprReadDate(arg(0).Text); return;
    case ExprOp::Year: case ExprOp::Month: case ExprOp::Day: case ExprOp::Dow: {
      const int32_t day = arg(0).Day;
      if (day == ExprBlankDay) {
        v.Number = 0;
        return;
      }
      uint16_t m, d, y;
      DateFromDays(day, m, d, y);
      // (day + 1) % 7 is 0 on a Sunday, the same index as used in DayNames; one more makes Sunday
      // 1 and Saturday 7.
      v.Number = N.Op == ExprOp::Year ? y : N.Op == ExprOp::Month ? m : N.Op == ExprOp::Day ? d : (day + 1) % 7 + 1;
      return;
    }
    case ExprOp::Cdow: case ExprOp::Cmonth: {
      const int32_t day = arg(0).Day;
      if (day == ExprBlankDay) return Made(N, 0);
      uint16_t m, d, y;
      DateFromDays(day, m, d, y);
      // (m + 11) % 12 turns months 1 to 12 into indexes 0 to 11.
      const char* name = N.Op == ExprOp::Cdow ? DayNames[(day + 1) % 7] : MonthNames[(m + 11) % 12];
      return Made(N, Put(N, 0, name));
    }
    case ExprOp::Iif: {
      // Only the chosen branch is evaluated. Its whole value is copied, whatever its type, and the
      // node's own Type is put back afterwards. A text stays a view of the branch's text.
      const ExprValue& chosen = arg(0).Logical ? arg(1) : arg(2);
      const ExprType type = v.Type;
      v = chosen;
      v.Type = type;
      return;
    }
    case ExprOp::Deleted: v.Logical = C.Record[0] == '*'; return;
    case ExprOp::Recno: v.Number = C.Number; return;
    case ExprOp::PadLeft: case ExprOp::PadRight: case ExprOp::PadCentre: {
      const std::string_view a = arg(0).Text;
      const auto width = static_cast<std::size_t>(std::clamp(WholeOf(arg(1).Number), 0, static_cast<int>(N.Room.size())));
      char fill = ' ';
      if (N.Args == 3) {
        const std::string_view f = arg(2).Text;
        if (!f.empty()) fill = f[0];
      }
      // A text longer than the width keeps its first bytes, for PadLeft too. When centring, an odd
      // fill byte goes to the right: "ABC" in 6 gets 1 before and 2 after.
      const std::size_t n = std::min(a.size(), width);
      const std::size_t before =
          N.Op == ExprOp::PadLeft ? width - n : N.Op == ExprOp::PadCentre ? (width - n) / 2 : 0;
      std::size_t at = Fill(N, 0, fill, before);
      at = Put(N, at, a.substr(0, n));
      return Made(N, Fill(N, at, fill, width - at));
    }
    case ExprOp::Space: {
      const auto n = static_cast<std::size_t>(std::max(WholeOf(arg(0).Number), 0));
      return Made(N, Fill(N, 0, ' ', n));
    }
    case ExprOp::Replicate: {
      const std::string_view a = arg(0).Text;
      // An empty text must give no turns: the position would not advance, and the loop could run
      // for up to two billion turns without filling the room.
      const int times = a.empty() ? 0 : std::max(WholeOf(arg(1).Number), 0);
      std::size_t at = 0;
      for (int k = 0; k < times && at < N.Room.size(); ++k) at = Put(N, at, a);
      return Made(N, at);
    }
    case ExprOp::Len: v.Number = static_cast<double>(arg(0).Text.size()); return;
    case ExprOp::Asc: {
      const std::string_view a = arg(0).Text;
      v.Number = a.empty() ? 0 : static_cast<uint8_t>(a[0]);
      return;
    }
    case ExprOp::Chr: N.Room[0] = static_cast<char>(WholeOf(arg(0).Number) & 0xFF); return Made(N, 1);
    case ExprOp::At: {
      const std::string_view a = arg(0).Text;
      const std::string_view b = arg(1).Text;
      const std::size_t at = a.empty() ? std::string_view::npos : b.find(a);
      v.Number = at == std::string_view::npos ? 0 : static_cast<double>(at + 1);
      return;
    }
    case ExprOp::Int: v.Number = std::trunc(arg(0).Number); return;
    case ExprOp::Abs: v.Number = std::fabs(arg(0).Number); return;
    case ExprOp::Round: { const double a = arg(0).Number; v.Number = RoundTo(a, WholeOf(arg(1).Number)); return; }
    case ExprOp::Mod: {
      const double a = arg(0).Number, b = arg(1).Number;
      // The result takes the sign of b, unlike Remainder: for -7 and 3 this gives -7 + 9 = 2,
      // where fmod gives -1. A zero b returns a unchanged.
      v.Number = b == 0 ? a : a - b * std::floor(a / b);
      return;
    }
    case ExprOp::Max: case ExprOp::Min: {
      arg(0);
      arg(1);
      const ExprValue& a = N.Arg[0]->Value;
      const ExprValue& b = N.Arg[1]->Value;
      // Exact keeps the left text from being cut to the length of the right: otherwise "AB" and
      // "A" would tie and Min would return "AB". On a tie the first operand wins.
      const int o = CompareValues(a, b, N.OperandType, ExprRelation::Exact);
      const bool first = N.Op == ExprOp::Max ? o >= 0 : o <= 0;
      const ExprType type = v.Type;
      v = first ? a : b;
      v.Type = type;
      return;
    }
    case ExprOp::Empty: {
      const ExprValue& a = arg(0);
      switch (N.OperandType) {
        case ExprType::Text: v.Logical = TrimmedRight(a.Text).empty(); break;
        case ExprType::Number: v.Logical = a.Number == 0; break;
        case ExprType::Date: v.Logical = a.Day == ExprBlankDay; break;
        case ExprType::Logical: v.Logical = !a.Logical; break;
      }
      return;
    }
    case ExprOp::BinToC: {
      // The bytes of an integer key: big-endian two's complement with the
      // sign bit flipped, so that the bytes order as the numbers do.
      const std::size_t size = N.Room.size();
      const double x = arg(0).Number;
      const auto n = std::isnan(x) ? 0 : static_cast<int64_t>(std::trunc(std::clamp(x, -2147483648.0, 2147483647.0)));
      // The room's size is the key's size and must be 1 to 8 bytes for the shifts to be defined.
      // With 4 bytes, -1 becomes 7F FF FF FF, 0 becomes 80 00 00 00 and 1 becomes 80 00 00 01.
      const uint64_t bits = static_cast<uint64_t>(n) ^ (uint64_t{1} << (size * 8 - 1));
      for (std::size_t i = 0; i < size; ++i) N.Room[i] = static_cast<char>(bits >> (8 * (size - 1 - i)));
      return Made(N, size);
    }
    case ExprOp::Descend: {
      const ExprValue& a = arg(0);
      if (N.OperandType == ExprType::Number) {
        v.Number = -a.Number;
      } else if (N.OperandType == ExprType::Date) {
        v.Number = a.Day == ExprBlankDay ? 0 : -static_cast<double>(a.Day);
      } else {
        const std::size_t n = std::min(a.Text.size(), N.Room.size());
        // Negating each byte turns the order round: "A" (0x41) becomes 0xBF and "B" (0x42) becomes
        // 0xBE, so "B" now comes first.
        for (std::size_t i = 0; i < n; ++i) N.Room[i] = static_cast<char>(-static_cast<uint8_t>(a.Text[i]));
        Made(N, n);
      }
      return;
    }
    // The value already in the node stands, as with a constant, so it does not change between
    // records.
    case ExprOp::Today: return;
  }
}

}  // namespace

// Writes the text value as exactly Width bytes, cut or filled with blanks, with no terminator. An
// in-place text field, plain or under an ASCII case change, goes straight from the record to Out,
// without the tree being evaluated or the nodes' values touched.
void ParsedExpression::TextInto(const uint8_t* Record, int32_t RecordNumber, char* Out, std::size_t Width) {
  std::string_view text;
  // For a root without operands, such as a constant, Arg[0] may be null, hence the test on the
  // next line.
  const ExprNode* field = root_ == nullptr ? nullptr : root_->Op == ExprOp::Field ? root_ : root_->Arg[0];
  const bool inPlace = field != nullptr && field->Op == ExprOp::Field && field->Field.InPlace && field->Type == ExprType::Text;
  if (inPlace && (root_->Op == ExprOp::Field || ((root_->Op == ExprOp::Upper || root_->Op == ExprOp::Lower) && root_->AsciiCase))) {
    const std::size_t n = std::min<std::size_t>(field->Field.Length, Width);
    const char* from = reinterpret_cast<const char*>(Record) + field->Field.Offset;
    if (root_->Op == ExprOp::Field) std::memcpy(Out, from, n);
    else if (root_->Op == ExprOp::Upper) AsciiCase(from, Out, n, 'a', 'z');
    else AsciiCase(from, Out, n, 'A', 'Z');
    std::memset(Out + n, ' ', Width - n);
    return;
  }
  // Without a root the text stays empty and Out becomes all blanks.
  if (root_ != nullptr) text = Evaluate(Record, RecordNumber).Text;
  const std::size_t n = std::min(text.size(), Width);
  if (n > 0) std::memcpy(Out, text.data(), n);
  std::memset(Out + n, ' ', Width - n);
}

// Returns a reference to the root's own value, which the next call overwrites, so callers copy
// what they want to keep. As results live in the nodes, one expression cannot be evaluated by two
// threads at once. Without a root the result is a shared default value.
const ExprValue& ParsedExpression::Evaluate(const uint8_t* Record, int32_t RecordNumber) {
  static const ExprValue none;
  if (root_ == nullptr) return none;
  Eval(*root_, Context{Record, RecordNumber, fields_});
  return root_->Value;
}
