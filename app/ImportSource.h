// The rows of a file to import, one by one, as texts by column: CSV with a
// header row naming the columns, or JSON Lines, whose keys become columns as
// they are met (a key an object leaves out is an empty value).
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "util/Csv.h"

class ImportSource {
 public:
  virtual ~ImportSource() = default;
  // The next row into Values (one text a column, UTF-8; JSON true and false
  // as those words, null as empty); false at the end of the file.
  virtual bool Next() = 0;
  // True when the file could not be read to its end.
  virtual bool ReadFailed() const = 0;

  std::vector<std::string> Columns;  // names as the file gives them
  std::vector<std::string> Values;
  // The columns the row gave values for, in its order (every column of a
  // CSV row; the keys of a JSON line, whose other values are empty), and
  // for each whether it was JSON's null.
  std::vector<std::size_t> Given;
  std::vector<bool> Nulls;
  int64_t Line = 0;                  // the line the row began on
  // A row that could not be read whole: what is wrong, and where (a column
  // number from 1; for JSON Lines the byte in the line).
  std::string Problem;
  std::size_t ProblemColumn = 0;
  // Problems of the header row (CSV): none when empty.
  std::string HeaderProblem;
};

// Where a row that could not be read whole lies, and what is wrong with it.
std::string RowProblemText(const ImportSource& Source);

// The source for In in the format asked for (Json: JSON Lines, else CSV).
std::unique_ptr<ImportSource> MakeImportSource(std::FILE* In, bool Json);

// What a file may name, so that a hostile header costs neither memory nor
// time beyond these: the bytes of a CSV header row, of one column's name (a
// JSON key), and the columns of a file (a spreadsheet's widest sheet).
constexpr std::size_t ImportHeaderMostBytes = std::size_t{1} << 20;
constexpr std::size_t ImportNameMostBytes = 1024;
constexpr std::size_t ImportMostColumns = 16384;

// What is wrong with the column names of a CSV header (none, too many, one
// too long or empty, two alike whatever the case of A-Z); empty when
// nothing. Linear in the names' length.
std::string ColumnNamesProblem(const std::vector<std::string>& Columns);
