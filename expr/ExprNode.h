// One node of a parsed expression: what it computes, the types fixed at
// parse time, its operands, and the room its value is made in.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "expr/ParsedExpression.h"

enum class ExprOp : uint8_t {
  Constant,
  Field,  // a field read from the record's bytes, or through ValueText
  // Numbers.
  Negate, Power, Multiply, Divide, Remainder, Add, Subtract,
  // Dates.
  DatePlus, DateMinus, DateDifference,
  // Texts.
  Join, JoinMovingBlanks,
  // Relations (Relation says which) and logic.
  Compare, Contains, Not, And, Or,
  // Functions.
  Upper, Lower, TrimRight, TrimLeft, TrimBoth, Substr, Left, Right, Str, StrZero, Val,
  Dtos, Dtoc, Ctod, Year, Month, Day, Dow, Cdow, Cmonth, Today, Iif, Deleted, Recno,
  PadLeft, PadRight, PadCentre, Space, Replicate, Len, Asc, Chr, At, Int, Abs, Round, Mod,
  Max, Min, Empty, BinToC, Descend,
};

// The relations of Compare.
enum class ExprRelation : uint8_t { Equal, Exact, NotEqual, Less, Greater, LessOrEqual, GreaterOrEqual };

struct ExprNode {
  ExprOp Op = ExprOp::Constant;
  ExprType Type = ExprType::Logical;
  ExprRelation Relation = ExprRelation::Equal;
  ExprType OperandType = ExprType::Logical;  // of a comparison, MAX, MIN, EMPTY
  int Width = 0;          // a text's width (the largest when not Fixed)
  bool Fixed = true;
  int Column = 0;         // where it begins in the text, from 1
  ExprNode* Arg[3] = {nullptr, nullptr, nullptr};
  int Args = 0;
  // UPPER and LOWER: the map changes only the letters of ASCII.
  bool AsciiCase = false;
  // A field: its number and description.
  int FieldNumber = 0;
  ExprField Field;
  ExprValue Value;        // a constant's value, else the last one computed
  std::string Room;       // where a text value is made (sized at parse time)
  std::string Scratch;    // a field's value text when not in place
};

// A date as CTOD and date literals read it: MM/DD/YY (a year of the 1900s),
// MM/DD/YYYY, or ^YYYY-MM-DD; the blank day when the text is no date.
int32_t ExprReadDate(std::string_view Text);
