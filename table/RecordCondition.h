// A condition over a table's records: a logical expression of the language
// (expr/ParsedExpression.h) over its fields, parsed once and tested record
// after record where the record's bytes lie. What --where and the grid's
// expression filter test. One thread tests one condition at a time: a
// worker makes its own from the same text.
#pragma once
#include <cstdint>
#include <string>

#include "expr/ParsedExpression.h"
#include "table/TableExprFields.h"

class dBaseFile;

class RecordCondition {
 public:
  // Table must outlive the condition.
  explicit RecordCondition(const dBaseFile& Table) : fields_(Table) {}
  RecordCondition(const RecordCondition&) = delete;
  RecordCondition& operator=(const RecordCondition&) = delete;

  // False, with Why one line naming the place, when Text is no expression
  // over the table's fields or not a logical one.
  bool Parse(const std::string& Text, std::string& Why);
  const std::string& Text() const { return text_; }

  // Whether the record whose bytes (the deletion flag first) are at Record,
  // numbered N, passes.
  bool Test(const uint8_t* Record, int32_t N) { return expression_.Evaluate(Record, N).Logical; }

 private:
  TableExprFields fields_;
  ParsedExpression expression_;
  std::string text_;
};
