// One value carried into a field of another type, width or decimals by the
// rules of a typed value: what a rebuilt structure does with each field and
// what a replace does with each computed value.
//   C -> C   cut or padded on the right
//   N -> N   same decimals and no narrower: the digits as written, right-
//            aligned; otherwise the number read and written anew (rounded)
//   C -> N   the text read as a number           N -> C  the number's text
//   C -> D   YYYYMMDD or MM/DD/YY read as a date D -> C  YYYYMMDD
//   C -> L   T, Y, F, N (any case) as T or F     L -> C  the letter
// A blank value stays blank. Any other change of type drops the value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The kinds of loss, in the order they are listed.
enum class ValueLoss : int { None = -1, Cut, TooWide, Rounded, NoNumber, NoDate, NoLogical, Dropped, NoMemo };
// "values cut", "numbers too wide", ...; empty for ValueLoss::None.
const char* ValueLossName(ValueLoss Loss);

// How one field gets its bytes from the value it carries.
enum class Carry { Blank, Bytes, Text, AlignNumber, Number, Date, Logical, Memo, Drop };

struct FieldCarry {
  Carry How = Carry::Blank;
  std::size_t OldFrom = 0, OldLength = 0;
  char OldType = ' ';
  bool OldIsMemo = false;  // the old value names a memo in the memo file
  std::size_t NewFrom = 0, NewLength = 0;
  int NewDecimals = 0;
};

// The carry from a value of OldType (OldLength wide, OldDecimals) into a
// field of NewType. OldIsMemo: the old value names a memo in the memo file,
// whose data a field of the same type carries (Carry::Memo).
Carry CarryFor(char OldType, bool OldIsMemo, int OldLength, int OldDecimals, char NewType, int NewLength,
               int NewDecimals);

// The value at From (C.OldLength bytes) into To (C.NewLength bytes, filled
// whole), and what it lost. Carry::Memo and Carry::Blank leave blanks.
ValueLoss CarryValue(const FieldCarry& C, const uint8_t* From, uint8_t* To);

// Values that did not survive, for one field and one kind of loss.
struct FitProblem {
  int16_t Field = 0;  // in the new structure (the table's field for a replace)
  std::string What;   // "values cut", "numbers too wide", ...
  int32_t Count = 0;
  struct Example {
    int32_t Record;
    std::string Value;    // as it was, trimmed on the right
    std::string Becomes;  // what the field would hold, trimmed (empty: blank)
    bool operator==(const Example&) const = default;
  };
  std::vector<Example> Examples;  // the first FitExamples
};
constexpr std::size_t FitExamples = 3;

// One loss counted under Problems, with its example while there is room.
void NoteLoss(std::vector<FitProblem>& Problems, int16_t Field, ValueLoss What, int32_t Record, const uint8_t* From,
              std::size_t Length, const uint8_t* To, std::size_t NewLength);
// The problems From (of later records) added to Into: counts summed,
// examples kept while there is room.
void AddProblems(std::vector<FitProblem>& Into, const std::vector<FitProblem>& From);
// Sorted by field, then by kind of loss in the order above.
void SortProblems(std::vector<FitProblem>& Problems);
// The problems as lines to show: "NAME: 3 values cut", then each example
// as "   record 5: \"value\" becomes \"what\"" ("blank" for nothing), each
// field named by NameOf.
std::vector<std::string> FitProblemLines(const std::vector<FitProblem>& Problems,
                                         const std::function<std::string(int16_t)>& NameOf);
