// The key text of the current record for an expression of field names and
// quoted literals joined by "+".
#include <algorithm>

#include "screen/ErrorReport.h"
#include "table/dBaseFile.h"
#include "util/Strings.h"

namespace {

// The value of a literal term: the text between its quotes.
std::string LiteralValue(std::string S) {
  S = TrimRight(S);
  S.erase(0, 1);
  if (!S.empty() && S.back() == '"') S.pop_back();
  return S;
}

}  // namespace

std::string dBaseFile::KeyEvaluate(const std::string& Expression, char& KeyType) {
  std::string result;
  std::string rest = Expression;
  while (!rest.empty()) {
    const std::size_t plus = rest.find('+');
    const std::string term = rest.substr(0, plus);
    const std::string name = TrimRight(UpperCase(term));
    const auto field = std::find(FieldNames.begin(), FieldNames.end(), name);
    if (field != FieldNames.end()) {
      const FieldDescriptor& d = FieldList[static_cast<std::size_t>(field - FieldNames.begin())];
      const std::size_t from = std::min<std::size_t>(d.FieldOffset, RecordBuffer.size());
      const std::size_t length = std::min<std::size_t>(d.FieldLength, RecordBuffer.size() - from);
      result.append(reinterpret_cast<const char*>(RecordBuffer.data()) + from, length);
      KeyType = d.FieldType;
    } else {
      const std::string s = TrimLeft(term);
      if (!s.empty() && s[0] == '"')
        result += LiteralValue(s);
      else if (!s.empty())
        ReportError(601, Expression + " (" + term + ")");
    }
    result = Capped(result);
    rest.erase(0, plus == std::string::npos ? rest.size() : plus + 1);
    rest = TrimLeft(rest);
  }
  return result;
}
