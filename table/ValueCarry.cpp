/*
 * Converts single field values between types and widths and gathers what the conversions lose.
 * CarryFor picks the kind of carry from the two field descriptions, and CarryValue then follows
 * that choice for each value, filling the new field and returning the loss. Losses go through
 * NoteLoss into a list with one entry per field and kind, which AddProblems merges, SortProblems
 * orders and FitProblemLines turns into text. The kinds are matched by their names, so the table
 * of names ties these steps together.
 */
#include "table/ValueCarry.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "table/TextCut.h"
#include "util/Dates.h"
#include "util/Numbers.h"
#include "util/Strings.h"

namespace {

// Indexed by the number of a ValueLoss, so the order must stay that of the enum; SortProblems also
// ranks by position here. ValueLoss::None is -1 and must be kept away from the array, as
// ValueLossName does.
const char* const LossNames[] = {"values cut",           "numbers too wide",     "numbers rounded",
                                 "texts that are no number", "texts that are no date",
                                 "texts that are no logical", "values dropped", "pointers that lead to no memo"};

bool IsNumberType(char T) { return T == 'N' || T == 'F'; }

std::string Trimmed(const uint8_t* Bytes, std::size_t Length) {
  return TrimLeft(TrimRight(std::string(reinterpret_cast<const char*>(Bytes), Length)));
}

// Text longer than Length is cut without a word, so a caller that must report the loss compares
// the sizes itself, as Carry::Text does.
void Fill(uint8_t* To, std::size_t Length, const std::string& Text, bool Right) {
  std::memset(To, ' ', Length);
  const std::size_t n = std::min(Length, Text.size());
  std::memcpy(To + (Right ? Length - n : 0), Text.data(), n);
}

}  // namespace

const char* ValueLossName(ValueLoss Loss) {
  return Loss == ValueLoss::None ? "" : LossNames[static_cast<int>(Loss)];
}

Carry CarryFor(char OldType, bool OldIsMemo, int OldLength, int OldDecimals, char NewType, int NewLength,
               int NewDecimals) {
  const char to = NewType;
  // Tested before the plain copy: a memo field of unchanged width would otherwise keep its old
  // block number, which means nothing in the new memo file.
  if (OldIsMemo && to == OldType) return Carry::Memo;  // into the new memo file
  if (OldType == to && OldLength == NewLength && OldDecimals == NewDecimals) return Carry::Bytes;
  if (IsNumberType(OldType) && IsNumberType(to)) {
    // N and F count as one kind here. Width 8 with 2 decimals into width 10 with 2 only moves the
    // digits; into width 6, or with 1 decimal, the number is written anew.
    if (OldDecimals == NewDecimals && NewLength >= OldLength) return Carry::AlignNumber;
    return Carry::Number;
  }
  if (to == 'C' && (OldType == 'C' || IsNumberType(OldType) || OldType == 'D' || OldType == 'L')) return Carry::Text;
  if (OldType == 'C' && IsNumberType(to)) return Carry::Number;
  if (OldType == 'C' && to == 'D') return Carry::Date;
  if (OldType == 'C' && to == 'L') return Carry::Logical;
  return Carry::Drop;
}

