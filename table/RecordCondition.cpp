/*
 * Accepts a text only when it parses and gives a logical value, the one kind of value Test reads.
 */
#include "table/RecordCondition.h"

bool RecordCondition::Parse(const std::string& Text, std::string& Why) {
  if (!expression_.Parse(Text, fields_, Why)) return false;
  if (expression_.Type() != ExprType::Logical) {
    Why = "the condition is a " + std::string(ExprTypeName(expression_.Type())) + ", not true or false";
    expression_ = ParsedExpression();
    return false;
  }
  text_ = Text;
  return true;
}
