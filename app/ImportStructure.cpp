/*
 * Derives a table structure from the values to be imported, in a single pass over them. A
 * ColumnGuess starts with every type still possible; See strikes out the types a value rules out
 * and widens the measured sizes, and Field then takes the first type left, so it is to be called
 * after the column's last value. FieldNamesFor makes the names, in column order, and StructureText
 * writes a finished list of fields as text.
 */
#include "app/ImportStructure.h"

#include <algorithm>

#include "app/DataValues.h"
#include "util/Strings.h"

void ColumnGuess::See(std::string_view Value, const CodePage& Page) {
  while (!Value.empty() && Value.back() == ' ') Value.remove_suffix(1);
  if (Value.empty()) return;
  any_ = true;
  char letter = ' ';
  if (logical_ && (!LogicalValue(Value, letter) || letter == ' ')) logical_ = false;
  std::string stored, problem;
  if (date_ && !(Value.find_first_of("-/") != std::string_view::npos && DateValue(Value, stored))) date_ = false;
  if (number_) {
    int whole = 0, fraction = 0;
    const std::size_t sign = Value[0] == '-' || Value[0] == '+' ? 1 : 0;
    // Only a zero before another digit counts against a number: "0.5" has one whole digit and
    // stays numeric, "-007" has three and rules the type out.
    if (!PlainDecimal(Value, whole, fraction) || (whole > 1 && Value[sign] == '0')) {
      number_ = false;
    } else {
      negative_ = negative_ || Value[0] == '-';
      whole_ = std::max(whole_, whole);
      fraction_ = std::max(fraction_, fraction);
    }
  }
  if (ToCodePage(Value, Page, false, stored, problem)) {
    width_ = std::max(width_, stored.size());
  } else {
    // A line end, or a character the page lacks (the check says so).
    if (ToCodePage(Value, Page, true, stored, problem)) lines_ = true;
    // With no converted text to measure, the UTF-8 byte count serves as the width.
    width_ = std::max(width_, Value.size());
  }
}

FieldDefinition ColumnGuess::Field(const std::string& Name) const {
  using namespace TableLimits;
  if (!any_) return {Name, 'C', 1, 0};
  if (logical_) return {Name, 'L', 0, 0};
  if (date_) return {Name, 'D', 0, 0};
  if (number_) {
    // The maxima may come from different values: "-12" and "3.25" give 1 + 2 + 3 = 6, so N(6,2),
    // which also has room for "-12.00".
    const int width = (negative_ ? 1 : 0) + std::max(whole_, 1) + (fraction_ > 0 ? fraction_ + 1 : 0);
    if (width <= MaxNumericWidth && fraction_ <= MaxNumericDecimals) return {Name, 'N', width, fraction_};
  }
  // Numbers too wide for N end up here too; See measured their text width along with the rest.
  if (lines_ || width_ > static_cast<std::size_t>(MaxCharacterWidth)) return {Name, 'M', 0, 0};
  return {Name, 'C', static_cast<int>(width_), 0};
}

std::vector<std::string> FieldNamesFor(const std::vector<std::string>& Columns) {
  std::vector<std::string> names;
  for (const std::string& column : Columns) {
    std::string name;
    for (char c : column) {
      const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
      // A character of several UTF-8 bytes becomes one "_".
      if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
      name += keep ? c : '_';
    }
    name = UpperCase(name);
    if (name.empty() || name[0] < 'A' || name[0] > 'Z') name.insert(0, "F");
    name.resize(std::min<std::size_t>(name.size(), TableLimits::MaxNameLength));
    const auto taken = [&](const std::string& N) { return std::find(names.begin(), names.end(), N) != names.end(); };
    // A number at the end, in place of the last characters where need be.
    const std::string base = name;
    // The suffix goes on the base, not on the last name tried, so suffixes do not pile up: a
    // second "CUSTOMER_N" becomes "CUSTOMER_2", a tenth "CUSTOMER10".
    for (int n = 2; taken(name); ++n) {
      const std::string suffix = std::to_string(n);
      name = base.substr(0, std::min(base.size(), TableLimits::MaxNameLength - suffix.size())) + suffix;
    }
    names.push_back(name);
  }
  return names;
}

std::string StructureText(const std::vector<FieldDefinition>& Fields) {
  std::string text;
  for (const FieldDefinition& f : Fields) {
    if (!text.empty()) text += ", ";
    text += f.Name + " " + f.Type;
    if (f.Type == 'C') text += "(" + std::to_string(f.Length) + ")";
    if (f.Type == 'N') text += "(" + std::to_string(f.Length) + "," + std::to_string(f.Decimals) + ")";
  }
  return text;
}
