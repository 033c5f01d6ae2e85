// Comma-separated values as RFC 4180 writes them: values separated by
// commas, records ended by CR LF, a value in double quotes when it holds a
// comma, a quote, a CR or an LF, a quote inside it doubled.
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Appends Value to Out, in quotes when it needs them.
void CsvAppendValue(std::string& Out, std::string_view Value);

// One record of Text, from At (at the start of a record, or of empty lines
// before one), read by the rules of CsvReader; At moves past its line end.
// Values are views into Text, but a quoted value with doubled quotes, which
// is put together in one of Scratch's strings. End: nothing but empty lines
// left; Broken: the record's quoting is wrong, or a quoted value is not
// closed within Text (the end of Text is taken as the end of the file).
enum class CsvSplit { Record, End, Broken };
CsvSplit CsvSplitRecord(std::string_view Text, std::size_t& At, std::vector<std::string_view>& Values,
                        std::deque<std::string>& Scratch);

// Reads the records of a CSV file one by one, with a buffer of its own: the
// file is never held whole. Accepts what RFC 4180 allows and the usual
// liberties of other writers: LF or a lone CR for CR LF, no line end after
// the last record; empty lines are passed over. A byte-order mark at the
// start is dropped.
class CsvReader {
 public:
  explicit CsvReader(std::FILE* In);
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next record's values into Values; false at the end of the file (or
  // on a read error: ReadFailed). A record with broken quoting still comes
  // back, with Problem saying what is wrong and ProblemColumn where (from
  // 1); the reader goes on after the end of the line it is on.
  bool Next(std::vector<std::string>& Values);
  int64_t Line() const { return line_; }  // the line the last record began on, from 1
  std::string Problem;
  std::size_t ProblemColumn = 0;
  bool ReadFailed = false;

 private:
  int Get();  // the next byte, or -1 at the end
  int Peek();
  std::FILE* in_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t held_ = 0, at_ = 0;
  int64_t line_ = 0;
  int64_t nextLine_ = 1;
  bool started_ = false;
};