// From and To already point at the value: OldFrom and NewFrom are not added here. The lengths must
// fit the chosen carry, since Carry::Bytes copies NewLength bytes and relies on CarryFor having
// found both widths equal.
ValueLoss CarryValue(const FieldCarry& c, const uint8_t* From, uint8_t* To) {
  switch (c.How) {
    case Carry::Blank:
    case Carry::Memo:
      std::memset(To, ' ', c.NewLength);
      return ValueLoss::None;
    case Carry::Bytes:
      std::memcpy(To, From, c.NewLength);
      return ValueLoss::None;
    case Carry::Text: {
      if (c.OldType == 'C') {
        // A text as it stands: cut on a whole character, or padded with blanks.
        const std::size_t n = WholeCharsLength(reinterpret_cast<const char*>(From), c.OldLength, c.NewLength);
        // n may be less than NewLength even for a longer text, when a UTF-8 character would
        // straddle the end; the bytes left over become blanks.
        std::memmove(To, From, n);
        std::memset(To + n, ' ', c.NewLength - n);
        // Only a cut that removes something other than blanks is a loss: "AB   " into three bytes
        // loses nothing, "ABCD " becomes "ABC" and is reported.
        for (std::size_t i = n; i < c.OldLength; ++i)
          if (From[i] != ' ') return ValueLoss::Cut;
        return ValueLoss::None;
      }
      // A number, date or logical is its characters without blanks.
      std::string text(reinterpret_cast<const char*>(From), c.OldLength);
      text = TrimLeft(TrimRight(text));
      Fill(To, c.NewLength, text, false);
      return text.size() > c.NewLength ? ValueLoss::Cut : ValueLoss::None;
    }
    case Carry::AlignNumber: {
      // The digits as written, right-aligned in the wider field.
      std::size_t first = 0, end = c.OldLength;
      while (first < end && From[first] == ' ') ++first;
      while (end > first && From[end - 1] == ' ') --end;
      // "12.50 " into a width of 8 becomes "   12.50". CarryFor asks for this only when the new
      // field is no narrower, so the subtraction cannot go below zero; an all-blank value moves
      // nothing and is blanked whole.
      std::memmove(To + c.NewLength - (end - first), From + first, end - first);
      std::memset(To, ' ', c.NewLength - (end - first));
      return ValueLoss::None;
    }
    case Carry::Number: {
      const std::string text = Trimmed(From, c.OldLength);
      std::memset(To, ' ', c.NewLength);
      if (text.empty()) return ValueLoss::None;
      const auto value = DecimalNumber(text);
      if (!value) return ValueLoss::NoNumber;
      // Rounded on the digits as stored, as a typed number is.
      const auto fitted = FittedNumber(text, static_cast<int>(c.NewLength), c.NewDecimals);
      // The field was blanked beforehand, so a number that does not fit leaves blanks rather than
      // cut digits.
      if (!fitted || fitted->size() != c.NewLength) return ValueLoss::TooWide;
      const std::string& written = *fitted;
      std::memcpy(To, written.data(), c.NewLength);
      // The written text is read back and compared with the old value: 12.50 at one decimal reads
      // back equal and is no loss, while 12.346 at two decimals does not and counts as rounded.
      const auto back = DecimalNumber(written);
      return back && *back == *value ? ValueLoss::None : ValueLoss::Rounded;
    }
    case Carry::Date: {
      const std::string text = Trimmed(From, c.OldLength);
      std::memset(To, ' ', c.NewLength);
      if (text.empty()) return ValueLoss::None;
      const int32_t day = DateToDayNumber(text);
      // A negative day number marks a text that is no date; the field then stays blank. A readable
      // one is stored in the one form StoredDateText gives, however it was typed.
      if (day < 0) return ValueLoss::NoDate;
      Fill(To, c.NewLength, StoredDateText(day), false);
      return ValueLoss::None;
    }
    case Carry::Logical: {
      const std::string text = Trimmed(From, c.OldLength);
      std::memset(To, ' ', c.NewLength);
      if (text.empty()) return ValueLoss::None;
      const char first = text[0];
      // The first character alone decides, so "Yes" is stored as T and "no" as F, and the letters
      // after it are not counted as a loss.
      if (std::strchr("TtYy", first)) To[0] = 'T';
      else if (std::strchr("FfNn", first)) To[0] = 'F';
      else if (first == '?') To[0] = '?';
      else return ValueLoss::NoLogical;
      return ValueLoss::None;
    }
    case Carry::Drop: {
      bool dropped = false;
      // A memo field of blanks and zeros names no memo, so "0000000000" is dropped without a loss;
      // in any other type a zero is a value.
      for (std::size_t i = 0; i < c.OldLength; ++i)
        if (From[i] != ' ' && !(c.OldType == 'M' && From[i] == '0')) dropped = true;
      std::memset(To, ' ', c.NewLength);
      return dropped ? ValueLoss::Dropped : ValueLoss::None;
    }
  }
  return ValueLoss::None;
}

// Counts every loss but keeps only the first FitExamples of them: after five cut values in one
// field, Count is 5 with three examples. Pass a real loss, as ValueLoss::None would be listed
// under an empty name.
void NoteLoss(std::vector<FitProblem>& Problems, int16_t Field, ValueLoss What, int32_t Record, const uint8_t* From,
              std::size_t Length, const uint8_t* To, std::size_t NewLength) {
  const std::string name = ValueLossName(What);
  auto p = std::find_if(Problems.begin(), Problems.end(),
                        [&](const FitProblem& x) { return x.Field == Field && x.What == name; });
  if (p == Problems.end()) {
    Problems.push_back({Field, name, 0, {}});
    // Taken afresh because push_back may move the list and leave the earlier iterator invalid.
    p = Problems.end() - 1;
  }
  ++p->Count;
  if (p->Examples.size() < FitExamples)
    p->Examples.push_back({Record, TrimRight(std::string(reinterpret_cast<const char*>(From), Length)),
                           TrimRight(std::string(reinterpret_cast<const char*>(To), NewLength))});
}

// Examples are appended in the order they come, so merging the parts in record order is what keeps
// the earliest records as the examples.
void AddProblems(std::vector<FitProblem>& Into, const std::vector<FitProblem>& From) {
  for (const FitProblem& p : From) {
    auto into = std::find_if(Into.begin(), Into.end(),
                             [&](const FitProblem& x) { return x.Field == p.Field && x.What == p.What; });
    if (into == Into.end()) {
      Into.push_back({p.Field, p.What, 0, {}});
      into = Into.end() - 1;
    }
    into->Count += p.Count;
    for (const FitProblem::Example& e : p.Examples)
      if (into->Examples.size() < FitExamples) into->Examples.push_back(e);
  }
}

void SortProblems(std::vector<FitProblem>& Problems) {
  std::sort(Problems.begin(), Problems.end(), [](const FitProblem& a, const FitProblem& b) {
    if (a.Field != b.Field) return a.Field < b.Field;
    // Ranked by place in LossNames, not by alphabet; a name not found there compares as the end
    // and sorts last within its field.
    return std::find(std::begin(LossNames), std::end(LossNames), a.What) <
           std::find(std::begin(LossNames), std::end(LossNames), b.What);
  });
}

// Lines follow the order of Problems as given, so the list is to be sorted beforehand if the
// fields should come in order.
std::vector<std::string> FitProblemLines(const std::vector<FitProblem>& Problems,
                                         const std::function<std::string(int16_t)>& NameOf) {
  std::vector<std::string> lines;
  for (const FitProblem& p : Problems) {
    lines.push_back(NameOf(p.Field) + ": " + std::to_string(p.Count) + " " + p.What);
    for (const FitProblem::Example& e : p.Examples)
      lines.push_back("   record " + std::to_string(e.Record) + ": \"" + e.Value + "\" becomes " +
                      (e.Becomes.empty() ? std::string("blank") : "\"" + e.Becomes + "\""));
  }
  return lines;
}
