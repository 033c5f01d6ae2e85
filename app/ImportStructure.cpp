/*
 * Works out a table's fields from the values of a file to import. One pass over the rows feeds
 * each value to its column's guess, which starts with several kinds open, strikes out those a
 * value does not fit and keeps the greatest widths. After the last row each guess gives its field,
 * under a name made from the column's own that is valid and unique in the table. A problem in any
 * row means no structure.
 */
#include "app/ImportStructure.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "app/DataValues.h"
#include "app/ImportSource.h"
#include "util/Strings.h"

namespace {

// A logical spelled as a word: true, false, yes, no, .T., .F. (any case).
bool LogicalWord(std::string_view Value) {
  // A lone T or Y, or 1 and 0, does not count, so such columns become text or numbers.
  for (const char* word : {"true", "false", "yes", "no", ".T.", ".F."})
    if (SameIgnoringCase(Value, word)) return true;
  return false;
}

}  // namespace

void ColumnGuess::See(std::string_view Value, const CodePage& Page) {
  while (!Value.empty() && Value.back() == ' ') Value.remove_suffix(1);
  if (Value.empty()) return;
  any_ = true;
  // A kind once ruled out stays so, whatever the later values are.
  if (logical_ && !LogicalWord(Value)) logical_ = false;
  std::string stored, problem;
  // A run of digits such as 20240131 has neither sign, so it is not taken for a date.
  if (date_ && !(Value.find_first_of("-/") != std::string_view::npos && DateValue(Value, stored))) date_ = false;
  if (number_) {
    int whole = 0, fraction = 0;
    const std::size_t sign = Value[0] == '-' || Value[0] == '+' ? 1 : 0;
    // Leading zeros would be lost in a number: 007 makes the column text, while 0.5, with one
    // whole digit, does not.
    if (!PlainDecimal(Value, whole, fraction) || (whole > 1 && Value[sign] == '0')) {
      number_ = false;
    } else {
      negative_ = negative_ || Value[0] == '-';
      whole_ = std::max(whole_, whole);
      fraction_ = std::max(fraction_, fraction);
    }
  }
  // Measured even while the column still looks numeric, as a later value may turn it into text.
  if (ToCodePage(Value, Page, false, stored, problem)) {
    width_ = std::max(width_, stored.size());
  } else {
    // A line end, or a character the page lacks (the check says so).
    if (ToCodePage(Value, Page, true, stored, problem)) lines_ = true;
    width_ = std::max(width_, Value.size());
  }
}

FieldDefinition ColumnGuess::Field(const std::string& Name) const {
  using namespace TableLimits;
  if (!any_) return {Name, 'C', 1, 0};
  if (logical_) return {Name, 'L', 0, 0};
  if (date_) return {Name, 'D', 0, 0};
  if (number_) {
    // The widest parts may come from different values: -12.5 and 3.25 give 1 + 2 + 3, so N(6,2),
    // which holds -12.50.
    const int width = (negative_ ? 1 : 0) + std::max(whole_, 1) + (fraction_ > 0 ? fraction_ + 1 : 0);
    // A number too wide for the field type falls through to text or memo.
    if (width <= MaxNumericWidth && fraction_ <= MaxNumericDecimals) return {Name, 'N', width, fraction_};
  }
  if (lines_ || width_ > static_cast<std::size_t>(MaxCharacterWidth)) return {Name, 'M', 0, 0};
  return {Name, 'C', static_cast<int>(width_), 0};
}

bool ChooseStructure(std::FILE* In, bool Json, const CodePage& Page, std::vector<FieldDefinition>& Fields,
                     const std::function<void(const std::string&)>& Problem, std::string& HeaderProblem) {
  auto source = MakeImportSource(In, Json);
  if (!source->HeaderProblem.empty()) {
    HeaderProblem = source->HeaderProblem;
    return false;
  }
  std::vector<ColumnGuess> guesses(source->Columns.size());
  bool problems = false;
  while (source->Next()) {
    if (!source->Problem.empty()) {
      // Reading goes on after a bad row, so that one run reports them all.
      Problem(RowProblemText(*source));
      problems = true;
      continue;
    }
    // A JSON row may have brought new columns, which need a guess before they are indexed.
    guesses.resize(source->Columns.size());
    for (std::size_t c : source->Given) guesses[c].See(source->Values[c], Page);
  }
  // Next returns false for a failed read as well as at the end, so the two are told apart here.
  if (source->ReadFailed()) {
    HeaderProblem = "the file could not be read to its end";
    return false;
  }
  if (problems) return false;
  guesses.resize(source->Columns.size());
  std::vector<std::string> columns;
  // Maps each field back to its column's guess, since the deletion mark's column gets no field.
  std::vector<std::size_t> used;
  for (std::size_t c = 0; c < source->Columns.size(); ++c)
    if (!SameIgnoringCase(source->Columns[c], ImportDeletedColumn)) columns.push_back(source->Columns[c]), used.push_back(c);
  const std::vector<std::string> names = FieldNamesFor(columns);
  Fields.clear();
  for (std::size_t i = 0; i < used.size(); ++i) Fields.push_back(guesses[used[i]].Field(names[i]));
  if (Fields.empty()) HeaderProblem = "no columns to make fields of";
  return HeaderProblem.empty();
}

std::vector<std::string> FieldNamesFor(const std::vector<std::string>& Columns) {
  std::vector<std::string> names;
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, int> nextNumber;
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
    // A number at the end, in place of the last characters where need be.
    // Each name's numbers go on from where the last one of it stopped.
    const std::string base = name;
    // Columns Name, name and NAME become NAME, NAME2 and NAME3; a numbered name another column
    // already holds is passed over.
    int& n = nextNumber.try_emplace(base, 2).first->second;
    for (; taken.count(name) > 0; ++n) {
      const std::string suffix = std::to_string(n);
      name = base.substr(0, std::min(base.size(), TableLimits::MaxNameLength - suffix.size())) + suffix;
    }
    taken.insert(name);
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
