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
  int64_t Line = 0;                  // the line the row began on
  // A row that could not be read whole: what is wrong, and where (a column
  // number from 1; for JSON Lines the byte in the line).
  std::string Problem;
  std::size_t ProblemColumn = 0;
  // Problems of the header row (CSV): none when empty.
  std::string HeaderProblem;
};

// The source for In in the format asked for (Json: JSON Lines, else CSV).
std::unique_ptr<ImportSource> MakeImportSource(std::FILE* In, bool Json);
