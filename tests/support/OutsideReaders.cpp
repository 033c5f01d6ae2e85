#include "support/OutsideReaders.h"

#include <cstdio>
#include <stdexcept>

#include "support/TempDir.h"

namespace {

const std::string Script = std::string(ROVANA_SOURCE_DIR) + "/tests/support/outside_readers.py";

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The script's JSON answer; a value with ok false when it could not run.
JsonValue Run(const std::string& Arguments) {
  const std::string command = "/usr/bin/python3 " + Quote(Script) + " " + Arguments + " 2>&1";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
  }
  try {
    JsonValue v = JsonValue::parse(output);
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

std::string Make(const std::string& RequestJson, const std::string& ScratchDir) {
  const std::string request = ScratchDir + "outside-request.json";
  WriteFileBytes(request, RequestJson);
  const JsonValue v = Run("make " + Quote(request));
  if (v.value("ok", false) && v.value("warnings", JsonValue::array()).empty()) return {};
  return ShowJson(v);
}

}  // namespace OutsideReaders
