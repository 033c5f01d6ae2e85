// dBase's REPLACE ... WITH ... FOR over a whole table: for every record that
// passes the condition (deleted records only when asked), each field named
// takes the value of its expression, the expressions in the order given,
// each seeing the values put in before it. A value goes into its field by
// the rules of a typed value (table/ValueCarry.h): a text cut or padded,
// a number rounded to the field's decimals, a text read as a number, date
// or logical. When one value would not fit (a text cut, a number too wide,
// a text that is no number, date or logical) nothing is written: the
// problems come back with their first examples. Otherwise the records go
// into a new DBF beside the old, which takes its place by the pack's rename
// (PackRecovery.h): an interruption leaves the old table or the new one.
// The memo file is not touched.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "expr/ParsedExpression.h"
#include "table/TableExprFields.h"
#include "table/ValueCarry.h"
#include "table/dBaseFile.h"

class dBaseFile;
class RecordCondition;

// The progress start's kind (code -1) of a replace.
constexpr int32_t ReplaceKind = 5;

class ReplaceList {
 public:
  // Table must outlive the list.
  explicit ReplaceList(const dBaseFile& Table) : table_(Table), fields_(Table) {}
  ReplaceList(const ReplaceList&) = delete;
  ReplaceList& operator=(const ReplaceList&) = delete;

  // "FIELD WITH EXPRESSION [, FIELD WITH EXPRESSION ...]" (WITH in any
  // case). False, with Why one line, when a part names no field of the
  // table, a field that cannot be replaced here (memo and binary fields,
  // the types of other dialects), or an expression that is wrong or whose
  // type cannot go into its field.
  bool Parse(const std::string& Text, std::string& Why);
  const std::string& Text() const { return text_; }

  struct Assignment {
    int16_t Field = 0;
    ParsedExpression Value;
    FieldCarry Into;  // OldType the value's type letter; OldLength set per value
  };
  std::vector<Assignment>& Assignments() { return assignments_; }

  // Applies the assignments to the record at Record (its bytes changed in
  // place), numbered N; each value that would not fit is noted under
  // Problems (a rounded number is not such a value).
  void Apply(uint8_t* Record, int32_t N, std::vector<FitProblem>& Problems);

 private:
  const dBaseFile& table_;
  TableExprFields fields_;
  std::vector<Assignment> assignments_;
  std::string text_;
  std::string value_;  // one value's text, its room reused
};

struct ReplaceResult {
  bool Written = false;              // the new table is in place
  int32_t Changed = 0;               // records whose bytes changed
  std::vector<FitProblem> Problems;  // values that would not fit: nothing written
};

// Runs the replace on the open table; Where may be null (every record).
// The records are changed a piece at a time on worker threads, each with a
// list and a condition of its own parsed from the texts of these.
// Progress goes to ReportProgress (start with ReplaceKind, one report a
// record, end). A table that may not be written is refused before anything
// is read; a failure is reported and the table stays as it was. Nothing is
// written when no record changes. Each index of Indexes is built anew from
// the new records and switched with the table as one. A stop asked for
// (SIGINT, SIGTERM, SIGHUP) leaves the table as it was.
ReplaceResult TableReplace(dBaseFile& Table, ReplaceList& List, RecordCondition* Where, bool WithDeleted,
                           const std::vector<IndexToBuild>& Indexes = {});
