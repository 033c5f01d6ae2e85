#include "app/ImportSource.h"

#include <cstring>
#include <unordered_set>

#include "util/JsonLine.h"
#include "util/Strings.h"

namespace {

constexpr std::size_t ReadBufferSize = 1 << 20;

// Whether the header row at In's place ends within ImportHeaderMostBytes
// (at a line end outside quotes, or at the end of the file), so that the
// reader never holds more of it; In is left where it was.
bool HeaderRowBounded(std::FILE* In) {
  const long start = std::ftell(In);
  if (start < 0) return true;  // a stream: the reader reads on
  char block[1 << 16];
  std::size_t seen = 0, from = 0;  // bytes read; where the header begins (after empty lines)
  bool begun = false, quoted = false, ended = false, over = false;
  for (std::size_t n; !ended && !over && (n = std::fread(block, 1, sizeof block, In)) > 0;) {
    for (std::size_t i = 0; i < n && !ended && !over; ++i, ++seen) {
      const char c = block[i];
      if (!begun && (c == '\r' || c == '\n')) continue;
      if (!begun) begun = true, from = seen;
      if (c == '"') quoted = !quoted;
      else if ((c == '\n' || c == '\r') && !quoted) ended = true;
      over = !ended && seen + 1 - from > ImportHeaderMostBytes;
    }
  }
  std::clearerr(In);
  if (std::fseek(In, start, SEEK_SET) != 0) return true;
  return !over;  // a line end, or the end of the file, within the bound
}

class CsvSource : public ImportSource {
 public:
  explicit CsvSource(std::FILE* In) : reader_(In) {
    if (!HeaderRowBounded(In)) {
      HeaderProblem = "the header row is longer than " + std::to_string(ImportHeaderMostBytes) + " bytes";
      return;
    }
    if (!reader_.Next(Columns)) {
      HeaderProblem = "no header row naming the columns";
      return;
    }
    if (!reader_.Problem.empty()) {
      HeaderProblem = "line " + std::to_string(reader_.Line()) + ", header: " + reader_.Problem;
      Columns.clear();
      return;
    }
    HeaderProblem = ColumnNamesProblem(Columns);
    if (!HeaderProblem.empty()) Columns.clear();
  }
  bool Next() override {
    Problem.clear();
    ProblemColumn = 0;
    if (!HeaderProblem.empty() || !reader_.Next(Values)) return false;
    Line = reader_.Line();
    if (!reader_.Problem.empty()) {
      Problem = reader_.Problem;
      ProblemColumn = reader_.ProblemColumn;
    } else if (Values.size() != Columns.size()) {
      Problem = std::to_string(Values.size()) + (Values.size() == 1 ? " value" : " values") + ", the header has " +
                std::to_string(Columns.size());
    }
    Values.resize(Columns.size());
    Given.resize(Columns.size());
    for (std::size_t c = 0; c < Given.size(); ++c) Given[c] = c;
    Nulls.assign(Columns.size(), false);
    return true;
  }
  bool ReadFailed() const override { return reader_.ReadFailed; }

 private:
  CsvReader reader_;
};

class JsonLinesSource : public ImportSource {
 public:
  explicit JsonLinesSource(std::FILE* In) : in_(In), buffer_(std::make_unique<char[]>(ReadBufferSize)) {}
  bool Next() override {
    Problem.clear();
    ProblemColumn = 0;
    if (!started_) Start();
    if (array_) {
      if (!ReadElement()) return false;
    } else {
      for (;;) {
        if (!ReadLine()) return false;
        std::size_t blank = 0;
        while (blank < line_.size() && (line_[blank] == ' ' || line_[blank] == '\t' || line_[blank] == '\r')) ++blank;
        if (blank < line_.size()) break;  // empty lines are passed over
      }
    }
    // Only the values the last row gave are emptied, and a column is known
    // as given by this row's number: a row costs what it holds, not what
    // the file's columns are.
    for (std::size_t c : Given) Values[c].clear();
    Given.clear();
    Nulls.clear();
    ++row_;
    std::size_t column = 0;
    if (!JsonParseObject(line_, members_, Problem, column)) {
      ProblemColumn = column;
      return true;
    }
    const std::size_t known = Columns.size();
    for (JsonMember& m : members_) {
      if (m.Key.size() > ImportNameMostBytes) {
        Problem = "a key of " + std::to_string(m.Key.size()) + " bytes (a name has at most " +
                  std::to_string(ImportNameMostBytes) + ")";
        break;
      }
      auto [it, added] = columnOf_.try_emplace(m.Key, Columns.size());
      if (added) {
        if (Columns.size() == ImportMostColumns) {
          columnOf_.erase(it);
          Problem = "more than " + std::to_string(ImportMostColumns) + " keys in the file";
          break;
        }
        Columns.push_back(m.Key);
        Values.emplace_back();
        seen_.push_back(0);
      }
      const std::size_t c = it->second;
      if (seen_[c] == row_) {
        Problem = "the key " + m.Key + " twice";
        break;
      }
      seen_[c] = row_;
      Given.push_back(c);
      Nulls.push_back(m.What == JsonMember::Kind::Null);
      switch (m.What) {
        case JsonMember::Kind::True: Values[c] = "true"; break;
        case JsonMember::Kind::False: Values[c] = "false"; break;
        case JsonMember::Kind::Null: Values[c].clear(); break;
        default: Values[c] = std::move(m.Text); break;
      }
    }
    if (!Problem.empty()) {
      // A row with a problem adds no columns: those the others have are all there are.
      for (std::size_t c : Given) Values[c].clear();
      Given.clear();
      Nulls.clear();
      for (std::size_t c = known; c < Columns.size(); ++c) columnOf_.erase(Columns[c]);
      Columns.resize(known);
      Values.resize(known);
      seen_.resize(known);
    }
    return true;
  }
  bool ReadFailed() const override { return failed_; }

