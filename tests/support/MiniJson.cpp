#include "support/MiniJson.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// Refers to the caller's text, which must outlive the parser; i is the offset of the next unread
// character.
struct Parser {
  const std::string& s;
  std::size_t i = 0;

  void Space() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
  }
  [[noreturn]] void Fail(const char* what) { throw std::runtime_error(std::string("JSON: ") + what + " at " + std::to_string(i)); }
  // A mismatch leaves i where it was, so the caller can try another word.
  bool Take(const char* word) {
    const std::string w = word;
    if (s.compare(i, w.size(), w) != 0) return false;
    i += w.size();
    return true;
  }
  std::string String() {
    // At the end of the text s[i] is the null character that std::string keeps there, so truncated
    // input ends in Fail here; the s[i] tests in Value rely on this too.
    if (s[i] != '"') Fail("string expected");
    ++i;
    std::string out;
    while (i < s.size() && s[i] != '"') {
      char c = s[i++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i >= s.size()) Fail("escape");
      c = s[i++];
      switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (i + 4 > s.size()) Fail("\\u");
          const long code = std::strtol(s.substr(i, 4).c_str(), nullptr, 16);
          i += 4;
          if (code > 0xFF) Fail("character beyond one byte");
          out += static_cast<char>(code);
          break;
        }
        // The escaped quote, backslash and slash stand for themselves.
        default: out += c;
      }
    }
    if (i >= s.size()) Fail("unterminated string");
    ++i;
    return out;
  }
  JsonValue Value() {
    Space();
    if (i >= s.size()) Fail("value expected");
    JsonValue v;
    const char c = s[i];
    if (c == '{') {
      v.kind = JsonValue::Kind::Object;
      ++i;
      Space();
      if (s[i] == '}') return ++i, v;
      for (;;) {
        Space();
        std::string key = String();
        Space();
        if (s[i++] != ':') Fail("colon expected");
        // Duplicate keys are all kept, in the order read; operator[] returns the first.
        v.members.emplace_back(std::move(key), Value());
        Space();
        // After a comma the loop wants another key, so {"a":1,} fails in String.
        if (s[i] == ',') { ++i; continue; }
        if (s[i++] != '}') Fail("} expected");
        return v;
      }
    }
    if (c == '[') {
      v.kind = JsonValue::Kind::Array;
      ++i;
      Space();
      if (s[i] == ']') return ++i, v;
      for (;;) {
        v.items.push_back(Value());
        Space();
        if (s[i] == ',') { ++i; continue; }
        if (s[i++] != ']') Fail("] expected");
        return v;
      }
    }
    if (c == '"') return JsonValue::String(String());
    if (Take("true")) return JsonValue::Bool(true);
    if (Take("false")) return JsonValue::Bool(false);
    // No kind has been set on v yet, so it already is the null value.
    if (Take("null")) return v;
    char* end = nullptr;
    const double n = std::strtod(s.c_str() + i, &end);
    // strtod leaves end at its starting point when it finds no number, which also catches stray
    // characters.
    if (end == s.c_str() + i) Fail("number expected");
    i = static_cast<std::size_t>(end - s.c_str());
    return JsonValue::Number(n);
  }
};

}  // namespace

JsonValue JsonValue::Bool(bool B) {
  JsonValue v;
  v.kind = Kind::Bool;
  v.boolean = B;
  return v;
}
JsonValue JsonValue::Number(double N) {
  JsonValue v;
  v.kind = Kind::Number;
  v.number = N;
  return v;
}
JsonValue JsonValue::String(std::string S) {
  JsonValue v;
  v.kind = Kind::String;
  v.text = std::move(S);
  return v;
}

const JsonValue& JsonValue::operator[](const std::string& Key) const {
  // One shared null value makes the returned reference valid after a miss, so v["a"]["b"] works
  // even when "a" is absent.
  static const JsonValue none;
  for (const auto& m : members)
    if (m.first == Key) return m.second;
  return none;
}

bool JsonValue::operator==(const JsonValue& o) const {
  if (kind != o.kind) return false;
  switch (kind) {
    case Kind::Null: return true;
    case Kind::Bool: return boolean == o.boolean;
    // The tolerance grows with the number: about 1e-9 near zero, about 1e-6 at 1000.
    case Kind::Number: return std::fabs(number - o.number) <= 1e-9 * (1 + std::fabs(number));
    case Kind::String: return text == o.text;
    case Kind::Array: return items == o.items;
    // Order matters: the same members in another order compare unequal.
    case Kind::Object: return members == o.members;
  }
  return false;
}

std::string JsonValue::Show() const {
  switch (kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return boolean ? "true" : "false";
    case Kind::Number: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.12g", number);
      return buf;
    }
    case Kind::String: return JsonQuote(text);
    case Kind::Array: {
      std::string out = "[";
      for (std::size_t k = 0; k < items.size(); ++k) out += (k ? ", " : "") + items[k].Show();
      return out + "]";
    }
    case Kind::Object: {
      std::string out = "{";
      for (std::size_t k = 0; k < members.size(); ++k)
        out += (k ? ", " : "") + JsonQuote(members[k].first) + ": " + members[k].second.Show();
      return out + "}";
    }
  }
  return {};
}

JsonValue ParseJson(const std::string& Text) {
  Parser p{Text};
  JsonValue v = p.Value();
  return v;
}

std::string JsonQuote(const std::string& S) {
  std::string out = "\"";
  for (const char ch : S) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7F) {
      // The escape takes six characters and a closing null, as c is at most FFh.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}
