// The key text of the current record: an expression of field names and
// quoted literals joined by "+" as its terms stand (the keys this program
// has always written), any other in the expression language.
#include <algorithm>

#include "screen/ErrorReport.h"
#include "table/KeyEngine.h"
#include "table/dBaseFile.h"
#include "util/Bytes.h"
#include "util/Strings.h"

namespace {

constexpr std::size_t KeyCapacity = 255;


// The value of a literal term: the text between its quotes.
std::string LiteralValue(std::string S) {
  S = TrimRight(S);
  S.erase(0, 1);
  if (!S.empty() && S.back() == '"') S.pop_back();
  return S;
}

// Equal texts, compared in place: an expression is a few bytes, and this
// test is made for every record a scan reads.
bool SameText(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (A[i] != B[i]) return false;
  return true;
}

// What a term of a join is: a field, a quoted text, one whose closing quote
// is missing (a "+" inside quotes split it: the expression language reads
// it first), nothing (blanks), or none of these.
enum class TermKind { Field, Literal, OpenLiteral, Empty, Unknown };
TermKind KindOf(const dBaseFile& T, const std::string& Term, int16_t& Field) {
  Field = T.FieldNumberOf(Term);
  if (Field > 0) return TermKind::Field;
  const std::string s = TrimRight(TrimLeft(Term));
  if (s.empty()) return TermKind::Empty;
  if (s[0] != '"') return TermKind::Unknown;
  return s.size() >= 2 && s.back() == '"' ? TermKind::Literal : TermKind::OpenLiteral;
}
bool IsJoinTerm(TermKind Kind) { return Kind == TermKind::Field || Kind == TermKind::Literal || Kind == TermKind::Empty; }

// Each term of Expression, as "+" separates them (a "+" inside quotes too).
template <class Visit>
void EachTerm(const std::string& Expression, Visit&& V) {
  std::string rest = Expression;
  while (!rest.empty()) {
    const std::size_t plus = rest.find('+');
    V(rest.substr(0, plus));
    rest.erase(0, plus == std::string::npos ? rest.size() : plus + 1);
    rest = TrimLeft(rest);
  }
}

}  // namespace

bool dBaseFile::KeyIsFieldJoin(const std::string& Expression) const {
  bool join = true;
  EachTerm(Expression, [&](const std::string& Term) {
    int16_t field = 0;
    if (!IsJoinTerm(KindOf(*this, Term, field))) join = false;
  });
  return join;
}

KeyEngine& dBaseFile::Keys() {
  if (!keyEngine_) keyEngine_ = std::make_unique<KeyEngine>(*this);
  return *keyEngine_;
}

// A term is a field when its text without trailing blanks names a field
// (FieldNumberOf: whatever its case), a literal when it begins with a
// double quote after its leading blanks (its closing quote may be missing),
// empty when it is only blanks, and otherwise unknown (reported at every
// evaluation that the expression language cannot take).
void dBaseFile::ParseKey(const std::string& Expression) {
  keyTerms_.clear();
  keyFieldJoin_ = true;
  EachTerm(Expression, [&](const std::string& Term) {
    KeyTerm t;
    const TermKind kind = KindOf(*this, Term, t.Field);
    if (!IsJoinTerm(kind)) keyFieldJoin_ = false;
    switch (kind) {
      case TermKind::Field: break;
      case TermKind::Literal:
      case TermKind::OpenLiteral:
        t.Literal = true;
        t.Text = LiteralValue(TrimLeft(Term));
        break;
      case TermKind::Empty: t.Literal = true; break;  // adds nothing
      case TermKind::Unknown: t.Text = Term; break;
    }
    keyTerms_.push_back(std::move(t));
  });
  keyExpression_ = Expression;
  keyParsed_ = true;
}

void dBaseFile::KeyEvaluate(const std::string& Expression, char& KeyType, std::string& Key) {
  if (!keyParsed_ || !SameText(Expression, keyExpression_)) ParseKey(Expression);
  if (!keyFieldJoin_) {
    // An expression of the language: its value's key text. One that is
    // none is read as a join below, whose unknown terms are reported.
    if (ParsedExpression* e = Keys().Find(Expression)) {
      const int32_t number = RecordNumber > 0 ? RecordNumber : RecordCount + 1;
      return ExprKeyText(e->Evaluate(RecordBuffer.data(), number), KeyType, Key);
    }
  }
  const std::vector<KeyTerm>& terms = keyTerms_;
  auto field = [&](const KeyTerm& t, bool Append) {
    if (!FieldBytesAreText(*this, t.Field)) {
      // A value of another type: its value text (a null text field keeps
      // its bytes, as the index builds take them).
      const std::string text = FieldKeyText(*this, t.Field);
      if (Append) Key += text;
      else Key = text;
      KeyType = FieldKeyType(*this, t.Field);
      return;
    }
    const FieldPlace place = PlaceOf(t.Field);
    const char* bytes = reinterpret_cast<const char*>(RecordBuffer.data()) + place.From;
    const std::size_t at = Append ? Key.size() : 0;
    Key.resize(at + place.Length);  // within the room Key has: no allocation
    CopyBytes(Key.data() + at, bytes, place.Length);
    KeyType = FieldList[static_cast<std::size_t>(t.Field - 1)].FieldType;
  };
  if (terms.size() == 1 && terms[0].Field > 0) return field(terms[0], false);  // one field: its text
  Key.clear();
  for (const KeyTerm& t : terms) {
    if (t.Field > 0) {
      field(t, true);
    } else if (t.Literal) {
      Key += t.Text;
    } else {
      ReportError(601, Expression + " (" + t.Text + ")");
    }
  }
  if (Key.size() > KeyCapacity) Key.resize(KeyCapacity);
}

bool dBaseFile::NumericJoinKey(const std::string& Expression, char& KeyType, std::string& Key) {
  if (!keyParsed_ || !keyFieldJoin_ || keyTerms_.size() < 2 || !SameText(Expression, keyExpression_)) return false;
  ParsedExpression* e = Keys().Find(Expression);
  if (e == nullptr || e->Type() == ExprType::Text) return false;
  const int32_t number = RecordNumber > 0 ? RecordNumber : RecordCount + 1;
  ExprKeyText(e->Evaluate(RecordBuffer.data(), number), KeyType, Key);
  return true;
}
