// Debian's python3-dbfread and python3-dbf as outside readers (and a writer)
// of our tables, run through tests/support/outside_readers.py.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/JsonBytes.h"

namespace OutsideReaders {

// What a shell command writes (standard error too); Status its exit status.
std::string Output(const std::string& Command, int* Status = nullptr);

// The lines "E <record> <key>" an index reader script prints, as (record,
// key) in the order printed.
std::vector<std::pair<int32_t, std::string>> IndexEntries(const std::string& Command);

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

// GDAL's ogr2ogr and ogrinfo (Debian's gdal-bin) are on PATH.
bool GdalAvailable();

// ogr2ogr turns CsvPath (types found from the values) into a dBase table
// named after it in OutDir. Returns an empty text, or what went wrong.
std::string MakeWithOgr2ogr(const std::string& CsvPath, const std::string& OutDir);

// Each record as ogrinfo reads it: field name to the value's text ("(null)"
// for an empty date or number).
using OgrRecord = std::map<std::string, std::string>;
std::vector<OgrRecord> ReadWithOgrinfo(const std::string& DbfPath);

}  // namespace OutsideReaders
