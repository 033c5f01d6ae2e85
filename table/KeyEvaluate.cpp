// The key text of the current record for an expression of field names and
// quoted literals joined by "+".
#include <algorithm>

#include "screen/ErrorReport.h"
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

}  // namespace

// A term is a field when its text without trailing blanks names a field
// (FieldNumberOf: whatever its case), a literal when it begins with a
// double quote after its leading blanks, empty when it is only blanks, and
// otherwise unknown (reported at every evaluation).
void dBaseFile::ParseKey(const std::string& Expression) {
  keyTerms_.clear();
  std::string rest = Expression;
  while (!rest.empty()) {
    const std::size_t plus = rest.find('+');
    const std::string term = rest.substr(0, plus);
    KeyTerm t;
    t.Field = FieldNumberOf(term);
    if (t.Field == 0) {
      const std::string s = TrimLeft(term);
      if (!s.empty() && s[0] == '"') {
        t.Literal = true;
        t.Text = LiteralValue(s);
      } else if (!s.empty()) {
        t.Text = term;
      } else {
        t.Literal = true;  // an empty term adds nothing
      }
    }
    keyTerms_.push_back(std::move(t));
    rest.erase(0, plus == std::string::npos ? rest.size() : plus + 1);
    rest = TrimLeft(rest);
  }
  keyExpression_ = Expression;
  keyParsed_ = true;
}

void dBaseFile::KeyEvaluate(const std::string& Expression, char& KeyType, std::string& Key) {
  if (!keyParsed_ || !SameText(Expression, keyExpression_)) ParseKey(Expression);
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
