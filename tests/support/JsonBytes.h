// JSON values for the outside-reader helper, through nlohmann-json. The
// helper speaks of table bytes as JSON strings whose characters are U+0000 to
// U+00FF, one per byte; these helpers turn such strings into bytes and back.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

using JsonValue = nlohmann::json;

// A JSON string whose characters are the bytes of S.
JsonValue ByteString(const std::string& S);
// The bytes a JSON string stands for (an empty text for any other value).
std::string Bytes(const JsonValue& V);
// ByteString(S) as JSON text, ASCII only.
std::string JsonQuote(const std::string& S);
// A value as JSON text, ASCII only, for failure messages.
std::string ShowJson(const JsonValue& V);
