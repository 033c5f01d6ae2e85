// The expression language over a table's records: values of each type on a
// filled and on a blank record, the widths known before any record, and the
// one-line messages of expressions that are none.
#include <gtest/gtest.h>

#include <cstdio>

#include "IndexTestTable.h"
#include "expr/ParsedExpression.h"
#include "table/TableExprFields.h"
#include "util/Dates.h"

namespace {

// A value as the cases write it: [text], a number, D:YYYYMMDD or D:blank, .T. or .F.
std::string Shown(const ExprValue& V) {
  switch (V.Type) {
    // The brackets make leading and trailing blanks visible in a failed comparison; a text field
    // comes back at full width, so "[Smith ]" and "[Smith]" are different results.
    case ExprType::Text: return "[" + std::string(V.Text) + "]";
    case ExprType::Number: {
      char text[64];
      // Ten significant digits hide the tail of binary fractions and drop a trailing ".0":
      // 18991231 prints whole, ROUND(2.345,2) as 2.35 and -1234.5 as it is.
      std::snprintf(text, sizeof text, "%.10g", V.Number);
      return text;
    }
    // The blank day is tested first because it stands for no date and has no YYYYMMDD digits to
    // show.
    case ExprType::Date: return V.Day == ExprBlankDay ? "D:blank" : "D:" + StoredDateText(V.Day);
    case ExprType::Logical: return V.Logical ? ".T." : ".F.";
  }
  return "";
}

// Both texts are zero-terminated, so neither an expression nor an expected value can hold a zero
// byte; the BINTOC cases use numbers whose bytes are all nonzero.
struct ValueCase {
  const char* Expression;
  int Record;  // 1 filled, 2 blank, 3 deleted
  const char* Value;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ValueCase; without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.Expression << " on record " << c.Record; }

// The parameter comes in through a separate interface class, so the plain TEST_F tests further
// down can use IndexTableTest itself without a parameter.
class ExpressionValue : public IndexTableTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ExpressionValue, OnTheRecord) {
  const ValueCase& c = GetParam();
  // The columns are NAME, CITY, BORN, SALARY and OK. The flags go with the rows in order, so only
  // the third record is deleted. The expected values rely on NAME being 10 wide and CITY 8.
  MakeTable({{"ann Smith", "Oslo", "18991231", "-1234.5", "T"}, {"", "", "", "", ""}, {"Bo", "Tromso", "20240229", "7", "F"}},
            {false, false, true});
  TableExprFields fields(*t);
  ParsedExpression e;
  std::string why;
  // A fatal check, since there is nothing to evaluate after a failed parse; the parser's own
  // message is printed as the reason.
  ASSERT_TRUE(e.Parse(c.Expression, fields, why)) << why;
  // The record must be loaded before Evaluate, which is handed the bytes of the record buffer.
  t->RecordGet(c.Record);
  const ExprValue& v = e.Evaluate(t->RecordBuffer.data(), t->RecordNumber);
  // The type known from parsing alone must be the type the value really has, on blank and deleted
  // records too.
  EXPECT_EQ(v.Type, e.Type());
  EXPECT_EQ(Shown(v), c.Value);
}

