/*
 * Runs outside programs through the shell and turns what they print into values the tests can
 * compare. Read and Make reach Python through Run, which hands them a JSON object: the script's
 * own answer, or a substitute with ok false. The GDAL functions call Output themselves and go by
 * its text or exit status.
 */
#include "support/OutsideReaders.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "support/TempDir.h"

namespace OutsideReaders {

// Status receives pclose's wait status undecoded, so on Linux an exit code of 1 arrives as 256;
// compare it with 0 only. It stays -1 when the pipe cannot be opened.
std::string Output(const std::string& Command, int* Status) {
  std::string output;
  int status = -1;
  if (FILE* pipe = ::popen((Command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    status = ::pclose(pipe);
  }
  if (Status) *Status = status;
  return output;
}

// Each printed line gives one pair; kind is read only to get past it. Since >> stops at blanks, "E
// 12 SMITH" gives (12, "SMITH").
std::vector<std::pair<int32_t, std::string>> IndexEntries(const std::string& Command) {
  std::vector<std::pair<int32_t, std::string>> out;
  std::istringstream lines(Output(Command));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    char kind = 0;
    int32_t record = 0;
    std::string key;
    fields >> kind >> record >> key;
    out.emplace_back(record, key);
  }
  return out;
}

}  // namespace OutsideReaders

namespace {
using OutsideReaders::Output;

const std::string Script = std::string(ROVANA_SOURCE_DIR) + "/tests/support/outside_readers.py";

// Inside single quotes the shell takes everything literally except the quote itself, so that one
// closes the text, is escaped and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The script's JSON answer; a value with ok false when it could not run.
JsonValue Run(const std::string& Arguments) {
  const std::string output = Output("/usr/bin/python3 " + Quote(Script) + " " + Arguments);
  try {
    JsonValue v = JsonValue::parse(output);
    // A bare number or list parses too, but the callers look members up by name, so anything
    // except an object takes the fallback below.
    if (v.is_object()) return v;
  } catch (const std::exception&) {
  }
  return JsonValue{{"ok", false}, {"error", ByteString("not a JSON object: " + output)}};
}

}  // namespace

namespace OutsideReaders {

bool Available() {
  static const bool available = [] {
    FILE* f = std::fopen("/usr/bin/python3", "r");
    if (!f) return false;
    std::fclose(f);
    return Run("check").value("ok", false);
  }();
  return available;
}

Contents Read(const std::string& Reader, const std::string& DbfPath) {
  const JsonValue v = Run("read " + Quote(Reader) + " " + Quote(DbfPath));
  Contents c;
  c.ok = v.value("ok", false);
  c.error = Bytes(v.value("error", JsonValue()));
  for (const auto& w : v.value("warnings", JsonValue::array())) c.warnings.push_back(Bytes(w));
  for (const auto& f : v.value("fields", JsonValue::array())) c.fields.push_back(Bytes(f));
  for (const auto& r : v.value("live", JsonValue::array())) c.live.emplace_back(r.begin(), r.end());
  for (const auto& r : v.value("deleted", JsonValue::array())) c.deleted.emplace_back(r.begin(), r.end());
  return c;
}

// The request travels in a file, so only its path has to be quoted for the shell. ScratchDir must
// end in "/". A table made with warnings counts as a failure.
std::string Make(const std::string& RequestJson, const std::string& ScratchDir) {
  const std::string request = ScratchDir + "outside-request.json";
  WriteFileBytes(request, RequestJson);
  const JsonValue v = Run("make " + Quote(request));
  if (v.value("ok", false) && v.value("warnings", JsonValue::array()).empty()) return {};
  return ShowJson(v);
}

bool GdalAvailable() {
  static const bool available = [] {
    int status = -1;
    // The && gives status 0 only when both tools run.
    Output("ogr2ogr --version && ogrinfo --version", &status);
    return status == 0;
  }();
  return available;
}

std::string MakeWithOgr2ogr(const std::string& CsvPath, const std::string& OutDir) {
  int status = -1;
  const std::string output =
      Output("ogr2ogr -f 'ESRI Shapefile' -oo AUTODETECT_TYPE=YES " + Quote(OutDir) + " " + Quote(CsvPath), &status);
  return status == 0 ? std::string() : "ogr2ogr failed: " + output;
}

// ogrinfo -al lists each feature as "OGRFeature(layer):n" followed by lines
// "  name (Type) = value".
std::vector<OgrRecord> ReadWithOgrinfo(const std::string& DbfPath) {
  std::vector<OgrRecord> records;
  const std::string output = Output("ogrinfo -ro -al " + Quote(DbfPath));
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(at, end - at);
    at = end + 1;
    // A feature line starts a new record; the layer's description printed before the first one is
    // skipped because records is still empty.
    if (line.rfind("OGRFeature(", 0) == 0) {
      records.emplace_back();
      continue;
    }
    const std::size_t open = line.find(" ("), equals = line.find(") = ");
    if (records.empty() || line.rfind("  ", 0) != 0 || open == std::string::npos || equals == std::string::npos)
      continue;
    // For "  AGE (Real) = 31.5", open is 5 and equals is 11, which gives "AGE" and "31.5".
    records.back()[line.substr(2, open - 2)] = line.substr(equals + 4);
  }
  return records;
}

}  // namespace OutsideReaders
