// expr/: the dBase expression language: an expression text parsed once
// against a table's fields, then evaluated for record after record.
// May use: util/.
//
// Usage:
//   TableExprFields fields(Table);            // table/TableExprFields.h
//   ParsedExpression e;
//   std::string why;
//   if (!e.Parse("UPPER(NAME)", fields, why)) { /* why: "column 7: NAM is no field of the table" */ }
//   e.Type();                                 // Logical, Number, Date or Text, known now
//   e.Width();                                // a text's width (its largest, see WidthIsFixed)
//   const ExprValue& v = e.Evaluate(RecordBytes, RecordNumber);
//   v.Text / v.Number / v.Day / v.Logical     // as e.Type() says
//
// Evaluate allocates nothing: every text a node makes has its room from
// Parse, and a field that is a text is read where the record's bytes lie.
// The value (its Text above all) is valid until the next Evaluate or Parse.
// An expression may be evaluated by one thread at a time; give each worker
// its own ParsedExpression.
//
// The language is dBase III Plus's, with Clipper's and FoxPro's additions
// that keys commonly use: field names in any case; "..." '...' [...];
// numbers; .T. .F. .Y. .N.; unary + -; ^ **; * / %; + -; = == <> # != < >
// <= >= $; .NOT. (and !); .AND.; .OR.; parentheses; the functions
// UPPER LOWER TRIM RTRIM LTRIM ALLTRIM SUBSTR LEFT RIGHT STR STRZERO VAL
// DTOS DTOC CTOD YEAR MONTH DAY DATE IIF DELETED RECNO PADL PADR PADC SPACE
// REPLICATE LEN ASC CHR AT INT ABS ROUND MOD MAX MIN EMPTY CDOW CMONTH DOW.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class ExprType : uint8_t { Logical, Number, Date, Text };

// A date as a day number (the Julian day, as date keys hold it); a blank
// date has this number.
constexpr int32_t ExprBlankDay = -1;

// One value: the member its Type names holds it.
struct ExprValue {
  ExprType Type = ExprType::Logical;
  bool Logical = false;
  double Number = 0;
  int32_t Day = ExprBlankDay;
  std::string_view Text;
};

// One field as the language sees it.
struct ExprField {
  std::string Name;  // found without regard to the case of a-z
  ExprType Type = ExprType::Text;
  // The bytes at Offset (byte 0 of a record is its deletion flag), Length
  // of them, are the value as dBase III keeps it: a text as it stands, a
  // number right-aligned, a date YYYYMMDD, a logical T F Y N ?. When not
  // (InPlace false), the value text comes from ExprFields::ValueText.
  bool InPlace = true;
  uint32_t Offset = 0;
  uint16_t Length = 0;  // a text's width
  uint8_t Decimals = 0;
  bool Memo = false;    // a memo field: not taken by the language
};

// What a table gives the language: its fields, and the value text of a
// field whose bytes are not that text.
class ExprFields {
 public:
  virtual ~ExprFields() = default;
  virtual int Count() const = 0;
  virtual ExprField Field(int N) const = 0;  // N from 1
  // Field N's value text in the record at Record, in the forms of ExprField
  // (a null field: blank). Called only for fields not InPlace; Out's room is
  // reused from record to record.
  virtual void ValueText(int N, const uint8_t* Record, std::string& Out) const = 0;
  // The 256 bytes UPPER and LOWER turn each byte into.
  virtual const uint8_t* UpperCase() const = 0;
  virtual const uint8_t* LowerCase() const = 0;
  // DATE(): today's day number, asked once when an expression is parsed.
  virtual int32_t Today() const { return ExprBlankDay; }
};

struct ExprNode;

class ParsedExpression {
 public:
  ParsedExpression();
  ~ParsedExpression();
  ParsedExpression(ParsedExpression&&) noexcept;
  ParsedExpression& operator=(ParsedExpression&&) noexcept;

  // Parses Text against Fields (which must outlive the expression). False,
  // with Why one line that names the place ("column 10: a number cannot be
  // compared with a text"), when Text is no expression over those fields.
  bool Parse(std::string_view Text, const ExprFields& Fields, std::string& Why);
  bool Parsed() const { return root_ != nullptr; }

  ExprType Type() const;
  // A text result's width: the width every record gives when WidthIsFixed,
  // else the largest it can be (TRIM, IIF of unequal widths, ...).
  int Width() const;
  bool WidthIsFixed() const;
  // The field the expression is when it is one field name alone, else 0.
  int SingleField() const;

  // The value for the record whose bytes (its deletion flag first) are at
  // Record, numbered RecordNumber.
  const ExprValue& Evaluate(const uint8_t* Record, int32_t RecordNumber);
  // A text expression's value for that record written into the Width bytes
  // at Out, cut or filled with blanks: a character key made in place (a
  // field, or UPPER or LOWER of one, go straight from the record's bytes).
  void TextInto(const uint8_t* Record, int32_t RecordNumber, char* Out, std::size_t Width);

 private:
  std::vector<std::unique_ptr<ExprNode>> nodes_;
  ExprNode* root_ = nullptr;
  const ExprFields* fields_ = nullptr;
};

// "Logical", "number", "date", "text": the words the messages use.
const char* ExprTypeName(ExprType Type);
