// A whole table as values, the way the outside readers give it: live and
// deleted records, each a list of field values (texts trimmed on the right,
// numbers, "YYYYMMDD" dates, logicals, memo texts with CR LF between
// paragraphs). Used to compare our engine with the outside readers and one
// state of a table with another.
#pragma once
#include <string>
#include <vector>

#include "support/OutsideReaders.h"

struct TableView {
  OutsideReaders::Contents contents;
  std::vector<bool> memoColumns;

  // Our engine's view of the table Base (path without extension).
  static TableView Engine(const std::string& Base);
  // An outside reader's view of the same table, with a blank memo shown as
  // an empty text as our engine shows it (dbfread gives None there).
  TableView Reader(const std::string& Reader, const std::string& DbfPath) const;
  bool operator==(const TableView& Other) const;
  std::string Show() const;
};
