/*
 * Turns a table into lists of JSON values so that two readings can be compared and printed. Engine
 * walks the records in file order through dBaseFile and has each field converted by Value. Reader
 * takes its rows from OutsideReaders and uses the memo columns noted by Engine to give empty memos
 * the same form, so it is called on a view that Engine made.
 */
#include "support/TableView.h"

#include "table/dBaseFile.h"
#include "util/Strings.h"

namespace {

JsonValue Value(dBaseFile& t, int16_t f) {
  // This read comes first because the switch depends on the FieldType it leaves in the table.
  const std::string raw = t.FieldGetN(f);
  const std::string trimmed = TrimRight(raw);
  switch (t.FieldType) {
    case 'N':
      return trimmed.empty() ? JsonValue() : JsonValue(t.NumberGetN(f));
    case 'D':
      return trimmed.empty() ? JsonValue() : ByteString(raw);
    case 'L':
      if (std::string("TtYy").find(raw[0]) != std::string::npos) return JsonValue(true);
      if (std::string("FfNn").find(raw[0]) != std::string::npos) return JsonValue(false);
      // A logical that is neither yes nor no, such as a blank, becomes null.
      return JsonValue();
    case 'M': {
      t.MemoGet(raw);
      std::string text;
      // Wrapped lines are joined without a break; only a hard return between two lines gives CR
      // LF, and nothing follows the last line.
      for (const LineNode* n = t.MemoText.FirstLine; n; n = n->Next)
        text += n->Text + (n->Next ? (n->LineEnd == HardReturn ? "\r\n" : "") : "");
      return ByteString(text);
    }
    default:
      return ByteString(trimmed);
  }
}

std::string ShowRows(const std::vector<std::vector<JsonValue>>& Rows) {
  std::string s;
  for (const auto& row : Rows) {
    s += "  " + ShowJson(JsonValue(row)) + "\n";
  }
  return s;
}

}  // namespace

TableView TableView::Engine(const std::string& Base) {
  TableView view;
  auto& c = view.contents;
  dBaseFile t(Base);
  t.TableOpen();
  t.SetMemoWidth(252);
  c.ok = !t.Refused;
  c.fields = t.FieldNames;
  for (const FieldDescriptor& f : t.FieldList) view.memoColumns.push_back(f.FieldType == 'M');
  for (int32_t r = 1; r <= t.RecordCount; ++r) {
    t.RecordGet(r);
    std::vector<JsonValue> values;
    for (int16_t f = 1; f <= t.FieldCount; ++f) values.push_back(Value(t, f));
    (t.Deleted ? c.deleted : c.live).push_back(values);
  }
  return view;
}

TableView TableView::Reader(const std::string& Reader, const std::string& DbfPath) const {
  TableView view;
  view.memoColumns = memoColumns;
  view.contents = OutsideReaders::Read(Reader, DbfPath);
  for (auto* rows : {&view.contents.live, &view.contents.deleted})
    for (auto& row : *rows)
      for (std::size_t i = 0; i < row.size() && i < memoColumns.size(); ++i)
        if (memoColumns[i] && row[i].is_null()) row[i] = ByteString("");
  return view;
}

// Error texts, warnings and memoColumns do not count, so views from different readers can be
// equal. The order of the records does count.
bool TableView::operator==(const TableView& o) const {
  return contents.ok == o.contents.ok && contents.fields == o.contents.fields && contents.live == o.contents.live &&
         contents.deleted == o.contents.deleted;
}

std::string TableView::Show() const {
  if (!contents.ok) return "not readable: " + contents.error + "\n";
  return "live:\n" + ShowRows(contents.live) + "deleted:\n" + ShowRows(contents.deleted);
}
