// Parsing: the text read into tokens, then into a tree of nodes by dBase's
// precedence, every operand's type checked and every text's width fixed.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "expr/ExprNode.h"
#include "expr/ParsedExpression.h"
#include "util/Dates.h"

namespace {

constexpr int LargestText = 65535;  // no text grows beyond this
constexpr int UnknownWidth = 255;   // the room of a text whose width an operand decides
// Bounds that keep a long or deep text (a condition typed or read from a
// file) from exhausting the stack or the memory: parentheses, arguments
// and prefix operators nested, operators applied one on another, and the
// room of every text together.
constexpr int MostNesting = 100;
constexpr int MostDepth = 1000;
constexpr std::size_t MostRoom = std::size_t{4} << 20;

enum class Tok : uint8_t { End, Number, String, Logical, Date, Name, Op, Open, Close, Comma };

struct Token {
  Tok Kind = Tok::End;
  std::string Text;  // a name (upper-cased), an operator, a string's value, a date literal's text
  double Number = 0;
  bool Logical = false;
  int Column = 1;
};

char Up(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }
bool IsNameStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsNameChar(char C) { return IsNameStart(C) || (C >= '0' && C <= '9'); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

std::string At(int Column, const std::string& What) { return "column " + std::to_string(Column) + ": " + What; }

// The dotted words .T. .F. .Y. .N. .AND. .OR. .NOT. at Text[I] (any case):
// their length, 0 when there is none.
std::size_t DottedWord(std::string_view Text, std::size_t I, std::string& Word) {
  const std::size_t close = Text.find('.', I + 1);
  if (close == std::string_view::npos || close - I > 4) return 0;
  Word.clear();
  for (std::size_t k = I; k <= close; ++k) Word += Up(Text[k]);
  for (const char* w : {".T.", ".F.", ".Y.", ".N.", ".AND.", ".OR.", ".NOT."})
    if (Word == w) return close - I + 1;
  return 0;
}

bool Lex(std::string_view Text, std::vector<Token>& Out, std::string& Why) {
  std::size_t i = 0;
  const std::size_t n = Text.size();
  while (true) {
    while (i < n && (Text[i] == ' ' || Text[i] == '\t' || Text[i] == '\r' || Text[i] == '\n')) ++i;
    Token t;
    t.Column = static_cast<int>(i) + 1;
    if (i >= n) {
      Out.push_back(t);
      return true;
    }
    const char c = Text[i];
    std::string word;
    if (c == '.' && DottedWord(Text, i, word) > 0) {
      i += word.size();
      if (word.size() == 3) {
        t.Kind = Tok::Logical;
        t.Logical = word == ".T." || word == ".Y.";
      } else {
        t.Kind = Tok::Op;
        t.Text = word;
      }
    } else if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(Text[i + 1]))) {
      const std::size_t from = i;
      while (i < n && IsDigit(Text[i])) ++i;
      if (i < n && Text[i] == '.' && !(DottedWord(Text, i, word) > 0)) {
        ++i;
        while (i < n && IsDigit(Text[i])) ++i;
      }
      t.Kind = Tok::Number;
      t.Number = std::strtod(std::string(Text.substr(from, i - from)).c_str(), nullptr);
    } else if (c == '"' || c == '\'' || c == '[') {
      const char close = c == '[' ? ']' : c;
      const std::size_t end = Text.find(close, i + 1);
      if (end == std::string_view::npos) {
        Why = At(static_cast<int>(n) + 1, std::string("the expression ends before the text begun in column ") +
                                              std::to_string(t.Column) + " is closed");
        return false;
      }
      t.Kind = Tok::String;
      t.Text = std::string(Text.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '{') {
      const std::size_t end = Text.find('}', i + 1);
      if (end == std::string_view::npos) {
        Why = At(static_cast<int>(n) + 1, "the expression ends before its date's }");
        return false;
      }
      t.Kind = Tok::Date;
      t.Text = std::string(Text.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (IsNameStart(c)) {
      while (i < n && IsNameChar(Text[i])) t.Text += Up(Text[i++]);
      t.Kind = Tok::Name;
    } else if (c == '(' || c == ')' || c == ',') {
      t.Kind = c == '(' ? Tok::Open : c == ')' ? Tok::Close : Tok::Comma;
      ++i;
    } else {
      static const char* const operators[] = {"**", "==", "<>", "!=", "<=", ">=", "->", "+", "-", "*", "/",
                                              "%",  "^",  "=",  "#",  "<",  ">",  "$",  "!"};
      for (const char* op : operators)
        if (Text.substr(i, std::strlen(op)) == op) {
          t.Kind = Tok::Op;
          t.Text = op;
          break;
        }
      if (t.Kind != Tok::Op) {
        const auto byte = static_cast<uint8_t>(c);
        static const char* const hex = "0123456789ABCDEF";
        Why = At(t.Column, byte < 0x20 || byte == 0x7F ? std::string("byte ") + hex[byte >> 4] + hex[byte & 15] + "h is no part of the language"
                                                       : std::string("\"") + c + "\" is no part of the language");
        return false;
      }
      i += t.Text.size();
    }
    Out.push_back(std::move(t));
  }
}

}  // namespace

const char* ExprTypeName(ExprType Type) {
  switch (Type) {
    case ExprType::Logical: return "logical value";
    case ExprType::Number: return "number";
    case ExprType::Date: return "date";
    case ExprType::Text: return "text";
  }
  return "";
}

namespace {

std::string A(ExprType Type) { return std::string("a ") + ExprTypeName(Type); }

// Month/day/year as CTOD reads them (dBase III: a two-digit year is of the
// 1900s); the blank day when the text is no date.
int32_t DateOfParts(const int* Parts, int Count) {
  if (Count != 3) return ExprBlankDay;
  int year = Parts[2];
  if (year < 100) year += 1900;
  if (Parts[0] < 1 || Parts[0] > 12 || Parts[1] < 1 || Parts[1] > 31 || year > 65535) return ExprBlankDay;
  const auto m = static_cast<uint16_t>(Parts[0]), d = static_cast<uint16_t>(Parts[1]), y = static_cast<uint16_t>(year);
  if (!IsValidDate(m, d, y)) return ExprBlankDay;
  return DaysFromDate(m, d, y);
}

}  // namespace

int32_t ExprReadDate(std::string_view Text) {
  int parts[3] = {0, 0, 0};
  int count = 0;
  bool digits = false;
  const bool iso = !Text.empty() && Text[0] == '^';
  for (std::size_t i = iso ? 1 : 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (IsDigit(c)) {
      if (count == 3) return ExprBlankDay;
      if (parts[count] > 100000) return ExprBlankDay;
      parts[count] = parts[count] * 10 + (c - '0');
      digits = true;
    } else if (c == ' ' && !digits) {
      continue;
    } else if (digits) {
      ++count;
      digits = false;
    }
  }
  if (digits) ++count;
  if (iso && count == 3) {
    const int ymd[3] = {parts[1], parts[2], parts[0]};
    return DateOfParts(ymd, 3);
  }
  return DateOfParts(parts, count);
}

namespace {

class Parser {
 public:
  Parser(std::vector<std::unique_ptr<ExprNode>>& Nodes, const ExprFields& Fields, std::vector<Token> Tokens,
         std::string& Why)
      : nodes_(Nodes), fields_(Fields), tokens_(std::move(Tokens)), why_(Why) {}

  ExprNode* Whole() {
    ExprNode* n = Or();
    if (n == nullptr) return nullptr;
    const Token& t = Peek();
    if (t.Kind != Tok::End) return Fail(t.Column, Shown(t) + " is not expected here");
    if (room_ > MostRoom || DepthOf(n) > MostDepth) return Fail(1, "the expression is too long");
    return n;
  }

 private:
  std::vector<std::unique_ptr<ExprNode>>& nodes_;
  const ExprFields& fields_;
  std::vector<Token> tokens_;
  std::string& why_;
  std::size_t at_ = 0;
  int nesting_ = 0;
  std::size_t room_ = 0;  // bytes of every text's room

  // One level more of nesting while it lives.
  struct Nested {
    explicit Nested(Parser& P) : p(P) { ++p.nesting_; }
    ~Nested() { --p.nesting_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
    Parser& p;
  };
  bool TooDeep() {
    if (nesting_ <= MostNesting) return false;
    Fail(Peek().Column, "the expression is nested too deeply");
    return true;
  }
  static int DepthOf(const ExprNode* Root) {
    std::vector<std::pair<const ExprNode*, int>> open{{Root, 1}};
    int most = 0;
    while (!open.empty()) {
      const auto [n, depth] = open.back();
      open.pop_back();
      most = std::max(most, depth);
      for (int k = 0; k < n->Args; ++k) open.emplace_back(n->Arg[k], depth + 1);
    }
    return most;
  }

  const Token& Peek() const { return tokens_[at_]; }
  const Token& Next() { return tokens_[at_ < tokens_.size() - 1 ? at_++ : at_]; }
  bool IsOp(const char* Op) const { return Peek().Kind == Tok::Op && Peek().Text == Op; }

  ExprNode* Fail(int Column, const std::string& What) {
    if (why_.empty()) why_ = At(Column, What);
    return nullptr;
  }
  static std::string Shown(const Token& T) {
    switch (T.Kind) {
      case Tok::End: return "the end";
      case Tok::Open: return "\"(\"";
      case Tok::Close: return "\")\"";
      case Tok::Comma: return "\",\"";
      case Tok::Name: return T.Text;
      case Tok::Op: return "\"" + T.Text + "\"";
      default: return "a value";
    }
  }
  // What is wanted where the expression goes on: at its end, it ends too soon.
  ExprNode* Wanted(const std::string& What) {
    const Token& t = Peek();
    if (t.Kind == Tok::End) return Fail(t.Column, "the expression ends where " + What + " is wanted");
    return Fail(t.Column, What + " is wanted where " + Shown(t) + " stands");
  }

  ExprNode* Make(ExprOp Op, ExprType Type, int Column) {
    nodes_.push_back(std::make_unique<ExprNode>());
    ExprNode* n = nodes_.back().get();
    n->Op = Op;
    n->Type = Type;
    n->Value.Type = Type;
    n->Column = Column;
    return n;
  }
  void Room(ExprNode* N, int Width, bool Fixed) {
    N->Width = std::clamp(Width, 0, LargestText);
    room_ += static_cast<std::size_t>(N->Width);
    N->Fixed = Fixed;
    N->Room.assign(static_cast<std::size_t>(N->Width), ' ');
  }
  ExprNode* Binary(ExprOp Op, ExprType Type, ExprNode* L, ExprNode* R) {
    ExprNode* n = Make(Op, Type, L->Column);
    n->Arg[0] = L;
    n->Arg[1] = R;
    n->Args = 2;
    return n;
  }

  ExprNode* Or() {
    const Nested level(*this);
    if (TooDeep()) return nullptr;
    return Logic(".OR.", ExprOp::Or, &Parser::And);
  }
  ExprNode* And() { return Logic(".AND.", ExprOp::And, &Parser::Not); }
  // Operands joined by Op, left to right.
  ExprNode* Logic(const char* Op, ExprOp Kind, ExprNode* (Parser::*Operand)()) {
    ExprNode* l = (this->*Operand)();
    while (l && IsOp(Op)) {
      Next();
      ExprNode* r = (this->*Operand)();
      if (!r) return nullptr;
      if (!Logicals(Op, l, r)) return nullptr;
      l = Binary(Kind, ExprType::Logical, l, r);
    }
    return l;
  }
  bool Logicals(const char* Op, ExprNode* L, ExprNode* R) {
    for (ExprNode* n : {L, R})
      if (n->Type != ExprType::Logical) {
        Fail(n->Column, std::string(Op) + " needs logical values, not " + A(n->Type));
        return false;
      }
    return true;
  }
  ExprNode* Not() {
    if (IsOp(".NOT.") || IsOp("!")) {
      const Nested level(*this);
      if (TooDeep()) return nullptr;
      const Token t = Next();
      ExprNode* a = Not();
      if (!a) return nullptr;
      if (a->Type != ExprType::Logical) return Fail(a->Column, t.Text + " needs a logical value, not " + A(a->Type));
      ExprNode* n = Make(ExprOp::Not, ExprType::Logical, t.Column);
      n->Arg[0] = a;
      n->Args = 1;
      return n;
    }
    return Relation();
  }
  ExprNode* Relation() {
    ExprNode* l = Sum();
    while (l && Peek().Kind == Tok::Op) {
      const std::string op = Peek().Text;
      ExprRelation rel;
      if (op == "=") rel = ExprRelation::Equal;
      else if (op == "==") rel = ExprRelation::Exact;
      else if (op == "<>" || op == "#" || op == "!=") rel = ExprRelation::NotEqual;
      else if (op == "<") rel = ExprRelation::Less;
      else if (op == ">") rel = ExprRelation::Greater;
      else if (op == "<=") rel = ExprRelation::LessOrEqual;
      else if (op == ">=") rel = ExprRelation::GreaterOrEqual;
      else if (op == "$") rel = ExprRelation::Equal;
      else break;
      Next();
      ExprNode* r = Sum();
      if (!r) return nullptr;
      if (op == "$") {
        if (l->Type != ExprType::Text || r->Type != ExprType::Text)
          return Fail(l->Type != ExprType::Text ? l->Column : r->Column, "$ needs two texts");
        l = Binary(ExprOp::Contains, ExprType::Logical, l, r);
        continue;
      }
      if (l->Type != r->Type) return Fail(r->Column, A(l->Type) + " cannot be compared with " + A(r->Type));
      ExprNode* n = Binary(ExprOp::Compare, ExprType::Logical, l, r);
      n->Relation = rel;
      n->OperandType = l->Type;
      l = n;
    }
    return l;
  }
  ExprNode* Sum() {
    ExprNode* l = Product();
    while (l && (IsOp("+") || IsOp("-"))) {
      const bool plus = Next().Text == "+";
      ExprNode* r = Product();
      if (!r) return nullptr;
      const ExprType a = l->Type, b = r->Type;
      ExprNode* n = nullptr;
      if (a == ExprType::Number && b == ExprType::Number) {
        n = Binary(plus ? ExprOp::Add : ExprOp::Subtract, ExprType::Number, l, r);
      } else if (a == ExprType::Text && b == ExprType::Text) {
        n = Binary(plus ? ExprOp::Join : ExprOp::JoinMovingBlanks, ExprType::Text, l, r);
        Room(n, l->Width + r->Width, l->Fixed && r->Fixed);
      } else if (a == ExprType::Date && b == ExprType::Number) {
        n = Binary(plus ? ExprOp::DatePlus : ExprOp::DateMinus, ExprType::Date, l, r);
      } else if (plus && a == ExprType::Number && b == ExprType::Date) {
        n = Binary(ExprOp::DatePlus, ExprType::Date, r, l);
        n->Column = l->Column;
      } else if (!plus && a == ExprType::Date && b == ExprType::Date) {
        n = Binary(ExprOp::DateDifference, ExprType::Number, l, r);
      } else {
        return Fail(r->Column, A(b) + (plus ? " cannot be added to " : " cannot be subtracted from ") + A(a));
      }
      l = n;
    }
    return l;
  }
  ExprNode* Product() {
    ExprNode* l = Power();
    while (l && (IsOp("*") || IsOp("/") || IsOp("%"))) {
      const std::string op = Next().Text;
      ExprNode* r = Power();
      if (!r) return nullptr;
      if (!Numbers(op, l, r)) return nullptr;
      l = Binary(op == "*" ? ExprOp::Multiply : op == "/" ? ExprOp::Divide : ExprOp::Remainder, ExprType::Number, l, r);
    }
    return l;
  }
  bool Numbers(const std::string& Op, ExprNode* L, ExprNode* R) {
    for (ExprNode* n : {L, R})
      if (n->Type != ExprType::Number) {
        Fail(n->Column, Op + " needs numbers, not " + A(n->Type));
        return false;
      }
    return true;
  }
  ExprNode* Power() {
    ExprNode* l = Unary();
    while (l && (IsOp("^") || IsOp("**"))) {
      const std::string op = Next().Text;
      ExprNode* r = Unary();
      if (!r) return nullptr;
      if (!Numbers(op, l, r)) return nullptr;
      l = Binary(ExprOp::Power, ExprType::Number, l, r);
    }
    return l;
  }
  ExprNode* Unary() {
    if (IsOp("-") || IsOp("+")) {
      const Nested level(*this);
      if (TooDeep()) return nullptr;
      const Token t = Next();
      ExprNode* a = Unary();
      if (!a) return nullptr;
      if (a->Type != ExprType::Number) return Fail(a->Column, "a sign needs a number, not " + A(a->Type));
      if (t.Text == "+") return a;
      ExprNode* n = Make(ExprOp::Negate, ExprType::Number, t.Column);
      n->Arg[0] = a;
      n->Args = 1;
      return n;
    }
    return Primary();
  }

  ExprNode* Primary() {
    const Token& t = Peek();
    switch (t.Kind) {
      case Tok::Number: {
        ExprNode* n = Make(ExprOp::Constant, ExprType::Number, t.Column);
        n->Value.Number = Next().Number;
        return n;
      }
      case Tok::Logical: {
        ExprNode* n = Make(ExprOp::Constant, ExprType::Logical, t.Column);
        n->Value.Logical = Next().Logical;
        return n;
      }
      case Tok::Date: {
        ExprNode* n = Make(ExprOp::Constant, ExprType::Date, t.Column);
        n->Value.Day = ExprReadDate(Next().Text);
        return n;
      }
      case Tok::String: {
        ExprNode* n = Make(ExprOp::Constant, ExprType::Text, t.Column);
        Room(n, static_cast<int>(t.Text.size()), true);
        n->Room = Next().Text;
        n->Value.Text = n->Room;
        return n;
      }
      case Tok::Open: {
        Next();
        ExprNode* n = Or();
        if (!n) return nullptr;
        if (Peek().Kind != Tok::Close) return Wanted("\")\"");
        Next();
        return n;
      }
      case Tok::Name: {
        const Token name = Next();
        if (Peek().Kind == Tok::Open) return Function(name);
        if (IsOp("->")) {  // alias->field: the table's own field
          Next();
          if (Peek().Kind != Tok::Name) return Wanted("a field name");
          return FieldNamed(Next());
        }
        return FieldNamed(name);
      }
      default: return Wanted("a value");
    }
  }

  ExprNode* FieldNamed(const Token& Name) {
    int found = 0;
    for (int i = 1; i <= fields_.Count() && found == 0; ++i) {
      const std::string name = fields_.Field(i).Name;
      if (name.size() != Name.Text.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < name.size() && same; ++k) same = Up(name[k]) == Name.Text[k];
      if (same) found = i;
    }
    if (found == 0) return Fail(Name.Column, Name.Text + " is no field of the table");
    ExprField f = fields_.Field(found);
    if (f.Memo) return Fail(Name.Column, Name.Text + " is a memo field, which expressions do not read");
    ExprNode* n = Make(ExprOp::Field, f.Type, Name.Column);
    n->FieldNumber = found;
    if (f.Type == ExprType::Text) Room(n, f.Length, true);
    if (!f.InPlace) n->Scratch.reserve(static_cast<std::size_t>(std::max<int>(f.Length, 32)));
    n->Field = std::move(f);
    return n;
  }

  struct FunctionInfo {
    const char* Name;
    ExprOp Op;
    int Least, Most;
  };

  ExprNode* Function(const Token& Name) {
    static const FunctionInfo functions[] = {
        {"UPPER", ExprOp::Upper, 1, 1},       {"LOWER", ExprOp::Lower, 1, 1},
        {"TRIM", ExprOp::TrimRight, 1, 1},    {"RTRIM", ExprOp::TrimRight, 1, 1},
        {"LTRIM", ExprOp::TrimLeft, 1, 1},    {"ALLTRIM", ExprOp::TrimBoth, 1, 1},
        {"SUBSTR", ExprOp::Substr, 2, 3},     {"LEFT", ExprOp::Left, 2, 2},
        {"RIGHT", ExprOp::Right, 2, 2},       {"STR", ExprOp::Str, 1, 3},
        {"STRZERO", ExprOp::StrZero, 1, 3},   {"VAL", ExprOp::Val, 1, 1},
        {"DTOS", ExprOp::Dtos, 1, 1},         {"DTOC", ExprOp::Dtoc, 1, 1},
        {"CTOD", ExprOp::Ctod, 1, 1},         {"YEAR", ExprOp::Year, 1, 1},
        {"MONTH", ExprOp::Month, 1, 1},       {"DAY", ExprOp::Day, 1, 1},
        {"DOW", ExprOp::Dow, 1, 1},           {"CDOW", ExprOp::Cdow, 1, 1},
        {"CMONTH", ExprOp::Cmonth, 1, 1},     {"DATE", ExprOp::Today, 0, 0},
        {"IIF", ExprOp::Iif, 3, 3},           {"DELETED", ExprOp::Deleted, 0, 0},
        {"RECNO", ExprOp::Recno, 0, 0},       {"PADL", ExprOp::PadLeft, 2, 3},
        {"PADR", ExprOp::PadRight, 2, 3},     {"PADC", ExprOp::PadCentre, 2, 3},
        {"SPACE", ExprOp::Space, 1, 1},       {"REPLICATE", ExprOp::Replicate, 2, 2},
        {"LEN", ExprOp::Len, 1, 1},           {"ASC", ExprOp::Asc, 1, 1},
        {"CHR", ExprOp::Chr, 1, 1},           {"AT", ExprOp::At, 2, 2},
        {"INT", ExprOp::Int, 1, 1},           {"ABS", ExprOp::Abs, 1, 1},
        {"ROUND", ExprOp::Round, 2, 2},       {"MOD", ExprOp::Mod, 2, 2},
        {"MAX", ExprOp::Max, 2, 2},           {"MIN", ExprOp::Min, 2, 2},
        {"EMPTY", ExprOp::Empty, 1, 1},       {"BINTOC", ExprOp::BinToC, 1, 2},
        {"DESCEND", ExprOp::Descend, 1, 1},
    };
    const FunctionInfo* f = nullptr;
    for (const FunctionInfo& info : functions)
      if (Name.Text == info.Name) f = &info;
    if (f == nullptr) return Fail(Name.Column, Name.Text + " is no function");
    Next();  // the "("
    ExprNode* n = Make(f->Op, ExprType::Text, Name.Column);
    if (Peek().Kind != Tok::Close) {
      while (true) {
        ExprNode* a = Or();
        if (!a) return nullptr;
        if (n->Args == 3) return Fail(a->Column, Name.Text + " takes at most " + std::to_string(f->Most) + " values");
        n->Arg[n->Args++] = a;
        if (Peek().Kind == Tok::Comma) {
          Next();
          continue;
        }
        if (Peek().Kind == Tok::Close) break;
        return Wanted(n->Args < f->Most ? "\",\" or \")\"" : "\")\"");
      }
    }
    const Token close = Next();
    if (n->Args < f->Least || n->Args > f->Most) {
      const std::string count = f->Least == f->Most ? std::to_string(f->Least)
                                                    : std::to_string(f->Least) + " to " + std::to_string(f->Most);
      return Fail(close.Column, Name.Text + " takes " + count + (f->Most == 1 ? " value" : " values"));
    }
    return Typed(n, Name.Text) ? n : nullptr;
  }

  // Argument K of N is of type T.
  bool Is(ExprNode* N, int K, ExprType T, const std::string& Name) {
    if (K >= N->Args || N->Arg[K]->Type == T) return true;
    Fail(N->Arg[K]->Column, Name + " needs " + A(T) + ", not " + A(N->Arg[K]->Type));
    return false;
  }
  static bool Constant(const ExprNode* N, int K, double& Value) {
    if (K >= N->Args || N->Arg[K]->Op != ExprOp::Constant) return false;
    Value = N->Arg[K]->Value.Number;
    return true;
  }
  static int Whole(double V) { return static_cast<int>(std::clamp(V, -1.0e6, 1.0e6)); }

  // The types of N's arguments checked, its own type and width fixed.
  bool Typed(ExprNode* N, const std::string& Name) {
    using T = ExprType;
    ExprNode* a = N->Args > 0 ? N->Arg[0] : nullptr;
    double v = 0, w = 0;
    const auto text = [&](int Width, bool Fixed) {
      N->Type = T::Text;
      N->Value.Type = T::Text;
      Room(N, Width, Fixed);
      return true;
    };
    const auto is = [&](T Type) { N->Type = Type; N->Value.Type = Type; return true; };
    switch (N->Op) {
      case ExprOp::Upper: case ExprOp::Lower: {
        const uint8_t* map = N->Op == ExprOp::Upper ? fields_.UpperCase() : fields_.LowerCase();
        N->AsciiCase = true;
        for (int b = 0; b < 256 && N->AsciiCase; ++b) {
          const bool letter = N->Op == ExprOp::Upper ? b >= 'a' && b <= 'z' : b >= 'A' && b <= 'Z';
          N->AsciiCase = map[b] == (letter ? (b ^ 0x20) : b);
        }
        return Is(N, 0, T::Text, Name) && text(a->Width, a->Fixed);
      }
      case ExprOp::TrimRight: case ExprOp::TrimLeft: case ExprOp::TrimBoth:
        return Is(N, 0, T::Text, Name) && text(a->Width, false);
      case ExprOp::Substr: {
        if (!Is(N, 0, T::Text, Name) || !Is(N, 1, T::Number, Name) || !Is(N, 2, T::Number, Name)) return false;
        if (!Constant(N, 1, v)) return text(a->Width, false);
        const int start = std::max(Whole(v), 1);
        const int rest = std::max(a->Width - start + 1, 0);
        if (N->Args == 2) return text(rest, a->Fixed);
        if (!Constant(N, 2, w)) return text(rest, false);
        return text(std::min(std::max(Whole(w), 0), rest), a->Fixed);
      }
      case ExprOp::Left: case ExprOp::Right:
        if (!Is(N, 0, T::Text, Name) || !Is(N, 1, T::Number, Name)) return false;
        if (!Constant(N, 1, v)) return text(a->Width, false);
        return text(std::min(std::max(Whole(v), 0), a->Width), a->Fixed);
      case ExprOp::Str: case ExprOp::StrZero:
        if (!Is(N, 0, T::Number, Name) || !Is(N, 1, T::Number, Name) || !Is(N, 2, T::Number, Name)) return false;
        if (N->Args == 1) return text(10, true);
        if (!Constant(N, 1, v)) return text(UnknownWidth, false);
        return text(std::clamp(Whole(v), 0, UnknownWidth), true);
      case ExprOp::Val: case ExprOp::Len: case ExprOp::Asc:
        return Is(N, 0, T::Text, Name) && is(T::Number);
      case ExprOp::Dtos:
        return Is(N, 0, T::Date, Name) && text(8, true);
      case ExprOp::Dtoc:
        return Is(N, 0, T::Date, Name) && text(ShownDateWidth(), true);
      case ExprOp::Ctod:
        return Is(N, 0, T::Text, Name) && is(T::Date);
      case ExprOp::Year: case ExprOp::Month: case ExprOp::Day: case ExprOp::Dow:
        return Is(N, 0, T::Date, Name) && is(T::Number);
      case ExprOp::Cdow: case ExprOp::Cmonth:
        return Is(N, 0, T::Date, Name) && text(9, false);
      case ExprOp::Today:
        N->Op = ExprOp::Constant;
        N->Value.Day = fields_.Today();
        return is(T::Date);
      case ExprOp::Iif: {
        if (!Is(N, 0, T::Logical, Name)) return false;
        ExprNode* b = N->Arg[1];
        ExprNode* c = N->Arg[2];
        if (b->Type != c->Type) {
          Fail(c->Column, "IIF's choices are " + A(b->Type) + " and " + A(c->Type));
          return false;
        }
        if (b->Type != T::Text) return is(b->Type);
        return text(std::max(b->Width, c->Width), b->Fixed && c->Fixed && b->Width == c->Width);
      }
      case ExprOp::Deleted: return is(T::Logical);
      case ExprOp::Recno: return is(T::Number);
      case ExprOp::PadLeft: case ExprOp::PadRight: case ExprOp::PadCentre:
        if (!Is(N, 0, T::Text, Name) || !Is(N, 1, T::Number, Name) || !Is(N, 2, T::Text, Name)) return false;
        if (!Constant(N, 1, v)) return text(UnknownWidth, false);
        return text(std::clamp(Whole(v), 0, LargestText), true);
      case ExprOp::Space:
        if (!Is(N, 0, T::Number, Name)) return false;
        if (!Constant(N, 0, v)) return text(UnknownWidth, false);
        return text(std::clamp(Whole(v), 0, LargestText), true);
      case ExprOp::Replicate:
        if (!Is(N, 0, T::Text, Name) || !Is(N, 1, T::Number, Name)) return false;
        if (!Constant(N, 1, v)) return text(UnknownWidth, false);
        return text(a->Width * std::clamp(Whole(v), 0, LargestText), a->Fixed);
      case ExprOp::Chr:
        return Is(N, 0, T::Number, Name) && text(1, true);
      case ExprOp::At:
        return Is(N, 0, T::Text, Name) && Is(N, 1, T::Text, Name) && is(T::Number);
      case ExprOp::Int: case ExprOp::Abs:
        return Is(N, 0, T::Number, Name) && is(T::Number);
      case ExprOp::Round: case ExprOp::Mod:
        return Is(N, 0, T::Number, Name) && Is(N, 1, T::Number, Name) && is(T::Number);
      case ExprOp::Max: case ExprOp::Min: {
        if (!Is(N, 1, a->Type, Name)) return false;
        if (a->Type == T::Logical) {
          Fail(a->Column, Name + " needs numbers, dates or texts, not " + A(a->Type));
          return false;
        }
        N->OperandType = a->Type;
        if (a->Type != T::Text) return is(a->Type);
        const ExprNode* b = N->Arg[1];
        return text(std::max(a->Width, b->Width), a->Fixed && b->Fixed && a->Width == b->Width);
      }
      case ExprOp::Empty:
        N->OperandType = a->Type;
        return is(T::Logical);
      case ExprOp::BinToC: {
        if (!Is(N, 0, T::Number, Name) || !Is(N, 1, T::Number, Name)) return false;
        int size = 4;
        if (N->Args == 2) {
          if (!Constant(N, 1, v) || (Whole(v) != 1 && Whole(v) != 2 && Whole(v) != 4)) {
            Fail(N->Arg[1]->Column, "BINTOC's size is 1, 2 or 4");
            return false;
          }
          size = Whole(v);
        }
        return text(size, true);
      }
      case ExprOp::Descend:
        N->OperandType = a->Type;
        if (a->Type == T::Text) return text(a->Width, a->Fixed);
        if (a->Type == T::Logical) {
          Fail(a->Column, Name + " needs a number, a date or a text, not " + A(a->Type));
          return false;
        }
        return is(T::Number);
      default: return false;
    }
  }
};

}  // namespace

bool ParsedExpression::Parse(std::string_view Text, const ExprFields& Fields, std::string& Why) {
  nodes_.clear();
  root_ = nullptr;
  fields_ = &Fields;
  Why.clear();
  std::vector<Token> tokens;
  if (!Lex(Text, tokens, Why)) return false;
  if (tokens.size() == 1) {
    Why = At(1, "the expression is empty");
    return false;
  }
  Parser parser(nodes_, Fields, std::move(tokens), Why);
  root_ = parser.Whole();
  if (root_ == nullptr) {
    nodes_.clear();
    if (Why.empty()) Why = "the expression is not understood";
    return false;
  }
  return true;
}