// Some results follow rules that are easy to break. Powers group from the left: 2^3**2 is 8
// squared, 64. A sign binds tighter than a power, so -2^2 is 4. MOD(-7,3) is 2, which with 7%3 = 1
// gives 3. NAME - CITY moves NAME's trailing blank to the end and keeps the width of 18. "="
// compares only as far as the right side reaches. Month 65537 would become 1 if cut to 16 bits, so
// it must give a blank date. BINTOC flips the sign bit, so -1 (7F FF) sorts before 1 (80 01).
INSTANTIATE_TEST_SUITE_P(
    Values, ExpressionValue,
    ::testing::Values(
        // Texts: fields as they stand, functions, joins.
        ValueCase{"NAME", 1, "[ann Smith ]"}, ValueCase{"name", 2, "[          ]"},
        ValueCase{"UPPER(NAME)", 1, "[ANN SMITH ]"}, ValueCase{"LOWER(CITY)", 1, "[oslo    ]"},
        ValueCase{"UPPER(NAME)", 2, "[          ]"}, ValueCase{"TRIM(NAME)+\"|\"", 1, "[ann Smith|]"},
        ValueCase{"NAME - CITY", 1, "[ann SmithOslo     ]"}, ValueCase{"LTRIM(\"  a \")+ALLTRIM(' b ')", 1, "[a b]"},
        ValueCase{"SUBSTR(NAME,5,3)", 1, "[Smi]"}, ValueCase{"SUBSTR(NAME,5)", 1, "[Smith ]"},
        ValueCase{"LEFT(NAME,3)+RIGHT(CITY,6)", 1, "[annlo    ]"}, ValueCase{"[x]+'y'+\"z\"", 1, "[xyz]"},
        ValueCase{"PADL(\"ab\",4,\"*\")+PADR(\"c\",2)+PADC(\"d\",3)", 1, "[**abc  d ]"},
        ValueCase{"CHR(65)+SPACE(2)+REPLICATE(\"xy\",2)", 1, "[A  xyxy]"},
        ValueCase{"IIF(SALARY < 0, \"neg\", \"pos\")", 1, "[neg]"}, ValueCase{"IIF(SALARY < 0, \"neg\", \"pos\")", 2, "[pos]"},
        // STR: width 10 by default, rounded halves away from zero, fewer
        // decimals when only they do not fit, stars when the number does not.
        ValueCase{"STR(SALARY)", 1, "[     -1235]"}, ValueCase{"STR(SALARY,8,2)", 1, "[-1234.50]"},
        ValueCase{"STR(SALARY,7,2)", 1, "[-1234.5]"}, ValueCase{"STR(SALARY,3)", 1, "[***]"},
        ValueCase{"STR(SALARY)", 2, "[         0]"}, ValueCase{"STR(2.5,3)+STR(-0.4,3)", 1, "[  3  0]"},
        ValueCase{"STRZERO(42,5)+STRZERO(-5,4)", 1, "[00042-005]"}, ValueCase{"STR(1.005,5,2)", 1, "[ 1.01]"},
        // Numbers: precedence, signs, remainders.
        ValueCase{"SALARY", 1, "-1234.5"}, ValueCase{"SALARY", 2, "0"}, ValueCase{"-SALARY*2", 1, "2469"},
        ValueCase{"2^3**2", 1, "64"}, ValueCase{"-2^2", 1, "4"}, ValueCase{"1+2*3-4/2", 1, "5"},
        ValueCase{"7%3+MOD(-7,3)", 1, "3"}, ValueCase{"ROUND(2.345,2)", 1, "2.35"},
        ValueCase{"ROUND(1250,-2)", 1, "1300"}, ValueCase{"INT(-2.7)+ABS(-1)", 1, "-1"},
        ValueCase{"VAL(\"  12.5abc\")+VAL(\"x\")", 1, "12.5"}, ValueCase{"LEN(NAME)+LEN(TRIM(NAME))", 1, "19"},
        ValueCase{"AT(\"Sm\",NAME)+ASC(\"A\")", 1, "70"}, ValueCase{"MAX(3,5)*MIN(2,-1)", 1, "-5"},
        ValueCase{"RECNO()", 3, "3"},
        // Dates: before 1900 too, blank ones, arithmetic.
        ValueCase{"BORN", 1, "D:18991231"}, ValueCase{"BORN", 2, "D:blank"},
        ValueCase{"DTOS(BORN)", 1, "[18991231]"}, ValueCase{"DTOS(BORN)", 2, "[        ]"},
        ValueCase{"DTOC(BORN)", 1, "[12/31/99]"}, ValueCase{"DTOC(BORN)", 2, "[  /  /  ]"},
        ValueCase{"BORN+1", 1, "D:19000101"}, ValueCase{"1+BORN", 2, "D:blank"}, ValueCase{"BORN-365", 3, "D:20230301"},
        ValueCase{"BORN-CTOD(\"01/01/1900\")", 1, "-1"}, ValueCase{"CTOD(\"02/30/24\")", 1, "D:blank"},
        ValueCase{"CTOD(\"3/1/24\")", 1, "D:19240301"},
        ValueCase{"CTOD(\"65537/1/24\")", 1, "D:blank"},
        // Not a number (0/0) as a count, a date's days, an integer's bytes.
        ValueCase{"STR(LEN(SPACE(0/0)+CHR(0/0)),2)+DTOS(BORN+0/0)", 1, "[ 1        ]"},
        ValueCase{"BINTOC(0/0,1)", 1, "[\x80]"}, ValueCase{"NAME\r\n= \"ann\"", 1, ".T."}, ValueCase{"{^2024-02-29}", 1, "D:20240229"},
        ValueCase{"YEAR(BORN)*10000+MONTH(BORN)*100+DAY(BORN)", 1, "18991231"}, ValueCase{"YEAR(BORN)", 2, "0"},
        ValueCase{"DOW(BORN)", 1, "1"}, ValueCase{"CDOW(BORN)+CMONTH(BORN)", 1, "[SundayDecember]"},
        ValueCase{"CDOW(BORN)", 2, "[]"}, ValueCase{"MIN(BORN, CTOD(\"01/01/1950\"))", 3, "D:19500101"},
        // Logical values, relations and the = rule.
        ValueCase{"OK", 1, ".T."}, ValueCase{"OK", 2, ".F."}, ValueCase{".NOT. OK .OR. .y.", 1, ".T."},
        ValueCase{"\"Oslofjord\" = \"Oslo\"", 1, ".T."}, ValueCase{"\"Oslo\" = \"\"", 1, ".T."},
        ValueCase{"\"Oslo\" = \"Oslofjord\"", 1, ".F."}, ValueCase{"\"Oslo  \" == \"Oslo\"", 1, ".T."},
        ValueCase{"\"Oslofjord\" == \"Oslo\"", 1, ".F."}, ValueCase{"CITY = \"Os\" .AND. CITY == \"Oslo\"", 1, ".T."},
        ValueCase{"CITY <> \"Oslo\" .OR. CITY # \"Oslo\" .OR. CITY != \"Oslo\"", 1, ".F."},
        ValueCase{"\"sl\" $ CITY", 1, ".T."}, ValueCase{"\"B\" < \"a\" .AND. \"ab\" < \"b\"", 1, ".T."},
        ValueCase{"SALARY < 0 .AND. BORN < CTOD(\"01/01/1900\")", 1, ".T."}, ValueCase{"SALARY >= 0", 2, ".T."},
        ValueCase{"NAME = \"\" .AND. EMPTY(NAME) .AND. EMPTY(BORN) .AND. EMPTY(SALARY)", 2, ".T."},
        ValueCase{"DELETED()", 3, ".T."}, ValueCase{"!DELETED()", 1, ".T."},
        ValueCase{"BINTOC(1,2)+BINTOC(-1,2)+BINTOC(5,1)", 1, "[\x80\x01\x7F\xFF\x85]"}));