 private:
  // The bytes of the file one at a time (lines counted); -1 at its end.
  int Peek() {
    if (at_ == held_) {
      held_ = std::fread(buffer_.get(), 1, ReadBufferSize, in_);
      at_ = 0;
      if (held_ == 0) {
        failed_ = failed_ || std::ferror(in_) != 0;
        return -1;
      }
    }
    return static_cast<unsigned char>(buffer_[at_]);
  }
  int Get() {
    const int c = Peek();
    if (c < 0) return c;
    ++at_;
    if (c == '\n') ++lines_;
    return c;
  }
  static bool Blank(int C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }
  void SkipBlanks() {
    while (Blank(Peek())) Get();
  }

  // A file whose first character (after a byte-order mark and blanks) is
  // "[" is one JSON array of objects, read an element at a time; any other
  // is JSON Lines.
  void Start() {
    started_ = true;
    // A UTF-8 byte-order mark, as some writers put one first (bytes that
    // begin one and are none make no JSON either).
    for (int i = 0; i < 3 && Peek() >= 0x80 && (i > 0 || Peek() == 0xEF); ++i) Get();
    // Blanks of the first line only: the lines are counted as JSON Lines
    // counts them.
    while (Peek() == ' ' || Peek() == '\t' || Peek() == '\r') Get();
    if (Peek() != '[') return;
    Get();
    array_ = true;
  }

  // The next element of the array into line_, Line the line it begins on;
  // false after the closing "]" (or at the end of the file). An element that
  // is no object is read to the next comma so that the parse names it.
  bool ReadElement() {
    line_.clear();
    SkipBlanks();
    if (Peek() == ',' && !first_) {
      Get();
      SkipBlanks();
    }
    first_ = false;
    if (Peek() < 0 || Peek() == ']') {
      if (Peek() == ']') Get();
      return false;
    }
    Line = lines_ + 1;
    int depth = 0;
    bool text = false, escaped = false;
    for (int c; (c = Peek()) >= 0;) {
      if (!text && depth == 0 && (c == ',' || c == ']') && !line_.empty()) break;
      Get();
      line_ += static_cast<char>(c);
      if (text) {
        if (escaped) escaped = false;
        else if (c == '\\') escaped = true;
        else if (c == '"') text = false;
      } else if (c == '"') {
        text = true;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) break;
      }
    }
    return true;
  }

  // The next line without its LF (and CR); false at the end of the file.
  bool ReadLine() {
    line_.clear();
    // Tells a last line without LF, which is still returned, from the end of the file right after
    // an LF, which adds no line.
    bool any = false;
    for (;;) {
      if (at_ == held_) {
        held_ = std::fread(buffer_.get(), 1, ReadBufferSize, in_);
        at_ = 0;
        if (held_ == 0) {
          failed_ = std::ferror(in_) != 0;
          return any && LineRead();
        }
      }
      any = true;
      const char* from = buffer_.get() + at_;
      const auto* end = static_cast<const char*>(std::memchr(from, '\n', held_ - at_));
      if (end == nullptr) {
        // A line that crosses the buffer's end is gathered in parts, so its length is not bound by
        // ReadBufferSize.
        line_.append(from, held_ - at_);
        at_ = held_;
        continue;
      }
      line_.append(from, static_cast<std::size_t>(end - from));
      at_ += static_cast<std::size_t>(end - from) + 1;
      return LineRead();
    }
  }
  bool LineRead() {
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    // Blank lines are counted here too, before Next skips them, so Line matches the file.
    Line = ++lines_;
    // A UTF-8 byte-order mark, as some writers put one first.
    if (lines_ == 1 && line_.compare(0, 3, "\xEF\xBB\xBF") == 0) line_.erase(0, 3);
    return true;
  }

  std::FILE* in_;
  std::unique_ptr<char[]> buffer_;
  std::size_t held_ = 0, at_ = 0;
  int64_t lines_ = 0;
  bool failed_ = false;
  std::string line_;
  std::vector<JsonMember> members_;
  std::vector<uint64_t> seen_;  // by column: the row that gave it last
  uint64_t row_ = 0;
  std::unordered_map<std::string, std::size_t> columnOf_;
  bool started_ = false;  // the file's first character looked at
  bool array_ = false;    // one JSON array, not JSON Lines
  bool first_ = true;     // no element of the array read yet
};

}  // namespace

std::string RowProblemText(const ImportSource& Source) {
  std::string w = "line " + std::to_string(Source.Line);
  if (Source.ProblemColumn > 0) w += ", column " + std::to_string(Source.ProblemColumn);
  return w + ": " + Source.Problem;
}

std::string ColumnNamesProblem(const std::vector<std::string>& Columns) {
  if (Columns.size() > ImportMostColumns)
    return "the header names " + std::to_string(Columns.size()) + " columns (at most " +
           std::to_string(ImportMostColumns) + ")";
  std::unordered_set<std::string> names;
  names.reserve(Columns.size());
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    const std::string& c = Columns[i];
    if (c.empty()) return "column " + std::to_string(i + 1) + " has no name";
    if (c.size() > ImportNameMostBytes)
      return "the name of column " + std::to_string(i + 1) + " is " + std::to_string(c.size()) + " bytes long (at most " +
             std::to_string(ImportNameMostBytes) + ")";
    if (!names.insert(UpperCase(c)).second) return "two columns named " + c;
  }
  return {};
}

std::unique_ptr<ImportSource> MakeImportSource(std::FILE* In, bool Json) {
  if (Json) return std::make_unique<JsonLinesSource>(In);
  return std::make_unique<CsvSource>(In);
}
