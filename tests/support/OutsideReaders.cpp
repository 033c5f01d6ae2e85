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
    return ParseJson(output);
  } catch (const std::exception& e) {
    JsonValue v;
    v.kind = JsonValue::Kind::Object;
    v.members = {{"ok", JsonValue::Bool(false)}, {"error", JsonValue::String(e.what() + std::string(": ") + output)}};
    return v;
  }
}

}  // namespace

namespace OutsideReaders {

bool Available() {
  static const bool available = [] {
    FILE* f = std::fopen("/usr/bin/python3", "r");
    if (!f) return false;
    std::fclose(f);
    return Run("check")["ok"].boolean;
  }();
  return available;
}

Contents Read(const std::string& Reader, const std::string& DbfPath) {
  const JsonValue v = Run("read " + Quote(Reader) + " " + Quote(DbfPath));
  Contents c;
  c.ok = v["ok"].boolean;
  c.error = v["error"].text;
  for (const auto& w : v["warnings"].items) c.warnings.push_back(w.text);
  for (const auto& f : v["fields"].items) c.fields.push_back(f.text);
  for (const auto& r : v["live"].items) c.live.push_back(r.items);
  for (const auto& r : v["deleted"].items) c.deleted.push_back(r.items);
  return c;
}

std::string Make(const std::string& RequestJson, const std::string& ScratchDir) {
  const std::string request = ScratchDir + "outside-request.json";
  WriteFileBytes(request, RequestJson);
  const JsonValue v = Run("make " + Quote(request));
  if (v["ok"].boolean && v["warnings"].items.empty()) return {};
  return v.Show();
}

}  // namespace OutsideReaders
