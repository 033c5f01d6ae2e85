/*
 * Reads an import file one row at a time, from CSV or from JSON Lines, behind one interface. Each
 * successful Next leaves the row's texts in Values, matched by index to Columns, and its line
 * number in Line. A faulty row still returns true with Problem set, so reading can go on after it.
 * False means no more rows, and ReadFailed then tells a read error from the end of the file. CSV
 * fixes its columns from the header on construction, while JSON adds columns as new keys turn up.
 */
#include "app/ImportSource.h"

#include <cstring>

#include "util/JsonLine.h"
#include "util/Strings.h"

namespace {

constexpr std::size_t ReadBufferSize = 1 << 20;

class CsvSource : public ImportSource {
 public:
  explicit CsvSource(std::FILE* In) : reader_(In) {
    if (!reader_.Next(Columns)) {
      HeaderProblem = "no header row naming the columns";
      return;
    }
    if (!reader_.Problem.empty()) {
      HeaderProblem = "line " + std::to_string(reader_.Line()) + ", header: " + reader_.Problem;
      return;
    }
    // Each name is compared only with those before it, and the first problem found ends the check.
    for (std::size_t i = 0; i < Columns.size(); ++i) {
      if (Columns[i].empty()) HeaderProblem = "column " + std::to_string(i + 1) + " has no name";
      for (std::size_t j = 0; j < i && HeaderProblem.empty(); ++j)
        if (SameIgnoringCase(Columns[i], Columns[j])) HeaderProblem = "two columns named " + Columns[i];
      if (!HeaderProblem.empty()) return;
    }
  }
  bool Next() override {
    Problem.clear();
    ProblemColumn = 0;
    // After a bad header no row is ever given, so a caller has to look at HeaderProblem to tell
    // this from an empty file.
    if (!HeaderProblem.empty() || !reader_.Next(Values)) return false;
    Line = reader_.Line();
    if (!reader_.Problem.empty()) {
      Problem = reader_.Problem;
      ProblemColumn = reader_.ProblemColumn;
    } else if (Values.size() != Columns.size()) {
      Problem = std::to_string(Values.size()) + (Values.size() == 1 ? " value" : " values") + ", the header has " +
                std::to_string(Columns.size());
    }
    // A short or long row is still brought to the header's width, so indexing Values by column
    // stays valid; missing values become empty.
    Values.resize(Columns.size());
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
    for (;;) {
      if (!ReadLine()) return false;
      std::size_t blank = 0;
      while (blank < line_.size() && (line_[blank] == ' ' || line_[blank] == '\t' || line_[blank] == '\r')) ++blank;
      if (blank < line_.size()) break;  // empty lines are passed over
    }
    // Keys absent from this line stay empty, just as null does.
    Values.assign(Columns.size(), std::string());
    std::size_t column = 0;
    if (!JsonParseObject(line_, members_, Problem, column)) {
      ProblemColumn = column;
      return true;
    }
    seen_.assign(Columns.size(), false);
    for (JsonMember& m : members_) {
      // The index offered is the column count before growth: with two columns known, a new key
      // gets index 2, and Columns, Values and seen_ all grow to three. Rows given earlier had
      // fewer values.
      auto [it, added] = columnOf_.try_emplace(m.Key, Columns.size());
      if (added) {
        Columns.push_back(m.Key);
        Values.emplace_back();
        seen_.push_back(false);
      }
      const std::size_t c = it->second;
      if (seen_[c]) {
        Problem = "the key " + m.Key + " twice";
        return true;
      }
      seen_[c] = true;
      switch (m.What) {
        case JsonMember::Kind::True: Values[c] = "true"; break;
        case JsonMember::Kind::False: Values[c] = "false"; break;
        case JsonMember::Kind::Null: Values[c].clear(); break;
        default: Values[c] = std::move(m.Text); break;
      }
    }
    return true;
  }
  bool ReadFailed() const override { return failed_; }

 private:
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
  std::vector<bool> seen_;
  std::unordered_map<std::string, std::size_t> columnOf_;
};

}  // namespace

std::unique_ptr<ImportSource> MakeImportSource(std::FILE* In, bool Json) {
  if (Json) return std::make_unique<JsonLinesSource>(In);
  return std::make_unique<CsvSource>(In);
}
