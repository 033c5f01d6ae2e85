// An expression read from arbitrary text, over a fixed set of fields, and
// evaluated on a record of arbitrary bytes: the parse ends with a value or
// one message, and the value has the type and width the parse promised.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "expr/ParsedExpression.h"

namespace {

// NAME C(10), CITY C(8), BORN D, SALARY N(8,2), OK L, and COUNT, a number
// whose value text comes from ValueText (as the types kept in binary do).
class FuzzFields : public ExprFields {
 public:
  FuzzFields() {
    for (int b = 0; b < 256; ++b) upper_[b] = lower_[b] = static_cast<uint8_t>(b);
    for (int b = 'a'; b <= 'z'; ++b) upper_[b] = static_cast<uint8_t>(b - 32), lower_[b - 32] = static_cast<uint8_t>(b);
    upper_[0x82] = 0x90, lower_[0x90] = 0x82;
  }
  int Count() const override { return 6; }
  ExprField Field(int N) const override {
    static const struct {
      const char* Name;
      ExprType Type;
      uint32_t Offset;
      uint16_t Length;
    } fields[] = {{"NAME", ExprType::Text, 1, 10},    {"CITY", ExprType::Text, 11, 8}, {"BORN", ExprType::Date, 19, 8},
                  {"SALARY", ExprType::Number, 27, 8}, {"OK", ExprType::Logical, 35, 1}, {"COUNT", ExprType::Number, 36, 4}};
    ExprField f;
    f.Name = fields[N - 1].Name;
    f.Type = fields[N - 1].Type;
    f.Offset = fields[N - 1].Offset;
    f.Length = fields[N - 1].Length;
    f.InPlace = N != 6;
    return f;
  }
  void ValueText(int, const uint8_t* Record, std::string& Out) const override {
    Out.assign(reinterpret_cast<const char*>(Record) + 36, 4);
  }
  const uint8_t* UpperCase() const override { return upper_; }
  const uint8_t* LowerCase() const override { return lower_; }
  int32_t Today() const override { return 2460312; }

 private:
  uint8_t upper_[256];
  uint8_t lower_[256];
};

constexpr std::size_t RecordLength = 40;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
  static const FuzzFields fields;
  const FuzzParts parts = FuzzSplit(Data, Size);
  std::vector<uint8_t> record(RecordLength, ' ');
  if (!parts.Second.empty()) std::memcpy(record.data(), parts.Second.data(), std::min(parts.Second.size(), RecordLength));
  ParsedExpression e;
  std::string why;
  if (!e.Parse(parts.First, fields, why)) {
    FuzzCheck(!why.empty() && why.find('\n') == std::string::npos && why.rfind("column ", 0) == 0, "one line naming the column");
    FuzzCheck(!e.Parsed(), "no expression after a refusal");
    return 0;
  }
  for (int round = 0; round < 2; ++round) {
    const ExprValue& v = e.Evaluate(record.data(), 7);
    FuzzCheck(v.Type == e.Type(), "the value has the parsed type");
    if (v.Type == ExprType::Text) {
      FuzzCheck(static_cast<int>(v.Text.size()) <= e.Width(), "a text within its width");
      FuzzCheck(!e.WidthIsFixed() || static_cast<int>(v.Text.size()) == e.Width(), "a fixed width kept");
      std::string key(static_cast<std::size_t>(e.Width()) + 3, '#');
      const std::string text(v.Text);
      e.TextInto(record.data(), 7, key.data(), key.size());
      FuzzCheck(key.compare(0, text.size(), text) == 0, "the key made in place is the value");
      FuzzCheck(key.find_first_not_of(' ', text.size()) == std::string::npos, "the key filled with blanks");
    }
  }
  return 0;
}
