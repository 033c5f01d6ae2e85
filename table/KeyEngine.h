// The key expressions of one table in the expression language, each parsed
// once (table/KeyExpression.h says which expressions keep their older,
// plainer reading), and the key text a value gives.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "expr/ParsedExpression.h"
#include "table/TableExprFields.h"

class dBaseFile;

class KeyEngine {
 public:
  explicit KeyEngine(const dBaseFile& Table) : fields_(Table) {}
  // Text parsed against the table's fields, at its first use; null when it
  // is no expression over them (Why, when given, then says why in one line).
  // The expression lives until the table reads its header again or 32
  // other texts have been parsed after it.
  ParsedExpression* Find(const std::string& Text, std::string* Why = nullptr);
  const ExprFields& Fields() const { return fields_; }

 private:
  struct Parsed {
    std::string Text;
    std::unique_ptr<ParsedExpression> Expression;  // null: Why says why not
    std::string Why;
  };
  TableExprFields fields_;
  std::vector<Parsed> parsed_;
};

// The key text of a value and its type letter, as index keys take them: a
// text as it is ('C'), a number as the shortest decimal that reads back as
// it ('N'), a date as YYYYMMDD or eight blanks ('D'), a logical value T or
// F ('L'). Key's room is reused.
void ExprKeyText(const ExprValue& Value, char& KeyType, std::string& Key);
