// Debian's python3-dbfread and python3-dbf as outside readers (and a writer)
// of our tables, run through tests/support/outside_readers.py.
#pragma once
#include <string>
#include <vector>

#include "support/JsonBytes.h"

namespace OutsideReaders {

// Both libraries can be imported by /usr/bin/python3.
bool Available();

struct Contents {
  bool ok = false;
  std::string error;
  std::vector<std::string> warnings;
  std::vector<std::string> fields;
  std::vector<std::vector<JsonValue>> live, deleted;
};

// Reader is "dbfread" or "dbf".
Contents Read(const std::string& Reader, const std::string& DbfPath);

// Creates a dBase III table with python3-dbf from a JSON request:
// {"path": ..., "fields": "NAME C(10); ...", "records": [[...]], "deleted": [i]}.
// Returns an empty text, or what went wrong.
std::string Make(const std::string& RequestJson, const std::string& ScratchDir);

}  // namespace OutsideReaders
