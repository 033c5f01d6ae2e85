// The rows of a CSV file made into records on worker threads, piece by
// piece, against the same rows read one by one: the same records in the
// same order across the cuts between pieces (quoted values with line ends,
// commas and doubled quotes near them), and a stop at a row with a problem.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/ImportPieces.h"
#include "util/Csv.h"

namespace {

struct File {
  std::FILE* f = std::tmpfile();
  explicit File(const std::string& Text) {
    std::fwrite(Text.data(), 1, Text.size(), f);
    std::rewind(f);
  }
  ~File() { std::fclose(f); }
};

PieceTarget Target() {
  PieceTarget t;
  t.Fields = {{'N', 8, 0}, {'C', 30, 0}, {'L', 1, 0}};
  t.Offsets = {1, 9, 39};
  t.RecordLength = 40;
  t.FieldOf = {0, 1, PieceTarget::NoField, 2, PieceTarget::DeletedMark};
  return t;
}

// About 2 MB of rows, many pieces; quoted values with commas, doubled
// quotes and line ends inside.
std::string Rows(int Count) {
  std::string text = "\xEF\xBB\xBF" "id,name,skip,ok,_deleted\r\n";
  for (int i = 1; i <= Count; ++i) {
    std::string name = "name " + std::to_string(i * 7919 % 100000);
    if (i % 7 == 0) name = "\"one, " + std::to_string(i) + "\"";
    else if (i % 5 == 0) name = "\"say \"\"" + std::to_string(i) + "\"\"\"";
    const std::string skip = i % 4 ? "\"x\"\"\n\"" : "\"two\r\nlines\n\n\"";
    text += std::to_string(i) + "," + name + "," + skip + "," + (i % 3 ? "true" : "F") + "," + (i % 11 ? "" : "true");
    text += i % 2 ? "\r\n" : "\n";
  }
  return text;
}

// The records the rows stand for, read one by one.
std::vector<uint8_t> Expected(const std::string& Text, const PieceTarget& T) {
  File in(Text);
  CsvReader reader(in.f);
  std::vector<std::string> values;
  reader.Next(values);  // the header
  std::vector<uint8_t> out;
  std::string stored, problem;
  while (reader.Next(values)) {
    std::string record(T.RecordLength, ' ');
    for (std::size_t c = 0; c < values.size(); ++c) {
      const int f = T.FieldOf[c];
      if (f == PieceTarget::DeletedMark && values[c] == "true") record[0] = '*';
      if (f < 0) continue;
      const auto i = static_cast<std::size_t>(f);
      EXPECT_TRUE(ImportValue(T.Fields[i], values[c], CodePage(), stored, problem)) << values[c];
      record.replace(T.Offsets[i], stored.size(), stored);
    }
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

TEST(ImportPieces, RecordsAsTheRowsReadOneByOne) {
  const std::string text = Rows(80000);
  const PieceTarget t = Target();
  File in(text);
  std::vector<std::string> columns;
  int64_t after = 0;
  ASSERT_TRUE(CsvHeaderRow(in.f, columns, after));
  EXPECT_EQ(columns, (std::vector<std::string>{"id", "name", "skip", "ok", "_deleted"}));
  std::vector<uint8_t> got;
  int pieces = 0;
  ASSERT_TRUE(ImportPiecesRun(in.f, after, t, CodePage(), [&](PieceRecords& R) {
    got.insert(got.end(), R.Bytes.get(), R.Bytes.get() + static_cast<std::size_t>(R.Count) * t.RecordLength);
    ++pieces;
    return true;
  }));
  EXPECT_GT(pieces, 5);
  EXPECT_EQ(got, Expected(text, t));
}

TEST(ImportPieces, RowsLongerThanAPieceAndQuotesAcrossTheCuts) {
  // A value of 600 KB (line ends inside its quotes) in a column without a
  // field: no cut falls in it, the pieces around it grow over several
  // blocks; a 20 MB one is left to the row-by-row reading.
  const PieceTarget t = Target();
  for (const std::size_t length : {std::size_t{600000}, std::size_t{20000000}}) {
    std::string text = Rows(20000);
    std::string value(length, 'x');
    for (std::size_t i = 500; i < length; i += 1000) value[i] = '\n';
    text += "20001,long,\"" + value + "\",T,\r\n";
    text += Rows(20000).substr(Rows(0).size());
    File in(text);
    std::vector<std::string> columns;
    int64_t after = 0;
    ASSERT_TRUE(CsvHeaderRow(in.f, columns, after));
    std::vector<uint8_t> got;
    const bool ran = ImportPiecesRun(in.f, after, t, CodePage(), [&](PieceRecords& R) {
      got.insert(got.end(), R.Bytes.get(), R.Bytes.get() + static_cast<std::size_t>(R.Count) * t.RecordLength);
      return true;
    });
    EXPECT_EQ(ran, length < 1000000) << length;
    if (ran) {
      EXPECT_EQ(got, Expected(text, t));
    }
  }
}

TEST(ImportPieces, StopsAtARowWithAProblem) {
  const PieceTarget t = Target();
  const struct {
    const char* row;
  } cases[] = {{"12x,a,b,T,\r\n"},           // not a number
               {"1,a,b,maybe,\r\n"},         // not a logical
               {"1,a,b,T,perhaps\r\n"},      // not a deletion mark
               {"1,a,b,T\r\n"},              // a value short
               {"1,a\"b,c,T,\r\n"},          // a quote inside a value
               {"1,\"a\"b,c,T,\r\n"},        // text after the closing quote
               {"1,\"open,c,T,\r\n2,a,b,T,\r\n"}};  // never closed
  for (const auto& c : cases) {
    std::string text = Rows(30000);
    text += c.row;
    text += Rows(100).substr(Rows(0).size());
    File in(text);
    std::vector<std::string> columns;
    int64_t after = 0;
    ASSERT_TRUE(CsvHeaderRow(in.f, columns, after));
    int64_t taken = 0;
    EXPECT_FALSE(ImportPiecesRun(in.f, after, t, CodePage(), [&](PieceRecords& R) {
      taken += R.Count;
      return true;
    })) << c.row;
    EXPECT_LT(taken, 30000) << c.row;
  }
}

TEST(ImportPieces, HeadersLeftToTheRowByRowReading) {
  for (const char* header : {"a,,b\r\n1,2,3\r\n", "a,A\r\n1,2\r\n", "a,\"b\r\n", "a,b\"c\r\n", ""}) {
    File in(header);
    std::vector<std::string> columns;
    int64_t after = 0;
    EXPECT_FALSE(CsvHeaderRow(in.f, columns, after)) << header;
  }
}

}  // namespace