TEST_F(IndexTableTest, WidthsAreKnownBeforeAnyRecord) {
  // No records at all, so every width must come from the parsed expression and the field
  // definitions.
  MakeTable({});
  TableExprFields fields(*t);
  struct Case {
    const char* Expression;
    int Width;
    // False when a value may be shorter than Width, which is then only the upper limit.
    bool Fixed;
  };
  // SUBSTR(NAME,8,5) is 3 wide because only positions 8 to 10 of NAME remain. DTOS(BORN)+NAME adds
  // 8 and 10. IIF takes the wider of its choices, 10 against 8, and is not fixed because they
  // differ.
  for (const Case& c : {Case{"UPPER(NAME)", 10, true}, Case{"TRIM(NAME)", 10, false}, Case{"STR(SALARY)", 10, true},
                        Case{"STR(SALARY,5)", 5, true}, Case{"DTOS(BORN)+NAME", 18, true},
                        Case{"SUBSTR(NAME,3,4)", 4, true}, Case{"SUBSTR(NAME,8,5)", 3, true},
                        Case{"IIF(OK,NAME,CITY)", 10, false}, Case{"STR(SALARY,8,2)+UPPER(CITY)", 16, true}}) {
    ParsedExpression e;
    std::string why;
    ASSERT_TRUE(e.Parse(c.Expression, fields, why)) << c.Expression << ": " << why;
    EXPECT_EQ(e.Type(), ExprType::Text) << c.Expression;
    EXPECT_EQ(e.Width(), c.Width) << c.Expression;
    EXPECT_EQ(e.WidthIsFixed(), c.Fixed) << c.Expression;
  }
  ParsedExpression e;
  std::string why;
  // Blanks around the name and its lower case do not stop it from counting as a bare field.
  ASSERT_TRUE(e.Parse(" name ", fields, why));
  EXPECT_EQ(e.SingleField(), 1);
  // The same object is parsed again, so the field number of the first expression must not linger.
  ASSERT_TRUE(e.Parse("UPPER(NAME)", fields, why));
  EXPECT_EQ(e.SingleField(), 0);
}

