// The structure of a new table chosen from the data to be imported into it
// (--import --create): each column becomes a field of the narrowest type
// that holds every one of its values.
//   L  every value is a logical word: true, false, yes, no, .T., .F. (any
//      case); single letters (T, F, Y, N) stay text, as initials would
//   D  every value is a date (YYYY-MM-DD or MM/DD/YYYY)
//   N  every value is a plain decimal number (no leading zero before a
//      digit, which would be lost: "007" is text), up to 19 wide
//   C  wide enough for the longest value (in the code page), up to 254
//   M  longer texts, and texts of more than one line
// Empty values say nothing; a column of none is C(1). Names are upper-cased,
// characters other than letters, digits and "_" become "_", a name that does
// not begin with a letter gets an "F" before it; cut to 10 characters and
// made unique with a number at the end.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"
#include "table/TableCreate.h"

class ColumnGuess {
 public:
  void See(std::string_view Value, const CodePage& Page);
  FieldDefinition Field(const std::string& Name) const;

 private:
  bool any_ = false;
  bool logical_ = true, date_ = true, number_ = true, lines_ = false;
  bool negative_ = false;
  int whole_ = 0, fraction_ = 0;
  std::size_t width_ = 0;
};

// The column that marks a record deleted (as --export --deleted writes it):
// it fills no field.
inline constexpr const char* ImportDeletedColumn = "_deleted";

// The structure for the rows of In (read from its start as CSV, or as JSON
// Lines when Json): a field for each column but the deleted mark. False
// when the file cannot be read as rows: HeaderProblem says why, or Problem
// has had each row that could not be read whole (and HeaderProblem is
// empty).
bool ChooseStructure(std::FILE* In, bool Json, const CodePage& Page, std::vector<FieldDefinition>& Fields,
                     const std::function<void(const std::string&)>& Problem, std::string& HeaderProblem);

// Field names for the columns, as above.
std::vector<std::string> FieldNamesFor(const std::vector<std::string>& Columns);
// The structure as --create takes it: "NAME C(30), AGE N(3,0), BORN D".
std::string StructureText(const std::vector<FieldDefinition>& Fields);
