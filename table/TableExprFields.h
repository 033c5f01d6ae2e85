// The fields of a table as the expression language reads them
// (expr/ParsedExpression.h): C, N, F, D, L in place; the types of the other
// dialects (I, Y, B as numbers, T as a date, V as a text) through their
// value texts; a null field blank.
#pragma once
#include <cstdint>
#include <string>

#include "expr/ParsedExpression.h"

class dBaseFile;

class TableExprFields : public ExprFields {
 public:
  // Table must outlive this object; its field list is read at each call.
  explicit TableExprFields(const dBaseFile& Table);
  int Count() const override;
  ExprField Field(int N) const override;
  void ValueText(int N, const uint8_t* Record, std::string& Out) const override;
  // dBase III tables: a-z and A-Z only (the bytes other dBase III programs
  // write in their keys); the later dialects: the letters of the table's
  // code page (the one in use, or when that is CP437, the one its .cpg file
  // or language driver byte names), a single-byte page's letters whose other
  // case is one byte too.
  const uint8_t* UpperCase() const override { return upper_; }
  const uint8_t* LowerCase() const override { return lower_; }
  int32_t Today() const override;

 private:
  const dBaseFile& table_;
  uint8_t upper_[256];
  uint8_t lower_[256];
};