TEST_F(IndexTableTest, ExpressionsThatAreNoneSayWhereInOneLine) {
  MakeTable({});
  TableExprFields fields(*t);
  struct Case {
    const char* Expression;
    const char* Why;
  };
  // Columns count from 1 and point at the offending part: in SALARY > "x" the text begins in
  // column 10. When the expression ends too early, the column is the one after its last character,
  // so the 10 characters of UPPER(NAME give column 11.
  for (const Case& c : {
           Case{"SALARY > \"x\"", "column 10: a number cannot be compared with a text"},
           Case{"UPPER(NAM)", "column 7: NAM is no field of the table"},
           Case{"FROB(NAME)", "column 1: FROB is no function"},
           Case{"UPPER(NAME", "column 11: the expression ends where \")\" is wanted"},
           Case{"NAME +", "column 7: the expression ends where a value is wanted"},
           Case{"NAME = \"abc", "column 12: the expression ends before the text begun in column 8 is closed"},
           Case{"NAME + 1", "column 8: a number cannot be added to a text"},
           Case{"UPPER(SALARY)", "column 7: UPPER needs a text, not a number"},
           Case{"NAME NAME", "column 6: NAME is not expected here"},
           Case{"SUBSTR(NAME)", "column 12: SUBSTR takes 2 to 3 values"},
           Case{"OK .AND. SALARY", "column 10: .AND. needs logical values, not a number"},
           Case{"IIF(OK, NAME, 1)", "column 15: IIF's choices are a text and a number"},
           Case{"NAME ? 1", "column 6: \"?\" is no part of the language"},
           Case{"", "column 1: the expression is empty"},
           Case{"NAME = \x01", "column 8: byte 01h is no part of the language"},
       }) {
    ParsedExpression e;
    std::string why;
    EXPECT_FALSE(e.Parse(c.Expression, fields, why)) << c.Expression;
    EXPECT_EQ(why, c.Why) << c.Expression;
    // A refused expression must not leave the object looking usable.
    EXPECT_FALSE(e.Parsed());
  }
}

// Texts long or deep enough to exhaust the stack or the memory are refused
// with a message; an endless REPLICATE of nothing ends at once.
TEST_F(IndexTableTest, ExpressionsTooDeepOrTooLongAreRefused) {
  MakeTable({{"Ann", "Oslo", "", "1", "T"}});
  TableExprFields fields(*t);
  std::string joins = "NAME";
  // 1501 names in one flat chain, with no brackets: long rather than visibly nested, unlike the
  // other three texts.
  for (int i = 0; i < 1500; ++i) joins += "+NAME";
  for (const std::string& text : {std::string(150, '(') + "1" + std::string(150, ')'), std::string(200, '-') + "1",
                                  std::string(300, '!') + "OK", joins}) {
    ParsedExpression e;
    std::string why;
    EXPECT_FALSE(e.Parse(text, fields, why)) << text.substr(0, 20);
    // Either limit may stop a text first, so both messages are accepted. The nesting message is
    // searched for without its column, which depends on the text.
    const bool deep = why.find("the expression is nested too deeply") != std::string::npos;
    EXPECT_TRUE(deep || why == "column 1: the expression is too long") << why;
  }
  ParsedExpression e;
  std::string why;
  // Parsing must succeed, since the counts only matter on evaluation. The first REPLICATE would
  // loop two billion times adding nothing; the second asks for 4 bytes two billion times, about 8
  // GB. The result stops at 65535 bytes, which is 16383 copies of "Oslo" and 3 bytes of another.
  ASSERT_TRUE(e.Parse("REPLICATE(\"\", 2000000000) + REPLICATE(TRIM(CITY), 2000000000)", fields, why)) << why;
  t->RecordGet(1);
  EXPECT_EQ(std::string(e.Evaluate(t->RecordBuffer.data(), 1).Text).size(), 65535u);  // the longest text
}

}  // namespace
