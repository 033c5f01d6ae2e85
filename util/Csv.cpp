#include "util/Csv.h"

namespace {
constexpr std::size_t ReadBufferSize = 1 << 20;
constexpr int End = -1;
}  // namespace

void CsvAppendValue(std::string& Out, std::string_view Value) {
  bool plain = true;
  for (char c : Value) plain = plain && c != ',' && c != '"' && c != '\r' && c != '\n';
  if (plain) {
    Out.append(Value);
    return;
  }
  Out += '"';
  for (char c : Value) {
    if (c == '"') Out += '"';
    Out += c;
  }
  Out += '"';
}

CsvReader::CsvReader(std::FILE* In) : in_(In), buffer_(std::make_unique<unsigned char[]>(ReadBufferSize)) {}

int CsvReader::Peek() {
  if (at_ == held_) {
    if (ReadFailed) return End;
    held_ = std::fread(buffer_.get(), 1, ReadBufferSize, in_);
    at_ = 0;
    if (held_ == 0) {
      ReadFailed = std::ferror(in_) != 0;
      return End;
    }
  }
  return buffer_[at_];
}

int CsvReader::Get() {
  const int c = Peek();
  if (c != End) ++at_;
  if (c == '\n') ++nextLine_;
  return c;
}

bool CsvReader::Next(std::vector<std::string>& Values) {
  Problem.clear();
  ProblemColumn = 0;
  if (!started_) {
    started_ = true;
    // A UTF-8 byte-order mark, as spreadsheet programs write one.
    if (Peek() == 0xEF) {
      const std::size_t mark = at_;
      if (held_ - mark >= 3 && buffer_[mark + 1] == 0xBB && buffer_[mark + 2] == 0xBF) at_ += 3;
    }
  }
  // Empty lines between records are passed over.
  for (;;) {
    const int c = Peek();
    if (c == End) return false;
    if (c != '\r' && c != '\n') break;
    Get();
  }
  line_ = nextLine_;
  std::size_t used = 0;
  const auto startValue = [&]() -> std::string& {
    if (used == Values.size()) Values.emplace_back();
    std::string& v = Values[used++];
    v.clear();
    return v;
  };
  const auto fail = [&](const char* What) {
    if (Problem.empty()) {
      Problem = What;
      ProblemColumn = used;
    }
  };
  std::string* value = &startValue();
  for (;;) {
    int c = Get();
    if (c == '"' && value->empty()) {
      // A quoted value: up to the quote not doubled. Runs of plain bytes are
      // taken from the buffer at once.
      for (;;) {
        std::size_t i = at_;
        while (i < held_ && buffer_[i] != '"' && buffer_[i] != '\n') ++i;
        value->append(reinterpret_cast<const char*>(buffer_.get()) + at_, i - at_);
        at_ = i;
        c = Get();
        if (c == End) {
          fail("a quoted value is not closed");
          Values.resize(used);
          return true;
        }
        if (c == '"') {
          if (Peek() != '"') break;
          Get();
        }
        *value += static_cast<char>(c);
      }
      c = Get();
      if (c != ',' && c != '\r' && c != '\n' && c != End) {
        fail("text after the closing quote of a value");
        while (c != '\n' && c != End) c = Get();
      }
    } else {
      // A plain value: up to the comma or the line end.
      while (c != ',' && c != '\r' && c != '\n' && c != End) {
        if (c == '"') fail("a quote inside a value that does not begin with one");
        *value += static_cast<char>(c);
        std::size_t i = at_;
        while (i < held_ && buffer_[i] != ',' && buffer_[i] != '\r' && buffer_[i] != '\n' && buffer_[i] != '"') ++i;
        value->append(reinterpret_cast<const char*>(buffer_.get()) + at_, i - at_);
        at_ = i;
        c = Get();
      }
    }
    if (c == ',') {
      value = &startValue();
      continue;
    }
    if (c == '\r' && Peek() == '\n') Get();
    break;
  }
  Values.resize(used);
  return true;
}
