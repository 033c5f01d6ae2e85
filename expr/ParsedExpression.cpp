// A parsed expression's life and what is known of it before any record.
#include "expr/ParsedExpression.h"

#include "expr/ExprNode.h"

// Answers from the root node alone, with defaults while nothing is parsed. The constructor,
// destructor and moves are defined here, where ExprNode is a complete type, because destroying the
// unique_ptr elements of nodes_ needs its full definition.
ParsedExpression::ParsedExpression() = default;
ParsedExpression::~ParsedExpression() = default;
ParsedExpression::ParsedExpression(ParsedExpression&&) noexcept = default;
ParsedExpression& ParsedExpression::operator=(ParsedExpression&&) noexcept = default;

ExprType ParsedExpression::Type() const { return root_ ? root_->Type : ExprType::Logical; }
int ParsedExpression::Width() const { return root_ && root_->Type == ExprType::Text ? root_->Width : 0; }
bool ParsedExpression::WidthIsFixed() const { return root_ == nullptr || root_->Fixed; }
int ParsedExpression::SingleField() const { return root_ && root_->Op == ExprOp::Field ? root_->FieldNumber : 0; }
