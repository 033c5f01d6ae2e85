// Just enough JSON for the outside-reader helper: values in, text out. A
// string holds bytes: \u0000 to \u00FF become single bytes.
#pragma once
#include <ostream>
#include <string>
#include <utility>
#include <vector>

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;

  const JsonValue& operator[](const std::string& Key) const;  // a null value when absent
  std::string Show() const;                                   // for failure messages
  bool operator==(const JsonValue& Other) const;
  static JsonValue Null() { return {}; }
  static JsonValue Bool(bool B);
  static JsonValue Number(double N);
  static JsonValue String(std::string S);
};

// How gtest shows a value.
inline void PrintTo(const JsonValue& V, std::ostream* Out) { *Out << V.Show(); }

// Throws std::runtime_error on malformed input.
JsonValue ParseJson(const std::string& Text);
// A JSON string literal whose characters are the bytes of S.
std::string JsonQuote(const std::string& S);
